// The connection loop and its watchdog on their pool tasks: the first connect, the failure
// cases, reconnection after a link loss, the start and cancel rules and closing at any moment.
#include "platform/Time.h"
#include "platform/Ui.h"
#include "support/LinkFixture.h"

#include <thread>

namespace {

using testsupport::ConverterEmulator;
using platform::TaskStatus;

// The expected log pieces; tests join them to build the exact text the connection loop should
// write into LogText.
const QString Attempt1 = QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: 1");
const QString Attempt2 = QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: 2");
const QString TargetPrefix = QStringLiteral("\nПокдлючаюсь к:\nTrying to connect to: \n");
const QString Autosearch =
    QStringLiteral("\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
const QString AutosearchSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
const QString StoredSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
const QString NoPaired =
    QStringLiteral("\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
const QString NotFound = QStringLiteral("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");
const QString SerialLine = QStringLiteral("\nSerial Port\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n");
// Answered37 is the handshake piece for a device that replied, and NoAnswer is the piece for one
// that stayed silent.
const QString Answered37 = QStringLiteral("\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=37\nПрошивка/Firmvare V:3.7");
const QString NoAnswer = QStringLiteral("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!");

const QString ConverterAddress = QStringLiteral("20:16:05:31:78:11");

class ConnectionTest : public LinkTest {
protected:
    // Cancels the tasks and pumps the UI thread for up to 10000 ms until both have ended, so no
    // task outlives the fixture's link and world.
    ~ConnectionTest() override
    {
        if (link) {
            link->CancelTasks();
            testsupport::PumpUntil([&] { return link->WaitTasks(0); }, 10000);
        }
    }

    // The usual neighbourhood: a headset without a serial port, a deaf serial adapter and the
    // converter, in this order.
    std::shared_ptr<ConverterEmulator> AddThreeDevices()
    {
        world.AddDevice(QStringLiteral("00:1A:7D:DA:71:13"), QStringLiteral("Car audio"),
                        {testsupport::ServiceOfClass(QStringLiteral("Audio Sink"), 0x110B),
                         testsupport::ServiceOfClass(QStringLiteral("Handsfree"), 0x111E)});
        auto deaf = world.AddConverter(QStringLiteral("98:D3:31:F5:0A:2C"), QStringLiteral("Old adapter"));
        ConverterEmulator::Faults faults;
        faults.Silent = true;
        deaf->SetFaults(faults);
        return world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    }

    // The count parameter lets reconnection tests wait for the second BusConnected and not stop at
    // the first.
    bool WaitConnected(int busConnected = 1)
    {
        return testsupport::PumpUntil([&] { return link->Connected.load() && recorder.Count(BusConnected) >= busConnected; });
    }

    std::unique_ptr<TBTMethod> link;
};

TEST_F(ConnectionTest, FirstConnectFindsTheConverterAmongThePairedDevices)
{
    testsupport::ScopedTimeScale roomy{0.3};  // room for the emulator's wake-up in the measured quiet
    auto converter = AddThreeDevices();
    link = MakeLink();
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return link->WaitTasks(0); }));

    // With no stored address the loop autosearches the paired devices in order. The audio device
    // only lists its services; the silent adapter and the converter each log their serial line and
    // handshake result.
    const QString expected =
        Attempt1 + TargetPrefix + "UNKNOWN_ADDRESS" + Autosearch +                                  //
        "\nCar audio" + "\nAudio Sink\nUUID: '0000110B 0000 1000 8000 00805F9B34FB'\n" +             //
        "\nHandsfree\nUUID: '0000111E 0000 1000 8000 00805F9B34FB'\n" +                              //
        "\nOld adapter" + SerialLine + NoAnswer +                                                    //
        "\nTPS-BT" + SerialLine + Answered37 +                                                       //
        AutosearchSuccess;
    EXPECT_EQ(link->LogText, expected);
    EXPECT_EQ(recorder.LastLog(), expected);
    EXPECT_EQ(recorder.Count(BusConnected), 1);
    // Every bus message, log lines included, was delivered on the UI thread, and BusConnected came
    // last, after the success line.
    for (const auto& entry : recorder.Entries) EXPECT_TRUE(entry.OnUiThread);
    EXPECT_EQ(recorder.Entries.back().Msg, BusConnected);  // after the success line
    EXPECT_EQ(link->DeviceAddress, ConverterAddress);
    // After a success on attempt 1, ConnectAttempt reads 2.
    EXPECT_EQ(link->ConnectAttempt, 2);

