// The Bluetooth page and the link watch: the two-tap start, the countdown, the link sounds, the
// tick that sees the link up and the reconnection after a link loss, with the real link object
// connecting to the converter emulator over the simulated Bluetooth. The window's timers and
// animations run on the fake clock; the connection tasks run on their own threads in real time.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Time.h"
#include "settings/Table.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <functional>

namespace {

using testsupport::FakeMedia;

// The simulated converter's address; SetUp registers the converter under it before the window is
// created.
const QString ConverterAddress = QStringLiteral("20:16:05:31:78:11");

// A window over a simulated Bluetooth world that holds one other device besides the converter
// emulator. A recorder listens to the window's broadcasts, so tests can count link announcements.
struct BluetoothPage : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.2);  // room for the handshake's replies on a busy machine
        // TBTMethod's receive store is cleared through the class, not one object, so each test
        // starts with it empty.
        TBTMethod::ClearReceiveStore();
        world.AddDevice(QStringLiteral("00:1A:7D:DA:71:13"), QStringLiteral("Car audio"), {});
        converter = world.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
        CreateWindow();
        // The broadcaster exists only once the window is created. The recorder counts the
        // BusConnected messages that LinkUp waits for.
        Form->Broadcaster->AddListener(&recorder);
        Clock->Advance(1000);  // the meter-mode animation of the start
        // Drops dialogs recorded during start-up, so each test sees only its own.
        Dialogs.Clear();
    }
    void TearDown() override
    {
        // The link's connection tasks run on their own threads in real time, so the fixture's
        // link-aware teardown is used.
        TearDownWithLink();
    }

    // The sounds the fake media player logged as played, in order.
    QStringList Played() const { return FakeMedia::Log().Played; }
    int Page() const { return Form->MTabControl->TabIndex(); }
    QString Countdown() const { return Form->BtTime_lbl->text(); }
    // The link watch is TimerBT. The second tap enables it, and a tick that sees the link up
    // disables it again.
    bool Watching() const { return Form->TimerBT.Enabled(); }
    // Counts as shown only when both the indicator and its rectangle are shown.
    bool OverlayShown() const { return shell::IsShown(Form->BtAniIndicator) && shell::IsShown(Form->BtAniRect); }
    // Reads the whole fault set, changes one flag and writes it back, so the other faults stay as
    // they were.
    void Refuse(bool refuse)
    {
        testsupport::ConverterEmulator::Faults faults = converter->GetFaults();
        faults.RefuseConnect = refuse;
        converter->SetFaults(faults);
    }
    // Live data switched on by hand, as the start/stop button leaves it.
    void LiveDataRuns()
    {
        // Swaps the images and sets StreamActive directly, copying the state the start/stop button
        // leaves without starting a real stream.
        shell::SetShown(Form->Start_img, false);
        shell::SetShown(Form->Stop_img, true);
        Form->BtMethod->StreamActive = true;
    }
    // Runs the connection tasks (in real time) until the link is up and announced.
    bool LinkUp(int announcements = 1)
    {
        // Both conditions are needed: Connected may be set before BusConnected reaches the window.
        // The count runs from SetUp, so a second link needs 2.
        return testsupport::PumpUntil(
            [&] { return Form->BtMethod->Connected.load() && recorder.Count(BusConnected) >= announcements; });
    }
    void StartWatchAndConnect()
    {
        // The first tap only shows the page; the second starts the watch and the connection.
        Tap(Form->BTTabSel_rect);
        Tap(Form->BTTabSel_rect);
        ASSERT_TRUE(LinkUp());
        // One watch tick after the link came up; it switches the watch off.
        Clock->Advance(1000);
        ASSERT_FALSE(Watching());
    }

    testsupport::SimulatedBluetooth world;
    std::shared_ptr<testsupport::ConverterEmulator> converter;
    testsupport::BusRecorder recorder;
};

