// Pages, the bottom bar's armed animations, the slide-in and setup panels, the hot-key help and
// the meter modes.
#include "support/WindowFixture.h"

#include <QPushButton>

namespace {

// Each test starts from a created window with the clock moved on 1000 ms, so the start-up
// animations have ended, and with the dialog record cleared, so Dialogs holds only what the test
// itself raised.
struct Pages : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Clock->Advance(1000);
        Dialogs.Clear();
    }
    // The page is the main tab control's index; after SetUp it is 3, and the tests compare it with
    // the index each button should select.
    int Page() const { return Form->MTabControl->TabIndex(); }
};

TEST_F(Pages, APageButtonTapLosesASecondTapWhileItsAnimationRuns)
{
    int changes = 0;
    // Counting currentChanged shows whether the lost second tap caused a second page change.
    QObject::connect(Form->MTabControl, &QStackedWidget::currentChanged, Form, [&changes] { ++changes; });
    Tap(Form->LogTabSel_rect);
    Clock->Advance(100);
    Tap(Form->LogTabSel_rect);
    // At 290 ms after the first tap its animation still runs and the page is still 3; by 310 ms it
    // has ended and switched to 2.
    Clock->Advance(190);
    EXPECT_EQ(Page(), 3) << "the page changes when the first tap's animation ends";
    Clock->Advance(20);
    EXPECT_EQ(Page(), 2);
    Clock->Advance(1000);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(Form->LogTabSel_ani.Enabled()) << "disarmed, so the next tap plays again";

    // More goes to page 4 and the dashboard button back to 3, each 310 ms after its tap.
    for (auto [button, page] : {std::pair{Form->MoreTabSel_rect, 4}, {Form->DashTabSel_rect, 3}}) {
        Tap(button);
        Clock->Advance(310);
        EXPECT_EQ(Page(), page);
    }
    EXPECT_EQ(Form->DashTabSel_img->Blend(), 1.0) << "the icon rests on its end picture";
}

TEST_F(Pages, TheDashboardButtonReplaysTheSetupHintsWithoutOpeningAPanel)
{
    shell::SetShown(Form->TPS_Setup_layout, true);
    Tap(Form->DashTabSel_rect);
    Clock->Advance(310);
    EXPECT_EQ(Page(), 3);
    // The dashboard button plays the three setup hints with Tag 0 and a 0.3 s delay; only Tag 1
    // opens a panel, as the O2 panel tests show.
    for (platform::Animation* hint : {&Form->CorrSetup_ani, &Form->Ox_ani, &Form->Throttle_ani}) {
        EXPECT_TRUE(hint->Running());
        EXPECT_EQ(hint->Tag, 0);
        EXPECT_DOUBLE_EQ(hint->Delay, 0.3);
    }
    // By 1010 ms after the tap the hints have ended and been disarmed, and neither hidden panel
    // has opened.
    Clock->Advance(700);
    for (platform::Animation* hint : {&Form->CorrSetup_ani, &Form->Ox_ani, &Form->Throttle_ani})
        EXPECT_FALSE(hint->Enabled());
    EXPECT_FALSE(shell::IsShown(Form->Oxygen_Sensor_layout));
    EXPECT_FALSE(shell::IsShown(Form->Corr_Setup_layout));
    EXPECT_TRUE(shell::IsShown(Form->TPS_Setup_layout)) << "an open panel stays open until its OK";
}

