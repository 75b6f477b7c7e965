// Whole-file saves: the new file takes the old one's place only once it is complete.
#include "platform/FileSave.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Status = platform::FileSaveResult::Status;

using testsupport::FileBytes;
using testsupport::WriteFileBytes;

// Failing cases are made of what root cannot do either: the tests run as root in CI.
TEST(FileSave, SavesWholeOrSaysWhichStepStoppedItAndLeavesWhatWasThere)
{
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    WriteFileBytes(path("old.bin"), "old contents");
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken/sub"));
    WriteFileBytes(path("taken/inside"), "kept");
    WriteFileBytes(path("plain"), "a plain file");
    const QByteArray proc = FileBytes("/proc/version");

    const struct {
        const char* what;
        QString name;
        Status expected;
    } cases[] = {
        {"a new file", path("new.bin"), Status::Saved},
        {"over an old file", path("old.bin"), Status::Saved},
        {"a folder where the file should be", path("taken"), Status::CannotReplace},
        {"an old file in a folder that takes no new file", "/proc/version", Status::CannotReplace},
        {"a path below a regular file", path("plain/new.bin"), Status::CannotCreate},
        {"a folder that does not exist", path("no/such/new.bin"), Status::CannotCreate},
        {"a new file in a folder that takes none", "/proc/tps-configurator-test", Status::CannotCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::FileSaveResult result = platform::SaveFileWhole(c.name, "new contents");
        EXPECT_EQ(result.Result, c.expected);
        if (c.expected == Status::Saved) EXPECT_EQ(FileBytes(c.name), "new contents");
        else EXPECT_FALSE(result.Error.isEmpty());
    }
    EXPECT_EQ(FileBytes(path("taken/inside")), "kept");
    EXPECT_EQ(FileBytes(path("plain")), "a plain file");
    EXPECT_EQ(FileBytes("/proc/version"), proc);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"new.bin", "old.bin", "plain"}))
        << "no temporary file is left";
}

}  // namespace
