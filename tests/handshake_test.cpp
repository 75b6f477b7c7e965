// The handshake with one paired device, run on the test's (UI) thread against the emulator.
#include "platform/Time.h"
#include "support/LinkFixture.h"

namespace {

using testsupport::ConverterEmulator;

const QString SerialLine = QStringLiteral("\nSerial Port\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n");
const QString Answered37 = QStringLiteral("\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=37\nПрошивка/Firmvare V:3.7");
const QString NoAnswer = QStringLiteral("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!");
// A serial-port service whose UUID differs from the standard one after its first group.
const QUuid OddSerialUuid{QStringLiteral("{00001101-1111-2222-3344-556677889900}")};
const QString OddSerialLine = QStringLiteral("\nSecond port\nUUID: '00001101 1111 2222 3344 556677889900'\n");

QString ConnectionFailed(const QString& message)
{
    return QStringLiteral("\n ConnectionToAddress_exception:\n ") + message + TBTMethod::PowerHint;
}

class HandshakeTest : public LinkTest {
protected:
    // The device under test: "TPS-BT" with a serial-port service answered by `converter`.
    void SetUp() override
    {
        device = world.AddDevice(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"), {testsupport::SerialPortService()});
        device->Converter = converter;
    }

    // Runs the handshake with device 0; returns its result and the program time it took.
    bool Run(qint64* elapsedMs = nullptr, int index = 0)
    {
        link = MakeLink();
        EXPECT_NE(link->GetPairedDevices(), nullptr);
        const auto watch = platform::Stopwatch::StartNew();
        const bool ok = link->TryConnectServices(index);
        if (elapsedMs) *elapsedMs = watch.ElapsedMs();
        return ok;
    }

    bool SocketOpen() const { return link->HasSocket() && link->CurrentSocket()->IsConnected(); }

    std::shared_ptr<ConverterEmulator> converter = std::make_shared<ConverterEmulator>();
    std::shared_ptr<testsupport::SimDevice> device;
    std::unique_ptr<TBTMethod> link;
};

struct Row {
    const char* Name;
    std::function<void(testsupport::SimDevice&, ConverterEmulator::Faults&)> Setup;
    bool Accepted;
    QString Log;        // the whole log the handshake leaves
    int MinMs;          // the handshake lasts at least this long (its pauses)
    int MaxMs;          // and, where the absence of a pause matters, less than that pause would make it
    int SocketsOpened;  // client sockets asked for
};

TEST_F(HandshakeTest, CasesGiveTheirLogPiecesPausesAndResults)
{
    const QString name = QStringLiteral("\nTPS-BT");
    const Row rows[] = {
        {"the converter answers", [](auto&, auto&) {}, true, name + SerialLine + Answered37, 500, 0, 1},
        {"deaf", [](auto&, auto& f) { f.Silent = true; }, false, name + SerialLine + NoAnswer, 1500, 6500, 1},
        // Just within the handshake's 1000 ms for the version byte: the reply is due before the
        // wait ends, so a held-up machine never makes it miss (the wait may only grow).
        {"reply 950 ms late", [](auto&, auto& f) { f.ReplyDelayMs = 950; }, true, name + SerialLine + Answered37, 1450,
         0, 1},
        // Long after the handshake's 1000 ms, however late its receive begins on a busy machine.
        {"late reply", [](auto&, auto& f) { f.ReplyDelayMs = 5000; }, false, name + SerialLine + NoAnswer, 1500, 6500,
         1},
        {"extra bytes", [](auto&, auto& f) { f.ExtraBytes = "xyz"; }, true, name + SerialLine + Answered37, 500, 0, 1},
        {"refused connection", [](auto& d, auto&) { d.RefuseConnect = true; }, false,
         name + SerialLine + ConnectionFailed("Connection refused"), 5000, 0, 1},
        {"link dropped at the version query", [](auto&, auto& f) { f.DropOnCommand = "fiusfiuv"; }, false,
         name + SerialLine + ConnectionFailed("Connection closed by the device"), 5000, 0, 1},
        {"failed service query",
         [](auto& d, auto&) { d.ServiceQueryError = QStringLiteral("Service discovery failed"); }, false,
         QStringLiteral("\n\n  GetServices_exception: \nService discovery failed") + TBTMethod::PowerHint, 5000, 0, 0},
        {"no service at all", [](auto& d, auto&) { d.Services.clear(); }, false, QString(), 0, 4000, 0},
        {"no serial-port service",
         [](auto& d, auto&) {
             d.Services = {testsupport::ServiceOfClass(QStringLiteral("Audio Sink"), 0x110B),
                           testsupport::ServiceOfClass(QString(), 0x111E)};
         },
         false,
         name + "\nAudio Sink\nUUID: '0000110B 0000 1000 8000 00805F9B34FB'\n" +
             "\n\nUUID: '0000111E 0000 1000 8000 00805F9B34FB'\n",  // a service without a name
         0, 4000, 0},
        {"the first serial port silent, the second answers",
         [](auto& d, auto& f) {
             f.Silent = true;
             auto second = std::make_shared<ConverterEmulator>();
             d.Services.push_back({QStringLiteral("Second port"), OddSerialUuid});
             d.ServiceConverters.push_back({OddSerialUuid, second});
         },
         true, name + SerialLine + NoAnswer + OddSerialLine + Answered37, 2000, 0, 2},
        {"the first serial port refuses, the second is not tried",
         [](auto& d, auto&) {
             d.RefuseConnect = true;
             d.Services.push_back({QStringLiteral("Second port"), OddSerialUuid});
         },
         false, name + SerialLine + ConnectionFailed("Connection refused"), 5000, 0, 1},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TBTMethod::ClearReceiveStore();
        recorder.Entries.clear();
        world.RemoveAllDevices();
        converter = std::make_shared<ConverterEmulator>();
        device = world.AddDevice(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"), {testsupport::SerialPortService()});
        device->Converter = converter;
        ConverterEmulator::Faults faults;
        row.Setup(*device, faults);
        converter->SetFaults(faults);
        const size_t socketsBefore = world.SocketRequests().size();

        qint64 elapsed = 0;
        EXPECT_EQ(Run(&elapsed), row.Accepted);
        EXPECT_EQ(link->LogText, row.Log);
        EXPECT_EQ(recorder.LastLog(), row.Log);
        EXPECT_GE(elapsed, row.MinMs);
        if (row.MaxMs > 0) {
            EXPECT_LT(elapsed, row.MaxMs);
        }
        EXPECT_EQ(SocketOpen(), row.Accepted);
        EXPECT_EQ(world.SocketRequests().size() - socketsBefore, static_cast<size_t>(row.SocketsOpened));
        for (const auto& request : world.SocketRequests()) EXPECT_FALSE(request.Secure);
    }
}

// The version byte is waited for one second, not longer: a reply 1.3 s late is no answer. The
// reply is timed in program time, as the wait is, from the moment the query is on the line, and
// the wait starts only after that; a correct wait takes the reply only when its thread is held
// up for the whole 300 ms between the two. Stretched fourfold, those are 1.2 s of real time,
// about twice the longest a heavily loaded machine was seen to hold up a runnable thread.
TEST_F(HandshakeTest, AReplyThreeTenthsOfASecondPastTheSecondIsNoAnswer)
{
    testsupport::ScopedTimeScale stretched{4.0};
    ConverterEmulator::Faults late;
    late.ReplyDelayMs = 1300;
    converter->SetFaults(late);

    ASSERT_FALSE(Run());
    EXPECT_EQ(link->LogText, "\nTPS-BT" + SerialLine + NoAnswer);
    EXPECT_FALSE(SocketOpen());
    // The link was given up once the wait had run out, not before: a full second after the query.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return converter->OpenConnections() == 0; }));
    EXPECT_GE(converter->QuietBeforeCloseMs(0), 1000);
}

TEST_F(HandshakeTest, ADeviceThatNeverStopsSendingIsGivenUpForItsNextService)
{
    testsupport::ScopedTimeScale roomy{0.6};  // its chatter must never look like 500 ms of quiet
    ConverterEmulator::Faults gps;
    gps.NeverSilent = true;
    converter->SetFaults(gps);
    auto second = std::make_shared<ConverterEmulator>();
    device->Services.push_back({QStringLiteral("Second port"), OddSerialUuid});
    device->ServiceConverters.push_back({OddSerialUuid, second});

    qint64 elapsed = 0;
    EXPECT_TRUE(Run(&elapsed));
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 7000) << "given up after 5 s, then the next service answers at once";
    EXPECT_EQ(link->LogText, "\nTPS-BT" + SerialLine + TBTMethod::NoSilencePiece + OddSerialLine + Answered37);
    EXPECT_GT(converter->CountOf("fius"), 10);  // every byte was answered by a stop word
    EXPECT_EQ(converter->CountOf("fiusfiuv"), 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return converter->OpenConnections() == 0; }));  // its socket was closed
}

