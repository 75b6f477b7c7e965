// The frame reader and the data logger's live data against a byte-exact peer and against the
// converter emulator, through the simulated Bluetooth and the real transport: frames, CRC
// resynchronisation, link loss and resumption, failures, start, live values and stop.
#include "link/RXTX.h"
#include "live/KveloLog.h"
#include "live/LiveFrame.h"
#include "live/LogThread.h"
#include "live/Oxygensensor.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "support/FakeClock.h"
#include "support/LinkFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using testsupport::FakeClock;

QByteArray Bytes(const std::array<uint8_t, LiveFrameSize>& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), LiveFrameSize);
}

// A good frame whose words follow its number.
QByteArray Frame(uint16_t n)
{
    LiveFrame f;
    f.Word0 = n;
    f.TpsAngle = static_cast<uint16_t>(n * 10 % 901);
    f.O2Input = static_cast<uint16_t>(100 + n);
    f.AtOut = 128;
    f.Out1 = 300;
    f.Out2 = 700;
    f.Word6 = 0xFFFF;
    f.Word7 = 7;
    return Bytes(f.Encode(0x5A, 0xA5));
}

QByteArray Frames(uint16_t from, uint16_t to)
{
    QByteArray all;
    for (uint16_t n = from; n <= to; ++n) all += Frame(n);
    return all;
}

// The logger on a link to the first paired device, as a connection leaves it.
class LoggerOnLink : public LinkTest {
protected:
    void TearDown() override
    {
        logger.reset();  // waits for the reader
        EXPECT_TRUE(platform::WorkerThread::WaitAll(2000));
        TLogThread::CrcErrorCount = 0;
    }
    void ConnectLogger()
    {
        link = MakeLink();
        ASSERT_NE(link->GetPairedDevices(), nullptr);
        link->CreateSocket(link->PairedDevices->at(0), platform::bt::SerialPortUuid, false)->Connect();
        link->Connected = true;
        link->StreamActive = true;
        rxtx = std::make_unique<TRXTX>(nullptr, &bus, link.get());
        logger = std::make_unique<TKveloLog>(nullptr, &bus, rxtx.get(), nullptr);
        logger->InitCharts(nullptr, nullptr, nullptr, nullptr);
        bus.AddListener(&values);
    }
    bool WaitSamples(std::size_t n, int realMs = 10000)
    {
        return testsupport::PumpUntil([&] { return logger->SampleCount() >= n; }, realMs);
    }

    testsupport::ScopedTimeScale fast{0.1};
    FakeClock clock;
    std::unique_ptr<TBTMethod> link;
    std::unique_ptr<TRXTX> rxtx;
    std::unique_ptr<TKveloLog> logger;
    testsupport::ValuesRecorder values;
};

// The logger on a link whose far end the test writes byte by byte.
class LiveReader : public LoggerOnLink {
protected:
    void SetUp() override
    {
        TLogThread::CrcErrorCount = 0;
        auto device = world.AddDevice(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Peer"),
                                      {testsupport::SerialPortService()});
        device->Peer = peer.Acceptor();
        ConnectLogger();
    }

    // Starts live data as the dashboard does, and sends the converter's first bytes at once (the
    // reader's first read waits 2000 ms for them).
    void Start(const QByteArray& stream = {})
    {
        LiveStartMessage start;
        bus.Broadcast(&start);
        if (!stream.isEmpty()) peer.Write(stream);
        ASSERT_EQ(peer.ReadAvailable(20), QByteArray("fiusfiusfiul"));
    }
    void Stop()
    {
        link->StreamActive = false;
        BusMessage stop{BusLiveStop};
        bus.Broadcast(&stop);
    }
    bool ReaderEnded()
    {
        return testsupport::PumpUntil([&] { return logger->Thread && logger->Thread->Ended.load(); }, 10000);
    }
    // The first n values of Word0. The peer's stream ends with the test's bytes, so once the
    // reader has waited out its read a lost link follows; the samples before it are the ones
    // the stream made.
    std::vector<int32_t> FirstWords(std::size_t n) const
    {
        std::vector<int32_t> words = Channel(RawChannel::Word0);
        words.resize(std::min(words.size(), n));
        return words;
    }
    template <typename C>
    std::vector<int32_t> Channel(C c) const
    {
        return logger->ReadChannels([c](const TLogChannels& ch) {
            std::vector<int32_t> out;
            for (std::size_t i = 0; i < ch[c].Size(); ++i) out.push_back(ch[c][i]);
            return out;
        });
    }

