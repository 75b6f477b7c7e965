// The dashboard's correction and autocorrection controls: the correction value with its dial
// and display, the dial's modes, the apply step, the autocorrection switch, the MAF window's
// track bars, the correction setup panel, the dashboard chart's axes and the kick-down switch.
#include "shell/TabbedForm.h"

#include "link/RXTX.h"
#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "platform/NumberFormat.h"
#include "settings/Table.h"

#include <QDial>
#include <cmath>

namespace {

constexpr double kCorrDialNotch = 45.0;  // degrees per notch of the correction dial

int32_t Truncated(double value) { return static_cast<int32_t>(std::trunc(value)); }

template <typename T>
void SetEntry(std::vector<T>& vector, size_t index, T value)
{
    if (index < vector.size()) vector[index] = value;
}

}  // namespace

void TTabbedForm::Corr_numboxChange(QObject*)
{
    const double v = Corr_numbox->value();
    CorrTxt_ani.Stop();
    shell::SetOpacity(Corr_txt, 0.5);
    if (RadioButton2->isChecked()) {
        Corr_txt->setText(platform::FormatFixed(v / 2, 2) + QStringLiteral("°"));
        SmoothTps_nb->setValue(v);
    } else {
        Corr_txt->setText(platform::FormatFixed(v * 100 / 256, 2) + QStringLiteral("%"));
    }
    Corr_txt->SetColour(shell::IsShown(DashChart) ? 0xFF000000 : 0xFFFFF8DC);
    CorrTxt_ani.Restart();

    // A send on a broken link is dropped: the display is already up to date.
    try {
        const bool autoOn = shell::IsShown(DashAutoEnabled_img);
        if (RadioButton1->isChecked() || ((RadioButton3->isChecked() || RadioButton4->isChecked()) && autoOn)) {
            Logger->Correction = Truncated(v);
            SettingsTable->SetLiveCorrection(Truncated(v), TrackBarMafNach->value(), TrackBarMafKon->value(), 1);
        }
        if (RadioButton2->isChecked()) {
            const auto b = static_cast<int16_t>(std::trunc(SmoothTps_nb->value() * 10));
            SettingsTable->SendParamByte(static_cast<uint8_t>(b & 0xFF));
        }
    } catch (...) {
        if (Rxtx) Rxtx->ReportQuietFailure(std::current_exception());  // a lost link is told
    }
}

void TTabbedForm::DashApplyToTable_rectClick(QObject*) { DashApplyToTable_ani.StartArmed(); }

void TTabbedForm::DashApplyToTable_aniFinish(platform::Animation&)
{
    DashApplyToTable_ani.SetEnabled(false);
    if (RadioButton2->isChecked()) return;
    const int32_t c = Truncated(Corr_numbox->value());
    const int32_t first = TrackBarMafNach->value();
    const int32_t last = TrackBarMafKon->value();
    if (RadioButton1->isChecked()) {
        switch (ComboBoxAutoCorrType->currentIndex()) {
        case 0:
        case 3:
            if (Logger->Stopped) SettingsTable->ApplyCorrectionRange(c, first, last, 0);
            SettingsTable->ApplyCorrectionRange(c, first, last, 1);
            break;
        case 1: SettingsTable->ApplyCorrection(c, 1); break;
        case 2: SettingsTable->ApplyCorrection(c, 0); break;
        default: break;
        }
    }
    // A min or max cell clears its learned point and its trained cell; a cell index past the
    // trained cells (15 of them) has no cell to clear.
    const auto clearCell = [&](uint8_t index, int32_t mode) {
        SetEntry<int32_t>(SettingsTable->Learned, index, 0);
        SetEntry<int32_t>(SettingsTable->CellVectorA, index, 0);
        SettingsTable->ApplyCorrectionRange(c, index, index, mode);
    };
    if (RadioButton3->isChecked()) clearCell(MinCellIndex, 3);
    if (RadioButton4->isChecked()) clearCell(MaxCellIndex, 4);
    Corr_numbox->setValue(0);
    Logger->Correction = Truncated(Corr_numbox->value());
    SettingsTable->SendTabToRam();
}

void TTabbedForm::DashAutoRectClick(QObject*)
{
    const int type = ComboBoxAutoCorrType->currentIndex();
    if (type != 0 && type != 3) return;
    const bool enable = shell::IsShown(DashAutoDisabled_img);
    shell::SetShown(DashAutoDisabled_img, !enable);
    shell::SetShown(DashAutoEnabled_img, enable);
    Logger->AutoCorrectionOn = shell::IsShown(DashAutoEnabled_img);
    Logger->AutoCorrectionType = type;
}