TEST_F(BluetoothPage, TwoTapsConnectToTheConverterAndTheDashboardFollowsWithinASecond)
{
    // The page shown after start-up.
    ASSERT_EQ(Page(), 3);
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(Watching());
    EXPECT_FALSE(Form->BTTabSel_ani.Running()) << "a tap off the page shows it without the animation";
    // Gives a connection task 100 ms of real time to start, so the checks below mean none was
    // started.
    testsupport::PumpFor(100);
    EXPECT_EQ(Form->BtMethod->CurrentConnectTask(), nullptr) << "the first tap connects nothing";
    EXPECT_EQ(converter->Connections(), 0);

    Tap(Form->BTTabSel_rect);
    EXPECT_TRUE(Watching());
    EXPECT_EQ(Countdown(), "60");
    EXPECT_TRUE(Form->BTTabSel_ani.Running());
    EXPECT_FALSE(OverlayShown()) << "the overlay appears at the first tick";
    const platform::TaskPtr task = Form->BtMethod->CurrentConnectTask();
    ASSERT_NE(task, nullptr);

    ASSERT_TRUE(LinkUp());
    EXPECT_EQ(Form->BtMethod->CurrentConnectTask(), task) << "exactly one connection was started";
    EXPECT_EQ(converter->Connections(), 1);
    EXPECT_TRUE(Form->TextConnection->toPlainText().contains("SUCCESSFULLY CONNECTED!"))
        << "the connection log is on the page";
    EXPECT_EQ(Form->TextConnection->toPlainText(), Form->BtMethod->LogText);
    EXPECT_TRUE(Form->Rxtx->ConverterConnected) << "BusConnected";
    EXPECT_EQ(Form->SettingsTable->Rxtx, Form->Rxtx);
    EXPECT_TRUE(Form->ReadTab_ani.Running()) << "BusConnected starts the settings read";
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(Played().isEmpty());

    Clock->Advance(1000);  // the watch's first tick after the link came up
    EXPECT_EQ(Page(), 3);
    EXPECT_FALSE(Watching());
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Played(), QStringList{"Sound/Good.mp3"});
    EXPECT_TRUE(Form->TextConnection->toPlainText().endsWith("\n   :)\n")) << "a line feed after the log";
    EXPECT_EQ(Form->TextConnection->textCursor().position(), Form->TextConnection->toPlainText().size())
        << "the log scrolls to its end";
    Clock->Advance(5000);
    EXPECT_EQ(Played().size(), 1);
}

TEST_F(BluetoothPage, TheCountdownRunsFrom59To0ThenStartsAgainAt60WhileTheLinkIsDown)
{
    Refuse(true);
    Tap(Form->BTTabSel_rect);
    Tap(Form->BTTabSel_rect);
    QStringList seen;
    // 63 ticks cover 59 down to 1 and 0, then the restart at 60 and two more: 59 + 1 + 3.
    for (int tick = 0; tick < 63; ++tick) {
        Clock->Advance(1000);
        seen << Countdown();
    }
    QStringList expected;
    for (int n = 59; n >= 1; --n) expected << QString::number(n);
    expected << "0" << "60" << "59" << "58";
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(OverlayShown());
    EXPECT_TRUE(Played().isEmpty()) << "no link was up before, so no drop to announce";
}

TEST_F(BluetoothPage, ASecondTapWhileWatchingResetsTheCountdownAndStartsNoSecondConnection)
{
    Refuse(true);
    Tap(Form->BTTabSel_rect);
    Tap(Form->BTTabSel_rect);
    const platform::TaskPtr task = Form->BtMethod->CurrentConnectTask();
    // Three ticks at 1, 2 and 3 seconds take 60 to 57.
    Clock->Advance(3500);
    EXPECT_EQ(Countdown(), "57");
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Countdown(), "60");
    EXPECT_EQ(Form->BtMethod->CurrentConnectTask(), task) << "the running connection task goes on";
    Clock->Advance(500);  // the timer's own next tick, 4 s after the start
    // The reset to 60 does not move the timer's phase: its next tick still comes at 4 s and counts
    // down to 59.
    EXPECT_EQ(Countdown(), "59");
}

