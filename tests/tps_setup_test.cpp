// The TPS setup panel and the live table commands against the converter emulator: the version
// and Ref query on opening, the calibration with its drain, the Ref input switch that drops the
// link, the angle offset and the commands the settings model sends while the converter runs.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "platform/Time.h"
#include "settings/Table.h"
#include "shell/SettingsWidgets.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <iostream>

namespace {

using testsupport::ConverterEmulator;
using testsupport::ProcessEvents;

// The emulated converter's Bluetooth address, which the fixture connects to.
const QString ConverterAddress = QStringLiteral("20:16:05:31:78:11");
// Fifteen stored words; the last one, -125, checks that a negative word keeps its low byte.
const ConverterEmulator::Words StoredWords{51, 900, 867, 150, 10, 200, 230, 880, 990, 995, 867, 20, 934, 895, -125};
// Opaque ARGB colours that the Ref labels are compared against.
constexpr uint32_t Grey = 0xFFC0C0C0;
constexpr uint32_t Red = 0xFFFF0000;

// Each test opens a window on the dashboard with one emulated converter holding StoredWords;
// Connect records how many words the handshake sent, so NewWords and NewCommands see only what the
// test itself caused.
class TpsOnConverter : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.3);
        TBTMethod::ClearReceiveStore();
        Converter = World.AddConverter(ConverterAddress, QStringLiteral("TPS-BT"));
        Converter->SetSettings(StoredWords);
        CreateWindow();
        // Tab index 3 is the dashboard, which holds the throttle meter.
        MTabControlToDashboard();
        Dialogs.Clear();
    }

    void TearDown() override { TearDownWithLink(); }

    void MTabControlToDashboard() { Form->MTabControl->SetTabIndex(3); }

    // The handshake, then the link flags and the model's link as the connection sets them.
    void Connect()
    {
        ConnectToConverter();
        // Waits up to 3 s for the handshake's first word, then counts the words received so far.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !Converter->CommandWords().isEmpty(); }, 3000));
        Before = Converter->CommandWords().size();
    }

    // The commands the converter got since the connection was made.
    QList<QByteArray> NewWords() const { return Converter->CommandWords().mid(Before); }
    // Slices the emulator's parsed commands at the same Before count as NewWords, so both rely on
    // one command for each word.
    std::vector<ConverterEmulator::Command> NewCommands() const
    {
        const auto all = Converter->Commands();
        return {all.begin() + Before, all.end()};
    }
    // Pumps events for at most 5 s until n new words have arrived.
    bool WaitWords(qsizetype n) { return testsupport::PumpUntil([&] { return NewWords().size() >= n; }, 5000); }
    // Waits long enough for a command to arrive if one had been sent.
    void Settle() { testsupport::PumpFor(150); }

    // The press on the throttle meter and the end of the meter's animation.
    void PressThrottleMeter()
    {
        // The tap starts the meter's animation; the 400 ms advance lets it end, and the event pass
        // runs its finish handler.
        Tap(Form->Throttle_rect);
        Clock->Advance(400);
        ProcessEvents();
    }

    void StartLiveData()
    {
        Form->StartStop_rectClick(Form->StartStop_rect);
        // A hidden start image means the stop image shows, so live data is running.
        ASSERT_FALSE(shell::IsShown(Form->Start_img));
    }

    QStringList WordCaptions() const
    {
        QStringList captions;
        // Collects the captions of every word button in findChildren order, so the view can be
        // compared before and after a redraw.
        for (auto* b : Form->findChildren<shell::TWordButton*>()) captions << b->text();
        return captions;
    }

    testsupport::SimulatedBluetooth World;
    std::shared_ptr<ConverterEmulator> Converter;
    // The number of command words received when Connect finished.
    qsizetype Before = 0;
};

// ---- opening the panel: the version and Ref query ------------------------------------------

