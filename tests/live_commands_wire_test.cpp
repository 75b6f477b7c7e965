// The bytes the hot keys and the dashboard's controls put on the wire, exactly as the converter
// receives them: the offset byte and the table back to back (I, O), the reset while live data
// runs (R), nothing from W and E, the correction window from each run of the track bars, and the
// two applies of one settings-choice step.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "live/LogThread.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "settings/Table.h"
#include "shell/SettingsWidgets.h"
#include "support/ConverterEmulator.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <QCoreApplication>
#include <functional>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSlider>
#include <numeric>

namespace {

using testsupport::ConverterEmulator;

const ConverterEmulator::Words StoredWords{51, 900, 867, 150, 10, 200, 230, 880, 990, 995, 867, 20, 934, 895, -125};
const QByteArray Window("fiug\x00\xFF", 6);

struct OnTheWire : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.2);
        TBTMethod::ClearReceiveStore();
        converter = world.AddConverter(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"));
        converter->SetSettings(StoredWords);
        CreateWindow();
        Clock->Advance(1000);
        ConnectToConverter();
        Dialogs.Clear();
    }
    void TearDown() override
    {
        TearDownWithLink();
    }

    void Press(int key, const QString& text)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(Form, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(Form, &up);
    }
    // The bytes received since the mark, once at least n have come (or a while has passed).
    QByteArray Since(size_t mark, qsizetype n)
    {
        testsupport::PumpUntil([&] { return converter->ReceivedSince(mark).size() >= n; }, 5000);
        return converter->ReceivedSince(mark);
    }
    // The last n commands as the converter took them, once it has taken that many since `before`.
    std::vector<ConverterEmulator::Command> LastCommands(size_t before, size_t n)
    {
        testsupport::PumpUntil([&] { return converter->Commands().size() >= before + n; }, 5000);
        const auto all = converter->Commands();
        return all.size() < n ? all : std::vector<ConverterEmulator::Command>(all.end() - static_cast<long>(n), all.end());
    }
    // Word0 of the last sample: the emulator's frame number.
    int LastFrameNumber() const
    {
        return Form->Logger->ReadChannels([](const TLogChannels& c) {
            const std::size_t n = c.Samples();
            return n == 0 ? -1 : c[RawChannel::Word0][n - 1];
        });
    }
    QByteArray TableBytes() const
    {
        QByteArray bytes;
        for (int16_t w : Form->SettingsTable->Settings) bytes.append(static_cast<char>(w & 0xFF));
        return bytes;
    }

    testsupport::SimulatedBluetooth world;
    std::shared_ptr<ConverterEmulator> converter;
};

TEST_F(OnTheWire, ACorrectionSetBackToZeroGoesOutThenTheTableBackToBack)
{
    // Each of these sets the correction back to 0, which its change handler sends (as the offset
    // byte, or in the output mode as the live correction), and then sends the table.
    const struct {
        const char* name;
        bool outputMode;
        std::function<void()> act;
    } cases[] = {
        {"hot key I", false, [&] { Press(Qt::Key_I, "i"); }},
        {"hot key O", false, [&] { Press(Qt::Key_O, "O"); }},
        {"a smoothing result", false,
         [&] {
             MafSmoothResultMessage m;
             m.SmoothFactor = 5;
             Form->Broadcaster->Broadcast(&m);
         }},
        {"the apply step in the output mode", true,
         [&] {
             Form->DashApplyToTable_rectClick(Form->DashApplyToTable_rect);
             Clock->Advance(500);
             testsupport::ProcessEvents();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (c.outputMode ? Form->RadioButton1 : Form->RadioButton2)->setChecked(true);
        size_t mark = converter->ReceivedCount();
        Form->Corr_numbox->setValue(4);  // the offset: 4 degrees, in tenths; or 4 steps of output
        const QByteArray set = c.outputMode ? QByteArray("fiuc\x04\x00", 6) : QByteArray("fiub\x28", 5);
        const QByteArray reset = c.outputMode ? QByteArray("fiuc\x00\x00", 6) : QByteArray("fiub\x00", 5);
        ASSERT_EQ(Since(mark, set.size()), set);

        mark = converter->ReceivedCount();
        const size_t before = converter->Commands().size();
        c.act();
        EXPECT_EQ(Form->Corr_numbox->value(), 0);
        EXPECT_EQ(Form->Logger->Correction, 0);
        const QByteArray table = TableBytes();
        EXPECT_EQ(Since(mark, reset.size() + 19), reset + "fiut" + table);
        const auto commands = LastCommands(before, 2);
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].Word, reset.left(4));
        EXPECT_EQ(commands[0].Payload, reset.mid(4));
        EXPECT_EQ(commands[1].Word, "fiut");
        EXPECT_EQ(commands[1].Payload, table);
    }
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(OnTheWire, RWhileLiveDataRunsStopsItResetsTheConverterAndReadsTheWordsAgain)
{
    // The stopped reader lets the link go at once, although no frame comes to end its read: the
    // read of the words 400 ms after the stop finds the port free.
    platform::testing::SetTimeScale(0.5);  // a reader that kept its 2000 ms wait would outlast the pauses
    auto& learned = Form->SettingsTable->Learned;
    std::iota(learned.begin(), learned.end(), 1);
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Logger->SampleCount() >= 5; }));
    converter->HoldFrames(true);
    // The reader has taken every frame sent but the last, which waits for the next one.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return LastFrameNumber() == converter->FramesSent() - 2; }));
    ConverterEmulator::Words afterReset = StoredWords;
    afterReset[0] = 77;
    afterReset[14] = -3;
    converter->SetSettings(afterReset);

    const size_t mark = converter->ReceivedCount();
    Press(Qt::Key_R, "r");  // returns after the pauses and the read
    EXPECT_TRUE(shell::IsShown(Form->Start_img)) << "live data stopped";
    EXPECT_TRUE(Dialogs.Messages().isEmpty()) << Dialogs.Messages().join(" | ").toStdString();
    EXPECT_EQ(Form->SettingsTable->Settings, Table::Words(afterReset.begin(), afterReset.end()));
    EXPECT_EQ(learned, std::vector<int32_t>(256, 0)) << "cleared after the read";
    EXPECT_EQ(Since(mark, 16), QByteArray("fiusfiukfiusfiur"));
    EXPECT_GE(converter->QuietBeforeMs("fiuk"), 200.0) << "the pause after the stop";
    EXPECT_TRUE(Form->Logger->Thread == nullptr || Form->Logger->Thread->Ended.load());
    EXPECT_TRUE(Form->BtMethod->Connected);
    EXPECT_FALSE(Form->BtMethod->ResumeStreamRequest);
}