TEST_F(BluetoothPage, ALinkLostDuringLiveDataIsAnnouncedOnceAndReconnectsByItselfOnThePage)
{
    StartWatchAndConnect();
    FakeMedia::Log().Played.clear();
    // A page other than the Bluetooth page and the dashboard, to check that the loss does not move
    // the user.
    Form->MTabControl->SetTabIndex(2);

    // The live-data reader lost the link: it cleared Connected, asked for a resume and said so.
    Refuse(true);
    // Refusal is set before the drop, so reconnection attempts fail until it is lifted.
    converter->DropLink();
    LiveDataRuns();
    Form->BtMethod->ResumeStreamRequest = true;
    Form->BtMethod->Connected = false;
    Form->ToastMessage_On("Reading...");
    BusMessage lost{BusConnectionLost};
    Form->Broadcaster->Broadcast(&lost);

    EXPECT_EQ(Page(), 2) << "the user stays where they are";
    EXPECT_TRUE(Watching());
    EXPECT_EQ(Countdown(), "60");
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    // The first tick after the loss plays Bad, clears the toast and shows the overlay.
    Clock->Advance(1000);
    EXPECT_EQ(Played(), QStringList{"Sound/Bad.mp3"});
    EXPECT_EQ(Form->MsgText->text(), "") << "the toast's notice is cleared";
    EXPECT_TRUE(OverlayShown());
    // Three more ticks while still down: Bad is not repeated.
    Clock->Advance(3000);
    EXPECT_EQ(Played(), QStringList{"Sound/Bad.mp3"});
    EXPECT_EQ(Page(), 2);

    Refuse(false);
    // Lifting the refusal lets the watch's connection succeed; this is the second BusConnected
    // since SetUp.
    ASSERT_TRUE(LinkUp(2));
    EXPECT_FALSE(Form->BtMethod->ResumeStreamRequest) << "the handshake resumed the stream";
    EXPECT_EQ(converter->CountOf("fiusfiul"), 1);
    EXPECT_FALSE(Form->ReadTab_ani.Running()) << "no settings read while live data runs";
    Clock->Advance(1000);
    EXPECT_EQ(Played(), (QStringList{"Sound/Bad.mp3", "Sound/Good.mp3"}));
    EXPECT_EQ(Page(), 3) << "the dashboard, also while live data runs";
}

TEST_F(BluetoothPage, ATapOnThePageWhileTheLinkIsUpConnectsAnew)
{
    StartWatchAndConnect();
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Page(), 0);

    // Back within the first second: Good again, never Bad.
    Tap(Form->BTTabSel_rect);
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    ASSERT_TRUE(LinkUp(2));
    EXPECT_EQ(converter->Connections(), 2) << "the old link was closed and a new one made";
    Clock->Advance(1000);
    EXPECT_EQ(Played(), (QStringList{"Sound/Good.mp3", "Sound/Good.mp3"}));
    EXPECT_EQ(Page(), 3);

    // Not back within the first second: Bad at that tick.
    Refuse(true);
    Tap(Form->BTTabSel_rect);
    Tap(Form->BTTabSel_rect);
    EXPECT_FALSE(Form->BtMethod->Connected.load());
    Clock->Advance(1000);
    EXPECT_EQ(Played().last(), "Sound/Bad.mp3");
}

