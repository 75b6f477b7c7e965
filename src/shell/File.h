#pragma once
// The file browser window: picks settings files, data logs and firmware images.

#include <QWidget>

class TFile_frm : public QWidget {
    Q_OBJECT
public:
    explicit TFile_frm(QWidget* Owner = nullptr);
};
