// The main window's live data control: the dashboard's start/stop, the log marker, the hot keys
// and the buttons that clear trained points.
#include "shell/TabbedForm.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "settings/Table.h"

#include <QApplication>
#include <QKeyEvent>
#include <cmath>

namespace {

constexpr uint16_t KeyEnter = 13;
constexpr uint16_t KeyUp = 38;
constexpr uint16_t KeyDown = 40;
constexpr uint16_t KeySpace = 32;

// The marker's looks: held, released by the mouse, released by the Space key.
constexpr uint32_t MarkerHeldFirst = 0xFFFFFFFF;
constexpr uint32_t MarkerHeldSecond = 0xFFFF0000;
constexpr uint32_t MarkerMouseFirst = 0xFF282727;
constexpr uint32_t MarkerMouseSecond = 0xFF444343;
constexpr uint32_t MarkerKeyFirst = 0xFF041C51;
constexpr uint32_t MarkerKeySecond = 0xFF484F6E;


int32_t Truncated(double value) { return static_cast<int32_t>(std::trunc(value)); }

// A number box of the correction setup panel, truncated; the fallback when it is not there.
int32_t BoxValue(const TTabbedForm& F, const char* name, int32_t fallback)
{
    const auto* box = F.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    return box ? Truncated(box->value()) : fallback;
}

// ---- keys ------------------------------------------------------------------------------------

// The key code of a key: Enter, the arrows, Space, letters and digits; 0 for the others.
uint16_t KeyCodeOf(const QKeyEvent& event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyEnter;
    case Qt::Key_Up: return KeyUp;
    case Qt::Key_Down: return KeyDown;
    case Qt::Key_Space: return KeySpace;
    default: break;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<uint16_t>(key);
    return 0;
}

// A held key repeats only where repeating makes sense: the correction arrows and the marker.
// Repeated start/stop, reset or apply presses would flap the converter.
bool Repeats(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Up || event.key() == Qt::Key_Down || event.key() == Qt::Key_Space;
}

// A key press as the window's handler takes it: the key code first, then the character. True
// when the handler kept the key for itself (it goes no further).
bool RouteKeyDown(TTabbedForm& F, const QKeyEvent& event)
{
    // A held Enter applies once; its repeats are still the window's and go no further.
    if (event.isAutoRepeat() && !Repeats(event)) return KeyCodeOf(event) == KeyEnter;
    bool kept = false;
    platform::GuardedCall([&] {
        const uint16_t code = KeyCodeOf(event);
        if (code != 0) {
            uint16_t key = code;
            QChar none;
            F.FormKeyDown(&F, key, none, event.modifiers());
            if (key == 0) {
                kept = true;
                return;
            }
        }
        const QString text = event.text();
        if (text.size() == 1) {
            uint16_t key = 0;
            QChar character = text.front();
            F.FormKeyDown(&F, key, character, event.modifiers());
        }
    });
    return kept;
}

void RouteKeyUp(TTabbedForm& F, const QKeyEvent& event)
{
    if (event.isAutoRepeat()) return;  // the key is still held
    platform::GuardedCall([&] {
        uint16_t key = KeyCodeOf(event);
        QChar character = event.text().size() == 1 ? event.text().front() : QChar();
        F.FormKeyUp(&F, key, character, event.modifiers());
    });
}

// Set while a key that the window has seen goes on to the control that has the focus.
bool g_keyPassing = false;

// The window sees its keys before the control that has the focus (a number box would keep the
// arrows and the letters for itself), then the control gets them, unless the window kept them.
class LiveKeyPreview : public QObject {
public:
    explicit LiveKeyPreview(TTabbedForm& Form) : QObject(&Form), form_(Form)
    {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (g_keyPassing) return false;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || target == &form_ || target->window() != &form_ || target != form_.focusWidget()) return false;

        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (event->type() == QEvent::KeyPress) {
            if (RouteKeyDown(form_, key)) return true;
        } else {
            RouteKeyUp(form_, key);
        }
        {
            struct Passing {
                Passing() { g_keyPassing = true; }
                ~Passing() { g_keyPassing = false; }
            } passing;
            QCoreApplication::sendEvent(target, event);
        }
        // The control and the widgets around it up to the window have had the key now. A control
        // that leaves it (a chart view takes no keys) must not send it on up once more: the
        // window would act on it a second time (an S would stop live data and start it again).
        event->accept();
        return true;
    }

private:
    TTabbedForm& form_;
};

}  // namespace

// Called by the design builder.
void InstallLiveKeyPreview(TTabbedForm& F) { new LiveKeyPreview(F); }

void TTabbedForm::keyPressEvent(QKeyEvent* event)
{
    if (g_keyPassing) {
        event->ignore();  // seen already, before the control
        return;
    }
    if (RouteKeyDown(*this, *event)) event->accept();
    else QWidget::keyPressEvent(event);
}

void TTabbedForm::keyReleaseEvent(QKeyEvent* event)
{
    if (g_keyPassing) {
        event->ignore();
        return;
    }
    RouteKeyUp(*this, *event);
    QWidget::keyReleaseEvent(event);
}

// ---- start and stop ------------------------------------------------------------------------