    testsupport::RawPeer peer;
};

const QByteArray Junk(19, '\x33');  // what was under way when the stream started: never used

TEST_F(LiveReader, EighteenZeroBytesAndTheirCrcAreOneGoodSample)
{
    Start(Junk + QByteArray(18, '\0') + QByteArray(1, '\x56') + QByteArray(18, '\xFF') +
               QByteArray(1, static_cast<char>(Crc8(reinterpret_cast<const uint8_t*>(QByteArray(18, '\xFF').constData()), 18))));
    ASSERT_TRUE(WaitSamples(2));
    EXPECT_EQ(TLogThread::CrcErrorCount, 0);
    for (RawChannel c : {RawChannel::Word0, RawChannel::TpsAngle, RawChannel::O2Input, RawChannel::Out1,
                         RawChannel::Out2, RawChannel::AtOut, RawChannel::Word6, RawChannel::Word7})
        EXPECT_EQ(Channel(c), (std::vector<int32_t>{0, 65535})) << "words above 32767 stay positive";
    EXPECT_EQ(Channel(LogChannel::Converter), (std::vector<int32_t>{0, 255}));
    EXPECT_EQ(Channel(LogChannel::O2), (std::vector<int32_t>{0, 16383}));
    EXPECT_EQ(Channel(LogChannel::Marker), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Channel(LogChannel::LogCorr), (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(logger->HasData);
}

struct Corruption {
    const char* name;
    std::function<QByteArray(QByteArray)> spoil;  // what becomes of the spoilt frame
    std::vector<int32_t> kept;                    // Word0 of the samples
    uint16_t spoilt = 4;                          // of frames 1 to last
    uint16_t last = 10;
};

TEST_F(LiveReader, ACorruptedStretchCostsOnlyTheFramesItTouches)
{
    const std::vector<int32_t> withoutFour{1, 2, 3, 5, 6, 7, 8, 9, 10};
    const Corruption cases[] = {
        {"wrong CRC byte",
         [](QByteArray f) {
             f[18] = static_cast<char>(f[18] ^ 0x40);
             return f;
         },
         withoutFour},
        // A byte that is not read, yet covered by the CRC.
        {"byte 16 flipped",
         [](QByteArray f) {
             f[16] = static_cast<char>(f[16] ^ 0x01);
             return f;
         },
         withoutFour},
        {"its first byte lost", [](QByteArray f) { return f.mid(1); }, withoutFour},
        {"cut after ten bytes", [](QByteArray f) { return f.left(10); }, withoutFour},
        // Frame 3 would pass as well, were it a window that held the stray byte: neither frame
        // next to the byte is taken.
        {"a stray byte before it", [](QByteArray f) { return QByteArray(1, '\x77') + f; }, {1, 2, 5, 6, 7, 8, 9, 10}},
        // The window from the added byte on passes its CRC by chance (Word0 5152); the frames
        // after it do not, so it is not taken, and neither is the frame after it lost.
        {"a byte added in frame 2",
         [](QByteArray f) { return f.left(2) + QByteArray(1, '\x20') + f.mid(2); },
         {1, 3, 4, 5, 6},
         2,
         6},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        link->StreamActive = true;
        link->ResumeStreamRequest = false;
        Start(Junk + Frames(1, c.spoilt - 1) + c.spoil(Frame(c.spoilt)) + Frames(c.spoilt + 1, c.last));
        ASSERT_TRUE(WaitSamples(c.kept.size()));
        EXPECT_EQ(FirstWords(c.kept.size()), c.kept) << "the window finds the next frame within one frame";
        EXPECT_EQ(TLogThread::CrcErrorCount, 0);
        Stop();
        ASSERT_TRUE(ReaderEnded());
        EXPECT_EQ(peer.ReadAvailable(20), "fius");
    }
}

TEST_F(LiveReader, AMismatchSlidesTheWindowByOneByteSoEachFurtherMismatchConsumesOneByte)
{
    // A bad frame, then five bytes and a stall: the windows at the bad frame and one, two, ...
    // five bytes on mismatch; the sixth slide finds no byte and the link is lost.
    QByteArray bad = Frame(2);
    bad[18] = static_cast<char>(bad[18] ^ 0xFF);
    Start(Junk + Frame(1) + bad + QByteArray(5, '\x01'));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == 1; }, 10000));
    EXPECT_EQ(TLogThread::CrcErrorCount, 6);
    EXPECT_TRUE(TBTMethod::UnconsumedBytes().isEmpty()) << "every byte went through the window";
    ASSERT_TRUE(WaitSamples(7));
    EXPECT_EQ(Channel(RawChannel::Word0), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LiveReader, AStreamJoinedFiveBytesLateFindsTheBoundaryAfterFourteenMismatches)
{
    Start(Junk + Frame(0).mid(5) + Frames(1, 30));
    ASSERT_TRUE(WaitSamples(30));
    std::vector<int32_t> expected;
    for (int n = 1; n <= 30; ++n) expected.push_back(n);
    EXPECT_EQ(FirstWords(30), expected) << "the 15th window is frame 1; no whole frame is lost";
    EXPECT_EQ(TLogThread::CrcErrorCount, 0);
}

