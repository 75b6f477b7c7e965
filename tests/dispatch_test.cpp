// The main window's bus handler: live start and stop, the dashboard's live values, the link's
// messages, the chosen files and the airflow logic's two messages.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Chart.h"
#include "settings/Table.h"
#include "shell/DispatchRules.h"
#include "shell/Language.h"
#include "shell/SettingsWidgets.h"
#include "support/WindowFixture.h"

#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QLineSeries>

namespace {

using testsupport::FakeMedia;

// Fixture that gives each test a freshly created main window whose startup dialogs are already
// cleared, so `Dialogs` holds only what the test itself raises.
struct Dispatch : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        // Moves the fixture's clock 1000 ms on before any test sends a message.
        Clock->Advance(1000);
        Dialogs.Clear();
    }
    // The locale test changes the process-wide default with `QLocale::setDefault`; without this
    // restore, later tests would run in whichever locale it left (the last is de_DE).
    void TearDown() override
    {
        QLocale::setDefault(previousLocale);
        WindowFixture::TearDown();
    }
    // Goes through the broadcaster, so the message reaches every registered listener, not only the
    // window.
    void Send(BusMessage& message) { Form->Broadcaster->Broadcast(&message); }
    // For messages that carry nothing but their id.
    void SendId(int32_t id)
    {
        BusMessage m{id};
        Send(m);
    }
    // The widgets that live data greys out; three tests check their enabled state.
    std::vector<QWidget*> SettingsButtons() const
    {
        return {Form->DashWriteTab_rect, Form->DashReadTab_rect, Form->WriteTab_rect, Form->ReadTab_rect,
                Form->ComboBoxO2};
    }
    // A default-constructed `QLocale` takes the default current when the fixture is built, before
    // any test changes it.
    QLocale previousLocale;
};