TEST_F(TpsOnConverter, OpeningDrainsThenAsksTheVersionAndShowsTheRefMode)
{
    // Each case sets the converter's Ref state byte and whether it replies, and gives the switch
    // state and label colours expected after the query.
    struct Case {
        const char* name;
        uint8_t refState;
        bool silent;
        bool switchOn;
        uint32_t label8, label9;  // starting from red / red: unchanged when the switch goes on
    };
    // A reply byte of 0 turns the switch on and leaves both labels red; byte 1 or no reply turns
    // it off and greys Label9.
    const Case cases[] = {
        {"byte 1 is 0: a signal input", 0, false, true, Red, Red},
        {"byte 1 is 1: a reference voltage", 1, false, false, Red, Grey},
        {"no reply", 0, true, false, Red, Grey},
    };
    // One link serves all three cases, and the panel is closed between them.
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto faults = Converter->GetFaults();
        faults.Silent = c.silent;
        Converter->SetFaults(faults);
        Converter->SetRefState(c.refState);
        // The switch starts in the opposite state, so only the query can set it as expected.
        Form->RefSwitch->setChecked(!c.switchOn);
        Form->Label8->SetColour(Red);
        Form->Label9->SetColour(Red);
        const qsizetype sent = NewWords().size();

        PressThrottleMeter();
        EXPECT_TRUE(shell::IsShown(Form->TPS_Setup_layout));
        ASSERT_TRUE(WaitWords(sent + 1));
        EXPECT_EQ(NewWords().mid(sent), QList<QByteArray>{"fiusfiuv"});
        // The index CountOf - 1 measures the pause before the latest query, not before the first
        // case's query.
        EXPECT_GE(Converter->QuietBeforeMs("fiusfiuv", Converter->CountOf("fiusfiuv") - 1), 500.0) << "drained first";
        EXPECT_EQ(Form->RefSwitch->isChecked(), c.switchOn);
        EXPECT_EQ(Form->Label8->Colour(), c.label8);
        EXPECT_EQ(Form->Label9->Colour(), c.label9);
        // Closing the panel lets the next press open it again.
        Form->BtnOkClosesViewClick(nullptr);
    }
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
}

TEST_F(TpsOnConverter, ThePanelFadesInOverTheDashboardAndItsOkClosesIt)
{
    PressThrottleMeter();
    ASSERT_TRUE(shell::IsShown(Form->TPS_Setup_layout));
    Clock->Advance(400);
    // After 400 ms more the fade-in has reached its end value of 0.95, and the animation is off.
    EXPECT_NEAR(shell::Opacity(Form->TPS_Setup_layout), 0.95, 1e-9);
    EXPECT_FALSE(Form->TPS_Setup_ani.Enabled());
    Tap(Form->findChild<QPushButton*>("Button4"));
    EXPECT_FALSE(shell::IsShown(Form->TPS_Setup_layout));
}

TEST_F(TpsOnConverter, NoQueryWithoutALinkAndNoPanelWhileLiveDataRunsOrForTheHint)
{
    // No link: the panel opens; nothing is sent and the switch keeps its state.
    Form->RefSwitch->setChecked(true);
    PressThrottleMeter();
    EXPECT_TRUE(shell::IsShown(Form->TPS_Setup_layout));
    EXPECT_TRUE(Form->RefSwitch->isChecked());
    Form->BtnOkClosesViewClick(nullptr);

    Connect();
    // The dashboard button's hint replays the animation with Tag 0.
    Tap(Form->DashTabSel_rect);
    Clock->Advance(1200);
    EXPECT_FALSE(shell::IsShown(Form->TPS_Setup_layout));
    // Live data runs: the meter plays, the panel stays closed.
    StartLiveData();
    const qsizetype sent = NewWords().size();
    PressThrottleMeter();
    EXPECT_FALSE(shell::IsShown(Form->TPS_Setup_layout));
    // The meter's animation has played and is disabled again.
    EXPECT_FALSE(Form->Throttle_ani.Enabled());
    Settle();
    // No query went out while live data was running.
    EXPECT_FALSE(NewWords().mid(sent).contains("fiusfiuv"));
}

