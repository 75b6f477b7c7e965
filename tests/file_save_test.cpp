// Whole-file saves: the new file takes the old one's place only once it is complete; a save the
// system refuses part way keeps the old file and says why.
#include "live/KveloLog.h"
#include "platform/FileSave.h"
#include "settings/Table.h"
#include "shell/SaveLoadProgramState.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// The error the calling thread's next fsync fails with; 0: it syncs.
thread_local int t_syncFailure = 0;
// The size of the file the calling thread's last fsync was given; -1: none, or fstat failed.
thread_local off_t t_syncedSize = -1;

}  // namespace

// A disk that refuses the bytes only when they are synced, on request: this program's fsync
// stands in for the system's, which it calls otherwise. It notes what it was given to sync.
extern "C" int fsync(int fd)
{
    struct stat st {};
    t_syncedSize = fstat(fd, &st) == 0 ? st.st_size : -1;
    if (const int error = std::exchange(t_syncFailure, 0)) {
        errno = error;
        return -1;
    }
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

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

// The sync is the save's last word with the disk before the new file takes the old one's place:
// a sync that fails keeps the old file (or leaves none) and says why, as a refused write does.
TEST(FileSave, ASyncTheSystemRefusesKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.bin"));
    WriteFileBytes(old, "old contents");
    for (const QString& name : {old, dir.filePath(QStringLiteral("new.bin"))}) {
        SCOPED_TRACE(name.toStdString());
        t_syncFailure = EIO;
        const platform::FileSaveResult result = platform::SaveFileWhole(name, "new contents");
        EXPECT_EQ(t_syncFailure, 0) << "the save synced the new file";
        t_syncFailure = 0;
        EXPECT_EQ(result.Result, Status::WriteFailed);
        EXPECT_EQ(result.Error, QString::fromLocal8Bit(std::strerror(EIO)));
    }
    EXPECT_EQ(FileBytes(old), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.bin"}) << "no new or temporary file is left";
}

// The sync comes once every byte is written, so that it stands for the whole new file: a sync of
// the file still empty, or of its first pieces, would let a disk that takes the rest only to lose
// it pass for a save. The old file, longer than the new one, shows a sync of the wrong file too.
TEST(FileSave, SyncsTheNewFileOnceAllItsBytesAreWritten)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.bin"));
    const QByteArray first(3000, 'a'), second(1, 'b'), third(70000, 'c');
    const QByteArray all = first + second + third;
    const auto inPieces = [&](const QString& name) {
        return platform::SaveFileInPieces(name, [&](const std::function<bool(const QByteArray&)>& write) {
            return write(first) && write(second) && write(third);
        });
    };
    const struct {
        const char* what;
        QString name;
        std::function<platform::FileSaveResult(const QString&)> save;
    } cases[] = {
        {"whole, a new file", dir.filePath(QStringLiteral("new.bin")),
         [&](const QString& name) { return platform::SaveFileWhole(name, all); }},
        {"whole, over an old file", old, [&](const QString& name) { return platform::SaveFileWhole(name, all); }},
        {"in pieces, a new file", dir.filePath(QStringLiteral("pieces.bin")), inPieces},
        {"in pieces, over an old file", old, inPieces},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(old, QByteArray(100000, 'o'));
        t_syncedSize = -1;
        EXPECT_TRUE(c.save(c.name).Saved());
        EXPECT_EQ(t_syncedSize, all.size()) << "bytes in the file when it was synced";
        EXPECT_EQ(FileBytes(c.name), all);
    }
}

// A file-size limit makes the system refuse writes past it as a full disk does, with its own
// reason ("File too large" where a disk says "No space left on device"), without a small disk to
// mount. SIGXFSZ is ignored while it holds, so a refused write is an error, not the process's end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        Set = getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        Set = Set && previousAction_ != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set = false;

private:
    rlimit previous_{};
    void (*previousAction_)(int) = SIG_DFL;
};

struct SaveOnAFullDisk : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
    }
};

// Each of the program's saves, of a file smaller than Qt's 16 KiB write buffer and of one larger:
// the limit lets part of the new file through, as a disk that fills up does.
TEST_F(SaveOnAFullDisk, AWriteTheSystemRefusesKeepsTheOldFileAndTheMessageSaysWhy)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString tab = Dir.filePath("words.tab");
    const QString shortLog = Dir.filePath("short.log");
    const QString longLog = Dir.filePath("long.log");
    Form->SettingsTable->SetDefaults();
    const struct {
        const char* what;
        QString file;
        std::size_t samples;  // recorded before the save
        rlim_t limit;
        std::function<void()> save;
    } cases[] = {
        {"settings file, 15 bytes", tab, 0, 8, [&] { Form->SettingsTable->SaveToFile(tab, 1); }},
        {"config.cfg, 3 KB", QFileInfo(ConfigFileName).absoluteFilePath(), 0, 1000,
         [&] { SaveProgramState(ConfigFileName); }},
        {"log of 20 records, 315 bytes", shortLog, 20, 100, [&] { Form->Logger->SaveLog(shortLog); }},
        {"log of 5020 records, 75 KB", longLog, 5020, 65536, [&] { Form->Logger->SaveLog(longLog); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray old = QByteArray("the old ") + c.what;
        testsupport::WriteFileBytes(c.file, old);
        TLogSample sample;
        while (Form->Logger->SampleCount() < c.samples) Form->Logger->AppendSample(sample);
        Dialogs.Clear();
        {
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.Set);
            c.save();
        }
        EXPECT_EQ(testsupport::FileBytes(c.file), old);
        ASSERT_EQ(Dialogs.Messages().size(), 1);
        const QString message = Dialogs.Messages()[0];
        EXPECT_TRUE(message.contains(c.file + ": " + reason + ".")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8("Не удалось записать ") + c.file)) << message.toStdString();
    }
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"config.cfg", "long.log", "short.log", "words.tab"}))
        << "no temporary file is left";
}

}  // namespace
