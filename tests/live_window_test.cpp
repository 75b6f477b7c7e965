// The dashboard's live data in the whole program: the start/stop button and the hot key S, the
// live values on the meters, the marker, the other hot keys, a link lost during live data and
// found again, and closing the window while live data runs. The window runs offscreen on the
// fake clock; the link, the reader and the converter emulator run on their own threads.
#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "live/LogThread.h"
#include "platform/Chart.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "settings/Table.h"
#include "support/LinkTestKit.h"
#include "support/SimulatedBluetooth.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QChartView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

struct LiveWindow : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::testing::SetTimeScale(0.2);  // room for the handshake's replies on a busy machine
        TBTMethod::ClearReceiveStore();
        TLogThread::CrcErrorCount = 0;
        converter = world.AddConverter(QStringLiteral("20:16:05:31:78:11"), QStringLiteral("TPS-BT"));
        CreateWindow();
        Form->Broadcaster->AddListener(&recorder);
        Form->Broadcaster->AddListener(&values);
        Clock->Advance(1000);
        Dialogs.Clear();
    }
    void TearDown() override
    {
        TearDownWithLink();
    }

    // Two taps on the Bluetooth button; the link comes up and the dashboard is shown.
    void Connect()
    {
        Tap(Form->BTTabSel_rect);
        Tap(Form->BTTabSel_rect);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->BtMethod->Connected.load() && Form->Rxtx->ConverterConnected.load(); }));
        Clock->Advance(1000);
    }
    void Key(int key, const QString& text, QEvent::Type type = QEvent::KeyPress, bool repeat = false,
             QWidget* to = nullptr)
    {
        QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
        QCoreApplication::sendEvent(to ? to : Form, &event);
    }
    void Press(int key, const QString& text, QWidget* to = nullptr)
    {
        Key(key, text, QEvent::KeyPress, false, to);
        Key(key, text, QEvent::KeyRelease, false, to);
    }
    std::size_t Samples() const { return Form->Logger->SampleCount(); }
    bool WaitSamples(std::size_t n) { return testsupport::PumpUntil([&] { return Samples() >= n; }); }
    std::vector<int32_t> Markers() const
    {
        return Form->Logger->ReadChannels([](const TLogChannels& c) {
            std::vector<int32_t> out;
            for (std::size_t i = 0; i < c.Samples(); ++i) out.push_back(c[LogChannel::Marker][i]);
            return out;
        });
    }
    bool Running() const { return shell::IsShown(Form->Stop_img) && !shell::IsShown(Form->Start_img); }
    // Takes the port between two of the reader's reads: held off the port, the reader leaves it
    // free after its current read. Held off the link, the reader cannot find a loss or a stall
    // until the port is given back (PortIdle = true).
    bool HoldReaderOffTheLink()
    {
        live::testing::HoldReaderOffThePort(true);
        const bool taken = testsupport::PumpUntil([&] {
            bool free = true;
            return Form->Rxtx->PortIdle.compare_exchange_strong(free, false);
        });
        live::testing::HoldReaderOffThePort(false);  // the port is the test's until it gives it back
        return taken;
    }
    void Refuse(bool refuse)
    {
        testsupport::ConverterEmulator::Faults faults = converter->GetFaults();
        faults.RefuseConnect = refuse;
        converter->SetFaults(faults);
    }

    testsupport::SimulatedBluetooth world;
    std::shared_ptr<testsupport::ConverterEmulator> converter;
    testsupport::BusRecorder recorder;
    testsupport::ValuesRecorder values;
    int connections = 0;  // the converter's connections before a loss
    int losses = 0;       // the losses announced before it
};