TEST_F(Dispatch, LiveDataGreysTheSettingsButtonsAndItsStopRestoresThem)
{
    // The window's own part (the logger's, with a converter, is in the live data tests).
    LiveStartMessage start;
    // Calls the window's handler directly rather than broadcasting, so only the window's own
    // reaction is checked.
    Form->Dispatch(&start);
    for (QWidget* w : SettingsButtons()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(Form->StartStop_rect->isEnabled());

    // Puts the images in their live-data state (Start hidden, Stop shown), so the checks below
    // show that the stop swaps them back.
    shell::SetShown(Form->Start_img, false);
    shell::SetShown(Form->Stop_img, true);
    BusMessage stop{BusLiveStop};
    Form->Dispatch(&stop);
    for (QWidget* w : SettingsButtons()) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(shell::IsShown(Form->Start_img));
    EXPECT_FALSE(shell::IsShown(Form->Stop_img));
}

// One row of the live-values table: the raw words sent and the texts and fills the window should
// then show.
struct LiveCase {
    int32_t tps, out1, out2, at;
    const char* angle;  // as the number box shows it, with "." as separator
    const char* out1Text;
    const char* out2Text;
    const char* atText;
    bool out1Filled;
    uint32_t out2Fill;  // 0: no fill
};

TEST_F(Dispatch, LiveValuesDriveTheMetersInEitherDecimalSeparator)
{
    // Word 6 (Out1's knee) 24.1°, word 7 (wide open) 80°, word 11 (Out2's start level) 100.
    Form->SettingsTable->Settings[6] = 241;
    Form->SettingsTable->Settings[7] = 800;
    Form->SettingsTable->Settings[11] = 100;
    // Out1's fill follows the knee plus 5 tenths: tps 246 (241 + 5) fills, 247 clears. The angle
    // is tps / 10, so 345 shows 34.5.
    const LiveCase cases[] = {
        {345, 512, 0, 32, "34.5", "2.5V", "0V", "0.62V", false, 0},
        {246, 1023, 1, 255, "24.6", "5V", "0V", "4.98V", true, 0xFFB3D6A4},      // knee + 5 fills Out1
        {247, 128, 99, 0, "24.7", "0.62V", "0.48V", "0V", false, 0xFFB3D6A4},    // one tenth more clears it
        {799, 0, 100, 128, "79.9", "0V", "0.49V", "2.5V", false, 0xFFDF9BAB},    // Out2 at word 11, below WOT
        {800, 640, 1023, 256, "80", "3.12V", "5V", "5V", false, 0xFFEE4040},     // at WOT
        {0, -1, -5, 1, "0", "0V", "-0.02V", "0.02V", true, 0},
    };
    // The locale the program runs in and the decimal separator it shows there: a point in C (the
    // tests' own) and English, a comma in Russian (the locale of many of its users) and German.
    const struct {
        const char* name;
        bool comma;
    } locales[] = {{"C", false}, {"en_US", false}, {"ru_RU", true}, {"de_DE", true}};
    // Each locale runs every case, so a separator left over from the previous locale would show up
    // as a text mismatch.
    for (const auto& [name, comma] : locales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const LiveCase& k : cases) {
            LiveValuesMessage m;
            m.Raw[1] = k.tps;
            m.Raw[3] = k.out1;
            m.Raw[4] = k.out2;
            m.Raw[5] = k.at;
            Send(m);
            // Turns an expected text written with "." into the current locale's form, e.g. "2.5V"
            // becomes "2,5V" in ru_RU and de_DE.
            const auto local = [comma](const char* text) {
                QString t = QString::fromLatin1(text);
                if (comma) t.replace('.', ',');
                return t;
            };
            const std::string where = std::string(name) + " tps " + std::to_string(k.tps);
            // Compared as numbers, so the number box is checked the same way in every locale.
            EXPECT_DOUBLE_EQ(Form->TPSAngle_numbox->value(), QString::fromLatin1(k.angle).toDouble()) << where;
            EXPECT_EQ(Form->Out1_lbl->text(), local(k.out1Text)) << where;
            EXPECT_EQ(Form->Out2_lbl->text(), local(k.out2Text)) << where;
            EXPECT_EQ(Form->At_lbl->text(), local(k.atText)) << where;
            EXPECT_EQ(Form->Out1Rect->FillKind() == shell::TRect::Fill::Solid, k.out1Filled) << where;
            // Only Out1's fill kind changes; its colour stays the same in every case.
            EXPECT_EQ(Form->Out1Rect->FirstColour(), 0xFFBCCEE4u) << where;
            if (k.out2Fill == 0) {
                EXPECT_EQ(Form->Out2Rect->FillKind(), shell::TRect::Fill::None) << where;
            } else {
                EXPECT_EQ(Form->Out2Rect->FillKind(), shell::TRect::Fill::Solid) << where;
                EXPECT_EQ(Form->Out2Rect->FirstColour(), k.out2Fill) << where;
            }
        }
    }
}

TEST_F(Dispatch, LiveValuesSetTheO2MeterAndTheThrottleBar)
{
    // The frame's height and the O2 base width are read from the window, so the expected sizes
    // follow the layout.
    const int frame = Form->Throttle_rect->height();
    const int base = Form->OxBase_rect->width();
    struct {
        int32_t gauge;
        int width;
    } gauges[] = {{300, base}, {255, base}, {-5, 0}, {51, static_cast<int>(std::lround(base / 255.0 * 51))}};
    for (const auto& g : gauges) {
        LiveValuesMessage m;
        // The same angle is sent in every round, so the throttle bar must keep the same height
        // each time.
        m.Raw[1] = 450;
        m.O2GaugeValue = g.gauge;
        m.O2Colour = 0xFF3366CC;
        m.O2Text = "0.72V";
        Send(m);
        EXPECT_EQ(Form->OxMeter_rect->width(), g.width) << g.gauge;
        EXPECT_EQ(Form->OxMeter_rect->FirstColour(), 0xFF3366CCu);
        EXPECT_EQ(Form->OxValue_lbl->text(), "0.72V");
        EXPECT_EQ(Form->ThrottleMeter_rect->height(), std::lround(frame / 2.0));
        EXPECT_EQ(Form->ThrottleMeter_rect->y() + Form->ThrottleMeter_rect->height(), frame)
            << "the bar rises from the bottom of its frame";
    }
    // The bar is sized and placed even though it stays hidden.
    EXPECT_FALSE(shell::IsShown(Form->ThrottleMeter_rect)) << "the design keeps the bar hidden";
}

