// The Bluetooth page and the link watch on the fake clock: the two-tap start, the countdown, the
// link sounds, the tick that sees the link up and the reconnection after a link loss.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "settings/Table.h"
#include "support/WindowFixture.h"

namespace {

using testsupport::FakeMedia;

struct BluetoothPage : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Clock->Advance(1000);  // the meter-mode animation of the start
        Dialogs.Clear();
    }
    QStringList Played() const { return FakeMedia::Log().Played; }
    int Page() const { return Form->MTabControl->TabIndex(); }
    QString Countdown() const { return Form->BtTime_lbl->text(); }
    bool Watching() const { return Form->TimerBT.Enabled(); }
    bool OverlayShown() const
    {
        return shell::IsShown(Form->BtAniIndicator) && shell::IsShown(Form->BtAniRect);
    }
    // Live data switched on by hand, as the start/stop button leaves it.
    void LiveDataRuns()
    {
        shell::SetShown(Form->Start_img, false);
        shell::SetShown(Form->Stop_img, true);
        Form->BtMethod->StreamActive = true;
    }
    void StartWatch()
    {
        Tap(Form->BTTabSel_rect);
        Tap(Form->BTTabSel_rect);
        ASSERT_TRUE(Watching());
    }
    void LinkComesUp()
    {
        Form->BtMethod->Connected = true;
        Clock->Advance(1000);
        ASSERT_FALSE(Watching());
    }
};

TEST_F(BluetoothPage, TheFirstTapShowsThePageTheSecondStartsTheWatch)
{
    ASSERT_EQ(Page(), 3);
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(Watching());
    EXPECT_FALSE(Form->BTTabSel_ani.Running()) << "a tap off the page shows it without the animation";

    Form->Rxtx->ConverterConnected = true;
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(Watching());
    EXPECT_EQ(Countdown(), "60");
    EXPECT_TRUE(Form->BTTabSel_ani.Running());
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    EXPECT_FALSE(OverlayShown()) << "the overlay appears at the first tick";

    Clock->Advance(999);
    EXPECT_EQ(Countdown(), "60");
    Clock->Advance(1);
    EXPECT_EQ(Countdown(), "59");
    EXPECT_TRUE(OverlayShown());
    EXPECT_TRUE(Played().isEmpty()) << "no link was up before, so no drop to announce";
}

TEST_F(BluetoothPage, TheCountdownRunsFrom59To0ThenStartsAgainAt60)
{
    StartWatch();
    QStringList seen;
    for (int tick = 0; tick < 63; ++tick) {
        Clock->Advance(1000);
        seen << Countdown();
    }
    QStringList expected;
    for (int n = 59; n >= 1; --n) expected << QString::number(n);
    expected << "0" << "60" << "59" << "58";
    EXPECT_EQ(seen, expected);
}

TEST_F(BluetoothPage, ASecondTapWhileWatchingResetsTheCountdownAndKeepsTheRhythm)
{
    StartWatch();
    Clock->Advance(3500);
    EXPECT_EQ(Countdown(), "57");
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Countdown(), "60");
    Clock->Advance(500);  // the timer's own next tick, 4 s after the start
    EXPECT_EQ(Countdown(), "59");
}

TEST_F(BluetoothPage, TheTickThatSeesTheLinkUpBindsTheTransportPlaysGoodAndShowsTheDashboard)
{
    StartWatch();
    Form->TextConnection->setPlainText("Attempt 1\nConnected");
    Clock->Advance(2000);
    ASSERT_TRUE(OverlayShown());

    LinkComesUp();
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(Form->Rxtx->ConverterConnected);
    EXPECT_EQ(Form->SettingsTable->Rxtx, Form->Rxtx);
    EXPECT_EQ(Page(), 3);
    EXPECT_EQ(Form->TextConnection->toPlainText(), "Attempt 1\nConnected\n");
    EXPECT_EQ(Form->TextConnection->textCursor().position(), Form->TextConnection->toPlainText().size())
        << "the log scrolls to its end";
    EXPECT_EQ(Played(), QStringList{"Sound/Good.mp3"});
    Clock->Advance(5000);
    EXPECT_EQ(Played().size(), 1) << "the watch has stopped";
}