// ---- calibration ---------------------------------------------------------------------------

TEST_F(TpsOnConverter, CalibratingOpenStopsLiveDataDrainsSendsAndShowsTheCalibratedWords)
{
    Connect();
    Table& t = *Form->SettingsTable;
    // Words 2 and 10 are set apart from StoredWords and then backed up, to see which words
    // calibration replaces.
    t.Settings = Table::Words(StoredWords.begin(), StoredWords.end());
    t.Settings[2] = 777;
    t.Settings[10] = 555;
    t.BackupSettings();
    const Table::Words backup = t.SettingsBackup;
    Form->UpdateSettingsView();
    StartLiveData();

    Form->Calibrate_btn->click();
    EXPECT_TRUE(shell::IsShown(Form->Start_img)) << "live data stopped";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return NewWords().contains("fiusfiuz"); }, 5000));
    // At least 500 ms of quiet before the word shows the link was drained first.
    EXPECT_GE(Converter->QuietBeforeMs("fiusfiuz"), 500.0) << "drained first";
    Settle();
    EXPECT_EQ(NewWords().last(), "fiusfiuz") << "no apply follows";

    // A table with no parent, loaded with preset A, gives the words calibration should leave,
    // except words 2 and 10, which keep 777 and 555.
    Table preset(nullptr);
    preset.LoadPresetA();
    Table::Words expected = preset.Settings;
    expected[2] = 777;
    expected[10] = 555;
    EXPECT_EQ(t.Settings, expected);
    // Calibration leaves the backup as it was.
    EXPECT_EQ(t.SettingsBackup, backup);
    const QStringList shown = WordCaptions();
    Form->UpdateSettingsView();
    // A redraw changes no caption, so calibration had already updated the view.
    EXPECT_EQ(shown, WordCaptions()) << "the view already showed the calibrated words";
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join("|").toStdString();
}

TEST_F(TpsOnConverter, CalibratingClosedSendsItsOwnCommandAndKeepsTheWords)
{
    Connect();
    // Checking Closed unchecks Open, so the handler picks the closed calibration command.
    Form->Closed_rb->setChecked(true);
    EXPECT_FALSE(Form->Open_rb->isChecked()) << "one group";
    const Table::Words words = Form->SettingsTable->Settings;
    Form->Calibrate_btnClick(Form->Calibrate_btn);
    ASSERT_TRUE(WaitWords(1));
    EXPECT_EQ(NewWords(), QList<QByteArray>{"fiusfiug"});
    EXPECT_GE(Converter->QuietBeforeMs("fiusfiug"), 500.0);
    // The closed calibration leaves every word as it was.
    EXPECT_EQ(Form->SettingsTable->Settings, words);
}

TEST_F(TpsOnConverter, CalibratingWithoutALinkOnlySaysSo)
{
    // Live data left on by a link that went away: the start/stop button shows it running.
    shell::SetShown(Form->Start_img, false);
    shell::SetShown(Form->Stop_img, true);
    Form->BtMethod->StreamActive = true;
    // Signals are blocked so the value 3.5 is set without sending an offset.
    Form->Angle_SpinBox->blockSignals(true);
    Form->Angle_SpinBox->setValue(3.5);
    Form->Angle_SpinBox->blockSignals(false);
    const Table::Words words = Form->SettingsTable->Settings;

    Form->Calibrate_btn->click();
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
    EXPECT_FALSE(shell::IsShown(Form->Start_img)) << "live data left running";
    EXPECT_EQ(Form->Angle_SpinBox->value(), 3.5);
    EXPECT_EQ(Form->SettingsTable->Settings, words);
    // No command reached the converter at all.
    EXPECT_TRUE(Converter->CommandWords().isEmpty());
}

// ---- the Ref input switch ------------------------------------------------------------------