TEST_F(LiveWindow, SStartsLiveDataOnTheMetersAndSAgainStopsIt)
{
    Connect();
    Form->ComboBoxO2->setCurrentIndex(1);
    Form->findChild<QDoubleSpinBox*>("MafPulsations_nbox")->setValue(17);

    Press(Qt::Key_S, "S");
    EXPECT_TRUE(Running());
    EXPECT_FALSE(shell::IsShown(Form->GStart_img));
    EXPECT_TRUE(shell::IsShown(Form->GStop_img));
    EXPECT_TRUE(Form->BtMethod->StreamActive);
    EXPECT_FALSE(Form->ReadTab_rect->isEnabled()) << "no settings read while live data runs";
    EXPECT_EQ(recorder.Count(BusLiveStart), 1);
    EXPECT_EQ(Form->Logger->O2SensorType, 1);
    EXPECT_EQ(Form->Logger->MafPulsations, 17);
    EXPECT_EQ(Form->Logger->ForcedIdleRpm, 1500);
    Form->ComboBoxO2->setCurrentIndex(3);
    EXPECT_EQ(Form->Logger->O2SensorType, 1) << "a later choice does not reach the running logger";

    ASSERT_TRUE(WaitSamples(TKveloLog::MinDrawnSamples + 30));  // enough for the stop to draw
    Clock->Advance(300);
    EXPECT_EQ(recorder.Count(BusLiveValues), 3);
    // The angle shown is the one of the latest frame, whole: the emulator's frame n carries n and
    // n * 5 % 901 tenths of a degree (frames go on coming in while the test looks, so which frame
    // that is depends on the machine's speed).
    const int32_t angle = static_cast<int32_t>(std::lround(Form->TPSAngle_numbox->value() * 10));
    ASSERT_FALSE(values.Values.empty());
    const LiveValuesMessage& last = values.Values.back();
    EXPECT_EQ(angle, last.Raw[1]);
    EXPECT_EQ(last.Raw[1], last.Raw[0] * 5 % 901) << "frame " << last.Raw[0];
    EXPECT_EQ(Form->Out1_lbl->text(), "1.46V");
    EXPECT_EQ(Form->Out2_lbl->text(), "3.42V");
    EXPECT_EQ(Form->At_lbl->text(), "2.5V");
    EXPECT_TRUE(Form->OxValue_lbl->text().endsWith("V"));

    Form->DashEngineTemp_ani.StartArmed();
    EXPECT_EQ(Form->ChartLog->PointCount(2), 0) << "nothing is drawn while recording";
    Press(Qt::Key_S, "s");
    EXPECT_FALSE(Running());
    // The stop draws the recording on the log page, up to 20 samples before its end.
    ASSERT_GT(Form->ChartLog->PointCount(2), 0);
    EXPECT_GE(Form->ChartLog->Data(2).back().x(), TLogCharts::TimeOf(Form->Logger->WindowEnd - 1));
    EXPECT_GT(Form->ChartO2->PointCount(0), 0);
    EXPECT_FALSE(Form->DashEngineTemp_ani.Running()) << "the engine-temperature button stops blinking";
    EXPECT_TRUE(shell::IsShown(Form->GStart_img));
    EXPECT_FALSE(Form->BtMethod->StreamActive);
    EXPECT_TRUE(Form->ReadTab_rect->isEnabled());
    EXPECT_EQ(recorder.Count(BusLiveStop), 1);
    const auto reader = Form->Logger->Thread;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return reader->Ended.load(); }));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->CommandWords().endsWith("fius"); }));
    EXPECT_EQ(converter->CommandWords().mid(converter->CommandWords().size() - 2), (QList<QByteArray>{"fiusfiul", "fius"}));
    EXPECT_EQ(converter->CountOf("fiusfiul"), 1);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());
}

TEST_F(LiveWindow, WithoutAConverterEveryStartOnlySaysSo)
{
    Tap(Form->StartStop_rect);
    Tap(Form->StartStop_rect);
    Press(Qt::Key_S, "s");
    EXPECT_EQ(Dialogs.Messages(), QStringList(3, "Converter is not connected"));
    EXPECT_TRUE(shell::IsShown(Form->Start_img));
    EXPECT_FALSE(Form->BtMethod->StreamActive);
    EXPECT_EQ(recorder.Count(BusLiveStart), 0);
    EXPECT_EQ(converter->Connections(), 0);
}

// A converter that does not stream at all: the reader ends live data by itself, and the whole
// window says it is off, so that a later loss of the link resumes nothing.
TEST_F(LiveWindow, AConverterThatSendsNoFrameEndsLiveDataOnTheWholeWindow)
{
    Connect();
    testsupport::ConverterEmulator::Faults faults;
    faults.Silent = true;
    converter->SetFaults(faults);
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusLiveStop) == 1; }));
    EXPECT_FALSE(Running());
    EXPECT_TRUE(shell::IsShown(Form->GStart_img));
    EXPECT_FALSE(shell::IsShown(Form->GStop_img));
    EXPECT_FALSE(Form->BtMethod->StreamActive);

    Form->Rxtx->MarkLinkLost();
    EXPECT_FALSE(Form->BtMethod->ResumeStreamRequest) << "nothing runs that a reconnection could resume";
}