    // The wire starts with "fius", and the first "fiusfiuv" is the final 8 bytes, preceded by at
    // least 450 ms of quiet.
    const QByteArray wire = converter->Received();
    EXPECT_TRUE(wire.startsWith("fius"));
    EXPECT_EQ(wire.indexOf("fiusfiuv"), wire.size() - 8);
    EXPECT_GE(converter->QuietBeforeMs("fiusfiuv"), 450);  // 500 ms, less the emulator's wake-up

    // The link stays up; the watchdog ended and started nothing new.
    EXPECT_TRUE(link->CurrentSocket()->IsConnected());
    // Both tasks finished by themselves; CancelTasks afterwards leaves their status, the flag and
    // the socket untouched.
    EXPECT_EQ(link->CurrentConnectTask()->Status(), TaskStatus::Completed);
    EXPECT_EQ(link->CurrentWatchdogTask()->Status(), TaskStatus::Completed);
    link->CancelTasks();  // changes nothing once both have ended
    EXPECT_EQ(link->CurrentConnectTask()->Status(), TaskStatus::Completed);
    EXPECT_TRUE(link->Connected.load());
    EXPECT_TRUE(link->CurrentSocket()->IsConnected());
}

// A stored address is connected directly, with "DEVICE FOUND" and the stored-address success line
// instead of autosearch; the other converter is never mentioned.
TEST_F(ConnectionTest, TheStoredAddressIsTriedFirst)
{
    world.AddDevice(QStringLiteral("00:1A:7D:DA:71:13"), QStringLiteral("Car audio"), {});
    auto converter = world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    world.AddConverter(QStringLiteral("98:D3:31:F5:0A:2C"), QStringLiteral("Other"));
    link = MakeLink();
    link->DeviceAddress = ConverterAddress;
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(link->LogText, Attempt1 + TargetPrefix + ConverterAddress + "\n DEVICE FOUND: TPS-BT " +
                                 ConverterAddress + "\nTPS-BT" + SerialLine + Answered37 + StoredSuccess);
    EXPECT_EQ(link->DeviceAddress, ConverterAddress);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return link->WaitTasks(0); }));
    EXPECT_EQ(recorder.Count(BusConnected), 1);
}

// One failure case: Setup shapes a fresh simulated world, and the log, the pause and the message
// boxes are checked against the other fields.
struct FailureRow {
    const char* Name;
    std::function<void(testsupport::SimulatedBluetooth&)> Setup;
    QString FirstAttempt;  // the whole log of attempt 1
    int PauseMs;           // at least this long from its last post to attempt 2
    QStringList Shown;     // message boxes
};

// Each row waits for attempt 2's line, then checks that the entry just before it holds the whole
// of attempt 1. The pause between them must be at least 5000 ms when no paired device is found and
// 2000 ms when the search found nothing.
TEST_F(ConnectionTest, FailedAttemptsLogTheirPiecesAndPauseBeforeTheNext)
{
    const QString target = TargetPrefix + "UNKNOWN_ADDRESS";
    const FailureRow rows[] = {
        {"no paired device", [](auto&) {}, Attempt1 + NoPaired, 5000, {}},
        {"adapter off",
         [](auto& w) {
             w.SetPowered(false);
             w.SetEnableFails(true);
         },
         Attempt1 + NoPaired, 5000, {"The Bluetooth adapter cannot be switched on"}},
        {"no adapter", [](auto& w) { w.SetPresent(false); }, Attempt1 + NoPaired, 5000, {}},
        {"paired-device query fails", [](auto& w) { w.SetListError("org.bluez.Error.NotReady"); },
         Attempt1 + NoPaired, 5000, {"org.bluez.Error.NotReady"}},
        {"nobody answers",
         [](auto& w) {
             ConverterEmulator::Faults deaf;
             deaf.Silent = true;
             w.AddConverter(ConverterAddress, "TPS-BT")->SetFaults(deaf);
         },
         Attempt1 + target + Autosearch + "\nTPS-BT" + SerialLine + NoAnswer + NotFound, 2000, {}},
        {"the only device refuses",
         [](auto& w) { w.AddDevice(ConverterAddress, "TPS-BT", {testsupport::SerialPortService()})->RefuseConnect = true; },
         Attempt1 + target + Autosearch + "\nTPS-BT" + SerialLine + "\n ConnectionToAddress_exception:\n " +
             "Connection refused" + TBTMethod::PowerHint + NotFound,
         2000, {}},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.Name);
        testsupport::SimulatedBluetooth local;  // a fresh world for each case
        recorder.Entries.clear();
        row.Setup(local);
        // Only the message boxes shown since this point are compared, so boxes from earlier rows
        // do not count; mid with a size of 0 compares an empty list.
        const qsizetype before = dialogs.Messages().size();
        link = MakeLink();
        link->ConnectToBtThroughTask();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.FirstLogWith(Attempt2) >= 0; }));
        const int second = recorder.FirstLogWith(Attempt2);
        ASSERT_GE(second, 1);
        EXPECT_EQ(recorder.Entries[static_cast<size_t>(second - 1)].Text, row.FirstAttempt);
        EXPECT_GE(recorder.ProgramMsBetween(second - 1, second), row.PauseMs);
        EXPECT_EQ(recorder.Entries[static_cast<size_t>(second)].Text, Attempt2);
        EXPECT_EQ(dialogs.Messages().mid(before, row.Shown.size()), row.Shown);
        EXPECT_FALSE(link->Connected.load());
        // Each row's tasks are cancelled and awaited before the link is destroyed and the next row
        // builds its own.
        link->CancelTasks();
        EXPECT_TRUE(testsupport::PumpUntil([&] { return link->WaitTasks(0); }, 5000));
        link.reset();
    }
}