TEST_F(LiveReader, FourThousandMismatchesInARowAreALostLinkButOneLessIsNot)
{
    const int32_t limit = TLogThread::CrcErrorLimit;
    ASSERT_EQ(limit, 4000) << "about as much garbage as two hundred 20-byte steps";
    // Noise that never carries its own CRC; it ends right where a frame begins, so the windows
    // that reach into the frame mismatch as well.
    const auto noise = [](int32_t n) { return QByteArray(n, '\x01'); };
    ASSERT_NE(Crc8(reinterpret_cast<const uint8_t*>(noise(18).constData()), 18), 0x01);

    Start(Junk + noise(limit - 1) + Frames(5, 7));  // a frame found by sliding waits for two more
    ASSERT_TRUE(WaitSamples(1));
    EXPECT_EQ(FirstWords(1), std::vector<int32_t>{5});
    EXPECT_EQ(TLogThread::CrcErrorCount, 0);
    Stop();
    ASSERT_TRUE(ReaderEnded());
    EXPECT_EQ(peer.ReadAvailable(20), "fius");

    const int losses = recorder.Count(BusConnectionLost);  // the end of the first stream may have been one
    link->StreamActive = true;
    link->Connected = true;
    link->ResumeStreamRequest = false;
    Start(Junk + noise(limit) + Frame(6));  // the next cycle reads one more byte and looks no further
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == losses + 1; }, 10000));
    ASSERT_TRUE(WaitSamples(6));
    EXPECT_EQ(Channel(LogChannel::Marker), std::vector<int32_t>(6, 50)) << "the gap, and no sample of frame 6";
    EXPECT_FALSE(link->Connected);
    EXPECT_TRUE(link->ResumeStreamRequest);
    EXPECT_EQ(TLogThread::CrcErrorCount, limit);
}

TEST_F(LiveReader, AConverterThatSendsOnlyRandomBytesIsALostLinkWithin5000BytesAndGivesNoSample)
{
    std::mt19937 random(17);
    QByteArray noise(5000, '\0');
    for (char& b : noise) b = static_cast<char>(random());
    // Good frames after the noise would be found, were the link not lost before them.
    Start(Junk + noise + Frames(1, 10));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == 1; }, 10000));
    ASSERT_TRUE(WaitSamples(6));
    EXPECT_EQ(Channel(LogChannel::Marker), std::vector<int32_t>(6, 50)) << "only the gap";
    EXPECT_EQ(TLogThread::CrcErrorCount, TLogThread::CrcErrorLimit);
}