void TTabbedForm::Corr_dialChange(QObject*)
{
    const double v = Corr_dial->value() * kCorrDialNotch;
    const double last = LastCorrDialValue;
    if (v == last) return;
    const double step = RadioButton2->isChecked() ? 0.5 : 1.0;
    // Turning back adds a step, turning on subtracts one; the jump over the seam between 180
    // and -180 only moves the reference.
    const bool across = (v >= 0 && last == -180) || (v < 0 && last == 180);
    if (!across) Corr_numbox->setValue(Corr_numbox->value() + (last > v ? step : -step));
    LastCorrDialValue = static_cast<float>(v);
}

void TTabbedForm::TrackBarMafNachChange(QObject* Sender)
{
    if (Sender == TrackBarMafNach) {
        // The end follows the start whenever the start moves.
        TrackBarMafKon->setValue(TrackBarMafNach->value());
        MafBeg_nbox->setValue(TrackBarMafNach->value());
    } else {
        if (TrackBarMafKon->value() < TrackBarMafNach->value()) TrackBarMafNach->setValue(TrackBarMafKon->value());
        MafEnd_nbox->setValue(TrackBarMafKon->value());
    }
    Pulsations_lbl->setText(QStringLiteral("Pulsations=") +
                            QString::number(TrackBarMafKon->value() - TrackBarMafNach->value()));
    try {
        SettingsTable->SetLiveCorrection(Truncated(Corr_numbox->value()), TrackBarMafNach->value(),
                                         TrackBarMafKon->value(), 2);
    } catch (...) {
        if (!Rxtx) throw;
        Rxtx->ReportPortError(std::current_exception());
    }
}

void TTabbedForm::RadioButton1Change(QObject*)
{
    if (RadioButton2->isChecked()) {
        Corr_numbox->hide();
        Corr_numbox->setDecimals(1);
        Corr_numbox->setRange(-12.5, 12.5);
        Corr_numbox->setValue(SmoothTps_nb->value());
    } else {
        Corr_numbox->show();
        Corr_numbox->setDecimals(0);
        Corr_numbox->setRange(-255, 255);
        Corr_numbox->setValue(0);
    }
}

void TTabbedForm::CorrSetup_rectClick(QObject*)
{
    CorrSetup_ani.Delay = 0;
    CorrSetup_ani.Tag = 1;
    CorrSetup_ani.Restart();
}

void TTabbedForm::CorrSetup_aniFinish(platform::Animation& Sender)
{
    Sender.SetEnabled(false);
    if (Sender.Tag != 1) return;
    shell::SetOpacity(Corr_Setup_layout, 0);
    Corr_Setup_layout->show();
    Corr_Setup_layout->raise();
    Corr_Setup_ani.Restart();
}

void TTabbedForm::Corr_Setup_aniFinish(platform::Animation& Sender) { Sender.SetEnabled(false); }

void TTabbedForm::ShowBordersSliders_rectClick(QObject*)
{
    if (shell::IsShown(Borders_rect)) {
        Borders_rect->hide();
        ShowBordersSliders_rect->SetSolid(0xFFA7A7A7);
    } else {
        ShowBordersSliders_rect->SetSolid(0xFFF45151);
        Borders_rect->show();
    }
}

void TTabbedForm::ComboBoxAutoCorrTypeChange(QObject*)
{
    // No selection leaves the label empty.
    CorrType_lbl->setText(ComboBoxAutoCorrType->currentText());
}

void TTabbedForm::DashChartClick(QObject*)
{
    using Axis = platform::Chart::Axis;
    for (Axis axis : {Axis::Bottom, Axis::Left}) DashChart->SetAutomatic(axis, !DashChart->Automatic(axis));
}

void TTabbedForm::ButtonPlusClick(QObject*) { Corr_numbox->setValue(Corr_numbox->value() + 1.0); }

void TTabbedForm::ButtonMinusClick(QObject*) { Corr_numbox->setValue(Corr_numbox->value() - 1.0); }

void TTabbedForm::KickDown_switchClick(QObject*)
{
    // The kick-down cell takes its setting as a learned point and a trained cell, or loses both.
    // A cell index past the settings words has no setting to take: only the clearing applies.
    const size_t k = KickDownCellIndex;
    if (KickDown_switch->isChecked()) {
        if (k >= SettingsTable->Settings.size()) return;
        const int32_t value = SettingsTable->Settings[k];
        SetEntry(SettingsTable->Learned, k, value);
        SetEntry(SettingsTable->CellVectorA, k, value);
    } else {
        SetEntry<int32_t>(SettingsTable->Learned, k, 0);
        SetEntry<int32_t>(SettingsTable->CellVectorA, k, 0);
    }
}
