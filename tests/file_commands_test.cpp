// The window's open and save commands: the dated names, the file browser in the right mode, and
// the browser's answer reaching the settings files; save-all into the work folder; names that lead
// to what is not a file.
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "platform/FileSave.h"
#include "settings/Table.h"
#include "settings/UpdateThread.h"
#include "shell/File.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

namespace {

using testsupport::ProcessEvents;

const QDateTime kAt(QDate(2022, 8, 29), QTime(14, 5, 33));

struct FileCommands : testsupport::WindowFixture {
    QLocale saved;
    void SetUp() override
    {
        WindowFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        CreateWindow();
        Form->CurrentTime = [] { return kAt; };
        Form->WorkFolder = Dir.path();
        Dialogs.Clear();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        QLocale::setDefault(saved);
    }
    // A press and the end of its animation.
    void Press(QWidget* button)
    {
        Form->TabOpen_rectClick(button);
        Clock->Advance(400);
        ProcessEvents();
    }
    void Ok(const QString& name)
    {
        File_frm->FileNameEdit->setText(name);
        File_frm->Ok_btnClick(File_frm->Ok_btn);
        ProcessEvents();
    }
};

TEST_F(FileCommands, TheDatedNameFollowsTheLocaleWithColonsDotsAndBlanksReplaced)
{
    EXPECT_EQ(Form->DatedName(), "D290822T14_05_33");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString us = Form->DatedName();
    EXPECT_TRUE(us.startsWith("D8-29-22T2_05_33")) << us.toStdString();
    for (const QChar c : us) EXPECT_FALSE(c.isSpace() || c == ':' || c == '.' || c == '/') << us.toStdString();
}

TEST_F(FileCommands, EachButtonOpensTheBrowserInItsModeAndTheChoiceReachesTheSettingsFile)
{
    const struct {
        QWidget* button;
        bool save;
        const char* ext;
        const char* nameBox;  // an open keeps the box's text
    } cases[] = {{Form->TabSave_rect, true, "tab", "D290822T14_05_33.tab"},
                 {Form->LogSave_rct, true, "log", "D290822T14_05_33.log"},
                 {Form->RoundRect14, true, "tab", "D290822T14_05_33.tab"},
                 {Form->TabOpen_rect, false, "tab", "kept"},
                 {Form->LogOpen_rct, false, "log", "kept"},
                 {Form->RoundRect13, false, "tab", "kept"}};
    for (const auto& c : cases) {
        File_frm->hide();
        File_frm->FileNameEdit->setText("kept");
        Press(c.button);
        const std::string what = c.button->objectName().toStdString();
        EXPECT_TRUE(File_frm->isVisible()) << what;
        EXPECT_EQ(File_frm->SaveMode, c.save) << what;
        EXPECT_EQ(File_frm->Ext, c.ext) << what;
        EXPECT_EQ(File_frm->FileNameEdit->text(), QString(c.nameBox)) << what;
    }
    EXPECT_FALSE(Form->TabOpen_ani.Enabled());

    // Save, change the words, open the file again: the words come back from it.
    Form->SettingsTable->Settings = Table::Words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 992};
    Press(Form->TabSave_rect);
    Ok(File_frm->FileNameEdit->text());
    const QString file = Dir.path() + "/D290822T14_05_33.tab";
    ASSERT_TRUE(QFile::exists(file));
    Form->SettingsTable->Settings.assign(Table::SettingsCount, 0);
    Press(Form->TabOpen_rect);
    Ok("D290822T14_05_33.tab");
    EXPECT_EQ(Form->SettingsTable->Settings, (Table::Words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 224}));
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join(" | ").toStdString();

    // Cancel chooses nothing.
    Press(Form->TabSave_rect);
    File_frm->Cancel_btnClick(File_frm->Cancel_btn);
    EXPECT_EQ(QDir(Dir.path()).entryList({"*.tab"}).size(), 1);
}

