// The converter emulator answers the protocol the later subsystems rely on.
#include "platform/Bluetooth.h"
#include "platform/Time.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

using testsupport::ConverterEmulator;

// A program-side socket to a fresh emulator connection.
class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override { Connect(); }

    void Connect()
    {
        socket = std::make_unique<testsupport::LinkSocket>(emulator, [this](int& connection) {
            int fds[2];
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            connection = converter.Attach(fds[1]);
            return fds[0];
        });
        socket->Connect();
    }

    // Reads until n bytes have come or a receive waits `ms` program milliseconds in vain.
    QByteArray ReceiveBytes(qsizetype n, int ms = 2000)
    {
        QByteArray all;
        while (all.size() < n) {
            const QByteArray got = socket->Receive(ms);
            if (got.isEmpty()) break;
            all += got;
        }
        return all;
    }

    // A command in one write, as the program sends it; then the wait until the converter has
    // taken it (a word that may be the first half of a longer one only once the pause after it
    // has passed).
    void Command(const QByteArray& bytes)
    {
        const size_t before = converter.Commands().size();
        socket->Send(bytes);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return converter.Commands().size() > before; }, 5000)) << bytes.toHex().data();
    }

    testsupport::ScopedTimeScale scale{0.3};
    std::shared_ptr<ConverterEmulator> emulator = std::make_shared<ConverterEmulator>();
    ConverterEmulator& converter = *emulator;
    std::unique_ptr<platform::bt::Socket> socket;
};

TEST(LiveFrameCrc, MatchesTheCheckValues)
{
    const uint8_t zeros[18] = {};
    EXPECT_EQ(testsupport::Crc8(zeros, 18), 0x56);
    uint8_t counting[18];
    for (int i = 0; i < 18; ++i) counting[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(testsupport::Crc8(counting, 18), 0x38);
    EXPECT_EQ(testsupport::Crc8(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xD9);

    const QByteArray frame = testsupport::LiveFrame({0x0102, 900, 0, 0, 0, 0, 0, 0xFFFF});
    ASSERT_EQ(frame.size(), 19);
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0x02);  // little-endian words
    EXPECT_EQ(static_cast<uint8_t>(frame[1]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(frame[18]), testsupport::Crc8(reinterpret_cast<const uint8_t*>(frame.constData()), 18));
}

TEST_F(EmulatorTest, AnswersVersionAndSettingsRead)
{
    converter.SetVersion(42);
    converter.SetRefState(1);
    ConverterEmulator::Words words{};
    for (int i = 0; i < 15; ++i) words[i] = static_cast<int16_t>(i == 3 ? -125 : 1000 + i);
    converter.SetSettings(words);

    socket->Send("fiusfiuv");
    EXPECT_EQ(ReceiveBytes(2), QByteArray("\x2A\x01", 2));

    socket->Send("fiusfiur");
    const QByteArray block = ReceiveBytes(30);
    ASSERT_EQ(block.size(), 30);
    EXPECT_EQ(static_cast<uint8_t>(block[0]), 0x03);  // 1000 high byte first
    EXPECT_EQ(static_cast<uint8_t>(block[1]), 0xE8);
    EXPECT_EQ(static_cast<uint8_t>(block[6]), 0xFF);  // -125
    EXPECT_EQ(static_cast<uint8_t>(block[7]), 0x83);
    EXPECT_EQ(converter.CommandWords(), (QList<QByteArray>{"fiusfiuv", "fiusfiur"}));
}

TEST_F(EmulatorTest, TellsCommandsApartByTimingAndByTheirLengths)
{
    // "fius", a pause, then a second word: a stop and an unknown word, no version reply.
    Command("fius");
    Command("fiuv");
    // "fiug" alone is the correction window with two bytes; after "fius" at once it calibrates.
    Command(QByteArray("fiug\x00\xFF", 6));
    Command("fiusfiug");
    Command("fiusfiuz");
    Command(QByteArray("fiuc\x2C\x01", 6));
    Command("fiut" + QByteArray(15, '\x33'));
    // An apply carries 30, 1 or 2 bytes: its payload ends at a pause, after 30 bytes, or where
    // the next word begins, also when the next write follows at once.
    Command("fiub" + QByteArray(30, '\x05'));
    Command(QByteArray("fiub\x7F", 5));
    Command(QByteArray("fiub\x7D\xFF", 6));
    const size_t backToBack = converter.Commands().size();
    const QByteArray block = QByteArray::fromHex("0033038403630096000A00C800E6037003DE03E30363001403A6037FFF83");
    const QList<QByteArray> writes{QByteArray("fiub\x00", 5), "fiut" + QByteArray(15, '\x21'),  // hot key I
                                   QByteArray("fiub\x0A", 5), QByteArray("fiub\x14", 5),        // two Up keys
                                   "fiub" + block, "fiub" + block,                               // two applies
                                   QByteArray("fiub\x0F\xFF", 6), QByteArray("fiub\x83\xFF", 6),  // two angles
                                   "fius", QByteArray("fiub\x01", 5)};                          // a stop, an apply
    for (const QByteArray& w : writes) socket->Send(w);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter.Commands().size() >= backToBack + writes.size(); }, 5000));

    EXPECT_TRUE(ReceiveBytes(1, 100).isEmpty());
    std::vector<std::pair<QByteArray, QByteArray>> expected{
        {"fius", {}},
        {"fiuv", {}},
        {"fiug", QByteArray("\x00\xFF", 2)},
        {"fiusfiug", {}},
        {"fiusfiuz", {}},
        {"fiuc", QByteArray("\x2C\x01", 2)},
        {"fiut", QByteArray(15, '\x33')},
        {"fiub", QByteArray(30, '\x05')},
        {"fiub", QByteArray("\x7F", 1)},
        {"fiub", QByteArray("\x7D\xFF", 2)},
    };
    for (const QByteArray& w : writes) expected.emplace_back(w.left(4), w.mid(4));
    const auto commands = converter.Commands();
    ASSERT_EQ(commands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(commands[i].Word, expected[i].first) << i;
        EXPECT_EQ(commands[i].Payload, expected[i].second) << i;
    }
    // The raw stream keeps every byte as it came.
    EXPECT_EQ(converter.ReceivedSince(converter.ReceivedCount() - 9), QByteArray("fiusfiub\x01", 9));
}