TEST_F(Dispatch, TheAngleLineStandsAtTheLiveAngleOverTheWholeHeightOfTheTransferChart)
{
    // The transfer characteristic's chart of the settings view: the live angle line is its last
    // series; the curves stay as they are.
    platform::Chart* chart = Form->TracksChart;
    // Four curves followed by the angle line; the indices used below rely on this order.
    ASSERT_EQ(chart->SeriesCount(), 5);
    // A stray point, so the check below shows the message replaces the angle series rather than
    // appending to it.
    chart->AddPoint(TTabbedForm::TracksSeries::Angle, 1, 1);
    QList<QList<QPointF>> curves;
    for (int i = 0; i < 4; ++i) curves << chart->Points(i);
    LiveValuesMessage m;
    m.Raw[1] = 345;
    Send(m);
    // x is Raw[1] / 10 = 34.5; the two points span y 0 to 5.5.
    EXPECT_EQ(chart->Points(TTabbedForm::TracksSeries::Angle), (QList<QPointF>{{34.5, 0.0}, {34.5, 5.5}}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chart->Points(i), curves[i]);
}

TEST_F(Dispatch, ConnectedBindsTheSettingsAndStartsTheReadOnlyWhileLiveDataIsOff)
{
    SendId(BusConnected);
    EXPECT_TRUE(Form->Rxtx->ConverterConnected);
    EXPECT_EQ(Form->SettingsTable->Rxtx, Form->Rxtx);
    // The read is only queued until the read button's animation ends; 400 ms later the animation
    // is no longer enabled.
    EXPECT_TRUE(Form->ReadTab_ani.Running()) << "the read starts when the read button's animation ends";
    Clock->Advance(400);
    EXPECT_FALSE(Form->ReadTab_ani.Enabled());

    // A reconnection during live data reads nothing.
    Form->Rxtx->ConverterConnected = false;
    Form->SettingsTable->SetRxtx(nullptr);
    // A hidden Start image is how the window marks live data as running.
    shell::SetShown(Form->Start_img, false);
    SendId(BusConnected);
    EXPECT_TRUE(Form->Rxtx->ConverterConnected);
    EXPECT_EQ(Form->SettingsTable->Rxtx, Form->Rxtx);
    EXPECT_FALSE(Form->ReadTab_ani.Running());
}

TEST_F(Dispatch, ConnectedEnablesThePresetChoice)
{
    // Disabled first, so the test proves the message itself enables them.
    Form->SettingsCombo->setEnabled(false);
    Form->Settings_rb->setEnabled(false);
    SendId(BusConnected);
    EXPECT_TRUE(Form->SettingsCombo->isEnabled());
    EXPECT_TRUE(Form->Settings_rb->isEnabled());
}

TEST_F(Dispatch, ChosenFilesGoWhereTheirExactExtensionSays)
{
    using shell::FileAction;
    // Only an exact lower-case extension counts, and "enc" is taken only for an open.
    const struct {
        bool save;
        const char* ext;
        FileAction action;
    } cases[] = {
        {true, "tab", FileAction::SaveSettings}, {false, "tab", FileAction::LoadSettings},
        {true, "log", FileAction::SaveLog},      {false, "log", FileAction::OpenLog},
        {false, "enc", FileAction::UploadFirmware}, {true, "enc", FileAction::None},
        {false, "TAB", FileAction::None},        {true, "Log", FileAction::None},
        {false, "", FileAction::None},           {false, ".tab", FileAction::None},
    };
    for (const auto& k : cases)
        EXPECT_EQ(shell::FileChoiceAction(k.save, QString::fromLatin1(k.ext)), k.action) << k.ext << " " << k.save;

    // The message reaches the settings model: a load takes the file's words, a save writes them.
    const QString loaded = Dir.path() + "/in.tab";
    QFile in(loaded);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Fifteen bytes become fifteen one-byte words, as the comparison below shows.
    in.write(QByteArray::fromHex("0102030405060708090a0b0c0d0e7f"));
    in.close();
    FileChosenMessage m;
    m.Save = false;
    m.Ext = "tab";
    m.FileName = loaded;
    Send(m);
    EXPECT_EQ(Form->SettingsTable->Settings, (Table::Words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 127}));
    m.Save = true;
    // A name given without an extension is saved with ".tab" added.
    m.FileName = Dir.path() + "/out";
    Send(m);
    QFile out(Dir.path() + "/out.tab");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray::fromHex("0102030405060708090a0b0c0d0e7f"));
    // An extension in another case is no settings file: nothing is read.
    m.Save = false;
    // "TAB" maps to no action, so the missing file is never opened and no error box appears.
    m.Ext = "TAB";
    m.FileName = Dir.path() + "/missing.tab";
    Send(m);
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
}

