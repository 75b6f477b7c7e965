// The main window's bus handler: live start and stop, the dashboard's live values, the
// autocorrection step and MAF smoothing result, the link's messages and the chosen files.
#include "shell/TabbedForm.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "settings/Table.h"
#include "shell/DispatchRules.h"

#include <algorithm>
#include <cmath>

namespace shell {

FileAction FileChoiceAction(bool Save, const QString& Ext)
{
    if (Ext == QStringLiteral("tab")) return Save ? FileAction::SaveSettings : FileAction::LoadSettings;
    if (Ext == QStringLiteral("log")) return Save ? FileAction::SaveLog : FileAction::OpenLog;
    if (Ext == QStringLiteral("enc") && !Save) return FileAction::UploadFirmware;
    return FileAction::None;
}

QString AutoCorrPromptName(uint32_t StepColour)
{
    switch (StepColour) {
    case kStepPulsations: return QStringLiteral("puls.mp3");
    case kStepCorrection: return QStringLiteral("corr.mp3");
    case kStepTraining: return QStringLiteral("training.mp3");
    case kStepReady: return QStringLiteral("ready.mp3");
    case kStepForcedIdle: return QStringLiteral("forcedidle.mp3");
    default: return QString();
    }
}

}  // namespace shell

namespace {

constexpr uint32_t kOut1Fill = 0xFFBCCEE4;
constexpr uint32_t kOut2Below = 0xFFB3D6A4;
constexpr uint32_t kOut2BeforeWot = 0xFFDF9BAB;
constexpr uint32_t kOut2Wot = 0xFFEE4040;
constexpr int kMaxSmoothingPrompt = 20;

const QString kSmoothFailed = QStringLiteral(
    "Maf Smooth Factor=1, but the pulsations of it's signal is still high!/n Please check MAF installation./n/n "
    "Сглаживание MAF=1, но пульсации его сигнала/n все равно превышают допустимый предел./n Возможно MAF "
    "неправильно установлен");

// "2.5V": a level of `full` steps for 0..5 V, to two decimals.
QString Volts(int32_t level, double full)
{
    return platform::FormatFixed(level / full * 5.0, 2) + QStringLiteral("V");
}

// A caption is set only when its text changes: an unchanged text is not laid out or painted
// again.
void SetCaption(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

void SetEnabled(QWidget* form, const char* name, bool enabled)
{
    if (auto* w = form->findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(enabled);
}

}  // namespace

void TTabbedForm::Dispatch(BusMessage* Message)
{
    switch (Message->Msg) {
    case BusLiveStart:
        // No settings read or write and no change of the O2 sensor while live data runs.
        for (QWidget* w : std::initializer_list<QWidget*>{DashWriteTab_rect, DashReadTab_rect, WriteTab_rect,
                                                          ReadTab_rect, ComboBoxO2})
            w->setEnabled(false);
        break;

    case BusLiveStop:
        // Whoever stops it (the button, the close, a reader that ends by itself), live data is off
        // from here: the stream is not resumed after a reconnection, and both buttons say so.
        if (Rxtx && Rxtx->BtMethod) Rxtx->BtMethod->StreamActive = false;
        for (QWidget* w : std::initializer_list<QWidget*>{DashWriteTab_rect, DashReadTab_rect, WriteTab_rect,
                                                          ReadTab_rect, ComboBoxO2})
            w->setEnabled(true);
        shell::SetShown(Start_img, true);
        shell::SetShown(Stop_img, false);
        shell::SetShown(GStart_img, true);
        shell::SetShown(GStop_img, false);
        break;

    case BusLiveValues: {
        // The dashboard's meters show the latest values; a dashboard that cannot be seen gets
        // them when it is shown.
        const auto* m = static_cast<LiveValuesMessage*>(Message);
        std::copy(std::begin(m->Raw), std::end(m->Raw), liveValues_.Raw.begin());
        liveValues_.O2GaugeValue = m->O2GaugeValue;
        liveValues_.O2Colour = m->O2Colour;
        liveValues_.O2Text = m->O2Text;
        liveValues_.Pending = true;
        if (TabItem4->isVisible()) ShowLiveValues();
        break;
    }

    case BusAutoCorrStep: {
        const auto* m = static_cast<AutoCorrStepMessage*>(Message);
        // Every assignment runs the track bars' change handler, also when the value stays.
        const auto assign = [this](QSlider* bar, int value) {
            const bool same = bar->value() == std::clamp(value, bar->minimum(), bar->maximum());
            bar->setValue(value);
            if (same) TrackBarMafNachChange(bar);
        };
        assign(TrackBarMafNach, m->MafWindowBeg);
        assign(TrackBarMafKon, m->MafWindowEnd);
        if (m->ApplyToTable) {
            Corr_numbox->setValue(Corr_numbox->value() + m->CorrDelta);
            DashApplyToTable_rectClick(DashApplyToTable_rect);
        } else if (m->ZeroCorrection) {
            Corr_numbox->setValue(0);
        } else {
            Corr_numbox->setValue(Corr_numbox->value() + m->CorrDelta);
        }
        if (shell::IsShown(DashChart)) SettingsTable->SetDashGradientColor(m->StepColour);
        else DashMafMeter_rect->SetSolid(m->StepColour);
        if (m->StepColour == shell::kStepReady) {
            if (!shell::IsShown(DashAutoDisabled_img)) DashAutoRectClick(DashAutoRect);
            ToastMessage_Off(QStringLiteral("OK"));
        }

        // The step's prompt is chosen but not played: spoken over the running engine and over
        // the previous prompt it would only confuse.
        const QString prompt = shell::AutoCorrPromptName(m->StepColour);
        AutoCorrPrompt = prompt.isEmpty() ? QString() : SoundFolder + prompt;
        if (m->StepColour == shell::kStepReady) AutoCorrPromptNoRepeat = true;
        else if (m->StepColour == shell::kStepCorrection || m->StepColour == shell::kStepTraining)
            AutoCorrPromptNoRepeat = false;
        break;
    }

    case BusMafSmoothResult: {
        const auto* m = static_cast<MafSmoothResultMessage*>(Message);
        if (m->SmoothFactor == 255) {
            platform::ShowMessage(kSmoothFailed);
            break;
        }
        SmoothMaf_nb->setValue(m->SmoothFactor);
        Corr_numbox->setValue(0);
        SettingsTable->SendTabToRam();
        const double factor = SmoothMaf_nb->value();
        if (factor <= kMaxSmoothingPrompt) {
            MediaPlayer1.SetFileName(SoundFolder + QString::number(static_cast<int64_t>(std::trunc(factor))) +
                                     QStringLiteral(".mp3"));
            MediaPlayer1.Play();
        }
        break;
    }

    case BusConnected:
        Rxtx->ConverterConnected = true;
        SettingsTable->SetRxtx(Rxtx);
        SetEnabled(this, "SettingsCombo", true);
        SetEnabled(this, "Settings_rb", true);
        if (shell::IsShown(Start_img)) ReadTab_rectClick(ReadTab_rect);
        break;

    case BusFileChosen: {
        const auto* m = static_cast<FileChosenMessage*>(Message);
        switch (shell::FileChoiceAction(m->Save, m->Ext)) {
        case shell::FileAction::SaveSettings: SettingsTable->SaveToFile(m->FileName, 1); break;
        case shell::FileAction::LoadSettings: SettingsTable->LoadFromFile(m->FileName, 1); break;
        case shell::FileAction::SaveLog: Logger->SaveLog(m->FileName); break;
        case shell::FileAction::OpenLog: Logger->OpenLog(m->FileName); break;
        case shell::FileAction::UploadFirmware: StartFirmwareUpdate(m->FileName); break;
        case shell::FileAction::None: break;
        }
        break;
    }

    case BusConnectionLost:
        // The user stays on the page they are on and sees the countdown over it.
        StartReconnection();
        break;

    case BusConnectionLog:
        TextConnection->setPlainText(static_cast<ConnectionLogMessage*>(Message)->Text);
        break;

    default: break;
    }
}

void TTabbedForm::ShowLiveValues()
{
    if (!liveValues_.Pending) return;
    liveValues_.Pending = false;
    const std::array<int32_t, 8>& raw = liveValues_.Raw;
    const int32_t tps = raw[1];
    const int32_t out1 = raw[3];
    const int32_t out2 = raw[4];
    const int32_t at = raw[5];
    const std::vector<int16_t>& words = SettingsTable->Settings;

    // Every component is touched only when what it shows changes, so a tick whose values
    // stand still paints nothing, and a moved value repaints only its own component.
    const double angle =
        std::clamp(platform::RoundHalfEven(tps / 10.0, 1), TPSAngle_numbox->minimum(), TPSAngle_numbox->maximum());
    if (TPSAngle_numbox->value() != angle) TPSAngle_numbox->setValue(angle);
    if (TracksChart && TracksChart->SeriesCount() > TracksSeries::Angle) {
        // The angle line: a vertical line at the angle shown; when it moves, the chart
        // repaints only its old and its new place.
        const double a = TPSAngle_numbox->value();
        const std::vector<QPointF>& line = TracksChart->Data(TracksSeries::Angle);
        if (line.size() != 2 || line[0] != QPointF(a, 0.0) || line[1] != QPointF(a, 5.5)) {
            TracksChart->BeginUpdate();
            TracksChart->ClearSeries(TracksSeries::Angle);
            TracksChart->AddPoint(TracksSeries::Angle, a, 0.0);
            TracksChart->AddPoint(TracksSeries::Angle, a, 5.5);
            TracksChart->EndUpdate();
        }
    }
    Out1Rect->SetFillKind(tps <= words[6] + 5 ? shell::TRect::Fill::Solid : shell::TRect::Fill::None);

    // The bar rises from the bottom of its frame.
    const double frame = Throttle_rect->height();
    const int barHeight = std::max(0, static_cast<int>(std::lround(frame / 900.0 * tps)));
    const QRect bar(ThrottleMeter_rect->x(), static_cast<int>(frame) - barHeight, ThrottleMeter_rect->width(),
                    barHeight);
    if (ThrottleMeter_rect->geometry() != bar) ThrottleMeter_rect->setGeometry(bar);

    SetCaption(Out1_lbl, Volts(out1, 1024.0));
    SetCaption(Out2_lbl, Volts(out2, 1024.0));
    if (out2 <= 0) {
        Out2Rect->SetFillKind(shell::TRect::Fill::None);
    } else {
        const uint32_t colour = out2 < words[11] ? kOut2Below : tps < words[7] ? kOut2BeforeWot : kOut2Wot;
        Out2Rect->SetSolid(colour);
    }
    SetCaption(At_lbl, Volts(at, 256.0));

    const int32_t gauge = std::clamp<int32_t>(liveValues_.O2GaugeValue, 0, 255);
    const int width = static_cast<int>(std::lround(OxBase_rect->width() / 255.0 * gauge));
    if (OxMeter_rect->width() != width) OxMeter_rect->resize(width, OxMeter_rect->height());
    OxMeter_rect->SetSolid(liveValues_.O2Colour);
    SetCaption(OxValue_lbl, liveValues_.O2Text);
}
