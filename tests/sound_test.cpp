// The spoken prompts the build makes, played through the program's real media player (Qt's, not
// the fake) against a sound server that the test starts itself: a private PulseAudio whose only
// output is a null sink. Where the machine's sound server is PipeWire's PulseAudio service, PulseAudio
// is not installed beside it, and playing is skipped.
#include "platform/MediaPlayer.h"
#include "shell/DispatchRules.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/un.h>

namespace platform {
// The player's states by name in the tests' failures.
void PrintTo(MediaState state, std::ostream* os)
{
    constexpr const char* kNames[] = {"Idle", "Playing", "Ended", "Failed"};
    *os << kNames[static_cast<int>(state)];
}
}  // namespace platform

namespace {

const QString kRunDir = QStringLiteral(TPS_RUN_DIR);  // the program's working folder

// ctest gives each test 120 s. A sound test's waits together take less: the sound server's start
// (some hundredths of a second, on a busy machine as on an idle one) and all of a test's playing
// (a prompt plays for about two seconds through the null sink), so that a wait that runs out fails
// the test saying where the player stood, before ctest ends it without a word.
constexpr int kServerStartMs = 20000;
constexpr int kPlayingMs = 80000;

bool LooksLikeMp3(const QByteArray& head)
{
    if (head.startsWith("ID3")) return true;
    return head.size() >= 2 && static_cast<uchar>(head[0]) == 0xFF && (static_cast<uchar>(head[1]) & 0xE0) == 0xE0;
}

// Runs the event loop while the player plays, up to the deadline; returns the state it left in.
// The loop sleeps until the next event (a tick every 20 ms at the latest), rather than spinning
// through an empty event queue: a spinning test takes a whole core from the player's threads and
// the sound server, which a busy machine has none to spare for.
platform::MediaState WaitWhilePlaying(const platform::MediaPlayer& player, QDeadlineTimer deadline)
{
    QTimer tick;
    tick.start(20);
    while (player.State() == platform::MediaState::Playing && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return player.State();
}

// Where the player is, for the failures: its state and how far into how long a file.
std::string Where(const platform::MediaPlayer& player)
{
    std::ostringstream where;
    PrintTo(player.State(), &where);
    where << " at " << player.PositionMs() << " of " << player.DurationMs() << " ms";
    return where.str();
}

// Why no private sound server can be started here; nothing when one can. There is none on a machine
// whose sound server is PipeWire's PulseAudio service and that has no PulseAudio: scripts/deps.sh
// does not install it beside PipeWire, and a private PipeWire routes no stream to its output
// without a session manager (and a bus) of its own, which would also reach for the machine's sound
// cards. Elsewhere a missing PulseAudio is a failure: the server's start fails and says so.
std::optional<std::string> NoPrivateSoundServer()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) return std::nullopt;
    if (QStandardPaths::findExecutable(QStringLiteral("pipewire-pulse")).isEmpty()) return std::nullopt;
    return "This machine's sound server is PipeWire's PulseAudio service (pipewire-pulse), and PulseAudio, "
           "which the test plays through, is not installed beside it (scripts/deps.sh leaves it out there, "
           "since both would then start at login). The test plays where PulseAudio can be installed, as on CI.";
}