TEST_F(Dispatch, TheConnectionLogReplacesTheMemoAndScrollsToItsEnd)
{
    ConnectionLogMessage m;
    m.Text = "Attempt 1\nLooking for 00:11:22:33:44:55\nNo device\n";
    Send(m);
    EXPECT_EQ(Form->TextConnection->toPlainText(), m.Text);
    // The second text replaces the first rather than being appended.
    m.Text = "Attempt 2\n";
    Send(m);
    EXPECT_EQ(Form->TextConnection->toPlainText(), "Attempt 2\n");
    // The cursor sits at the end of the text, at position 10 for "Attempt 2\n".
    EXPECT_EQ(Form->TextConnection->textCursor().position(), m.Text.size());
}

TEST_F(Dispatch, ASmoothingResultUpTo20IsSpokenInTheLanguage)
{
    MafSmoothResultMessage m;
    // 255 is over 20 and gives the failure box; the number box and the sounds stay untouched.
    m.SmoothFactor = 255;
    Form->Corr_numbox->setValue(7);
    Send(m);
    EXPECT_EQ(Dialogs.Messages(),
              QStringList{"Maf Smooth Factor=1, but the pulsations of it's signal is still high!/n Please check MAF "
                          "installation./n/n Сглаживание MAF=1, но пульсации его сигнала/n все равно превышают "
                          "допустимый предел./n Возможно MAF неправильно установлен"});
    EXPECT_EQ(Form->Corr_numbox->value(), 7) << "a failure changes nothing else";
    EXPECT_TRUE(FakeMedia::Log().Played.isEmpty());

    // 21 is stored and the correction reset to 0, but 21 is above 20, so no sound plays.
    m.SmoothFactor = 21;
    Send(m);
    EXPECT_EQ(Form->SmoothMaf_nb->value(), 21);
    EXPECT_EQ(Form->Corr_numbox->value(), 0);
    EXPECT_TRUE(FakeMedia::Log().Played.isEmpty());

    m.SmoothFactor = 20;
    Send(m);
    m.SmoothFactor = 5;
    // Switching the language between the two sends changes the name of the file played for 5.
    SetLanguage(1);
    Send(m);
    EXPECT_EQ(FakeMedia::Log().Played, (QStringList{"Sound/Ru/20.mp3", "Sound/Ru/en5.mp3"}));
}