TEST_F(Pages, AnyOkClosesAllThreeSetupPanels)
{
    // Each pass hides all three panels at 0.95 opacity, then shows two of them, so the one OK
    // button must hide all three and zero their opacity, including the panel that was already
    // hidden.
    for (const char* ok : {"Button4", "BtnOkClosesView", "Button6", "OsTest_btn"}) {
        for (shell::TLayout* panel : {Form->TPS_Setup_layout, Form->Oxygen_Sensor_layout, Form->Corr_Setup_layout}) {
            shell::SetShown(panel, false);
            shell::SetOpacity(panel, 0.95);
        }
        shell::SetShown(Form->Oxygen_Sensor_layout, true);
        shell::SetShown(Form->Corr_Setup_layout, true);
        Find<QPushButton>(ok)->click();
        for (shell::TLayout* panel : {Form->TPS_Setup_layout, Form->Oxygen_Sensor_layout, Form->Corr_Setup_layout}) {
            EXPECT_FALSE(shell::IsShown(panel)) << ok;
            EXPECT_DOUBLE_EQ(shell::Opacity(panel), 0.0) << ok;
        }
    }
}

TEST_F(Pages, ATagOutsideTheBarsRangeOnlySaysSo)
{
    // A rectangle made here with Tag 5 is passed straight to the handler as the sender; the
    // handler only writes the error text and the page stays 3.
    shell::TRect stray(Form);
    stray.Tag = 5;
    Form->BTTabSel_rectClick(&stray);
    Clock->Advance(400);
    EXPECT_EQ(Form->MsgText->text(), "Error:BTTabSel_rectClick something wrong!");
    EXPECT_EQ(Page(), 3);
}

TEST_F(Pages, TheHotKeyHelpTogglesOnTheConnectionPage)
{
    Tap(Form->About_ImageButton);
    // Taps that come while the button's animation runs are lost, so the help shows once rather
    // than toggling twice.
    Tap(Form->About_ImageButton);  // lost: the animation runs
    Clock->Advance(260);
    EXPECT_TRUE(shell::IsShown(Form->Hotkeys_layout));
    EXPECT_EQ(Page(), 3) << "the page does not change";
    // After playing backwards the button's animation rests at blend 0.0, its first picture.
    EXPECT_DOUBLE_EQ(Form->About_ImageButton->Blend(), 0.0) << "played backwards, it rests on its first picture";
    Tap(Form->About_ImageButton);
    Clock->Advance(260);
    EXPECT_FALSE(shell::IsShown(Form->Hotkeys_layout));
}

TEST_F(Pages, TheTablePanelSlidesInBlinkingAndAfterItsCloseTakesItsClosedColours)
{
    // No control of the design reaches the table page; its handlers are reached all the same.
    Form->MTabControl->SetTabIndex(1);
    // 310 ms after the tap the panel is shown and the button blinks; 310 ms later the fade has
    // reached 0.95.
    Tap(Form->TabMore_rect);
    Clock->Advance(310);
    EXPECT_TRUE(shell::IsShown(Form->TabMore_layt));
    EXPECT_TRUE(Form->TabMoreRect_ani.Running()) << "the button blinks while the panel is open";
    Clock->Advance(310);
    EXPECT_NEAR(shell::Opacity(Form->TabMore_layt), 0.95, 1e-9);
    EXPECT_TRUE(Form->TabMoreRect_ani.Running());

    // The second tap fades the panel out: it stays shown until about 620 ms, then hides, stops the
    // blink and sets the button's closed colours.
    Tap(Form->TabMore_rect);
    Clock->Advance(310);
    EXPECT_TRUE(shell::IsShown(Form->TabMore_layt)) << "visible while it fades out";
    Clock->Advance(310);
    EXPECT_FALSE(shell::IsShown(Form->TabMore_layt));
    EXPECT_FALSE(Form->TabMoreRect_ani.Running());
    EXPECT_EQ(Form->TabMore_rect->FirstColour(), 0xFF041C51u);
    EXPECT_EQ(Form->TabMore_rect->SecondColour(), 0xFF484F6Eu);
}