TEST_F(EmulatorTest, StoreEchoesEachByteThenReportsProgressAndKeepsTheWords)
{
    Command("fiusfiuw");
    EXPECT_EQ(ReceiveBytes(2, 500), "OK");  // ready for the bytes
    QByteArray block;
    for (int i = 0; i < 15; ++i) {
        const uint16_t w = static_cast<uint16_t>(i == 0 ? -125 : 10 * i);
        block.append(static_cast<char>(w >> 8));
        block.append(static_cast<char>(w & 0xFF));
    }
    for (char b : block) {
        socket->Send(QByteArray(1, b));
        EXPECT_EQ(ReceiveBytes(1, 1000), QByteArray(1, b));
    }
    EXPECT_EQ(ReceiveBytes(15, 1000).size(), 15);  // progress bytes, then silence
    EXPECT_TRUE(ReceiveBytes(1, 200).isEmpty());
    EXPECT_EQ(converter.Settings()[0], -125);
    EXPECT_EQ(converter.Settings()[14], 140);
    EXPECT_EQ(converter.Commands().back().Payload, block);

    socket->Send("fiusfiur");
    EXPECT_EQ(ReceiveBytes(30), block);
}

TEST_F(EmulatorTest, StoreFaultsGiveAWrongOrAMissingEcho)
{
    auto faults = converter.GetFaults();
    faults.WrongEchoAt = 1;
    faults.MissingEchoAt = 2;
    faults.StoreProgressBytes = 0;
    converter.SetFaults(faults);
    Command("fiusfiuw");
    EXPECT_EQ(ReceiveBytes(2, 500), "OK");
    socket->Send(QByteArray(1, '\x10'));
    EXPECT_EQ(ReceiveBytes(1, 1000), QByteArray(1, '\x10'));
    socket->Send(QByteArray(1, '\x11'));
    EXPECT_NE(ReceiveBytes(1, 1000), QByteArray(1, '\x11'));
    socket->Send(QByteArray(1, '\x12'));
    EXPECT_TRUE(ReceiveBytes(1, 1000).isEmpty());
}