TEST_F(LiveReader, AShortReadLosesTheLinkOnceAndTheStreamResumesIntoTheSameRecord)
{
    Start(Junk + Frames(1, 4));  // frame 4 waits for the next one until the stream goes quiet
    ASSERT_TRUE(WaitSamples(3));
    clock.Advance(100);
    ASSERT_EQ(values.Values.size(), 1u);
    EXPECT_EQ(values.Values.back().Raw[0], 3);

    // Silence: the next read comes back short after its 2000 ms; the frame that waited is kept.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == 1; }, 10000));
    ASSERT_TRUE(WaitSamples(10));
    EXPECT_FALSE(link->Connected);
    EXPECT_TRUE(link->ResumeStreamRequest);
    for (RawChannel c : {RawChannel::Word0, RawChannel::TpsAngle, RawChannel::Out2, RawChannel::Word7})
        EXPECT_EQ(Channel(c)[9], 0);
    EXPECT_EQ(Channel(LogChannel::Marker), (std::vector<int32_t>{0, 0, 0, 0, 50, 50, 50, 50, 50, 50}));
    clock.Advance(300);
    EXPECT_EQ(values.Values.size(), 1u) << "no live values while a reconnection is pending";
    testsupport::PumpFor(300);
    EXPECT_EQ(recorder.Count(BusConnectionLost), 1) << "one loss, then it waits";
    EXPECT_EQ(logger->SampleCount(), 10u);

    // The handshake is done and the stream restarted.
    link->ResumeStreamRequest = false;
    link->Connected = true;
    clock.Advance(100);
    ASSERT_EQ(values.Values.size(), 2u);
    EXPECT_EQ(values.Values.back().Raw[7], 0) << "the filler's zeros until the first new frame";
    peer.Write(Frames(5, 8));
    ASSERT_TRUE(WaitSamples(13));
    EXPECT_EQ(FirstWords(13), (std::vector<int32_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 5, 6, 7}));
    clock.Advance(100);
    EXPECT_EQ(values.Values.back().Raw[0], 7);
    EXPECT_EQ(recorder.Count(BusLiveStop), 0);
}

TEST_F(LiveReader, ALossIsToldEvenWhenAStopComesBeforeTheWindowHearsOfIt)
{
    rxtx->ConverterConnected = true;
    Start(Junk + Frames(1, 3));
    ASSERT_TRUE(WaitSamples(3));

    // Silence: the reader finds the link lost and waits for the UI thread to take the news.
    // Nothing is pumped here, so the news is still on its way.
    const platform::Stopwatch waited = platform::Stopwatch::StartNew();
    while (link->Connected.load() && waited.ElapsedMs() < 100000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(link->Connected.load());
    EXPECT_FALSE(rxtx->ConverterConnected) << "no command gets through from the moment of the loss";
    EXPECT_EQ(recorder.Count(BusConnectionLost), 0);

    Stop();  // as a stop that came in that very moment
    ASSERT_TRUE(ReaderEnded());
    EXPECT_EQ(recorder.Count(BusConnectionLost), 1) << "the window still hears of the loss and reconnects";
    EXPECT_EQ(logger->SampleCount(), 3u) << "no gap is marked in a record that was closed";
    EXPECT_TRUE(link->ResumeStreamRequest) << "left for the handshake, which resumes nothing once stopped";
}

TEST_F(LiveReader, AFirstReadThatBringsNothingStopsLiveDataWithoutASample)
{
    Start();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusLiveStop) == 1; }, 10000));
    ASSERT_TRUE(ReaderEnded());
    EXPECT_EQ(logger->SampleCount(), 0u);
    EXPECT_FALSE(logger->HasData);
    EXPECT_FALSE(logger->Recording);
    EXPECT_EQ(peer.ReadAvailable(20), "fius") << "the logger stopped the stream";
    testsupport::PumpFor(50);
    EXPECT_EQ(recorder.Count(BusLiveStop), 1);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(LiveReader, AFirstReadOfAFewBytesCarriesOnAndTheFirstCycleReadsThemAgain)
{
    const QByteArray first = Frame(1);
    Start(first.left(7));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return logger->HasData.load(); }, 10000));
    peer.Write(first.mid(7) + Frame(2));
    ASSERT_TRUE(WaitSamples(2));
    EXPECT_EQ(Channel(RawChannel::Word0), (std::vector<int32_t>{1, 2}));
}