TEST_F(LiveWindow, HotKeysActOnceInEitherCaseAlsoWhileAControlHasTheFocus)
{
    // The correction box: the arrows step it by exactly one and go no further.
    Form->Corr_numbox->setValue(-3);
    Press(Qt::Key_Up, QString());
    Press(Qt::Key_Up, QString());
    Press(Qt::Key_Down, QString());
    EXPECT_EQ(Form->Corr_numbox->value(), -2);
    Press(Qt::Key_I, "i");
    EXPECT_EQ(Form->Corr_numbox->value(), 0);
    EXPECT_EQ(Form->Logger->Correction, 0);
    Form->Corr_numbox->setValue(250);
    for (int i = 0; i < 10; ++i) Key(Qt::Key_Up, QString(), QEvent::KeyPress, i > 0);
    EXPECT_EQ(Form->Corr_numbox->value(), 255) << "a held arrow repeats within the box's range";
    Press(Qt::Key_Q, "Q");
    EXPECT_EQ(Form->Corr_numbox->value(), 0);

    // Enter plays the apply button's animation; A switches the autocorrection (Tab mode).
    Form->findChild<QComboBox*>("ComboBoxAutoCorrType")->setCurrentIndex(0);
    Press(Qt::Key_Return, "\r");
    EXPECT_TRUE(Form->DashApplyToTable_ani.Running());
    Press(Qt::Key_A, "a");
    EXPECT_TRUE(shell::IsShown(Form->DashAutoEnabled_img));
    Press(Qt::Key_A, "A");
    EXPECT_FALSE(shell::IsShown(Form->DashAutoEnabled_img));

    // Letters that are no hot key, the Space key's code alone, and a held S do nothing.
    Press(Qt::Key_Z, "z");
    uint16_t code = 32;
    QChar none;
    Form->FormKeyDown(Form, code, none, Qt::NoModifier);
    EXPECT_FALSE(Form->Logger->MarkerPressed);
    Key(Qt::Key_S, "s", QEvent::KeyPress, true);
    EXPECT_TRUE(Dialogs.Messages().isEmpty());

    // A focused number box sees the key after the window, which acts once.
    QDoubleSpinBox* box = Form->findChild<QDoubleSpinBox*>("MafPulsations_nbox");
    box->setFocus();
    ASSERT_EQ(Form->focusWidget(), box);
    Press(Qt::Key_S, "s", box);
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
    Form->Corr_numbox->setValue(7);
    const double pulsations = box->value();
    Press(Qt::Key_Up, QString(), box);
    EXPECT_EQ(Form->Corr_numbox->value(), 8);
    EXPECT_EQ(box->value(), pulsations) << "the window kept the arrow";

    // A held Enter applies once, and its repeats go no further than the window either.
    Clock->Advance(400);  // the apply that Enter started above ends
    ASSERT_FALSE(Form->DashApplyToTable_ani.Running());
    struct EnterCount : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) ++seen;
            return false;
        }
    } enters;
    box->installEventFilter(&enters);
    Key(Qt::Key_Return, "\r", QEvent::KeyPress, true, box);
    Key(Qt::Key_Return, "\r", QEvent::KeyPress, true, box);
    box->removeEventFilter(&enters);
    EXPECT_EQ(enters.seen, 0) << "a repeated Enter reached the focused box";
    EXPECT_FALSE(Form->DashApplyToTable_ani.Running()) << "a repeated Enter applied again";

    // A focused control that takes no keys (the dashboard's chart, which has the focus after
    // start-up) leaves them to the widgets around it: the window still acts once.
    Dialogs.Clear();
    QWidget* chart = Form->TracksChart->view();
    chart->setFocus();
    ASSERT_EQ(Form->focusWidget(), chart);
    Press(Qt::Key_S, "s", chart);
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"});
}