TEST_F(EmulatorTest, StreamsLiveFramesWithAValidCrcUntilStopped)
{
    socket->Send("fiusfiul");
    const QByteArray stream = ReceiveBytes(19 * 10);
    ASSERT_GE(stream.size(), 19 * 10);
    for (int k = 0; k < 10; ++k) {
        const auto* frame = reinterpret_cast<const uint8_t*>(stream.constData()) + 19 * k;
        EXPECT_EQ(frame[18], testsupport::Crc8(frame, 18)) << "frame " << k;
        EXPECT_EQ(frame[0] | (frame[1] << 8), k);  // Word0 counts the frames
    }
    EXPECT_TRUE(converter.Streaming());

    socket->Send("fius");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !converter.Streaming(); }, 5000));
    ReceiveBytes(1 << 20, 100);  // what was on its way
    EXPECT_TRUE(ReceiveBytes(1, 200).isEmpty());
}

TEST_F(EmulatorTest, CorruptsAndCutsFramesOnRequest)
{
    auto faults = converter.GetFaults();
    faults.CorruptFrameEvery = 2;
    converter.SetFaults(faults);
    socket->Send("fiusfiul");
    const QByteArray stream = ReceiveBytes(19 * 4);
    ASSERT_GE(stream.size(), 19 * 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.constData());
    EXPECT_EQ(bytes[18], testsupport::Crc8(bytes, 18));
    EXPECT_NE(bytes[19 + 18], testsupport::Crc8(bytes + 19, 18));
    socket->Send("fius");
    ReceiveBytes(1 << 20, 100);

    faults.CorruptFrameEvery = 0;
    faults.CutFrameEvery = 1;
    faults.DropAfterFrames = converter.FramesSent() + 2;
    converter.SetFaults(faults);
    socket->Send("fiusfiul");
    EXPECT_EQ(ReceiveBytes(20, 500).size(), 20);  // two frames of 10 bytes, then the link drops
    EXPECT_THROW(socket->Receive(500), platform::bt::BluetoothError);
}

TEST_F(EmulatorTest, AcknowledgesFirmwareBlocks)
{
    auto faults = converter.GetFaults();
    faults.RefuseBlocks = 1;
    converter.SetFaults(faults);
    Command("fiud");
    const QByteArray block = QByteArray("\x00\x05", 2) + "ABCDE";
    platform::Sleep(800);  // the loader starts
    socket->Send(block);
    EXPECT_EQ(ReceiveBytes(2), "\xEE>");  // refused once; the prompt follows the verdict
    socket->Send(block);
    EXPECT_EQ(ReceiveBytes(2), "\x11>");
    const QByteArray second = QByteArray("\x01\x00", 2) + QByteArray(256, '\x42');
    socket->Send(second);
    EXPECT_EQ(ReceiveBytes(2), "\x11>");
    const auto commands = converter.Commands();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[3].Word, "block");
    EXPECT_EQ(commands[3].Payload, second);
    EXPECT_EQ(converter.LostBytes(), 0);
}