TEST_F(TpsOnConverter, TheRefSwitchTogglesTheInputWarnsAndDropsTheLink)
{
    const QString signalWarning = QString::fromUtf8(
        "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод ЛЗ или IAT\nATTENTION!\nTurn off the ignition\n"
        "and connect O2 or IAT signal\nto the Ref input");
    const QString voltageWarning = QString::fromUtf8(
        "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод опорного напряжения\nATTENTION!\n"
        "Turn off the ignition\nand connect reference voltage\nto the Ref input");
    // Each direction connects anew, because every toggle drops the link.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "to a signal input" : "to a reference voltage");
        Dialogs.Clear();
        Connect();
        // Starting from the opposite state, the click flips the switch to the state under test.
        Form->RefSwitch->setChecked(!on);
        const uint8_t refBefore = Converter->RefState();

        Form->RefSwitch->click();  // the switch changes, then the click arrives
        EXPECT_EQ(Dialogs.Messages(),
                  QStringList{QString::fromUtf8("Подождите 5 ceк. затем нажмите OK \n Wait 5 sec.  and then press OK")});
        // The connection text shows the warning for the new input.
        EXPECT_EQ(Form->TextConnection->toPlainText(), on ? signalWarning : voltageWarning);
        EXPECT_EQ(Form->Label8->Colour(), on ? Grey : Red);
        EXPECT_EQ(Form->Label9->Colour(), on ? Red : Grey);
        // The socket is released and both link flags are cleared.
        EXPECT_FALSE(Form->BtMethod->HasSocket());
        EXPECT_FALSE(Form->BtMethod->Connected);
        EXPECT_FALSE(Form->Rxtx->ConverterConnected);
        // Waits until the converter sees the connection close.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Converter->OpenConnections() == 0; }, 5000));
        EXPECT_EQ(NewWords(), QList<QByteArray>{"fiusfiuk"});
        // The second pass finds its word at index 1, because the first pass's word is at index 0.
        EXPECT_GE(Converter->QuietBeforeMs("fiusfiuk", on ? 0 : 1), 500.0) << "drained first";
        // The emulator's Ref state has flipped.
        EXPECT_NE(Converter->RefState(), refBefore);
    }
}

TEST_F(TpsOnConverter, TheRefSwitchWithoutALinkKeepsItsNewStateAndTheSocket)
{
    Connect();
    // Only the flag is cleared and the socket stays open; the switch keeps its new state and no
    // command is sent.
    Form->Rxtx->ConverterConnected = false;
    Form->RefSwitch->setChecked(false);
    Form->Label8->SetColour(Red);
    Form->Label9->SetColour(Grey);
    Form->RefSwitch->click();
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
    EXPECT_TRUE(Form->RefSwitch->isChecked());
    EXPECT_EQ(Form->Label8->Colour(), Red);
    EXPECT_TRUE(Form->BtMethod->HasSocket());
    EXPECT_TRUE(Form->BtMethod->Connected);
    Settle();
    EXPECT_TRUE(NewWords().isEmpty());
}

// ---- the angle offset and its preview ------------------------------------------------------