TEST_F(ConnectionTest, AfterALinkLossWithLiveDataOnTheStreamIsResumed)
{
    auto converter = world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    link = MakeLink();
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());

    // Live data runs; the frame reader finds the link lost and asks for a resume.
    link->StreamActive = true;
    link->ResumeStreamRequest = true;
    link->Connected = false;
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected(2));

    // The resume request is consumed, the converter saw a second connection, and that connection's
    // bytes end with the version request followed at once by the start word.
    EXPECT_FALSE(link->ResumeStreamRequest.load());
    EXPECT_EQ(converter->Connections(), 2);
    // The start word goes out with no pause after the version reply: it may still be on its way.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->Streaming(); }));
    EXPECT_TRUE(converter->Received(1).endsWith("fiusfiuvfiusfiul"));
    // The old connection was closed, not left behind.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return converter->OpenConnections() == 1; }));
    // The reconnect used the address stored by the first connect, so the log reports "DEVICE
    // FOUND" and no autosearch.
    EXPECT_TRUE(link->LogText.contains("\n DEVICE FOUND: TPS-BT " + ConverterAddress));
}

// A start after both tasks have ended on a live link closes the old socket before attempt 2's line
// is posted, then connects again.
TEST_F(ConnectionTest, StartingAgainOnALiveLinkDropsItFirst)
{
    auto converter = world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    link = MakeLink();
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return link->WaitTasks(0); }));
    const auto first = link->CurrentSocket();

    link->ConnectToBtThroughTask();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.FirstLogWith(Attempt2) >= 0; }));
    EXPECT_FALSE(first->IsConnected());  // closed before the first attempt line was posted
    ASSERT_TRUE(WaitConnected(2));
    EXPECT_EQ(converter->Connections(), 2);
}

// While the first tasks run, further starts through either entry point keep the same task objects,
// so there is one connection and one BusConnected.
TEST_F(ConnectionTest, ASecondStartWhileOneIsUnderWayStartsNothing)
{
    auto converter = world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    link = MakeLink();
    link->ConnectToBtThroughTask();
    const auto task = link->CurrentConnectTask();
    const auto watchdog = link->CurrentWatchdogTask();
    link->ConnectToBtThroughTask();
    link->ConnectToBtThroughTask();
    EXPECT_EQ(link->CurrentConnectTask(), task);
    EXPECT_EQ(link->CurrentWatchdogTask(), watchdog);
    link->CreateTaskConnectAndStart();  // the watchdog's way in is refused as well
    EXPECT_EQ(link->CurrentConnectTask(), task);

    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return link->WaitTasks(0); }));
    EXPECT_EQ(recorder.Count(BusConnected), 1);
    EXPECT_EQ(converter->Connections(), 1);
    EXPECT_EQ(link->ConnectAttempt, 2);
}