TEST_F(LiveWindow, TheMarkerIsHeldBySpaceOrByTheMouseAndMarksTheRecord)
{
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(10));

    Key(Qt::Key_Space, " ");
    EXPECT_TRUE(Form->Logger->MarkerPressed);
    EXPECT_EQ(Form->Marker_rect->FillKind(), shell::TRect::Fill::Linear);
    EXPECT_EQ(Form->Marker_rect->FirstColour(), 0xFFFFFFFFu);
    EXPECT_EQ(Form->Marker_rect->SecondColour(), 0xFFFF0000u);
    Key(Qt::Key_Space, " ", QEvent::KeyPress, true);
    Key(Qt::Key_Space, " ", QEvent::KeyRelease, true);
    EXPECT_TRUE(Form->Logger->MarkerPressed) << "an auto-repeat is no release";
    const std::size_t held = Samples();
    ASSERT_TRUE(WaitSamples(held + 10));
    Key(Qt::Key_Space, " ", QEvent::KeyRelease);
    EXPECT_FALSE(Form->Logger->MarkerPressed);
    EXPECT_EQ(Form->Marker_rect->FirstColour(), 0xFF041C51u);
    EXPECT_EQ(Form->Marker_rect->SecondColour(), 0xFF484F6Eu);
    const std::size_t released = Samples();
    ASSERT_TRUE(WaitSamples(released + 10));

    const std::vector<int32_t> markers = Markers();
    EXPECT_EQ(markers[held + 5], TLogThread::HeldMarker);
    EXPECT_EQ(markers[released + 5], 0);
    EXPECT_EQ(markers.front(), 0);

    // The marker rectangle itself, by mouse.
    const QPointF at(3, 3);
    QMouseEvent down(QEvent::MouseButtonPress, at, Form->Marker_rect->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Marker_rect, &down);
    EXPECT_TRUE(Form->Logger->MarkerPressed);
    QMouseEvent up(QEvent::MouseButtonRelease, at, Form->Marker_rect->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Marker_rect, &up);
    EXPECT_FALSE(Form->Logger->MarkerPressed);
    EXPECT_EQ(Form->Marker_rect->FirstColour(), 0xFF282727u);
    EXPECT_EQ(Form->Marker_rect->SecondColour(), 0xFF444343u);
}

// A link lost during live data, whether the link went or the converter sent noise for longer than
// the reader looks in it for a frame: the window reconnects by itself, the stream is resumed and
// frames flow into the same record after one gap, each time.
struct LossCause {
    const char* name;
    std::function<void()> cause;
};

TEST_F(LiveWindow, ALinkLostDuringLiveDataReconnectsAndTheRecordGoesOn)
{
    const LossCause causes[] = {
        {"the link drops", [this] { converter->DropLink(); }},
        {"noise without a frame", [this] { converter->Inject(QByteArray(TLogThread::CrcErrorLimit + 1000, '\x01')); }},
    };
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(20));
    for (std::size_t gaps = 1; const LossCause& c : causes) {
        SCOPED_TRACE(c.name);
        losses = recorder.Count(BusConnectionLost);
        const int resumes = converter->CountOf("fiusfiul");

        c.cause();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == losses + 1; }));
        EXPECT_TRUE(Running()) << "live data stays on";
        EXPECT_TRUE(Form->TimerBT.Enabled()) << "the window reconnects by itself";

        // The handshake on the new link restarts the stream, and frames flow into the same record.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->CountOf("fiusfiul") == resumes + 1; }));
        const std::size_t resumed = Samples();
        const auto framesSinceResume = [&] {
            const std::vector<int32_t> markers = Markers();
            return std::count(markers.begin() + static_cast<std::ptrdiff_t>(std::min(resumed, markers.size())),
                              markers.end(), 0);
        };
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return framesSinceResume() >= 20 || recorder.Count(BusConnectionLost) > losses + 1; }));
        EXPECT_EQ(recorder.Count(BusConnectionLost), losses + 1) << "one loss";
        EXPECT_GE(framesSinceResume(), 20) << "frames after the resume";
        EXPECT_FALSE(Form->BtMethod->ResumeStreamRequest);
        EXPECT_EQ(recorder.Count(BusLiveStop), 0);
        const std::vector<int32_t> markers = Markers();
        EXPECT_EQ(std::count(markers.begin(), markers.end(), TLogThread::FillerMarker), 6 * gaps++) << "one gap";
        EXPECT_TRUE(Dialogs.Messages().isEmpty());
    }

    ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Rxtx->ConverterConnected.load(); }));
    const int before = recorder.Count(BusLiveValues);
    Clock->Advance(200);
    EXPECT_EQ(recorder.Count(BusLiveValues), before + 2);
    Press(Qt::Key_S, "s");
    EXPECT_FALSE(Running());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Form->Logger->Thread->Ended.load(); }));
}

