// The toast line on the fake clock: sticky and fading texts and the fade's enabled-flag rules.
#include "shell/Widgets.h"
#include "support/WindowFixture.h"

#include <thread>

namespace {

using testsupport::ProcessEvents;

// The toast is read through its layout's opacity and shown flag and through the text label; time
// moves only when Advance pushes the fixture's clock.
struct Toast : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        // The form is made 394 wide, so a toast width of 433 shows that the toast was not resized.
        Form->resize(394, 689);
    }
    double Opacity() const { return shell::Opacity(Form->ToastLayout); }
    QString Text() const { return Form->MsgText->text(); }
    bool Shown() const { return shell::IsShown(Form->ToastLayout); }
    void Advance(int ms) { Clock->Advance(ms); }
};

TEST_F(Toast, StartsHiddenAndTransparent)
{
    EXPECT_FALSE(Shown());
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
}

TEST_F(Toast, OnThenOffShowsTheTextFullyForHalfASecondThenFadesIn300Ms)
{
    Form->ToastMessage_On("English ");
    Form->ToastMessage_Off("English ");
    EXPECT_FALSE(Shown()) << "both steps are queued, never run inside the call";
    ProcessEvents();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Text(), "English ");
    EXPECT_EQ(Form->ToastLayout->width(), Form->width());
    EXPECT_DOUBLE_EQ(Opacity(), 1.0);
    // Through the 500 ms hold the opacity stays at 1.0.
    Advance(490);
    EXPECT_DOUBLE_EQ(Opacity(), 1.0);
    Advance(160);  // 650 ms: halfway through the fade
    // At 650 ms, 150 of the 300 ms fade have passed.
    EXPECT_NEAR(Opacity(), 0.5, 0.1);
    Advance(200);
    // At 850 ms the 300 ms fade that began at 500 ms is over.
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
    EXPECT_TRUE(Shown()) << "a faded toast stays visible and transparent";
    EXPECT_FALSE(Form->ToastAnimation.Running());
}

TEST_F(Toast, FirstOffAfterStartIsTransparentForTheDelayThenFades)
{
    Form->ToastMessage_Off("OK");
    ProcessEvents();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Form->ToastLayout->width(), 433) << "only On sets the width";
    // Without an On the text stays transparent through the delay, is at about full opacity just
    // after 500 ms, and has faded out by 910 ms.
    Advance(400);
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
    Advance(110);
    EXPECT_NEAR(Opacity(), 1.0, 0.1);
    Advance(400);
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
}

TEST_F(Toast, OffDuringAFadeReplacesTheTextWithoutRestartingIt)
{
    Form->ToastMessage_On("Reading...");
    Form->ToastMessage_Off("first");
    ProcessEvents();
    Advance(600);
    Form->ToastMessage_Off("second");
    ProcessEvents();
    // The text changes at once while the fade begun at 500 ms runs on, so by 810 ms it is over.
    EXPECT_EQ(Text(), "second");
    Advance(210);  // the first fade's end
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
}

TEST_F(Toast, OnDuringAFadeStopsItAndKeepsTheTextOpaque)
{
    Form->ToastMessage_On("a");
    Form->ToastMessage_Off("a");
    ProcessEvents();
    Advance(600);
    Form->ToastMessage_On("EEPROM 50%");
    ProcessEvents();
    EXPECT_DOUBLE_EQ(Opacity(), 1.0);
    // Five seconds without an Off leave the text opaque, because the On stopped the fade.
    Advance(5000);
    EXPECT_DOUBLE_EQ(Opacity(), 1.0);
    EXPECT_EQ(Text(), "EEPROM 50%");
    Form->ToastMessage_Off("");  // clears the toast: an empty capsule fades out
    ProcessEvents();
    Advance(900);
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
    EXPECT_EQ(Text(), "");
}

TEST_F(Toast, OffOnAFadedToastChangesTheTextButShowsNothing)
{
    Form->ToastMessage_On("a");
    Form->ToastMessage_Off("a");
    ProcessEvents();
    Advance(900);
    // The fade ended at 900 ms, so this Off changes the text but the opacity stays at zero.
    Form->ToastMessage_Off("unseen");
    ProcessEvents();
    Advance(900);
    EXPECT_EQ(Text(), "unseen");
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
}

TEST_F(Toast, CallsFromAWorkerThreadRunInTheirOrder)
{
    std::thread worker([this] {
        // Eleven On calls, from 0% to 100% in steps of 10, and one Off come from another thread;
        // the queued steps run on the UI thread in call order, so "OK" is the final text.
        for (int i = 0; i <= 100; i += 10) Form->ToastMessage_On(QStringLiteral("EEPROM %1%").arg(i));
        Form->ToastMessage_Off("OK");
    });
    worker.join();
    ProcessEvents();
    EXPECT_EQ(Text(), "OK");
    EXPECT_DOUBLE_EQ(Opacity(), 1.0) << "the last On left it opaque; the fade waits 0.5 s";
    Advance(900);
    EXPECT_DOUBLE_EQ(Opacity(), 0.0);
}

TEST_F(Toast, ABlockedUiThreadShowsOnlyTheResultAfterwards)
{
    // A handler that keeps the UI thread busy between its progress and its result.
    Form->ToastMessage_On("Reading...");
    Form->ToastMessage_Off("OK");
    // Nothing runs before the event loop turns, so the progress text is never seen on its own.
    EXPECT_FALSE(Shown());
    ProcessEvents();
    EXPECT_EQ(Text(), "OK");
}

}  // namespace