TEST_F(ConnectionTest, CancelDuringASearchStopsBothTasksForGood)
{
    // Real time, with a silent adapter as the only device, keeps the attempt inside the handshake
    // once its serial line is logged.
    testsupport::ScopedTimeScale real{1.0};
    world.AddConverter(QStringLiteral("98:D3:31:F5:0A:2C"), QStringLiteral("Old adapter"))->SetFaults([] {
        ConverterEmulator::Faults f;
        f.Silent = true;
        return f;
    }());
    link = MakeLink();
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.FirstLogWith(SerialLine) >= 0; }));  // in the handshake

    link->CancelTasks();
    EXPECT_TRUE(link->WaitTasks(2000));
    const auto task = link->CurrentConnectTask();
    EXPECT_EQ(task->Status(), TaskStatus::Canceled);
    EXPECT_EQ(link->CurrentWatchdogTask()->Status(), TaskStatus::Canceled);
    testsupport::PumpFor(100);
    // 100 ms after the cancel, the connect task is still the cancelled one, so neither task
    // started a new attempt.
    EXPECT_EQ(link->CurrentConnectTask(), task);  // not restarted
    // The && asks CurrentSocket only when HasSocket is true.
    EXPECT_FALSE(link->HasSocket() && link->CurrentSocket()->IsConnected());
}

TEST_F(ConnectionTest, ClosingDuringAPauseReturnsPromptly)
{
    testsupport::ScopedTimeScale real{1.0};
    world.AddDevice(ConverterAddress, QStringLiteral("TPS-BT"), {testsupport::SerialPortService()})->RefuseConnect = true;
    link = MakeLink();
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return link->LogText.contains("ConnectionToAddress_exception"); }));

    // Now in its 5000 ms pause: destroying the link object stops it.
    const auto watch = platform::Stopwatch::StartNew();
    const auto task = link->CurrentConnectTask();
    link.reset();
    EXPECT_LT(watch.ElapsedMs(), 2000);
    EXPECT_TRUE(task->Wait(0));
}

TEST_F(ConnectionTest, ClosingWhileAStepWaitsForTheUiThreadDoesNotHang)
{
    world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    link = MakeLink();
    link->ConnectToBtThroughTask();
    // The UI thread does not serve the hand-over: the loop waits at its first post.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link->CancelTasks();
    EXPECT_TRUE(link->WaitTasks(2000));
    testsupport::PumpFor(50);
    // The post that was given up never ran, even when events are pumped afterwards.
    EXPECT_TRUE(recorder.Entries.empty());  // the step given up never ran

    // The same through the destructor.
    link = MakeLink();
    link->ConnectToBtThroughTask();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto watch = platform::Stopwatch::StartNew();
    link.reset();
    EXPECT_LT(watch.ElapsedMs(), 2000);
    testsupport::PumpFor(50);
    EXPECT_TRUE(recorder.Entries.empty());
}

TEST_F(ConnectionTest, AnAbandonedUiEndsTheTasksQuietly)
{
    // Restore resets the UI test state at scope end, also when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { platform::ui::testing::Reset(); }
    } restore;
    world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    link = MakeLink();
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.FirstLogWith(SerialLine) >= 0; }));  // in the handshake
    // An abandoned UI ends both tasks as Completed, not Canceled, with no connection and no
    // message box.
    platform::ui::Abandon();
    EXPECT_TRUE(link->WaitTasks(2000));
    EXPECT_EQ(link->CurrentConnectTask()->Status(), TaskStatus::Completed);
    EXPECT_EQ(link->CurrentWatchdogTask()->Status(), TaskStatus::Completed);
    EXPECT_FALSE(link->Connected.load());
    EXPECT_FALSE(link->HasSocket() && link->CurrentSocket()->IsConnected());
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// Without any paired device, attempt 1's task completes and a new connect task starts at once
// while the watchdog keeps running; a converter added later is found by a following attempt.
TEST_F(ConnectionTest, AfterAnAttemptWithoutDevicesANewTaskFollowsAtOnce)
{
    link = MakeLink();
    link->ConnectToBtThroughTask();
    const auto first = link->CurrentConnectTask();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.FirstLogWith(Attempt2) >= 0; }));
    EXPECT_EQ(first->Status(), TaskStatus::Completed);
    EXPECT_NE(link->CurrentConnectTask(), first);
    EXPECT_EQ(link->CurrentWatchdogTask()->Status(), TaskStatus::Running);

    // A paired converter appears: the next attempt finds it.
    world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(link->DeviceAddress, ConverterAddress);
}

}  // namespace