// The longest path a unix socket's address holds (its path field less the closing NUL). PulseAudio
// and its client both cut a longer one short, and meet at a socket left wherever the cut lands.
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// Whether the sound client would split `address` in two: it reads its server address as a list
// of servers separated by blanks.
bool HoldsABlank(const QByteArray& address)
{
    return std::any_of(address.begin(), address.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A folder of the sound server's own, for its socket, runtime files and home, made in the first of
// `bases` where the socket's address works (its path fits a socket's address and holds no blank)
// and removed when it goes; nullptr when none will do, and `why` then says so.
std::unique_ptr<QTemporaryDir> SoundServerFolder(const QStringList& bases, QString& why)
{
    why = QStringLiteral("No folder can hold the private sound server's socket where its client can reach it: a "
                         "unix socket's address holds a path of at most %1 bytes, and the client's address of its "
                         "server no blank.")
              .arg(kMaxSocketPath);
    for (const QString& base : bases) {
        const QString pattern = base + QStringLiteral("/tps-sound-XXXXXX");
        const QByteArray socket = QFile::encodeName(pattern + QStringLiteral("/native"));
        if (socket.size() > kMaxSocketPath) {
            why += QStringLiteral(" In %1 its path would have %2 bytes.").arg(base).arg(socket.size());
            continue;
        }
        if (HoldsABlank(socket)) {
            why += QStringLiteral(" In %1 its path would hold a blank.").arg(base);
            continue;
        }
        auto dir = std::make_unique<QTemporaryDir>(pattern);
        if (dir->isValid()) return dir;
        why += QStringLiteral(" In %1 no folder could be made: %2.").arg(base, dir->errorString());
    }
    return nullptr;
}

// A module argument's value as the sound server reads it back, whatever the value holds.
QString ModuleArgumentValue(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The folders the sound server's folder may be made in, the first that will do: the run's
// temporary folder, else /tmp.
QStringList SoundServerBases(const QString& temporary = QDir::tempPath())
{
    return {temporary, QStringLiteral("/tmp")};
}

// A PulseAudio of the test's own: its own runtime folder, socket and cookie, no session bus, a
// null sink as its only output. Its folder is in the temporary folder, or in /tmp when the
// socket's address would not work there (too long, or holding a blank). Ended and waited for when the
// object goes, and ended by the system should the test program die first.
class PrivateSoundServer {
public:
    // `extra`: further arguments for the server, after those that load its output and its socket.
    explicit PrivateSoundServer(const QStringList& extra = {}) : dir_(SoundServerFolder(SoundServerBases(), log_))
    {
        if (!dir_) return;
        // The leftover checks see that the folder goes, also when it is not in the temporary folder.
        std::printf("The sound server's folder: %s\n", QFile::encodeName(dir_->path()).constData());
        std::fflush(stdout);
        socket_ = dir_->filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->path());
        env.insert(QStringLiteral("HOME"), dir_->path());
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "PULSE_SERVER"})
            env.remove(QString::fromLatin1(name));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        const QStringList arguments{QStringLiteral("-n"),
                                    QStringLiteral("--daemonize=no"),
                                    QStringLiteral("--use-pid-file=no"),
                                    QStringLiteral("--exit-idle-time=-1"),
                                    QStringLiteral("--realtime=no"),
                                    QStringLiteral("--high-priority=no"),
                                    QStringLiteral("--log-target=stderr"),
                                    QStringLiteral("--log-level=info"),
                                    QStringLiteral("--load=module-null-sink sink_name=null"),
                                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                                        ModuleArgumentValue(socket_)};
        server_.start(QStringLiteral("pulseaudio"), arguments + extra);
    }

    ~PrivateSoundServer()
    {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(30000)) {
            server_.kill();
            server_.waitForFinished(30000);
        }
    }

    // Waits until the server reports that it is up; false, with the reason at the end of the log, when
    // it ended first, reported a module it could not load (it goes on without one) or the deadline passed.
    bool WaitReady(int ms)
    {
        if (!dir_) return false;
        if (!server_.waitForStarted(ms)) {
            log_ += QStringLiteral("pulseaudio did not start (%1): scripts/deps.sh --tests installs it\n")
                        .arg(server_.errorString());
            return false;
        }
        QDeadlineTimer deadline(ms);
        for (;;) {
            log_ += QString::fromLocal8Bit(server_.readAll());
            for (const QString& failure :
                 {QStringLiteral("Failed to load module"), QStringLiteral("Failed to open module")}) {
                if (log_.contains(failure)) {
                    log_ += QStringLiteral("The sound server could not load a module it was given (above).\n");
                    return false;
                }
            }
            if (log_.contains(QStringLiteral("Daemon startup complete."))) return true;
            if (server_.state() == QProcess::NotRunning) {
                log_ += QString::fromLocal8Bit(server_.readAll()) +
                        QStringLiteral("The sound server ended before it was up.\n");
                return false;
            }
            if (deadline.hasExpired()) {
                log_ += QStringLiteral("The sound server was not up within %1 ms.\n").arg(ms);
                return false;
            }
            server_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
    }

    QByteArray Address() const { return "unix:" + socket_.toLocal8Bit(); }
    // Where the test program's sound client keeps its cookie: the client makes one when it connects,
    // in the home folder unless told otherwise. The server lets anyone in, so no cookie is read.
    QByteArray CookiePath() const { return QFile::encodeName(dir_->filePath(QStringLiteral("client-cookie"))); }
    const QString& Log() const { return log_; }

private:
    QString log_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString socket_;
    QProcess server_;
};