TEST_F(FileCommands, TheFirmwareButtonOpensTheBrowserForImagesAtOnce)
{
    Form->MTabControl->setCurrentWidget(Form->TabItem5);
    Tap(Form->FwUpd_rect);
    EXPECT_TRUE(File_frm->isVisible());
    EXPECT_FALSE(File_frm->SaveMode);
    EXPECT_EQ(File_frm->Ext, "enc");
}

TEST_F(FileCommands, SaveAllWritesTheSettingsFileUnderTheDatedNameInTheWorkFolder)
{
    for (const QString& folder : {Dir.path(), Dir.path() + "/"}) {
        QFile::remove(Dir.path() + "/D290822T14_05_33.tab");
        Form->WorkFolder = folder;
        Form->SaveAll_rectClick(Form->SaveAll_rect);
        Clock->Advance(400);
        EXPECT_FALSE(Form->SaveAll_ani.Enabled());
        EXPECT_EQ(QFileInfo(Dir.path() + "/D290822T14_05_33.tab").size(), 15) << folder.toStdString();
        EXPECT_EQ(Form->WorkFolder, folder);
    }
    EXPECT_FALSE(File_frm->isVisible());
}

TEST_F(FileCommands, TagsOutsideTheFourCommandsDoNothing)
{
    shell::TRect stray;
    stray.Tag = 7;
    Form->TabOpen_rectClick(&stray);
    for (platform::Animation* a : {&Form->TabOpen_ani, &Form->TabSave_ani, &Form->LogOpen_ani, &Form->LogSave_ani})
        EXPECT_FALSE(a->Enabled());
    platform::Animation other;
    other.Tag = 9;
    Form->TabOpen_aniFinish(other);
    EXPECT_FALSE(File_frm->isVisible());
}

// A name typed into the browser can lead anywhere: to a folder, a device (directly or through a
// link) or a pipe. Each kind of file the user opens refuses those before reading anything, so a
// pipe without a writer does not block and /dev/zero does not fill the memory.
struct OpenedNames : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        TBTMethod::ClearReceiveStore();
        Converter = World.AddConverter(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"));
        CreateWindow();
        ConnectToConverter();
        Dialogs.Clear();
    }
    void TearDown() override { TearDownWithLink(); }

    testsupport::SimulatedBluetooth World;
    std::shared_ptr<testsupport::ConverterEmulator> Converter;
};

TEST_F(OpenedNames, WhatIsNotAPlainFileIsRefusedByEveryOpenBeforeAnythingIsRead)
{
    const QString folder = Dir.path() + "/folder";
    const QString pipe = Dir.path() + "/pipe";
    const QString zero = Dir.path() + "/zero";
    const QString random = Dir.path() + "/random";
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    ASSERT_TRUE(QFile::link("/dev/urandom", random));

    Form->SettingsTable->SetDefaults();
    const Table::Words words = Form->SettingsTable->Settings;
    for (const char* ext : {"log", "tab", "enc"}) {
        // /dev/null first: a read of it ends at once, so a kind that does not look before it
        // reads stops the test here rather than hang on the ones that never end.
        for (const QString& name : {QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"), zero, random, pipe,
                                    folder}) {
            const std::string what = std::string(ext) + " " + name.toStdString();
            Dialogs.Clear();
            FileChosenMessage chosen;
            chosen.Save = false;
            chosen.Ext = QString::fromLatin1(ext);
            chosen.FileName = name;
            Form->Broadcaster->Broadcast(&chosen);
            ASSERT_TRUE(testsupport::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); })) << what;
            ProcessEvents();
            ASSERT_EQ(Dialogs.Messages().size(), 1) << what;
            const QString message = Dialogs.Messages()[0];
            ASSERT_EQ(message, platform::NotAFileText(name)) << what;
        }
    }
    EXPECT_EQ(Form->SettingsTable->Settings, words);
    EXPECT_FALSE(Form->Logger->HasData);
    EXPECT_EQ(Converter->CountOf("fiud"), 0);
}

}  // namespace
