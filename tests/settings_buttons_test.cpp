// The read and write buttons and the refusals that need no converter: no link, live data holding
// the link, a store holding it; the held apply; the defaults button and the engine-temperature
// toggle.
#include "link/RXTX.h"
#include "settings/Table.h"
#include "shell/Language.h"
#include "support/WindowFixture.h"

#include <QComboBox>

namespace {

using testsupport::ProcessEvents;
using Words = Table::Words;

// Fixture with the window created and startup messages cleared, so each test counts only its own
// dialogs.
struct SettingsButtons : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Dialogs.Clear();
    }
    // A tap on a button and the end of its 0.3 s animation.
    void Press(shell::TRect* button)
    {
        // The same click handler serves every tab rectangle, including the engine-temperature one.
        // The advance runs past the 0.3 s animation.
        Form->ReadTab_rectClick(button);
        Clock->Advance(400);
    }
    Table& Model() { return *Form->SettingsTable; }
    QString Toast() const { return Form->MsgText->text(); }
};

TEST_F(SettingsButtons, WithoutALinkReadAndStoreOnlySaySoAndKeepTheBackupAndTheChoice)
{
    Model().SettingsBackup = Words(15, 7);
    Form->SettingsCombo->setCurrentIndex(1);
    const Words shown = Model().Settings;
    for (shell::TRect* button : {Form->DashReadTab_rect, Form->DashWriteTab_rect, Form->ReadTab_rect, Form->WriteTab_rect}) {
        Press(button);
        ProcessEvents();
    }
    // One refusal per button, four in all, with nothing else changed.
    EXPECT_EQ(Dialogs.Messages(), QStringList(4, "Converter is not connected"));
    EXPECT_EQ(Model().SettingsBackup, Words(15, 7));
    EXPECT_EQ(Model().Settings, shown);
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 1);
    EXPECT_FALSE(shell::IsShown(Form->ToastLayout)) << "no toast for a refused exchange";
    EXPECT_FALSE(Form->DashReadTab_ani.Enabled()) << "the animation is disarmed for the next tap";

    // With a transport whose converter flag is clear, the same.
    Model().SetRxtx(Form->Rxtx);
    Dialogs.Clear();
    Press(Form->DashReadTab_rect);
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
}

TEST_F(SettingsButtons, AReadWhileLiveDataOrAStoreHoldsTheLinkIsRefusedWithItsMessage)
{
    Model().SetRxtx(Form->Rxtx);
    Form->Rxtx->ConverterConnected = true;
    // The converter is connected but the port is not idle, which is taken as live data holding the
    // link.
    Form->Rxtx->PortIdle = false;
    EXPECT_FALSE(Model().ReadFromConverter());
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Waiting  for a dataloger's stop.\nPlease try again.\n\n"
                                              "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз"});

    Form->Rxtx->PortIdle = true;
    // With a store job running, read and write are both refused with that job's busy text, one
    // message per press.
    Model().Job->Running = TLinkJob::SettingsStore;
    Dialogs.Clear();
    Form->SettingsCombo->setCurrentIndex(2);
    Model().SettingsBackup = Words(15, 3);
    Press(Form->DashReadTab_rect);
    Press(Form->DashWriteTab_rect);
    const QString busy = Table::BusyText(TLinkJob::SettingsStore);
    EXPECT_TRUE(busy.contains("stored") && busy.contains("Идет запись")) << busy.toStdString();
    EXPECT_EQ(Dialogs.Messages(), (QStringList{busy, busy}));
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 2);
    EXPECT_EQ(Model().SettingsBackup, Words(15, 3));
    ProcessEvents();
    EXPECT_FALSE(shell::IsShown(Form->ToastLayout));

    // The busy text depends on the job, here the firmware upload.
    Model().Job->Running = TLinkJob::FirmwareUpload;
    Dialogs.Clear();
    EXPECT_FALSE(Model().ReadFromConverter());
    EXPECT_EQ(Dialogs.Messages(), QStringList{Table::BusyText(TLinkJob::FirmwareUpload)});
    // The job is cleared again after the checks.
    Model().Job->Running = TLinkJob::None;
}

TEST_F(SettingsButtons, TheDefaultsButtonOnlyShowsItsToast)
{
    const Words words = Model().Settings;
    Form->Defaults_rctClick(Form->Defaults_rct);
    ProcessEvents();
    EXPECT_EQ(Toast(), LangDefaults);
    // The toast text is the Russian default.
    EXPECT_EQ(Toast(), "Значения по умолчанию");
    EXPECT_DOUBLE_EQ(shell::Opacity(Form->ToastLayout), 1.0);
    // 0.1 s delay plus 0.3 s animation, with 50 ms to spare.
    Clock->Advance(450);  // 0.1 s delay and 0.3 s
    EXPECT_FALSE(Form->Defaults_ani.Enabled());
    Clock->Advance(1000);
    EXPECT_EQ(Toast(), "Значения по умолчанию");
    // A second later the text is still set, but the toast has faded to zero opacity.
    EXPECT_DOUBLE_EQ(shell::Opacity(Form->ToastLayout), 0.0) << "the second toast fades";
    EXPECT_EQ(Model().Settings, words);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(SettingsButtons, TheEngineTemperatureButtonTogglesItsLoopingAnimation)
{
    // The same handler turns the animation on, and a second tap turns it off. It is still running
    // after 2 s, so it loops.
    Form->ReadTab_rectClick(Form->DashEngineTemp_rect);
    EXPECT_TRUE(Form->DashEngineTemp_ani.Enabled());
    Clock->Advance(2000);
    EXPECT_TRUE(Form->DashEngineTemp_ani.Running());
    Form->ReadTab_rectClick(Form->DashEngineTemp_rect);
    EXPECT_FALSE(Form->DashEngineTemp_ani.Enabled());
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(SettingsButtons, AnApplyWhileAWorkerHoldsTheLinkWaitsForItsEnd)
{
    // No transport: an apply that goes out fails, one that is held does not.
    Model().Job->Running = TLinkJob::SettingsStore;
    // While a job holds the link, SendApply keeps the block instead of sending it, so with no
    // transport it does not throw.
    Model().LinkJobTaken();
    EXPECT_NO_THROW(Model().SendApply(Table::SettingsBlock(Model().Settings)));
    Model().LinkJobEnded();  // the held block goes out now and fails silently
    EXPECT_FALSE(Model().LinkJobRunning());
    // With no job held, the apply goes out at once, and with no transport it throws.
    EXPECT_ANY_THROW(Model().SendApply(Table::SettingsBlock(Model().Settings)));
}

}  // namespace