TEST_F(BluetoothPage, ALinkFlaggedUpWithoutASocketIsClearedAndConnectedAnew)
{
    // Both ways in: the link-loss message and the button's second tap on the page.
    const std::function<void()> starts[] = {
        [this] {
            BusMessage lost{BusConnectionLost};
            Form->Broadcaster->Broadcast(&lost);
        },
        [this] { Tap(Form->BTTabSel_rect); },
    };
    StartWatchAndConnect();
    int links = 1;
    for (const auto& start : starts) {
        // The connection's tasks end a little after the link is up; a start while they run
        // starts nothing.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->BtMethod->WaitTasks(0); }));
        Form->MTabControl->SetTabIndex(0);
        // Leaves Connected set with no socket under it, the state both starts must detect.
        Form->BtMethod->ReleaseSocket();  // no socket, yet Connected still set
        ASSERT_TRUE(Form->BtMethod->Connected.load());
        const platform::TaskPtr before = Form->BtMethod->CurrentConnectTask();
        start();
        EXPECT_FALSE(Form->Rxtx->ConverterConnected);
        // Compares raw pointers, so a new task is told apart from the one that ran before.
        EXPECT_NE(Form->BtMethod->CurrentConnectTask().get(), before.get()) << "a new connection task";
        ASSERT_TRUE(LinkUp(++links));
        EXPECT_EQ(converter->Connections(), links);
    }
}

TEST_F(BluetoothPage, AFailingPlayerSkipsGoodButRepeatsTheDropBlockUntilTheLinkIsBack)
{
    // The player fails from the first connect on, so the first tick's Good fails too.
    FakeMedia::Log().Fail = true;
    StartWatchAndConnect();
    EXPECT_EQ(Page(), 3) << "the rest of the tick happens as usual";
    EXPECT_TRUE(Form->Rxtx->ConverterConnected);
    EXPECT_EQ(Form->SettingsTable->Rxtx, Form->Rxtx);
    EXPECT_TRUE(Form->WasConnected);

    Refuse(true);
    converter->DropLink();
    Form->BtMethod->Connected = false;
    BusMessage lost{BusConnectionLost};
    Form->Broadcaster->Broadcast(&lost);
    // With the player failing, each tick runs the drop block again. It clears the notice, and
    // WasConnected stays set because the block stops at the sound.
    for (int tick = 0; tick < 3; ++tick) {
        Form->MsgText->setText("notice");
        Clock->Advance(1000);
        EXPECT_EQ(Form->MsgText->text(), "") << "tick " << tick;
        EXPECT_TRUE(Form->WasConnected) << "the block ended at the failing sound";
    }
    EXPECT_TRUE(Played().isEmpty());

    FakeMedia::Log().Fail = false;
    // Once the player works, Bad plays once and WasConnected clears. The next tick then leaves the
    // notice alone.
    Clock->Advance(1000);
    EXPECT_EQ(Played(), QStringList{"Sound/Bad.mp3"});
    EXPECT_FALSE(Form->WasConnected);
    Form->MsgText->setText("notice");
    Clock->Advance(1000);
    EXPECT_EQ(Form->MsgText->text(), "notice");
}

TEST_F(BluetoothPage, WhileLiveDataRunsTheButtonIsDeadUnlessTheLinkWasLost)
{
    Refuse(true);
    LiveDataRuns();
    // On each page, two taps with the stream active and no resume request neither change the page
    // nor start the watch.
    for (int page : {3, 2, 0}) {
        Form->MTabControl->SetTabIndex(page);
        Tap(Form->BTTabSel_rect);
        Tap(Form->BTTabSel_rect);
        EXPECT_EQ(Page(), page);
        EXPECT_FALSE(Watching());
    }
    EXPECT_EQ(Form->BtMethod->CurrentConnectTask(), nullptr);

    // A resume request marks the link as lost during live data. The button then works as usual:
    // the first tap shows page 0, the second starts the watch.
    Form->BtMethod->ResumeStreamRequest = true;
    Form->MTabControl->SetTabIndex(3);
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(Watching());
    Tap(Form->BTTabSel_rect);
    EXPECT_TRUE(Watching());
    EXPECT_NE(Form->BtMethod->CurrentConnectTask(), nullptr);
}

}  // namespace