TEST_F(TpsOnConverter, TheAngleSpinBoxSendsTheOffsetInTenthsAsOneByte)
{
    Connect();
    // Each value goes out in tenths of a degree as one two's-complement byte: 12.5 is 125 (0x7D),
    // -12.5 is -125 (0x83), 1.5 is 15 (0x0F) and -0.1 is -1 (0xFF).
    const std::pair<double, uint8_t> cases[] = {{0.0, 0x00}, {12.5, 0x7D}, {-12.5, 0x83}, {1.5, 0x0F}, {-0.1, 0xFF}};
    for (auto [value, byte] : cases) {
        // Signals are blocked while the value is set, so only the direct handler call sends, once
        // for each value.
        Form->Angle_SpinBox->blockSignals(true);
        Form->Angle_SpinBox->setValue(value);
        Form->Angle_SpinBox->blockSignals(false);
        Form->Angle_SpinBoxChange(Form->Angle_SpinBox);
        testsupport::PumpFor(60);  // the payload ends at a pause
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return NewCommands().size() >= std::size(cases); }, 5000));
    const auto commands = NewCommands();
    // Exactly one command must arrive for each value.
    ASSERT_EQ(commands.size(), std::size(cases));
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].Word, "fiub");
        QByteArray payload;
        payload.append(static_cast<char>(cases[i].second)).append('\xFF');
        EXPECT_EQ(commands[i].Payload, payload) << cases[i].first;
    }
    // A change without a socket is dropped without a word.
    Form->BtMethod->ReleaseSocket();
    Form->Angle_SpinBox->setValue(2.0);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(TpsOnConverter, TheCorrectionUpKeySendsTheOffsetInTenthsAsOneByte)
{
    // The dashboard's correction value in its offset mode becomes the offset: 1 is 0.5 degrees
    // on the display and the offset 1 (0x0A); from 13 on the offset stays at 12.5 (0x7D).
    Connect();
    // Each press goes through the form's key handler with no modifier, as the Up key would.
    const auto up = [&] {
        uint16_t key = 38;  // the Up arrow's key code
        QChar none;
        Form->FormKeyDown(Form, key, none, Qt::NoModifier);
        testsupport::PumpFor(60);  // the payload ends at a pause
    };
    up();
    EXPECT_EQ(Form->Corr_txt->text(), QStringLiteral("0.5°"));
    EXPECT_DOUBLE_EQ(Form->SmoothTps_nb->value(), 1.0);
    // Twelve more presses make 13 steps, and the offset stops at 12.5 degrees.
    for (int i = 0; i < 12; ++i) up();
    EXPECT_EQ(Form->Corr_numbox->value(), 13);
    EXPECT_DOUBLE_EQ(Form->SmoothTps_nb->value(), 12.5);
    // Setting 0 sends 0x00, and setting -30 sends the lowest offset, -12.5 degrees (0x83).
    Form->Corr_numbox->setValue(0);
    testsupport::PumpFor(60);
    Form->Corr_numbox->setValue(-30);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return NewCommands().size() >= 15; }, 5000));
    const auto commands = NewCommands();
    // Thirteen presses and the two settings make 15 commands.
    ASSERT_EQ(commands.size(), 15u);
    for (const auto& c : commands) EXPECT_EQ(c.Word, "fiub");
    // The first press sends 10 tenths, which is 0x0A.
    EXPECT_EQ(commands[0].Payload, QByteArray("\x0A", 1));
    EXPECT_EQ(commands[12].Payload, QByteArray("\x7D", 1));
    EXPECT_EQ(commands[13].Payload, QByteArray("\x00", 1));
    EXPECT_EQ(commands[14].Payload, QByteArray("\x83", 1)) << "-12.5 degrees";
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(TpsOnConverter, TheSmoothingThresholdTurnsTheMeterAndShowsHalfItsValue)
{
    // A threshold of 10 turns the meter image by 20 degrees and shows 5.0, with no link and no
    // command.
    Form->SmoothTps_nb->setValue(10);
    EXPECT_DOUBLE_EQ(Form->Throttle_img->Rotation(), 20.0);
    EXPECT_DOUBLE_EQ(Form->TPSAngle_numbox->value(), 5.0);
    EXPECT_TRUE(Converter->CommandWords().isEmpty());
}

// ---- live table commands -------------------------------------------------------------------