TEST_F(LiveReader, AConverterThatGoesAwayUnderTheReadIsALostLinkNotAnError)
{
    Start(Junk + Frames(1, 3));  // frame 3 waits for the next one
    ASSERT_TRUE(WaitSamples(2));
    peer.Close();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == 1; }, 10000));
    ASSERT_TRUE(WaitSamples(8));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(recorder.Count(BusLiveStop), 0);

    // Stopping while it waits for the link ends the reader; the stop command cannot go out,
    // which the sender of the stop hears, yet the recording is over.
    EXPECT_THROW(Stop(), platform::bt::BluetoothError);
    EXPECT_TRUE(ReaderEnded());
    EXPECT_FALSE(logger->Recording);
}

TEST_F(LiveReader, AReadOnASocketTheProgramClosedIsShownAndStopsLiveData)
{
    Start(Junk + Frames(1, 3));  // frame 3 waits for the next one
    ASSERT_TRUE(WaitSamples(2));
    link->CloseSocket();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusLiveStop) == 1; }, 10000));
    ASSERT_TRUE(ReaderEnded());
    const QStringList messages = dialogs.Messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.front(), "Socket is closed");
    EXPECT_EQ(recorder.Count(BusConnectionLost), 0);
    EXPECT_TRUE(rxtx->PortIdle);
    EXPECT_FALSE(logger->Recording);
}

TEST_F(LiveReader, AStopRequestEndsALinkLossWaitAndKeepsTheCount)
{
    Start(Junk + QByteArray(LiveFrameSize + TLogThread::CrcErrorLimit, '\x01'));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == 1; }, 10000));
    logger->Thread->StopRequested = true;  // as a stop that leaves StreamActive set
    ASSERT_TRUE(ReaderEnded());
    EXPECT_EQ(TLogThread::CrcErrorCount, TLogThread::CrcErrorLimit);
    EXPECT_TRUE(rxtx->PortIdle);
}

// ---- against the converter emulator -------------------------------------------------------

class LiveConverter : public LoggerOnLink {
protected:
    void SetUp() override
    {
        TLogThread::CrcErrorCount = 0;
        converter = world.AddConverter(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"));
    }
    void Connect() { ConnectLogger(); }
    void Start(int32_t o2Type = 0)
    {
        LiveStartMessage start;
        start.O2SensorType = o2Type;
        bus.Broadcast(&start);
    }
    std::shared_ptr<testsupport::ConverterEmulator> converter;
};

TEST_F(LiveConverter, LiveDataStreamsIntoWholeSamplesAndTheDashboardGetsTheLatestEvery100ms)
{
    Connect();
    // The start waits for 500 ms of quiet between the stop and the live command. Timed here, on
    // the program's side: the emulator stamps a byte when its thread gets to read it, which on a
    // loaded machine may be late for the first command and not for the second.
    const platform::Stopwatch start = platform::Stopwatch::StartNew();
    Start(2);
    EXPECT_GE(start.ElapsedMs(), 500) << "500 ms of quiet before the start";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->CommandWords().size() == 2; }, 5000));
    EXPECT_EQ(converter->CommandWords(), (QList<QByteArray>{"fius", "fiusfiul"}));
    EXPECT_TRUE(logger->Recording);
    EXPECT_FALSE(logger->Stopped);
    EXPECT_EQ(logger->O2SensorType, 2);

    ASSERT_TRUE(WaitSamples(70));
    clock.Advance(100);
    clock.Advance(1000);
    ASSERT_EQ(values.Values.size(), 11u) << "one broadcast per 100 ms";
    for (const LiveValuesMessage& m : values.Values) {
        // The emulator's frame n: n, n * 5 % 901, 400 + n % 200, AtOut 128, Out1 300, Out2 700, 6, 7.
        EXPECT_EQ(m.Raw[1], m.Raw[0] * 5 % 901) << "a sample is seen whole";
        EXPECT_EQ(m.Raw[2], 400 + m.Raw[0] % 200);
        EXPECT_EQ(m.Raw[3], 300) << "Out1";
        EXPECT_EQ(m.Raw[4], 700) << "Out2";
        EXPECT_EQ(m.Raw[5], 128) << "AtOut after the outputs";
        EXPECT_EQ(m.Raw[6], 6);
        EXPECT_EQ(m.Raw[7], 7);
        EXPECT_EQ(m.O2Value, m.Raw[2] >> 2);
        int32_t gauge = 0;
        uint32_t colour = 0;
        QString text;
        O2Gauge(m.O2Value, 0, gauge, colour, text);  // the meter shows a narrow-band sensor's view
        EXPECT_EQ(m.O2GaugeValue, gauge);
        EXPECT_EQ(m.O2Colour, colour);
        EXPECT_EQ(m.O2Text, text);
    }

    BusMessage stop{BusLiveStop};
    bus.Broadcast(&stop);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return converter->CommandWords().size() == 3; }, 5000));
    EXPECT_EQ(converter->CommandWords().back(), "fius");
    EXPECT_FALSE(logger->Recording);
    EXPECT_TRUE(logger->Stopped);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return logger->Thread->Ended.load(); }, 10000));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !converter->Streaming(); }, 5000));
    clock.Advance(500);
    EXPECT_EQ(values.Values.size(), 11u) << "the timer stopped";

    // Every frame arrived in order and in one piece; O2 smoothed over the record.
    logger->ReadChannels([](const TLogChannels& c) {
        const std::size_t n = c.Samples();
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t frame = c[RawChannel::Word0][i];
            if (i > 0) {
                EXPECT_EQ(frame, c[RawChannel::Word0][i - 1] + 1) << i;
            }
            EXPECT_EQ(c[RawChannel::TpsAngle][i], frame * 5 % 901);
            EXPECT_EQ(c[LogChannel::Converter][i], frame & 0xFF);
            EXPECT_EQ(c[LogChannel::O2][i], c[RawChannel::O2Input][i] >> 2);
            EXPECT_EQ(c[LogChannel::Marker][i], 0);
        }
        ASSERT_GT(n, 60u);
        int32_t sum = 0;
        for (std::size_t k = 30 - 20; k < 30 + 20; ++k) sum += c[LogChannel::O2][k];
        EXPECT_EQ(c[LogChannel::O2SM][30], sum / 40);
        EXPECT_EQ(c[LogChannel::O2SM][29], 0);
        EXPECT_EQ(c[LogChannel::O2SM][n - 20], 0);
    });
    EXPECT_EQ(recorder.Count(BusConnectionLost), 0) << "a deliberate stop is not a lost link";
}