TEST_F(HandshakeTest, SilencesTheConverterBeforeAskingForItsVersion)
{
    testsupport::ScopedTimeScale roomy{0.3};
    ConverterEmulator::Faults faults;
    faults.StreamOnConnect = true;  // still streaming live frames from before
    converter->SetFaults(faults);
    ASSERT_TRUE(Run());

    const QByteArray wire = converter->Received();
    EXPECT_TRUE(wire.startsWith("fius"));
    EXPECT_GE(converter->CountOf("fius"), 3);  // every byte still arriving got another stop word
    EXPECT_TRUE(wire.endsWith("fiusfiuv"));
    const double quiet = converter->QuietBeforeMs("fiusfiuv");
    EXPECT_GE(quiet, 450);  // the line was quiet for 500 ms
    EXPECT_LT(quiet, 1000) << "and the version query followed";
    EXPECT_EQ(link->DeviceProfile.ReadCount, 1);
    EXPECT_EQ(link->DeviceProfile.RxBuf[0], 37);
    // The Ref byte that followed the version stays in the store for a later read.
    EXPECT_EQ(TBTMethod::UnconsumedBytes(), QByteArray(1, '\0'));
    // Each step was posted as the whole log so far, on the UI thread.
    ASSERT_EQ(recorder.Count(BusConnectionLog), 4);
    EXPECT_EQ(recorder.Entries[1].Text, "\nTPS-BT" + SerialLine);
    for (const auto& entry : recorder.Entries) EXPECT_TRUE(entry.OnUiThread);
}