TEST_F(TpsOnConverter, LiveCorrectionSendsTheMagnitudeAndSignOrTheWindow)
{
    Connect();
    Table& t = *Form->SettingsTable;
    struct Case {
        int32_t correction, begin, end, mode;
        QByteArray word, payload;  // empty word: nothing sent
    };
    // Mode 1 sends the magnitude's low byte and a sign byte: -5 gives 05 01, and 300 gives 0x2C
    // (300 - 256) with sign 0. Mode 2 sends 00 FF whatever the window, and mode 3 sends nothing.
    const Case cases[] = {
        {-5, 10, 20, 1, "fiuc", QByteArray("\x05\x01", 2)},  {0, 0, 255, 1, "fiuc", QByteArray("\x00\x00", 2)},
        {300, 1, 2, 1, "fiuc", QByteArray("\x2C\x00", 2)},    {-300, 1, 2, 1, "fiuc", QByteArray("\x2C\x01", 2)},
        {7, 40, 90, 2, "fiug", QByteArray("\x00\xFF", 2)},    {7, 200, 3, 2, "fiug", QByteArray("\x00\xFF", 2)},
        {9, 33, 44, 3, {}, {}},
    };
    std::vector<std::pair<QByteArray, QByteArray>> expected;
    for (const Case& c : cases) {
        // The correction and the window are stored on every call, mode 3 included.
        t.SetLiveCorrection(c.correction, c.begin, c.end, c.mode);
        EXPECT_EQ(t.LiveCorrection, c.correction);
        EXPECT_EQ(t.LiveBeg, c.begin);
        EXPECT_EQ(t.LiveEnd, c.end);
        if (!c.word.isEmpty()) expected.emplace_back(c.word, c.payload);
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return NewCommands().size() >= expected.size(); }, 5000));
    // Waiting again after the count is reached shows that no extra command follows.
    Settle();
    const auto commands = NewCommands();
    ASSERT_EQ(commands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(commands[i].Word, expected[i].first) << i;
        EXPECT_EQ(commands[i].Payload, expected[i].second) << i;
    }
}