TEST_F(LiveConverter, EveryGoodFrameOfAStreamWithCorruptedFramesIsKept)
{
    testsupport::ConverterEmulator::Faults faults;
    faults.CorruptFrameEvery = 7;  // frames 6, 13, 20, ... (Word0 counts from 0) carry a wrong CRC
    converter->SetFaults(faults);
    Connect();
    Start();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->FramesSent() >= 150; }, 10000));
    BusMessage stop{BusLiveStop};
    bus.Broadcast(&stop);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return logger->Thread->Ended.load(); }, 10000));

    // Every sample is a frame of the converter: no misaligned window that passed its CRC by
    // chance is among them.
    std::size_t strangers = 0;
    const std::vector<int32_t> kept = logger->ReadChannels([&strangers](const TLogChannels& c) {
        std::vector<int32_t> out;
        for (std::size_t i = 0; i < c.Samples(); ++i) {
            const int32_t n = c[RawChannel::Word0][i];
            if (c[RawChannel::TpsAngle][i] == n * 5 % 901 && c[RawChannel::O2Input][i] == 400 + n % 200 &&
                c[RawChannel::Word7][i] == 7)
                out.push_back(n);
            else
                ++strangers;
        }
        return out;
    });
    EXPECT_EQ(strangers, 0u);
    ASSERT_GT(kept.size(), 100u);
    std::vector<int32_t> expected;
    for (int32_t n = kept.front(); n <= kept.back(); ++n)
        if ((n + 1) % 7 != 0) expected.push_back(n);
    EXPECT_EQ(kept, expected) << "every frame between two corrupted ones is in the record";
}