TEST_F(HandshakeTest, ShowsTheVersionByteAsTenths)
{
    for (const auto& [byte, text] : std::vector<std::pair<uint8_t, QString>>{
             {0, "0.0"}, {5, "0.5"}, {120, "12.0"}, {255, "25.5"}}) {
        converter->SetVersion(byte);
        ASSERT_TRUE(Run());
        EXPECT_TRUE(link->LogText.endsWith(QStringLiteral("\nReaded[0]=") + QString::number(byte) +
                                           QStringLiteral("\nПрошивка/Firmvare V:") + text))
            << link->LogText.toStdString();
    }
}

TEST_F(HandshakeTest, ResumesTheLiveStreamOnlyWhileLiveDataIsOn)
{
    struct Case {
        bool Resume, Active, Accepted, SendsStartLive, ResumeAfter;
    } cases[] = {
        {true, true, true, true, false},
        {true, false, true, false, false},
        {false, true, true, false, false},
        {true, true, false, false, true},  // a failed handshake leaves the request
    };
    for (const Case& c : cases) {
        converter = std::make_shared<ConverterEmulator>();
        device->Converter = converter;
        ConverterEmulator::Faults faults;
        faults.Silent = !c.Accepted;
        converter->SetFaults(faults);
        link = MakeLink();
        link->GetPairedDevices();
        link->ResumeStreamRequest = c.Resume;
        link->StreamActive = c.Active;
        EXPECT_EQ(link->TryConnectServices(0), c.Accepted);
        EXPECT_EQ(link->ResumeStreamRequest.load(), c.ResumeAfter);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !c.SendsStartLive || converter->Streaming(); }, 5000));
        EXPECT_EQ(converter->Received().endsWith("fiusfiuvfiusfiul"), c.SendsStartLive);
    }
}

TEST_F(HandshakeTest, AnIndexOutsideTheListIsAFailedServiceQuery)
{
    qint64 elapsed = 0;
    EXPECT_FALSE(Run(&elapsed, 5));
    EXPECT_EQ(link->LogText,
              QStringLiteral("\n\n  GetServices_exception: \nList index out of bounds (5)") + TBTMethod::PowerHint);
    EXPECT_GE(elapsed, 5000);
    EXPECT_FALSE(link->HasSocket());
}

}  // namespace
