#include "shell/File.h"

TFile_frm::TFile_frm(QWidget* Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("File_frm"));
    setWindowTitle(QStringLiteral("Files"));
    resize(394, 689);
}