// O2 is smoothed while the samples arrive; what the stop hands over must be the centred mean of
// 40 samples at every index the stop smooths (30 .. n - 21), and 0 elsewhere.
TEST_F(LiveConverter, TheO2SmoothedWhileRecordingIsTheMeanOfFortySamplesAtEveryIndex)
{
    Connect();
    Start();
    ASSERT_TRUE(WaitSamples(400));  // the emulator's O2 saws from 100 to 149 every 200 frames
    BusMessage stop{BusLiveStop};
    bus.Broadcast(&stop);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return logger->Thread->Ended.load(); }, 10000));
    const std::size_t n = static_cast<std::size_t>(logger->WindowEnd) + 20;  // the record as the stop saw it
    logger->ReadChannels([n](const TLogChannels& c) {
        ASSERT_GE(c.Samples(), n);
        for (std::size_t e = 0; e < n; ++e) {
            int32_t expected = 0;
            if (e >= 30 && e + 20 < n) {
                int32_t sum = 0;
                for (std::size_t k = e - 20; k < e + 20; ++k) sum += c[LogChannel::O2][k];
                expected = sum / 40;
            }
            ASSERT_EQ(c[LogChannel::O2SM][e], expected) << "at " << e << " of " << n;
        }
    });
}

TEST_F(LiveConverter, AConverterThatStillStreamsIsStoppedBeforeTheDrainSoTheStartReturns)
{
    testsupport::ConverterEmulator::Faults faults;
    faults.StreamOnConnect = true;
    converter->SetFaults(faults);
    Connect();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->FramesSent() > 5; }, 5000));
    Start();
    ASSERT_TRUE(WaitSamples(10));
    EXPECT_EQ(converter->CountOf("fiusfiul"), 1);
}

TEST_F(LiveConverter, ARestartEndsTheEarlierReaderFirstAndStartsANewRecord)
{
    Connect();
    Start();
    ASSERT_TRUE(WaitSamples(20));
    const std::shared_ptr<TLogThreadState> first = logger->Thread;
    BusMessage stop{BusLiveStop};
    bus.Broadcast(&stop);
    // The emulator numbers its frames in Word0 and goes on counting across the restart.
    const auto frameNumber = [&](std::size_t i) {
        return logger->ReadChannels([i](const TLogChannels& c) { return c[RawChannel::Word0][i]; });
    };
    const int32_t lastOfFirst = frameNumber(logger->SampleCount() - 1);
    Start();  // at once: the first reader may still be inside a read
    EXPECT_TRUE(first->Ended) << "the start waited for it";
    EXPECT_NE(logger->Thread, first);
    ASSERT_TRUE(WaitSamples(20));
    EXPECT_GT(frameNumber(0), lastOfFirst) << "a new record: none of the first one's samples";
    EXPECT_EQ(converter->CountOf("fiusfiul"), 2);
}

TEST_F(LiveConverter, DestroyingTheLoggerDuringLiveDataEndsItsReader)
{
    Connect();
    Start();
    ASSERT_TRUE(WaitSamples(5));
    const std::shared_ptr<TLogThreadState> reader = logger->Thread;
    logger.reset();
    EXPECT_TRUE(reader->Ended);
}

// The tests' hold of the reader off the port (live::testing::HoldReaderOffThePort), for a scope.
struct HeldOffThePort {
    HeldOffThePort() { live::testing::HoldReaderOffThePort(true); }
    ~HeldOffThePort() { live::testing::HoldReaderOffThePort(false); }
    HeldOffThePort(const HeldOffThePort&) = delete;
    HeldOffThePort& operator=(const HeldOffThePort&) = delete;
};

// The reader takes the port back a moment after each read. Held off the port by a test, it frees
// the port after its current read and leaves it free, however seldom the test looks, until the
// test takes it; the reader reads on once the hold ends and the port is given back.
TEST_F(LiveConverter, AReaderHeldOffThePortLeavesItFreeAfterItsCurrentReadAndReadsOnOnceItIsGivenBack)
{
    Connect();
    Start();
    ASSERT_TRUE(WaitSamples(5));
    std::optional<HeldOffThePort> held{std::in_place};
    ASSERT_TRUE(testsupport::PumpUntil([&] { return rxtx->PortIdle.load(); }));
    bool retaken = false;
    const int frames = converter->FramesSent();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        retaken = retaken || !rxtx->PortIdle.load();
        return converter->FramesSent() >= frames + 20;
    }));
    EXPECT_FALSE(retaken) << "the reader took the port back while it was held off it";

    bool free = true;
    ASSERT_TRUE(rxtx->PortIdle.compare_exchange_strong(free, false));
    held.reset();
    const std::size_t samples = logger->SampleCount();
    rxtx->PortIdle = true;
    EXPECT_TRUE(WaitSamples(samples + 10));
}

}  // namespace
