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

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/un.h>

namespace {

const QString kRunDir = QStringLiteral(TPS_RUN_DIR);  // the program's working folder

bool LooksLikeMp3(const QByteArray& head)
{
    if (head.startsWith("ID3")) return true;
    return head.size() >= 2 && static_cast<uchar>(head[0]) == 0xFF && (static_cast<uchar>(head[1]) & 0xE0) == 0xE0;
}

// Runs the event loop while the player plays, up to the deadline; returns the state it left in.
platform::MediaState WaitWhilePlaying(const platform::MediaPlayer& player, int ms)
{
    QDeadlineTimer deadline(ms);
    while (player.State() == platform::MediaState::Playing && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return player.State();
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

// A folder of the sound server's own, for its socket, runtime files and home, made in the first of
// `bases` where the socket's path fits a socket's address and removed when it goes; nullptr when
// none will do, and `why` then says so.
std::unique_ptr<QTemporaryDir> SoundServerFolder(const QStringList& bases, QString& why)
{
    why = QStringLiteral("No folder can hold the private sound server's socket: a unix socket's address holds a "
                         "path of at most %1 bytes.")
              .arg(kMaxSocketPath);
    for (const QString& base : bases) {
        const QString pattern = base + QStringLiteral("/tps-sound-XXXXXX");
        const qsizetype length = QFile::encodeName(pattern + QStringLiteral("/native")).size();
        if (length > kMaxSocketPath) {
            why += QStringLiteral(" In %1 its path would have %2 bytes.").arg(base).arg(length);
            continue;
        }
        auto dir = std::make_unique<QTemporaryDir>(pattern);
        if (dir->isValid()) return dir;
        why += QStringLiteral(" In %1 no folder could be made: %2.").arg(base, dir->errorString());
    }
    return nullptr;
}

// A PulseAudio of the test's own: its own runtime folder, socket and cookie, no session bus, a
// null sink as its only output. Its folder is in the temporary folder, or in /tmp when the
// temporary folder's path is too long for the socket's address. Ended and waited for when the
// object goes, and ended by the system should the test program die first.
class PrivateSoundServer {
public:
    PrivateSoundServer() : dir_(SoundServerFolder({QDir::tempPath(), QStringLiteral("/tmp")}, log_))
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
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--realtime=no"),
                       QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                       QStringLiteral("--log-level=info"), QStringLiteral("--load=module-null-sink sink_name=null"),
                       QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket_});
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

    // Waits until the server reports that it is up; false when it ended first or the deadline passed.
    bool WaitReady(int ms)
    {
        if (!dir_) return false;
        if (!server_.waitForStarted(ms)) {
            log_ += QStringLiteral("pulseaudio did not start (%1): scripts/deps.sh --tests installs it\n")
                        .arg(server_.errorString());
            return false;
        }
        QDeadlineTimer deadline(ms);
        while (!log_.contains(QStringLiteral("Daemon startup complete."))) {
            if (server_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
            server_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
            log_ += QString::fromLocal8Bit(server_.readAll());
        }
        return true;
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
            ready_ = server_->WaitReady(60000);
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

TEST(RealMediaPlayer, PlaysAGeneratedPromptToItsEnd)
{
    if (const auto why = NoPrivateSoundServer()) GTEST_SKIP() << *why;
    std::string log;
    ASSERT_NE(g_soundServer->Server(log), nullptr) << log;
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the null sink is not seen";

    platform::MediaPlayer player;
    player.SetFileName(kRunDir + QStringLiteral("/Sound/Good.mp3"));
    player.Play();
    EXPECT_EQ(WaitWhilePlaying(player, 60000), platform::MediaState::Ended);
    EXPECT_GE(player.DurationMs(), 300);
}

// The sound server's folder is the first whose socket fits a socket's address, wherever the
// folders the test would rather use lie; where none does, the test fails saying so.
TEST(SoundServerFolder, IsTheFirstWhereTheSocketFitsOrNoneSayingWhy)
{
    // A folder whose path has 150 characters, where a folder can be made but its socket would not fit.
    QTemporaryDir scratch(QStringLiteral("/tmp/tps-sound-test-XXXXXX"));
    ASSERT_TRUE(scratch.isValid()) << scratch.errorString().toStdString();
    const QString tooLong = scratch.filePath(QString(150 - scratch.path().size() - 1, QLatin1Char('l')));
    ASSERT_TRUE(QDir().mkpath(tooLong));
    QString why;
    const auto folder = SoundServerFolder({tooLong, QStringLiteral("/tmp")}, why);
    ASSERT_NE(folder, nullptr) << why.toStdString();
    EXPECT_EQ(QFileInfo(folder->path()).absolutePath(), QStringLiteral("/tmp"));
    EXPECT_LE(QFile::encodeName(folder->filePath(QStringLiteral("native"))).size(), kMaxSocketPath);

    // Below /dev/null no folder can be made, not even by root.
    EXPECT_EQ(SoundServerFolder({tooLong, QStringLiteral("/dev/null")}, why), nullptr);
    for (const QString& part :
         {QStringLiteral("at most 107 bytes"), tooLong + QStringLiteral(" its path would have 174"),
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
            const platform::MediaState state = WaitWhilePlaying(player, 60000);
            std::_Exit(state == platform::MediaState::Idle ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