// The sound server of the whole test program, started by the first test that needs it. Qt's
// client connects once per process and never to another server, so the server stays up until
// the last test has run, also when the tests are repeated.
class SoundServerEnvironment final : public ::testing::Environment {
public:
    // The server, up and named in PULSE_SERVER for Qt, with the client's cookie kept beside it;
    // nullptr (and the server's log in `log`) when it could not be started.
    PrivateSoundServer* Server(std::string& log)
    {
        if (!server_) {
            server_ = std::make_unique<PrivateSoundServer>();
            ready_ = server_->WaitReady(kServerStartMs);
            if (ready_) {
                qputenv("PULSE_SERVER", server_->Address());
                qputenv("PULSE_COOKIE", server_->CookiePath());
            }
        }
        log = server_->Log().toStdString();
        return ready_ ? server_.get() : nullptr;
    }

    void TearDown() override
    {
        server_.reset();
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_COOKIE");
    }

private:
    std::unique_ptr<PrivateSoundServer> server_;
    bool ready_ = false;
};

auto* const g_soundServer =
    static_cast<SoundServerEnvironment*>(::testing::AddGlobalTestEnvironment(new SoundServerEnvironment));

// Every prompt the program asks for, by the paths it builds (relative to its working folder),
// is there after the build and holds mp3 data.
TEST(Prompts, TheBuildMakesEveryPromptTheProgramAsksFor)
{
    QStringList paths{QStringLiteral("Sound/Good.mp3"), QStringLiteral("Sound/Bad.mp3")};
    for (const QString& folder : {QStringLiteral("Sound/Ru/"), QStringLiteral("Sound/Ru/en")}) {
        for (int factor = 0; factor <= 20; ++factor) paths << folder + QString::number(factor) + QStringLiteral(".mp3");
        for (uint32_t step : {shell::kStepPulsations, shell::kStepCorrection, shell::kStepTraining, shell::kStepReady,
                              shell::kStepForcedIdle})
            paths << folder + shell::AutoCorrPromptName(step);
    }
    for (const QString& path : paths) {
        QFile file(kRunDir + QLatin1Char('/') + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << " is missing";
        EXPECT_TRUE(LooksLikeMp3(file.read(4))) << path.toStdString() << " is no mp3";
    }
}

// A prompt plays to its end from the program's working folder and from folders whose paths hold
// what a user's folders hold: Cyrillic, a letter beyond ASCII that Latin-1 has, and a blank.
TEST(RealMediaPlayer, PlaysAGeneratedPromptToItsEnd)
{
    if (const auto why = NoPrivateSoundServer()) GTEST_SKIP() << *why;
    std::string log;
    ASSERT_NE(g_soundServer->Server(log), nullptr) << log;
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the null sink is not seen";

    const QString prompt = kRunDir + QStringLiteral("/Sound/Good.mp3");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid()) << scratch.errorString().toStdString();
    QStringList paths{prompt};
    for (const QString& folder :
         {QStringLiteral("Документы/run/Sound"), QStringLiteral("café/Sound"), QStringLiteral("my prompts/Sound")}) {
        const QString copy = scratch.filePath(folder + QStringLiteral("/Good.mp3"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_TRUE(QFile::copy(prompt, copy)) << copy.toStdString();
        paths << copy;
    }
    platform::MediaPlayer player;
    const QDeadlineTimer deadline(kPlayingMs);
    for (const QString& path : paths) {
        player.SetFileName(path);
        player.Play();
        EXPECT_EQ(WaitWhilePlaying(player, deadline), platform::MediaState::Ended)
            << path.toStdString() << ": " << Where(player);
        EXPECT_GE(player.DurationMs(), 300) << path.toStdString();
    }
}

// A prompt that cannot be opened or decoded fails as soon as Play returns, rather than playing for
// ever, also when it comes while another plays; the player lets go of the earlier prompt's file
// before that file is closed; the next good prompt plays.
TEST(RealMediaPlayer, APromptThatCannotBeOpenedOrDecodedFailsAtOnce)
{
    if (const auto why = NoPrivateSoundServer()) GTEST_SKIP() << *why;
    std::string log;
    ASSERT_NE(g_soundServer->Server(log), nullptr) << log;
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the null sink is not seen";

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid()) << scratch.errorString().toStdString();
    const QString garbage = scratch.filePath(QStringLiteral("garbage/Good.mp3"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(garbage).path()));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int line = 0; line < 200; ++line) file.write("This line of text is no sound at all.\n");
    file.close();
    // A file that no account can open for reading, not even root: a kernel setting that may only be
    // written (the kernel asks for the owner's write bit alone, whoever asks).
    const QString writeOnly = QStringLiteral("/proc/sys/vm/drop_caches");
    ASSERT_TRUE(QFileInfo(writeOnly).isFile()) << writeOnly.toStdString();
    ASSERT_FALSE(QFile(writeOnly).open(QIODevice::ReadOnly)) << writeOnly.toStdString() << " can be read here";
    const QString unreadable = scratch.filePath(QStringLiteral("unreadable/Good.mp3"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(unreadable).path()));
    ASSERT_TRUE(QFile::link(writeOnly, unreadable));

    const QString good = kRunDir + QStringLiteral("/Sound/Good.mp3");
    const QDeadlineTimer deadline(kPlayingMs);
    for (const QString& bad : {garbage, unreadable}) {
        SCOPED_TRACE(bad.toStdString());
        const int closedWhileRead = platform::testing::PromptFilesClosedWhileRead();
        platform::MediaPlayer player;
        player.SetFileName(good);
        player.Play();
        ASSERT_EQ(player.State(), platform::MediaState::Playing);
        player.SetFileName(bad);
        player.Play();
        EXPECT_EQ(player.State(), platform::MediaState::Failed);
        EXPECT_EQ(platform::testing::PromptFilesClosedWhileRead(), closedWhileRead)
            << "the good prompt's file was closed while the player still read it";
        EXPECT_EQ(WaitWhilePlaying(player, deadline), platform::MediaState::Failed) << Where(player);

        player.SetFileName(good);
        player.Play();
        EXPECT_EQ(WaitWhilePlaying(player, deadline), platform::MediaState::Ended) << Where(player);
    }
}