TEST_F(TpsOnConverter, TheTableGoesToWorkingMemoryAsTheLowBytesOfTheWords)
{
    Connect();
    Table& t = *Form->SettingsTable;
    // Preset A goes out as one table command whose payload is the low byte of each of its 15
    // words.
    t.LoadPresetA();
    t.SendTabToRam();
    // As 16 bits, -125 is 0xFF83, so the second upload ends in 0x83.
    t.Settings[14] = -125;
    t.SendTabToRam();
    // The parameter goes out as a single byte.
    t.SendParamByte(0x7F);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return NewCommands().size() >= 3; }, 5000));
    const auto commands = NewCommands();
    EXPECT_EQ(commands[0].Word, "fiut");
    EXPECT_EQ(commands[0].Payload, QByteArray::fromHex("33A6639601 02E670E0E0 6300A68400"));
    EXPECT_EQ(commands[1].Payload.right(1), QByteArray("\x83", 1));
    EXPECT_EQ(commands[2].Word, "fiub");
    EXPECT_EQ(commands[2].Payload, QByteArray("\x7F", 1));
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(TpsOnConverter, LiveCommandsWithoutALinkStoreTheWindowAndSendNothing)
{
    Table& t = *Form->SettingsTable;
    // Before any connection there is no transport, yet the calls still store the window.
    t.SetLiveCorrection(-5, 12, 34, 1);  // before the first connection: no transport at all
    t.SendTabToRam();
    t.SendParamByte(1);
    EXPECT_EQ(t.LiveBeg, 12);
    EXPECT_EQ(t.LiveEnd, 34);

    Connect();
    // Clearing only the flag after connecting makes every command skip sending.
    Form->Rxtx->ConverterConnected = false;
    t.SetLiveCorrection(-6, 1, 2, 2);
    t.SendTabToRam();
    t.SendParamByte(1);
    Settle();
    EXPECT_TRUE(NewWords().isEmpty());
    EXPECT_EQ(t.LiveCorrection, -6);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(TpsOnConverter, AFailedTableUploadIsReportedAndTheOthersRaise)
{
    Connect();
    Form->BtMethod->ReleaseSocket();  // the flags still say connected
    // The table upload reports the missing socket as a message, which shows after the event pass.
    Form->SettingsTable->SendTabToRam();
    ProcessEvents();
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Not connected: there is no Bluetooth socket"});
    // The parameter and the live correction throw instead of reporting.
    EXPECT_THROW(Form->SettingsTable->SendParamByte(1), std::exception);
    EXPECT_THROW(Form->SettingsTable->SetLiveCorrection(1, 0, 0, 1), std::exception);
    // The correction was stored before the throw.
    EXPECT_EQ(Form->SettingsTable->LiveCorrection, 1);
}

// A converter that closes the link while it is asked gives no reply: the switch goes off, as
// for a silent one, and the link counts as lost, told as one lost while the answer was awaited
// (the query itself went out).
TEST_F(TpsOnConverter, ALinkThatDropsAtTheQueryCountsAsNoReplyAndALostLink)
{
    Connect();
    auto faults = Converter->GetFaults();
    // The emulator closes the link when it receives the query.
    faults.DropOnCommand = "fiusfiuv";
    Converter->SetFaults(faults);
    Form->RefSwitch->setChecked(true);
    Form->Label8->SetColour(Red);
    Form->Label9->SetColour(Red);
    const int asked = Converter->CountOf("fiusfiuv");
    PressThrottleMeter();
    EXPECT_TRUE(shell::IsShown(Form->TPS_Setup_layout));
    // The query went out exactly once.
    EXPECT_EQ(Converter->CountOf("fiusfiuv"), asked + 1);
    EXPECT_FALSE(Form->RefSwitch->isChecked());
    EXPECT_EQ(Form->Label8->Colour(), Red);
    EXPECT_EQ(Form->Label9->Colour(), Grey);
    // The loss is reported with the text for a link lost while reading.
    EXPECT_EQ(Dialogs.Messages(), QStringList{TRXTX::LinkLostReadingText});
    EXPECT_FALSE(Form->Rxtx->ConverterConnected);
    EXPECT_FALSE(Form->BtMethod->Connected);
}

// A store on its worker owns the link: the panel's exchanges are refused with the store's message;
// the live commands wait for the store's end and then go out in the order they were made.
TEST_F(TpsOnConverter, NothingCutsIntoARunningStoreAndNoLiveCommandIsLost)
{
    Connect();
    Table& t = *Form->SettingsTable;
    // Marking a settings store as running and taking the link makes the panel refuse its exchanges
    // and makes the live commands wait.
    t.Job->Running = TLinkJob::SettingsStore;
    t.LinkJobTaken();  // as the store's first step does
    Form->Calibrate_btn->click();
    Form->RefSwitch->click();
    PressThrottleMeter();
    t.SetLiveCorrection(5, 1, 2, 1);
    t.LoadPresetA();
    t.SendTabToRam();
    t.SendParamByte(3);
    t.SetLiveCorrection(-7, 3, 4, 2);
    const QString busy = Table::BusyText(TLinkJob::SettingsStore);
    // Calibration, the Ref switch and the meter's query each give the busy text once.
    EXPECT_EQ(Dialogs.Messages(), QStringList({busy, busy, busy}));
    EXPECT_TRUE(shell::IsShown(Form->TPS_Setup_layout));
    EXPECT_TRUE(Form->BtMethod->HasSocket());
    // LiveBeg holds the last call's value, 3, though nothing went out.
    EXPECT_EQ(t.LiveBeg, 3);
    Settle();
    EXPECT_TRUE(NewWords().isEmpty());

    const QByteArray before = Converter->Received();
    // Ending the job releases the held commands.
    t.LinkJobEnded();
    // The held bytes in call order: correction 5 with sign 0, the preset A table, parameter 3, and
    // the window word with 00 FF.
    const QByteArray held = QByteArray("fiuc\x05\x00", 6) + "fiut" + QByteArray::fromHex("33A6639601 02E670E0E0 6300A68400") +
                            QByteArray("fiub\x03", 5) + QByteArray("fiug\x00\xFF", 6);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Converter->Received().size() >= before.size() + held.size(); }, 5000));
    Settle();
    EXPECT_EQ(Converter->Received().mid(before.size()), held);
    // The release adds no message to the three busy ones.
    EXPECT_EQ(Dialogs.Messages().size(), 3);
}

}  // namespace