// Stop presses at several points of a link loss during live data. While the converter cannot be
// addressed a stop only says so, and live data goes on once the link is back.
struct LossPoint {
    const char* name;
    std::function<void()> reach;  // brings the loss to the point of the press
};

TEST_F(LiveWindow, AStopDuringALinkLossOnlySaysSoAndLiveDataGoesOnOnceTheLinkIsBack)
{
    const LossPoint points[] = {
        {"the reader has found the loss, the window is not told yet",
         [this] {
             converter->DropLink();
             // Without serving the UI thread: the reader's news waits for it.
             const platform::Stopwatch waited = platform::Stopwatch::StartNew();
             while (Form->BtMethod->Connected.load() && waited.ElapsedMs() < 50000)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             ASSERT_FALSE(Form->BtMethod->Connected.load());
             EXPECT_EQ(recorder.Count(BusConnectionLost), losses);
         }},
        {"the reader waits for the link",
         [this] {
             Refuse(true);
             converter->DropLink();
             ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == losses + 1; }));
             const std::size_t asked = world.SocketRequests().size();
             ASSERT_TRUE(testsupport::PumpUntil([&] { return world.SocketRequests().size() > asked; }))
                 << "an attempt was made and refused";
         }},
        {"the new handshake runs",
         [this] {
             // The converter does not answer the version query for now: no handshake succeeds.
             testsupport::ConverterEmulator::Faults faults;
             faults.Silent = true;
             converter->SetFaults(faults);
             converter->DropLink();
             ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->CountOf("fiusfiuv", connections) == 1; }))
                 << "a handshake asks the new link for the version";
         }},
    };
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(20));
    for (const LossPoint& point : points) {
        SCOPED_TRACE(point.name);
        connections = converter->Connections();
        losses = recorder.Count(BusConnectionLost);
        const int resumes = converter->CountOf("fiusfiul");
        Dialogs.Clear();

        point.reach();
        Press(Qt::Key_S, "s");
        Tap(Form->StartStop_rect);
        EXPECT_EQ(Dialogs.Messages(), QStringList(2, "Converter is not connected"));
        EXPECT_TRUE(Running());
        EXPECT_TRUE(Form->BtMethod->StreamActive);
        EXPECT_EQ(recorder.Count(BusLiveStop), 0);

        converter->SetFaults({});
        ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->CountOf("fiusfiul") == resumes + 1; })) << "resumed";
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Rxtx->ConverterConnected.load(); }));
        const std::size_t resumed = Samples();
        ASSERT_TRUE(WaitSamples(resumed + 10)) << "into the same record";
        EXPECT_EQ(recorder.Count(BusConnectionLost), losses + 1);
        EXPECT_EQ(Dialogs.Messages().size(), 2);
    }
    Press(Qt::Key_S, "s");
    EXPECT_FALSE(Running());
    EXPECT_EQ(recorder.Count(BusLiveStop), 1);
}

TEST_F(LiveWindow, AStopBeforeTheReaderNoticesAStalledLinkHappensAndNoReconnectionResumesTheStream)
{
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(20));
    const auto reader = Form->Logger->Thread;

    // The link stalls: the reader sees it only when a read comes back short, 2 s later. Here it
    // is held between two reads (the port is taken), so it cannot have seen it yet.
    ASSERT_TRUE(HoldReaderOffTheLink());
    testsupport::ConverterEmulator::Faults faults;
    faults.Silent = true;
    converter->SetFaults(faults);
    Press(Qt::Key_S, "s");
    Form->Rxtx->PortIdle = true;
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Form->BtMethod->StreamActive);
    EXPECT_EQ(recorder.Count(BusLiveStop), 1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return reader->Ended.load(); }));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->CommandWords().endsWith("fius"); })) << "the stop went out";
    EXPECT_EQ(recorder.Count(BusConnectionLost), 0) << "a stream stopped on purpose is no lost link";
    EXPECT_TRUE(Dialogs.Messages().isEmpty());

    // The link is made anew: the stopped stream stays stopped.
    converter->SetFaults({});
    Tap(Form->BTTabSel_rect);
    Tap(Form->BTTabSel_rect);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->Connections() == 2 && Form->Rxtx->ConverterConnected.load(); }));
    testsupport::PumpFor(100);
    EXPECT_EQ(converter->CountOf("fiusfiul"), 1);
    EXPECT_FALSE(converter->Streaming());
    EXPECT_FALSE(Running());
}

