#pragma once
// The file browser window: the program's own chooser for settings files, data logs and firmware
// images. Its result arrives only as the bus message BusFileChosen; Cancel sends nothing and
// leaves the folder it was in as the main window's WorkFolder.

#include "shell/Widgets.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TKveloBroadcaster;

class TFile_frm : public QWidget {
    Q_OBJECT
public:
    explicit TFile_frm(QWidget* Owner = nullptr);
    ~TFile_frm() override;

    // Save mode: the name box gets FileName + "." + extension. Shows the window.
    void ShowForSave(const QString& Extension);
    // Open mode: the name box keeps its text. Shows the window.
    void ShowForOpen(const QString& Extension);

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormKeyDown(int& Key);
    void FileItemMouseUp(QObject* Sender);
    void Ok_btnClick(QObject* Sender);
    void Cancel_btnClick(QObject* Sender);
    void Back_btnClick(QObject* Sender);
    void DeleteFile_btnClick(QObject* Sender);
    void RefreshFileList();

    bool SaveMode = false;
    QString SaveCaption;
    QString OpenCaption;
    QString CancelCaption;
    bool FirstShow = false;
    QString Ext;
    QString RootDir;
    QString CurrentDir;
    QStringList Dirs;
    QStringList Files;
    QString FileName;
    QChar PathSeparator = QLatin1Char('/');
    TKveloBroadcaster* Broadcaster = nullptr;

    // Components.
    shell::TRect* FileName_rect = nullptr;
    shell::TText* Text1 = nullptr;
    QLineEdit* FileNameEdit = nullptr;
    shell::TRect* PathRect = nullptr;
    shell::TText* Path_txt = nullptr;
    shell::TRect* BackButton_rect = nullptr;
    QPushButton* Back_btn = nullptr;
    QPushButton* FileShare_btn = nullptr;
    QPushButton* DeleteFile_btn = nullptr;
    QListWidget* FilesListBox = nullptr;
    shell::TRect* Buttons_rect = nullptr;
    QPushButton* Cancel_btn = nullptr;
    QPushButton* Ok_btn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRequest(const QString& Extension, bool Save);
    // The full path that the name box names (Ok and Delete); keeps FileName when the box is empty.
    void ChoosePath();
    bool AtRoot() const { return CurrentDir == RootDir; }
};

// Sets the browser's three captions for a language code (1 English, anything else Russian).
void ApplyFileWindowTexts(int Code);

// The key code of a hardware Back key.
constexpr int kHardwareBackKey = 137;