void TTabbedForm::StartStop_rectClick(QObject*)
{
    if (!Rxtx->ConverterConnected) {
        platform::ShowMessage(Table::NotConnectedText);
        return;
    }
    TBTMethod* link = Rxtx->BtMethod;
    if (shell::IsShown(Start_img)) {
        // A store or a firmware upload holds the link: the stream would cut into its exchange.
        if (const int job = SettingsTable->Job->Running.load(); job != TLinkJob::None) {
            platform::ShowMessage(Table::BusyText(job));
            return;
        }
        link->StreamActive = true;
        shell::SetShown(Start_img, false);
        shell::SetShown(Stop_img, true);
        shell::SetShown(GStart_img, false);
        shell::SetShown(GStop_img, true);
        BtMethod->ResumeStreamRequest = false;

        // The autocorrection settings of this run.
        Logger->MafPulsations = BoxValue(*this, "MafPulsations_nbox", Logger->MafPulsations);
        if (const auto* fall = findChild<QRadioButton*>(QStringLiteral("VFall_rb"))) Logger->VFall = fall->isChecked();
        Logger->AutoCorrectionOn = shell::IsShown(DashAutoEnabled_img);
        Logger->ForcedIdleRpm = BoxValue(*this, "ForcedIdleRpm_nbox", Logger->ForcedIdleRpm);
        Logger->ForcedIdleTps = BoxValue(*this, "ForcedIdleTps_nbox", Logger->ForcedIdleTps);
        Logger->Fast = BoxValue(*this, "Fast_nbox", Logger->Fast);
        Logger->Fine = BoxValue(*this, "Fine_nbox", Logger->Fine);

        LiveStartMessage message;
        message.O2SensorType = ComboBoxO2->currentIndex();
        try {
            Broadcaster->Broadcast(&message);
        } catch (...) {
            // The logger sends before it starts anything: nothing runs, and the dashboard says so
            // before the failure is told (a lost link as the frame reader's).
            BusMessage stopped{BusLiveStop};
            Dispatch(&stopped);  // the window's own side of a stop; the logger never started
            Rxtx->ReportPortError(std::current_exception());
        }
    } else {
        try {
            StopLiveData();
        } catch (...) {
            // Stopped here all the same (the window's controls came back first, as the first
            // listener); only the stop word did not go out.
            Rxtx->ReportPortError(std::current_exception());
        }
    }
}

void TTabbedForm::StopLiveData()
{
    // The window's side of the stop comes with the message (Dispatch), before the logger's.
    DashEngineTemp_ani.SetEnabled(false);
    BusMessage message{BusLiveStop};
    Broadcaster->Broadcast(&message);
}

// ---- the marker ------------------------------------------------------------------------------

void TTabbedForm::Marker_rectMouseDown(QObject*)
{
    Marker_rect->SetLinear(MarkerHeldFirst, MarkerHeldSecond);
    if (Logger) Logger->MarkerPressed = true;
}

void TTabbedForm::Marker_rectMouseUp(QObject*)
{
    Marker_rect->SetLinear(MarkerMouseFirst, MarkerMouseSecond);
    if (Logger) Logger->MarkerPressed = false;
}

// ---- hot keys --------------------------------------------------------------------------------

void TTabbedForm::FormKeyDown(QObject*, uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers)
{
    if (Key != 0) {
        switch (Key) {
        case KeyEnter:
            DashApplyToTable_ani.Restart();  // its end applies the correction
            Key = 0;
            break;
        case KeyUp:
            Corr_numbox->setValue(Corr_numbox->value() + 1.0);
            Key = 0;
            break;
        case KeyDown:
            Corr_numbox->setValue(Corr_numbox->value() - 1.0);
            Key = 0;
            break;
        default: break;
        }
        return;
    }

    const auto applyCorrection = [this](int32_t tableIndex) {
        const int32_t value = Truncated(Corr_numbox->value());
        LiveApplyCorrection(value, tableIndex);
        Corr_numbox->setValue(0);
        Logger->Correction = Truncated(Corr_numbox->value());
        SettingsTable->SendTabToRam();
    };

    switch (KeyChar.unicode()) {
    case ' ':
        Marker_rect->SetLinear(MarkerHeldFirst, MarkerHeldSecond);
        Logger->MarkerPressed = true;
        break;
    case 'S':
    case 's': StartStop_rectClick(StartStop_rect); break;
    case 'A':
    case 'a': DashAutoRectClick(DashAutoRect); break;
    case 'Q':
    case 'q': Corr_numbox->setValue(0); break;
    case 'W':
    case 'w': ClearTrainedInWindow_sbtnClick(ClearTrainedInWindow_sbtn); break;
    case 'E':
    case 'e': ClearTrainedAll_sbtnClick(ClearTrainedAll_sbtn); break;
    case 'I':
    case 'i': applyCorrection(0); break;
    case 'O':
    case 'o': applyCorrection(1); break;
    case 'R':
    case 'r': LiveResetConverter(); break;
    default: break;
    }
}

void TTabbedForm::FormKeyUp(QObject*, uint16_t&, QChar& KeyChar, Qt::KeyboardModifiers)
{
    if (KeyChar != QLatin1Char(' ')) return;
    Marker_rect->SetLinear(MarkerKeyFirst, MarkerKeySecond);
    Logger->MarkerPressed = false;
}

void TTabbedForm::ClearTrainedInWindow_sbtnClick(QObject*)
{
    LiveClearTrained(TrackBarMafNach->value(), TrackBarMafKon->value());
}

void TTabbedForm::ClearTrainedAll_sbtnClick(QObject*)
{
    LiveClearTrained(TrackBarMafNach->minimum(), TrackBarMafKon->maximum());
}

// ---- steps of other features -------------------------------------------------------------------
// The trained points, the correction tables and the converter reset belong to the airflow
// table's editing.

void TTabbedForm::LiveClearTrained(int32_t First, int32_t Last) { SettingsTable->ClearTrained(First, Last); }

void TTabbedForm::LiveApplyCorrection(int32_t Value, int32_t Flag) { SettingsTable->ApplyCorrection(Value, Flag); }

void TTabbedForm::LiveResetConverter() { TabReset_aniFinish(TabReset_ani); }