// A link that goes while nothing reads from it is found by the next command sent on it: whatever
// sent it, the link counts as lost, as when the frame reader finds it so. The flags go, the
// dashboard shows what really runs, the user reads why in both languages (no raw error of the
// socket), and the window reconnects by itself; once the link is back the next command works.
struct LostAtPress {
    const char* name;
    std::function<void()> before;  // brings the window to the press, the link still up
    std::function<void()> press;
    std::function<void()> after;   // the press's own end, once it is told
};

TEST_F(LiveWindow, ACommandOnALinkThatWentAwayIsALostLinkWhateverSentIt)
{
    std::shared_ptr<TLogThreadState> reader;
    const auto animated = [this](QWidget* button) {
        Tap(button);
        Clock->Advance(400);  // the button's animation ends: the command goes out
    };
    const LostAtPress cases[] = {
        {"start", [] {}, [this] { Tap(Form->StartStop_rect); }, [] {}},
        {"stop, live data running and the reader between two frames",
         [&] {
             Press(Qt::Key_S, "s");
             ASSERT_TRUE(WaitSamples(10));
             reader = Form->Logger->Thread;
             // Held off the link, the reader cannot find the loss before the stop does.
             ASSERT_TRUE(HoldReaderOffTheLink());
         },
         [this] { Tap(Form->StartStop_rect); },
         [&] {
             Form->Rxtx->PortIdle = true;
             ASSERT_TRUE(testsupport::PumpUntil([&] { return reader->Ended.load(); }));
         }},
        {"read", [] {}, [&] { animated(Form->DashReadTab_rect); }, [] {}},
        {"store", [] {}, [&] { animated(Form->DashWriteTab_rect); },
         [this] { ASSERT_TRUE(testsupport::PumpUntil([&] { return !Form->SettingsTable->LinkJobRunning(); })); }},
        // The angle offset goes out first: its loss is told, and the calibration stops there.
        {"calibrate with an angle offset",
         [this] {
             const QSignalBlocker quiet(Form->Angle_SpinBox);
             Form->Angle_SpinBox->setValue(3.5);
         },
         [this] { Form->Calibrate_btnClick(Form->Calibrate_btn); }, [] {}},
        // An apply that fails is dropped without a word, short of a lost link, told once.
        {"two applies", [] {},
         [this] {
             Form->SettingsCombo->setCurrentIndex(1);
             Form->SettingsCombo->setCurrentIndex(2);
         },
         [] {}},
    };
    Connect();
    for (const LostAtPress& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        Dialogs.Clear();
        losses = recorder.Count(BusConnectionLost);
        connections = converter->Connections();

        Refuse(true);  // the window's reconnection waits until the checks are made
        converter->DropLink();
        c.press();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !Dialogs.Messages().isEmpty(); }));
        c.after();
        EXPECT_EQ(Dialogs.Messages(), QStringList{TRXTX::LinkLostText});
        EXPECT_FALSE(Form->Rxtx->ConverterConnected);
        EXPECT_FALSE(Form->BtMethod->Connected);
        EXPECT_FALSE(Form->BtMethod->StreamActive);
        EXPECT_FALSE(Form->BtMethod->ResumeStreamRequest) << "no stream to resume";
        EXPECT_FALSE(Running());
        EXPECT_TRUE(shell::IsShown(Form->GStart_img));
        for (QWidget* w : {static_cast<QWidget*>(Form->ReadTab_rect), static_cast<QWidget*>(Form->WriteTab_rect),
                           static_cast<QWidget*>(Form->DashReadTab_rect),
                           static_cast<QWidget*>(Form->DashWriteTab_rect), static_cast<QWidget*>(Form->ComboBoxO2)})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(Form->Logger->LiveRunning());
        EXPECT_EQ(recorder.Count(BusConnectionLost), losses + 1);
        EXPECT_TRUE(Form->TimerBT.Enabled()) << "the window reconnects by itself";

        // The link comes back without a tap, and a start works again.
        Refuse(false);
        ASSERT_TRUE(testsupport::PumpUntil([&] {
            return converter->Connections() > connections && Form->Rxtx->ConverterConnected.load();
        }));
        Clock->Advance(1000);  // the link watch's tick and the read that a connection brings
        testsupport::PumpFor(50);
        EXPECT_FALSE(converter->Streaming());
        Dialogs.Clear();
        Press(Qt::Key_S, "s");
        ASSERT_TRUE(WaitSamples(10));
        EXPECT_TRUE(Running());
        Press(Qt::Key_S, "s");
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Form->Logger->Thread->Ended.load(); }));
        EXPECT_EQ(Dialogs.Messages(), QStringList{}) << "the next start and stop went through";
    }
}