// The pauses the converter needs: what comes too soon after "fiud" (the loader starting) or
// "fiuk" (a restart) is lost, and a block sent before the last one was answered is refused.
TEST_F(EmulatorTest, LosesWhatComesTooSoonAfterTheLoaderStartsOrARestart)
{
    const QByteArray block = QByteArray("\x00\x02", 2) + "AB";
    const struct {
        QByteArray word;
        int pauseMs;
        int lost;
    } cases[] = {
        {"fiud", 300, 4}, {"fiud", 800, 0}, {"fiuk", 200, 8}, {"fiuk", 700, 0},
    };
    for (const auto& c : cases) {
        // Bytes that are to be lost are sent at the program's own pace, so that a stall between the
        // word and what follows it cannot carry them past the converter's deaf spell; a stall only
        // helps the others, which may run quicker.
        const testsupport::ScopedTimeScale caseScale{c.lost > 0 ? 1.0 : 0.3};
        Connect();  // a new link: a session of its own
        const int lost = converter.LostBytes();
        Command(c.word);
        platform::Sleep(c.pauseMs);
        const QByteArray next = c.word == "fiud" ? block : QByteArray("fiusfiuv");
        socket->Send(next);
        const QByteArray reply = ReceiveBytes(2, 500);
        EXPECT_EQ(converter.LostBytes() - lost, c.lost) << c.word.data() << " " << c.pauseMs;
        EXPECT_EQ(reply.isEmpty(), c.lost > 0) << c.word.data() << " " << c.pauseMs;
    }

    // Late answers: a second block that comes before the first one's answer is refused.
    auto faults = converter.GetFaults();
    faults.ReplyDelayMs = 300;
    converter.SetFaults(faults);
    Command("fiud");
    platform::Sleep(800);
    socket->Send(block);
    socket->Send(block);
    EXPECT_EQ(ReceiveBytes(4, 1000), "\x11>\xEE>");
}

// A stop word needs 500 ms to reach the converter's processor: when the link goes sooner, the
// converter streams on.
TEST_F(EmulatorTest, AStopThatTheLinkCutsShortLeavesTheConverterStreaming)
{
    for (const int pauseMs : {700, 100}) {
        Connect();
        socket->Send("fiusfiul");
        ASSERT_EQ(ReceiveBytes(19).size(), 19);
        socket->Send("fius");
        platform::Sleep(pauseMs);
        const int connection = converter.Connections() - 1;
        socket.reset();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return converter.OpenConnections() == 0; }, 5000));
        EXPECT_GE(converter.QuietBeforeCloseMs(connection), pauseMs);
        EXPECT_EQ(converter.LeftStreaming(), pauseMs < 500) << pauseMs;
    }
}

TEST_F(EmulatorTest, RefSwitchRestartsTheConverter)
{
    converter.SetRefState(0);
    socket->Send("fiusfiuk");
    EXPECT_THROW(ReceiveBytes(1, 1000), platform::bt::BluetoothError);
    EXPECT_EQ(converter.RefState(), 1);
    Connect();
    socket->Send("fiusfiuv");
    EXPECT_EQ(ReceiveBytes(2), QByteArray("\x25\x01", 2));
    EXPECT_EQ(converter.Connections(), 2);
}

TEST_F(EmulatorTest, FaultsShapeTheReplies)
{
    auto faults = converter.GetFaults();
    faults.ExtraBytes = "xyz";
    converter.SetFaults(faults);
    socket->Send("fiusfiuv");
    EXPECT_EQ(ReceiveBytes(5), QByteArray("\x25\x00xyz", 5));

    faults = {};
    faults.ReplyDelayMs = 1500;
    converter.SetFaults(faults);
    const platform::Stopwatch sent = platform::Stopwatch::StartNew();
    socket->Send("fiusfiuv");
    EXPECT_EQ(ReceiveBytes(2, 3000), QByteArray("\x25\x00", 2));
    EXPECT_GE(sent.ElapsedMs(), 1500);

    faults = {};
    faults.Silent = true;
    converter.SetFaults(faults);
    socket->Send("fiusfiuv");
    EXPECT_TRUE(ReceiveBytes(1, 1000).isEmpty());

    faults = {};
    faults.NeverSilent = true;
    converter.SetFaults(faults);
    socket->Send("fius");
    EXPECT_GT(ReceiveBytes(200, 2000).size(), 100);  // a stop does not stop it

    faults = {};
    faults.DropOnCommand = "fiusfiuv";
    converter.SetFaults(faults);
    socket->Send("fiusfiuv");
    EXPECT_THROW(ReceiveBytes(1 << 20, 1000), platform::bt::BluetoothError);
}

TEST_F(EmulatorTest, DropLinkClosesEveryConnection)
{
    EXPECT_EQ(converter.OpenConnections(), 1);
    converter.DropLink();
    EXPECT_THROW(ReceiveBytes(1, 1000), platform::bt::BluetoothError);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return converter.OpenConnections() == 0; }, 5000));
}

}  // namespace