TEST_F(OnTheWire, WClearsTheTrainedPointsOfTheWindowAndEAllOfThemAndNeitherSendsAnything)
{
    auto& learned = Form->SettingsTable->Learned;
    std::iota(learned.begin(), learned.end(), 1);
    size_t mark = converter->ReceivedCount();
    Form->TrackBarMafNach->setValue(10);  // the end follows the start...
    Form->TrackBarMafKon->setValue(200);  // ...and then moves on its own
    ASSERT_EQ(Since(mark, 3 * Window.size()), Window + Window + Window);

    mark = converter->ReceivedCount();
    Press(Qt::Key_W, "w");
    EXPECT_EQ(learned[9], 10);
    EXPECT_EQ(learned[10], 0) << "both ends of the window are cleared";
    EXPECT_EQ(learned[200], 0);
    EXPECT_EQ(learned[201], 202);
    EXPECT_EQ(std::accumulate(learned.begin() + 10, learned.begin() + 201, 0), 0);
    Press(Qt::Key_E, "E");
    EXPECT_EQ(learned, std::vector<int32_t>(256, 0));
    // The next command on the wire follows the mark directly: W and E sent nothing.
    Form->Corr_numbox->setValue(1);
    EXPECT_EQ(Since(mark, 5), QByteArray("fiub\x0A", 5));
}

TEST_F(OnTheWire, EachRunOfTheTrackBarHandlerSendsTheCorrectionWindowWord)
{
    const struct {
        const char* name;
        bool start;  // the start's track bar, else the end's
        int value;
        int sends;
        int beg, end;
    } moves[] = {
        {"the end down", false, 200, 1, 0, 200},
        {"the start up: the end follows it, each handler sends", true, 40, 2, 40, 40},
        {"the end up", false, 90, 1, 40, 90},
        {"the end below the start: the start follows it, each handler sends", false, 30, 2, 30, 30},
        {"the start down: the end follows it", true, 5, 2, 5, 5},
        {"the end up again", false, 90, 1, 5, 90},
        {"the start up to the end: the end stays, one send", true, 90, 1, 90, 90},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        const size_t mark = converter->ReceivedCount();
        (m.start ? Form->TrackBarMafNach : Form->TrackBarMafKon)->setValue(m.value);
        EXPECT_EQ(Form->TrackBarMafNach->value(), m.beg);
        EXPECT_EQ(Form->TrackBarMafKon->value(), m.end);
        EXPECT_EQ(Form->SettingsTable->LiveBeg, m.beg);
        EXPECT_EQ(Form->SettingsTable->LiveEnd, m.end);
        EXPECT_EQ(Since(mark, m.sends * Window.size()), Window.repeated(m.sends));
    }
    const size_t mark = converter->ReceivedCount();
    Form->Corr_numbox->setValue(1);
    EXPECT_EQ(Since(mark, 5), QByteArray("fiub\x0A", 5)) << "no late window word";
}

TEST_F(OnTheWire, AChoiceStepWithNothingChosenAppliesThePresetAndTheReleaseAppliesItAgain)
{
    ASSERT_EQ(Form->SettingsCombo->currentIndex(), -1);
    const Table::Words backup = Form->SettingsTable->SettingsBackup;
    Form->Settings_rb->setChecked(true);
    const size_t mark = converter->ReceivedCount();
    const size_t before = converter->Commands().size();
    Tap(Form->MinusBtn);
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 2) << "minus with nothing chosen takes the last item";
    const QByteArray apply = "fiub" + Table::SettingsBlock(Form->SettingsTable->Settings);
    EXPECT_EQ(Since(mark, 2 * apply.size()), apply + apply);
    const auto commands = LastCommands(before, 2);
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& c : commands) {
        EXPECT_EQ(c.Word, "fiub");
        EXPECT_EQ(c.Payload, apply.mid(4));
    }
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, backup) << "a preset is not backed up";
}

}  // namespace