TEST_F(Dispatch, AnAutocorrectionStepMovesTheWindowAndTheCorrectionAndChoosesAPromptItDoesNotPlay)
{
    AutoCorrStepMessage m;
    // The window ends move to 40 and 90; the correction goes from 10 by the delta 3 to 13.
    m.MafWindowBeg = 40;
    m.MafWindowEnd = 90;
    m.CorrDelta = 3;
    m.StepColour = shell::kStepCorrection;
    Form->Corr_numbox->setValue(10);
    Send(m);
    EXPECT_EQ(Form->TrackBarMafNach->value(), 40);
    EXPECT_EQ(Form->TrackBarMafKon->value(), 90);
    EXPECT_EQ(Form->Corr_numbox->value(), 13);
    EXPECT_EQ(Form->Corr_txt->text(), "6.5°") << "the correction's change handler ran: half the value, in degrees";
    EXPECT_EQ(Form->DashMafMeter_rect->FirstColour(), shell::kStepCorrection) << "the chart is hidden";
    EXPECT_EQ(Form->AutoCorrPrompt, "Sound/Ru/corr.mp3");

    // The correction drops to 0, and a colour outside the prompt table leaves the prompt empty.
    m.ZeroCorrection = true;
    m.StepColour = 0xFF123456;
    Send(m);
    EXPECT_EQ(Form->Corr_numbox->value(), 0);
    EXPECT_EQ(Form->AutoCorrPrompt, "");

    m.ZeroCorrection = false;
    // Starts from the zeroed correction: 0 + 3 = 3. The table is applied only when the animation
    // ends.
    m.ApplyToTable = true;
    m.StepColour = shell::kStepReady;
    Send(m);
    EXPECT_EQ(Form->Corr_numbox->value(), 3);
    EXPECT_TRUE(Form->DashApplyToTable_ani.Running()) << "the apply button's animation applies at its end";
    // Lets the animation finish, so the result of the apply shows in MsgText.
    testsupport::ProcessEvents();
    EXPECT_EQ(Form->MsgText->text(), "OK");
    EXPECT_EQ(Form->AutoCorrPrompt, "Sound/Ru/ready.mp3");
    EXPECT_TRUE(Form->AutoCorrPromptNoRepeat);
    EXPECT_TRUE(FakeMedia::Log().Played.isEmpty()) << "no step prompt is played";

    const struct {
        uint32_t colour;
        const char* name;
    } prompts[] = {{0xFFFF0000, "puls.mp3"},     {0xFF008000, "corr.mp3"}, {0xFF00FF00, "training.mp3"},
                   {0xFF808080, "ready.mp3"},     {0xFF87CEEB, "forcedidle.mp3"}, {0xFF808081, ""}};
    // Each prompt matches one exact colour: 0xFF808081 differs from the ready grey by one bit and
    // gets no prompt.
    for (const auto& p : prompts) EXPECT_EQ(shell::AutoCorrPromptName(p.colour), QString::fromLatin1(p.name));
}

TEST_F(Dispatch, TheReadyStepSwitchesAnActiveAutocorrectionOff)
{
    // Marks the autocorrection as switched on, so the ready step has something to switch off.
    shell::SetShown(Form->DashAutoDisabled_img, false);
    shell::SetShown(Form->DashAutoEnabled_img, true);
    AutoCorrStepMessage m;
    m.StepColour = shell::kStepReady;
    Send(m);
    EXPECT_TRUE(shell::IsShown(Form->DashAutoDisabled_img));
    EXPECT_FALSE(shell::IsShown(Form->DashAutoEnabled_img));
}

TEST_F(Dispatch, UnhandledIdsChangeNothing)
{
    const int page = Form->MTabControl->TabIndex();
    // Ids the window does not handle, negative and zero among them; none may change the page, the
    // timer, the buttons or the dialogs.
    for (int32_t id : {5, 0, 1, 2, 13, -1}) SendId(id);
    EXPECT_EQ(Form->MTabControl->TabIndex(), page);
    EXPECT_FALSE(Form->TimerBT.Enabled());
    for (QWidget* w : SettingsButtons()) EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

}  // namespace