TEST_F(LiveWindow, ClosingTheWindowDuringLiveDataStopsItAndEndsTheReader)
{
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(10));
    const auto reader = Form->Logger->Thread;

    // Between the stop word and the link's close the program pauses 500 ms, saves its state and
    // pauses 200 ms. The save waits for the disk (its fsync), and a pause ends only once the
    // machine gets round to the thread: real time, of which a loaded machine was seen to add
    // 0.17 s (a save of 146 ms, pauses up to 48 ms late). Stretched fivefold, the 200 ms the upper
    // bound leaves over the pauses are a second of real time, and a pause doubled still exceeds it.
    testsupport::ScopedTimeScale stretched{5.0};
    CloseWindow();
    EXPECT_FALSE(Form->BtMethod->StreamActive);
    EXPECT_TRUE(shell::IsShown(Form->Start_img));
    EXPECT_TRUE(Dialogs.Messages().isEmpty());

    // The program ends with the window: the link goes with it, and the stop word must have
    // reached the converter by then, which takes it a while.
    const auto start = std::chrono::steady_clock::now();
    DestroyWindows();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(reader->Ended);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return converter->OpenConnections() == 0; }));
    EXPECT_EQ(converter->CommandWords().back(), "fius");
    EXPECT_FALSE(converter->LeftStreaming()) << "the link went before the stop could reach the converter";
    const double stopToEnd = converter->QuietBeforeCloseMs(converter->Connections() - 1);
    EXPECT_GE(stopToEnd, 700) << "the close waits 500 ms after the stop, and 200 ms after saving its state";
    EXPECT_LT(stopToEnd, 900) << "the close waits no longer";
}

// The link went while the reader was held off it, so nothing has noticed yet: the close's stop
// word finds it gone. That is the close's own failure, told as such, and the program that ends
// starts no reconnection.
TEST_F(LiveWindow, ClosingOnALinkThatWentUnnoticedTellsItAsTheClosesFailureAndReconnectsNothing)
{
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(10));
    const auto reader = Form->Logger->Thread;
    ASSERT_TRUE(HoldReaderOffTheLink());
    const int connections = converter->Connections();
    converter->DropLink();

    CloseWindow();
    EXPECT_EQ(Dialogs.Messages(), QStringList{"MainForm_ErrorClosBT:" + TRXTX::LinkLostText});
    EXPECT_TRUE(shell::IsShown(Form->Start_img));
    Form->Rxtx->PortIdle = true;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return reader->Ended.load(); }));
    testsupport::PumpFor(200);
    EXPECT_EQ(recorder.Count(BusConnectionLost), 0);
    EXPECT_FALSE(Form->TimerBT.Enabled());
    EXPECT_EQ(converter->Connections(), connections) << "no connection was attempted";
    EXPECT_EQ(Dialogs.Messages().size(), 1);
}

TEST_F(LiveWindow, ClosingTheWindowWhileTheReaderWaitsForALostLinkReturnsWithinABound)
{
    Connect();
    Press(Qt::Key_S, "s");
    ASSERT_TRUE(WaitSamples(10));
    const auto reader = Form->Logger->Thread;
    testsupport::ConverterEmulator::Faults faults;
    faults.RefuseConnect = true;
    converter->SetFaults(faults);
    converter->DropLink();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorder.Count(BusConnectionLost) == 1; }));

    CloseWindow();
    EXPECT_EQ(Dialogs.Messages(), QStringList{"Converter is not connected"}) << "the stop cannot reach the converter";
    const auto start = std::chrono::steady_clock::now();
    DestroyWindows();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(reader->Ended);
}

}  // namespace