TEST_F(Pages, TheLogSetupPanelOpensFullyAndClosesToItsDesignColours)
{
    Form->LogSetup_rectClick(Form->LogSetup_rect);
    Clock->Advance(700);
    EXPECT_TRUE(shell::IsShown(Form->LogSetup_layt));
    // This panel fades to full opacity, not the 0.95 of the other panels.
    EXPECT_NEAR(shell::Opacity(Form->LogSetup_layt), 1.0, 1e-9);
    Form->LogSetup_rectClick(Form->LogSetup_rect);
    Clock->Advance(700);
    EXPECT_FALSE(shell::IsShown(Form->LogSetup_layt));
    EXPECT_EQ(Form->LogSetup_rect->FirstColour(), 0xFF2E2F30u);
    EXPECT_EQ(Form->LogSetup_rect->SecondColour(), 0xFF5E5F63u);
}

// The toggle buttons sit in a scroll box inside the fading panel: they show at every frame of
// the fade and after it.
TEST_F(Pages, TheLogSetupPanelShowsItsButtonsDuringAndAfterItsFade)
{
    // Page 2 is captured before the panel opens, so each frame's pixel can be checked against that
    // background.
    Form->MTabControl->SetTabIndex(2);
    const QImage chart = Screen();
    auto* maf = Form->findChild<QPushButton*>("Series0_btn");
    ASSERT_NE(maf, nullptr);
    // The point lies 4 px inside the button's left edge at half its height, clear of its text.
    const QPoint at = maf->mapTo(Form, QPoint(4, maf->height() / 2));
    Form->LogSetup_rectClick(Form->LogSetup_rect);
    Clock->Advance(320);
    ASSERT_TRUE(shell::IsShown(Form->LogSetup_layt));
    for (int frame = 0; frame < 8; ++frame) {
        Clock->Advance(50);
        const double a = shell::Opacity(Form->LogSetup_layt);
        const QColor shown = Screen().pixelColor(at);
        // The button's colour blended over the chart at the current opacity must match within 6.
        EXPECT_LE(testsupport::BlendError(shown, QColor(0xF6, 0xD3, 0x67), a, chart.pixelColor(at)), 6)
            << "at opacity " << a << ": " << shown.name().toStdString();
    }
}

TEST_F(Pages, MeterModesShowOneMeterAndMarkOneButton)
{
    // The mode buttons lie in a hidden layout: their taps reach the handler directly.
    const auto select = [this](int mode) {
        // The mode's text is passed to the handler as the sender, and 310 ms lets its animation
        // end and the mode apply.
        Form->Lang_txtClick(Form->ModeTexts[mode - 1]);
        Clock->Advance(310);
    };
    select(4);
    EXPECT_EQ(Form->MeterMode, 4);
    EXPECT_TRUE(shell::IsShown(Form->OffsetLabel));
    select(5);
    EXPECT_FALSE(shell::IsShown(Form->OffsetLabel));
    EXPECT_TRUE(shell::IsShown(Form->OxBase_rect));
    select(2);
    EXPECT_TRUE(shell::IsShown(Form->OxBase_rect)) << "the O2 meter stays once shown";
    // Only mode 2's image is shown, and only its button takes the marked colour; the others keep
    // orange.
    for (int mode = 1; mode <= 6; ++mode) {
        EXPECT_EQ(shell::IsShown(Form->MeterImages[mode - 1]), mode == 2) << mode;
        EXPECT_EQ(Form->ModeRects[mode - 1]->FirstColour(), mode == 2 ? 0xFFCD5C5Cu : 0xFFFFA500u) << mode;
    }

    // A restarted animation: a second tap within 0.3 s plays it again from its start.
    Form->Lang_txtClick(Form->ModeTexts[0]);
    // The second tap at 200 ms restarts the animation, so at 400 ms the mode is still 2 and it
    // changes to 1 only 310 ms after the second tap.
    Clock->Advance(200);
    Form->Lang_txtClick(Form->ModeTexts[0]);
    Clock->Advance(200);
    EXPECT_EQ(Form->MeterMode, 2);
    Clock->Advance(110);
    EXPECT_EQ(Form->MeterMode, 1);
}

}  // namespace