// The player reads a prompt's file in a thread of its own until it lets go of it; the file is closed
// only after that, when the next prompt comes while one plays and when the player goes while one
// plays. A file closed first is read after it is gone only now and then; the closes are counted.
TEST(RealMediaPlayer, ClosesAPromptsFileOnlyOnceThePlayerLetGoOfIt)
{
    if (const auto why = NoPrivateSoundServer()) GTEST_SKIP() << *why;
    std::string log;
    ASSERT_NE(g_soundServer->Server(log), nullptr) << log;
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the null sink is not seen";

    const int closedWhileRead = platform::testing::PromptFilesClosedWhileRead();
    {
        platform::MediaPlayer player;
        for (const QString& name : {QStringLiteral("Good.mp3"), QStringLiteral("Bad.mp3"), QStringLiteral("Good.mp3")}) {
            player.SetFileName(kRunDir + QStringLiteral("/Sound/") + name);
            player.Play();
            ASSERT_EQ(player.State(), platform::MediaState::Playing) << name.toStdString();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(platform::testing::PromptFilesClosedWhileRead(), closedWhileRead) << "on to the next prompt";
    }
    EXPECT_EQ(platform::testing::PromptFilesClosedWhileRead(), closedWhileRead) << "when the player went";
}

// The wait for the sound server ends as soon as the server says that a module did not load, and
// shows the server's own lines: the server goes on to report itself up without it.
TEST(SoundServer, AModuleThatDoesNotLoadFailsTheStartWithTheServersLines)
{
    if (const auto why = NoPrivateSoundServer()) GTEST_SKIP() << *why;
    PrivateSoundServer server({QStringLiteral("--load=module-null-sink no_such_argument=1")});
    EXPECT_FALSE(server.WaitReady(kServerStartMs));
    for (const QString& line : {QStringLiteral("Failed to parse module arguments"),
                                QStringLiteral("Failed to load module \"module-null-sink\"")})
        EXPECT_TRUE(server.Log().contains(line)) << server.Log().toStdString();
}

// The sound server's folder is the first of the folders the test would rather use where the
// server's address works: the socket's path fits a socket's address and holds no blank. The run's
// temporary folder comes first, so that the server's files go with the run's; where no folder will
// do, the test fails saying why.
TEST(SoundServerFolder, IsTheFirstWhereTheAddressWorksOrNoneSayingWhy)
{
    QTemporaryDir scratch(QStringLiteral("/tmp/tps-sound-test-XXXXXX"));
    ASSERT_TRUE(scratch.isValid()) << scratch.errorString().toStdString();
    // A folder whose path has 150 characters, where a folder can be made but its socket would not fit.
    const QString tooLong = scratch.filePath(QString(150 - scratch.path().size() - 1, QLatin1Char('l')));
    const QString blank = scratch.filePath(QStringLiteral("my tmp"));
    const QString cyrillic = scratch.filePath(QStringLiteral("Документы"));
    const QString plain = scratch.filePath(QStringLiteral("tmp"));
    for (const QString& folder : {tooLong, blank, cyrillic, plain}) ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        QStringList bases;
        QString chosen;  // the folder the server's folder is made in
    };
    const Case cases[] = {
        {{plain, QStringLiteral("/tmp")}, plain},
        {{cyrillic, QStringLiteral("/tmp")}, cyrillic},
        {{tooLong, QStringLiteral("/tmp")}, QStringLiteral("/tmp")},
        {{blank, QStringLiteral("/tmp")}, QStringLiteral("/tmp")},
    };
    for (const Case& c : cases) {
        QString why;
        const auto folder = SoundServerFolder(c.bases, why);
        ASSERT_NE(folder, nullptr) << why.toStdString();
        EXPECT_EQ(QFileInfo(folder->path()).absolutePath(), c.chosen) << c.bases.first().toStdString();
        EXPECT_LE(QFile::encodeName(folder->filePath(QStringLiteral("native"))).size(), kMaxSocketPath);
    }

    // The folders the server's folder is made in: the run's temporary folder where it will do.
    {
        QString why;
        const auto folder = SoundServerFolder(SoundServerBases(plain), why);
        ASSERT_NE(folder, nullptr) << why.toStdString();
        EXPECT_EQ(QFileInfo(folder->path()).absolutePath(), plain);
    }

    // Below /dev/null no folder can be made, not even by root.
    QString why;
    EXPECT_EQ(SoundServerFolder({tooLong, blank, QStringLiteral("/dev/null")}, why), nullptr);
    for (const QString& part :
         {QStringLiteral("at most 107 bytes"), tooLong + QStringLiteral(" its path would have 174"),
          blank + QStringLiteral(" its path would hold a blank"),
          QStringLiteral("In /dev/null no folder could be made")})
        EXPECT_TRUE(why.contains(part)) << why.toStdString();
}

// Without a sound server the player plays nothing, raises nothing and returns at once. Run in a
// process of its own, because Qt looks for the sound server only once per process. That process
// runs this test from its start and ends without unwinding, so it makes nothing that would have
// to be removed: the address lies below /dev/null, which is no folder, so no socket can be there,
// and it fits a socket's address wherever the test program lies.
TEST(RealMediaPlayerDeathTest, StaysSilentWithoutASoundServer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray address = "unix:/dev/null/native";
    EXPECT_EXIT(
        {
            qputenv("PULSE_SERVER", address);
            platform::MediaPlayer player;
            player.SetFileName(kRunDir + QStringLiteral("/Sound/Good.mp3"));
            player.Play();
            const platform::MediaState state = WaitWhilePlaying(player, QDeadlineTimer(kPlayingMs));
            std::_Exit(state == platform::MediaState::Idle ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
