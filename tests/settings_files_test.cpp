// Settings files: 15 bytes, the low byte of each word; the name rule; short, long, empty and
// unreadable files; a failed save keeps the old file.
#include "platform/FileSave.h"
#include "settings/Table.h"
#include "support/FakeDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Words = Table::Words;

// Each test gets a fresh temporary folder, dialogs that collect their message texts instead of
// showing them, and a table built with a null argument.
struct SettingsFiles : ::testing::Test {
    testsupport::FakeDialogs dialogs;
    QTemporaryDir dir;
    Table table{nullptr};

    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    static QByteArray Read(const QString& path)
    {
        // An absent file reads as "<missing>", so it can never match expected bytes, not even an
        // empty array.
        return QFile::exists(path) ? testsupport::FileBytes(path) : QByteArray("<missing>");
    }
    static void Write(const QString& path, const QByteArray& bytes) { testsupport::WriteFileBytes(path, bytes); }
};

TEST_F(SettingsFiles, EachWordIsStoredAsItsLowByteAndLoadsBackUnsigned)
{
    // Worked values: 992 is 0x3E0 and keeps 0xE0, -125 is 0xFF83 and keeps 0x83, 256 keeps 0x00,
    // and 800 is 0x320 and keeps 0x20; the high byte is dropped.
    table.Settings = Words{992, 900, -125, 0, 255, 256, 938, 30, 144, 20, 224, 225, 800, -1, 1};
    // The name has no extension, so the file is written as words.tab.
    table.SaveToFile(Path("words"), 1);
    EXPECT_EQ(Read(Path("words.tab")), QByteArray::fromHex("e0 84 83 00 ff 00 aa 1e 90 14 e0 e1 20 ff 01"));

    // Sevens in every word show any word that the load would leave untouched.
    table.Settings.assign(Table::SettingsCount, 7);
    table.LoadFromFile(Path("words.tab"), 1);
    // A byte comes back as 0 to 255, so the stored -125 returns as 131 and -1 returns as 255.
    EXPECT_EQ(table.Settings, (Words{224, 132, 131, 0, 255, 0, 170, 30, 144, 20, 224, 225, 32, 255, 1}));
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join(" | ").toStdString();
}

TEST_F(SettingsFiles, TheExtensionIsAppendedUnlessTheNameEndsInExactlyDotTab)
{
    const struct {
        const char* given;
        const char* written;
    } cases[] = {{"plain", "plain.tab"}, {"ready.tab", "ready.tab"}, {"upper.TAB", "upper.TAB.tab"},
                 {"other.log", "other.log.tab"}, {"tab", "tab.tab"}};
    for (const auto& c : cases) {
        table.SaveToFile(Path(c.given), 1);
        EXPECT_EQ(Read(Path(c.written)).size(), Table::SettingsCount) << c.given;
    }
    // Listing the folder shows that no file was written under a name as given, such as a bare
    // plain.
    QStringList written = QDir(dir.path()).entryList(QDir::Files);
    written.sort();
    EXPECT_EQ(written, (QStringList{"other.log.tab", "plain.tab", "ready.tab", "tab.tab", "upper.TAB.tab"}));
}

TEST_F(SettingsFiles, ShortLongAndEmptyFilesLoadTheirFirstFifteenBytesAndZerosForTheRest)
{
    QByteArray thousand(1000, '\x05');
    // The first 15 bytes become 200 to 214, and the 985 bytes of 5 after them must be ignored.
    for (int i = 0; i < 15; ++i) thousand[i] = static_cast<char>(200 + i);
    const struct {
        const char* name;
        QByteArray bytes;
        Words expected;
    } cases[] = {
        {"empty", QByteArray(), Words(15, 0)},
        {"ten", QByteArray::fromHex("01020304050607080980"), Words{1, 2, 3, 4, 5, 6, 7, 8, 9, 128, 0, 0, 0, 0, 0}},
        {"thousand", thousand, Words{200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214}},
    };
    for (const auto& c : cases) {
        Write(Path(c.name), c.bytes);
        // Filling with -7 shows that the words past a short file are set to zero by the load, not
        // left as they were.
        table.Settings.assign(Table::SettingsCount, -7);
        table.LoadFromFile(Path(c.name), 1);
        EXPECT_EQ(table.Settings, c.expected) << c.name;
    }
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(SettingsFiles, AFileThatCannotBeReadIsReportedAndTheWordsStay)
{
    table.SetDefaults();
    const Words before = table.Settings;
    // A folder and a named pipe both exist under a .tab name but are not regular files.
    QDir(dir.path()).mkdir("folder.tab");
    ASSERT_EQ(mkfifo(Path("pipe.tab").toLocal8Bit().constData(), 0600), 0);
    // Told in both languages: why it could not be opened, or that it is no file at all.
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {Path("missing.tab"), platform::CannotOpenText(Path("missing.tab"), "No such file or directory")},
        {Path("folder.tab"), platform::NotAFileText(Path("folder.tab"))},
        {Path("pipe.tab"), platform::NotAFileText(Path("pipe.tab"))},
    };
    for (const auto& c : cases) {
        // Clearing first means each case must raise exactly its own one message.
        dialogs.Clear();
        table.LoadFromFile(c.name, 1);
        EXPECT_EQ(dialogs.Messages(), QStringList{c.message});
        EXPECT_EQ(table.Settings, before);
    }
}

TEST_F(SettingsFiles, ASaveReplacesTheOldFileOnlyWhenItCanWriteTheNewOneWhole)
{
    Write(Path("old.tab"), "old contents");
    table.SetDefaults();
    table.SaveToFile(Path("old.tab"), 1);
    // These are the defaults of a fresh table whose word 10 starts at 0, so word 12 is 0; all 12
    // old bytes are replaced by the 15 new ones.
    EXPECT_EQ(Read(Path("old.tab")), QByteArray::fromHex("1e e0 aa 90 14 e0 e1 20 aa e0 aa 00 00 84 00"));
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    // A folder where the file should go cannot be replaced: it stays, with what it holds.
    QDir(dir.path()).mkpath("taken.tab");
    Write(Path("taken.tab/inside"), "kept");
    // taken.tab already ends in .tab, so the save aims at the folder itself.
    table.SaveToFile(Path("taken.tab"), 1);
    EXPECT_EQ(dialogs.Messages(), QStringList{Table::CantDeleteText});
    EXPECT_EQ(Read(Path("taken.tab/inside")), "kept");

    // A folder that does not exist, or a path below a regular file, cannot take a new file.
    Write(Path("plain"), "a plain file");
    for (const char* name : {"nowhere/new", "plain/new"}) {
        dialogs.Clear();
        table.SaveToFile(Path(name), 1);
        EXPECT_EQ(dialogs.Messages(), QStringList{Table::NoPermissionText}) << name;
        // Neither path may end with a new file under the appended name.
        EXPECT_FALSE(QFile::exists(Path(name) + ".tab"));
    }
    EXPECT_EQ(Read(Path("plain")), "a plain file");
}

}  // namespace