TEST_F(BluetoothPage, ADropAfterAConnectionIsAnnouncedOnceAtTheFirstTick)
{
    StartWatch();
    LinkComesUp();
    FakeMedia::Log().Played.clear();
    Form->MTabControl->SetTabIndex(2);

    // The live-data reader lost the link.
    LiveDataRuns();
    Form->BtMethod->ResumeStreamRequest = true;
    Form->BtMethod->Connected = false;
    Form->Rxtx->ConverterConnected = true;
    Form->ToastMessage_On("Reading...");
    BusMessage lost{BusConnectionLost};
    Form->Broadcaster->Broadcast(&lost);

    EXPECT_EQ(Page(), 2) << "the user stays where they are";
    EXPECT_TRUE(Watching());
    EXPECT_EQ(Countdown(), "60");
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    Clock->Advance(1000);
    EXPECT_EQ(Played(), QStringList{"Sound/Bad.mp3"});
    EXPECT_EQ(Form->MsgText->text(), "") << "the toast's notice is cleared";
    EXPECT_TRUE(Form->ToastAnimation.Enabled());
    EXPECT_TRUE(OverlayShown());
    Clock->Advance(5000);
    EXPECT_EQ(Played(), QStringList{"Sound/Bad.mp3"});
    EXPECT_EQ(Page(), 2);

    LinkComesUp();
    EXPECT_EQ(Played(), (QStringList{"Sound/Bad.mp3", "Sound/Good.mp3"}));
    EXPECT_EQ(Page(), 3) << "also while live data runs";
}

TEST_F(BluetoothPage, ALinkBackWithinTheFirstSecondIsGoodAgainAndNeverBad)
{
    StartWatch();
    LinkComesUp();
    BusMessage lost{BusConnectionLost};
    Form->BtMethod->Connected = false;
    Form->Broadcaster->Broadcast(&lost);
    Form->BtMethod->Connected = true;
    Clock->Advance(1000);
    EXPECT_EQ(Played(), (QStringList{"Sound/Good.mp3", "Sound/Good.mp3"}));
}

TEST_F(BluetoothPage, AFailingPlayerSkipsGoodButRepeatsTheDropBlockUntilTheLinkIsBack)
{
    FakeMedia::Log().Fail = true;
    StartWatch();
    Form->MTabControl->SetTabIndex(0);
    LinkComesUp();
    EXPECT_EQ(Page(), 3);
    EXPECT_TRUE(Form->Rxtx->ConverterConnected);
    EXPECT_EQ(Form->SettingsTable->Rxtx, Form->Rxtx);
    EXPECT_TRUE(Form->WasConnected);

    Form->BtMethod->Connected = false;
    BusMessage lost{BusConnectionLost};
    Form->Broadcaster->Broadcast(&lost);
    for (int tick = 0; tick < 3; ++tick) {
        Form->MsgText->setText("notice");
        Clock->Advance(1000);
        EXPECT_EQ(Form->MsgText->text(), "") << "tick " << tick;
        EXPECT_TRUE(Form->WasConnected) << "the block ended at the failing sound";
    }
    EXPECT_TRUE(Played().isEmpty());

    FakeMedia::Log().Fail = false;
    Clock->Advance(1000);
    EXPECT_EQ(Played(), QStringList{"Sound/Bad.mp3"});
    EXPECT_FALSE(Form->WasConnected);
    Form->MsgText->setText("notice");
    Clock->Advance(1000);
    EXPECT_EQ(Form->MsgText->text(), "notice");
}

TEST_F(BluetoothPage, WhileLiveDataRunsTheButtonIsDeadUnlessTheLinkWasLost)
{
    LiveDataRuns();
    for (int page : {3, 2, 0}) {
        Form->MTabControl->SetTabIndex(page);
        Tap(Form->BTTabSel_rect);
        Tap(Form->BTTabSel_rect);
        EXPECT_EQ(Page(), page);
        EXPECT_FALSE(Watching());
    }

    Form->BtMethod->ResumeStreamRequest = true;
    Form->MTabControl->SetTabIndex(3);
    Tap(Form->BTTabSel_rect);
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(Watching());
    Tap(Form->BTTabSel_rect);
    EXPECT_TRUE(Watching());
}

}  // namespace
