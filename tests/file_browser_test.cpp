// The file browser window: listing, choosing a path, folders, Cancel and Delete.
#include "shell/File.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

struct Captured : TBusListener {
    QList<FileChosenMessage> messages;
    void Dispatch(BusMessage* m) override
    {
        if (m->Msg == BusFileChosen) messages << *static_cast<FileChosenMessage*>(m);
    }
};

struct FileBrowser : testsupport::WindowFixture {
    TKveloBroadcaster bus;
    Captured captured;
    QString root;

    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Dialogs.Clear();
        bus.AddListener(&captured);
        File_frm->Broadcaster = &bus;  // taken only while empty: the window keeps ours
        root = Dir.path();
        QDir(root).mkpath("data/logs");
        QDir(root).mkpath("data/old.logs");
        for (const char* name : {"a.log", "a.LOG", "a.log.bak", "a", "alog", "s.tab"}) Touch("data/" + QString(name));
        Form->WorkFolder = root + "/data";
    }
    void Touch(const QString& relative)
    {
        QFile f(root + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList Items() const
    {
        QStringList texts;
        for (int i = 0; i < File_frm->FilesListBox->count(); ++i) texts << File_frm->FilesListBox->item(i)->text();
        return texts;
    }
    void Tap(const QString& text)
    {
        const auto found = File_frm->FilesListBox->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        File_frm->FilesListBox->setCurrentItem(found[0]);
        File_frm->FileItemMouseUp(File_frm->FilesListBox);
    }
    QString Choose(const QString& name)
    {
        File_frm->FileNameEdit->setText(name);
        File_frm->Ok_btnClick(File_frm->Ok_btn);
        return captured.messages.isEmpty() ? QString() : captured.messages.takeLast().FileName;
    }
};

TEST_F(FileBrowser, ListsOnlyFilesWithTheExactExtensionThenTheFolders)
{
    File_frm->ShowForOpen("log");
    EXPECT_EQ(Items().mid(0, 1), QStringList{"a.log"});
    QStringList folders = Items().mid(1);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"logs", "old.logs"}));
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data");
    EXPECT_EQ(File_frm->Text1->text(), "Открыть файл:");
    EXPECT_TRUE(File_frm->Back_btn->isEnabled());
}

TEST_F(FileBrowser, TheChosenPathFollowsTheNameBoxAndTheExtensionRule)
{
    File_frm->ShowForOpen("tab");
    const QString data = root + "/data/";
    struct Case {
        const char* typed;
        QString expected;
    } cases[] = {
        {"report", data + "report.tab"},        {"report.tab", data + "report.tab"},
        {"report.txt", data + "report.txt"},    {"report.TAB", data + "report.TAB.tab"},
        {"report.", data + "report..tab"},
    };
    for (const Case& c : cases) {
        File_frm->show();
        EXPECT_EQ(Choose(c.typed), c.expected) << c.typed;
    }
    EXPECT_FALSE(File_frm->isVisible()) << "OK hides the window before the message goes out";

    // An empty name box keeps the path chosen before.
    File_frm->show();
    EXPECT_EQ(Choose(""), data + "report..tab");
}

TEST_F(FileBrowser, SaveRequestProposesTheNameWithItsExtensionAndSaysSave)
{
    File_frm->FileName = "2026_12_12";
    File_frm->ShowForSave("log");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "2026_12_12.log");
    EXPECT_EQ(File_frm->Text1->text(), "Сохранить файл:");
    File_frm->Ok_btnClick(File_frm->Ok_btn);
    ASSERT_EQ(captured.messages.size(), 1);
    EXPECT_TRUE(captured.messages[0].Save);
    EXPECT_EQ(captured.messages[0].Ext, "log");
    EXPECT_EQ(captured.messages[0].FileName, root + "/data/2026_12_12.log");
}

TEST_F(FileBrowser, FoldersAreEnteredByTapAndLeftByBackUpToTheRoot)
{
    File_frm->ShowForOpen("log");
    File_frm->FileNameEdit->setText("typed");
    Tap("logs");
    EXPECT_EQ(File_frm->CurrentDir, root + "/data/logs");
    EXPECT_EQ(File_frm->FileNameEdit->text(), "");
    File_frm->FileItemMouseUp(File_frm->FilesListBox);  // no item selected: nothing happens
    EXPECT_EQ(File_frm->CurrentDir, root + "/data/logs");
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->CurrentDir, root + "/data");

    Form->WorkFolder = "/";
    File_frm->ShowForOpen("tab");
    EXPECT_FALSE(File_frm->Back_btn->isEnabled());
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->CurrentDir, "/");
    int key = kHardwareBackKey;
    File_frm->FormKeyDown(key);
    EXPECT_EQ(key, 0) << "the Back key is consumed also at the root";
    EXPECT_EQ(Choose("report"), "/report.tab") << "no second separator at the root";
}

TEST_F(FileBrowser, CancelSendsNothingAndTheNextShowStartsWhereItWas)
{
    File_frm->ShowForOpen("log");
    Tap("logs");
    File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    EXPECT_TRUE(captured.messages.isEmpty());
    EXPECT_EQ(File_frm->FileName, "0");
    EXPECT_EQ(Form->WorkFolder, root + "/data/logs");
    File_frm->ShowForOpen("log");
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data/logs");
}

TEST_F(FileBrowser, DeleteAsksFirstAndReportsAFailure)
{
    File_frm->ShowForOpen("log");
    File_frm->FileNameEdit->setText("a.log");
    Dialogs.ConfirmAnswer = false;
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);
    EXPECT_TRUE(QFile::exists(root + "/data/a.log"));
    Dialogs.ConfirmAnswer = true;
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);
    EXPECT_FALSE(QFile::exists(root + "/data/a.log"));
    EXPECT_FALSE(Items().contains("a.log"));
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);  // already gone
    EXPECT_EQ(Dialogs.Messages(), (QStringList{"Delete/Удалить?", "Delete/Удалить?", "Delete/Удалить?", "DeleteFile_Error"}));

    // With an empty name box nothing is aimed at.
    Dialogs.Clear();
    File_frm->FileNameEdit->clear();
    File_frm->DeleteFile_btnClick(File_frm->DeleteFile_btn);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(FileBrowser, AFolderThatCannotBeListedIsReportedAndBackLeadsOut)
{
    File_frm->ShowForOpen("log");
    ASSERT_TRUE(QDir(root + "/data/old.logs").removeRecursively());
    Tap("old.logs");
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Cannot open folder " + root + "/data/old.logs"});
    EXPECT_EQ(File_frm->Path_txt->text(), root + "/data/old.logs");
    File_frm->Back_btnClick(File_frm->Back_btn);
    EXPECT_EQ(File_frm->CurrentDir, root + "/data");
}

}  // namespace
