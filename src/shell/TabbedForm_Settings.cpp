// The settings handlers of the main window: read and write buttons, the +/- editor with its
// auto-repeat, the preset choice, the service taps and the settings view.
#include "link/RXTX.h"
#include "platform/Chart.h"
#include "platform/NumberFormat.h"
#include "settings/SettingsEditor.h"
#include "settings/Table.h"
#include "shell/DesignKit.h"
#include "shell/Language.h"
#include "shell/SettingsWidgets.h"
#include "shell/TabbedForm.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

int TagOf(QObject* sender)
{
    const auto* component = dynamic_cast<shell::Component*>(sender);
    return component ? component->Tag : -1;
}

}  // namespace

// ---- read and write buttons -------------------------------------------------------------------

void TTabbedForm::ReadTab_rectClick(QObject* Sender)
{
    switch (TagOf(Sender)) {
    case 0: ReadTab_ani.SetEnabled(true); break;
    case 1: WriteTab_ani.SetEnabled(true); break;
    case 2: DashReadTab_ani.SetEnabled(true); break;
    case 3: DashWriteTab_ani.SetEnabled(true); break;
    case 4: DashEngineTemp_ani.SetEnabled(!DashEngineTemp_ani.Enabled()); break;
    default: break;
    }
}

void TTabbedForm::ReadTab_aniFinish(platform::Animation& Sender)
{
    switch (Sender.Tag) {
    case 0:
    case 2: {
        Sender.SetEnabled(false);
        // A refused or failed read keeps the backup and the preset choice: the user's own words
        // are never overwritten, and its message box is the last word.
        const bool read = SettingsTable->ReadFromConverter();
        if (read) SettingsTable->BackupSettings();
        UpdateSettingsView();
        if (read) SettingsCombo->setCurrentIndex(0);
        break;
    }
    case 1:
    case 3: {
        Sender.SetEnabled(false);
        // As after a read: a store that did not start (no link, a worker on the link) keeps
        // the backup and the preset choice, and its message box is the last word.
        const bool started = SettingsTable->WriteToConverter();
        if (started) {
            SettingsTable->BackupSettings();
            // Applies the words (the same ones) before the store's first exchange when another
            // item was chosen: the store waits for this handler before it takes the link.
            SettingsCombo->setCurrentIndex(0);
        }
        break;
    }
    case 4: DashEngineTemp_ani.SetEnabled(false); break;
    default: break;
    }
}

void TTabbedForm::Defaults_rctClick(QObject*)
{
    Defaults_ani.SetEnabled(true);
    ToastMessage_On(LangDefaults);
}

void TTabbedForm::Defaults_aniFinish(platform::Animation&)
{
    Defaults_ani.SetEnabled(false);
    ToastMessage_Off(LangDefaults);
}

void TTabbedForm::WaitForSettingsStore()
{
    if (SettingsTable) SettingsTable->WaitForLinkJob();
}

// ---- the +/- editor -----------------------------------------------------------------------------

void TTabbedForm::MinusBtnClick(QObject* Sender)
{
    const int tag = TagOf(Sender);
    Table::Words& w = SettingsTable->Settings;
    settings::EditorRatios ratios{K1Ratio, K2Ratio, K1Fixed_checkbox->isChecked(), K2Fixed_checkbox->isChecked()};

    if (tag == 0 || tag == 1) {
        const bool plus = tag == 1;
        using settings::WordControl;
        // The first checked control in this order (the group lets one be checked at a time).
        const std::pair<QRadioButton*, WordControl> controls[] = {
            {RbAlpha, WordControl::RbAlpha},
            {Alpha2RB, WordControl::Alpha2RB},
            {RB_AlphaWot, WordControl::RB_AlphaWot},
            {RbHyst2, WordControl::RbHyst2},
            {RB_OUT1_MIN, WordControl::RB_OUT1_MIN},
            {RB_OUT1, WordControl::RB_OUT1},
            {RB_OUT2, WordControl::RB_OUT2},
            {RB_OUT_WOT_MAX_ANGLE, WordControl::RB_OUT_WOT_MAX_ANGLE},
            {RB_AT_MIN, WordControl::RB_AT_MIN},
            {RB_AT, WordControl::RB_AT},
            {Settings_rb, WordControl::RbAlpha},  // steps the preset choice, below
            {Track1MaxRB, WordControl::Track1MaxRB},
            {Track2MaxRB, WordControl::Track2MaxRB},
            {Track2MinRB, WordControl::Track2MinRB},
        };
        for (const auto& [button, control] : controls) {
            if (!button->isChecked()) continue;
            if (button == Settings_rb) {
                const int index = SettingsCombo->currentIndex();
                const int last = SettingsCombo->count() - 1;
                // Selecting another item runs SettingsComboChange, which shows and applies it.
                if (plus) SettingsCombo->setCurrentIndex(index < last ? index + 1 : 0);
                else SettingsCombo->setCurrentIndex(index > 0 ? index - 1 : last);
            } else {
                settings::StepWord(w, control, plus, ratios);
            }
            break;
        }
    }

    // The common tail.
    settings::StepTail(w, ratios);
    K1Ratio = ratios.K1Ratio;
    K2Ratio = ratios.K2Ratio;
    UpdateSettingsView();
}

void TTabbedForm::MinusBtnMouseDown(QObject* Sender)
{
    RepeatTicks = 0;
    HeldTag = TagOf(Sender);
    TimerPlusMinusButtons.SetInterval(100);
    TimerPlusMinusButtons.SetEnabled(true);
}

void TTabbedForm::TimerPlusMinusButtonsTimer(QObject*)
{
    ++RepeatTicks;
    if (RepeatTicks < 3) return;
    if (RepeatTicks == 20) TimerPlusMinusButtons.SetInterval(50);
    if (RepeatTicks == 60) TimerPlusMinusButtons.SetInterval(10);
    if (HeldTag == 0) MinusBtnClick(MinusBtn);
    else if (HeldTag == 1) MinusBtnClick(PlusBtn);
}

void TTabbedForm::MinusBtnMouseUp(QObject*)
{
    TimerPlusMinusButtons.SetEnabled(false);
    try {
        const QByteArray block = Table::SettingsBlock(SettingsTable->Settings);
        if (SettingsCombo->currentIndex() == 0) SettingsTable->BackupSettings();
        SettingsTable->SendApply(block);
    } catch (...) {
        // An apply that cannot go out is dropped silently; the words stay as they are. A lost
        // link is still told.
        if (Rxtx) Rxtx->ReportQuietFailure(std::current_exception());
    }
}

void TTabbedForm::SettingsComboChange(QObject*)
{
    K2Fixed_checkbox->setChecked(false);
    try {
        switch (SettingsCombo->currentIndex()) {
        case 0: SettingsTable->RestoreSettings(); break;
        case 1:
        case 3: SettingsTable->LoadPresetA(); break;
        case 2:
        case 4: SettingsTable->LoadPresetB(); break;
        default: break;
        }
        K2Ratio = settings::K2RatioOf(SettingsTable->Settings);
        K1Ratio = settings::K1RatioOf(SettingsTable->Settings);
        UpdateSettingsView();
        const QByteArray block = Table::SettingsBlock(SettingsTable->Settings);
        if (SettingsCombo->currentIndex() == 0) SettingsTable->BackupSettings();
        SettingsTable->SendApply(block);
    } catch (...) {
        // As on the +/- release: dropped without a message, short of a lost link.
        if (Rxtx) Rxtx->ReportQuietFailure(std::current_exception());
    }
}

void TTabbedForm::K2Fixed_checkboxChange(QObject*)
{
    if (K2Fixed_checkbox->isChecked()) K2Ratio = settings::K2RatioOf(SettingsTable->Settings);
    if (K1Fixed_checkbox->isChecked()) K1Ratio = settings::K1RatioOf(SettingsTable->Settings);
}

void TTabbedForm::Rectangle16Click(QObject*)
{
    ++ServiceTapCount;
    if (ServiceTapCount > 20) {
        Rectangle16->SetSolid(0xFF808080);
        // The page's light texts would be hard to read on the grey: they turn dark.
        for (shell::TText* text : Rectangle16->findChildren<shell::TText*>(Qt::FindDirectChildrenOnly)) {
            if (text->Colour() == shell::design::kTextMain) text->SetColour(shell::design::kServiceText);
            if (text->Colour() == shell::design::kTextDim) text->SetColour(shell::design::kServiceTextDim);
        }
        InCounts_CheckBox->show();
    }
}

void TTabbedForm::InCounts_CheckBoxChange(QObject*) { UpdateSettingsView(); }

// ---- the settings view --------------------------------------------------------------------------

void TTabbedForm::UpdateSettingsView()
{
    const Table::Words& w = SettingsTable->Settings;
    const QLocale locale;
    // The numbers, rounded as shown; the chart draws the same rounded values.
    const auto A = [&](int i) { return platform::RoundHalfEven(w[static_cast<size_t>(i)] / 10.0, 1); };
    const auto V = [&](int i) { return platform::RoundHalfEven(w[static_cast<size_t>(i)] * 5.0 / 1023.0, 3); };
    const auto VA = [&](int i) { return platform::RoundHalfEven(w[static_cast<size_t>(i)] * 5.0 / 256.0, 2); };
    const auto text = [&](double value) { return platform::FormatNumber(value, locale); };
    const auto count = [&](int i) { return QString::number(w[static_cast<size_t>(i)]); };

    enum class Mode { Normal, ServiceVolts, Counts };
    const Mode mode = ServiceTapCount < 20           ? Mode::Normal
                      : InCounts_CheckBox->isChecked() ? Mode::Counts
                                                       : Mode::ServiceVolts;

    // Angles, the same in every mode.
    RbAlpha->setText(QStringLiteral("α°=") + text(A(Table::SettingsCount - 1)));
    Alpha2RB->setText(QStringLiteral("α°=") + text(A(3)));
    RbHyst2->setText(QStringLiteral("α hyst=") + text(A(6)) + QStringLiteral("°"));
    RB_AlphaWot->setText(QStringLiteral("wot°=") + text(A(7)) + QStringLiteral("°"));
    RB_OUT_WOT_MAX_ANGLE->setText(QStringLiteral("Max°=") + text(A(13)) + QStringLiteral("°"));

    // Levels, in the order of the controls.
    const bool counts = mode == Mode::Counts;
    const auto volts = [&](const char* prefix, int i) {
        return QString::fromUtf8(prefix) + text(V(i)) + QStringLiteral("V");
    };
    RB_OUT1_MIN->setText(counts ? QStringLiteral("Min=") + count(0) : volts("Min=", 0));
    RB_OUT1->setText(volts("V=", 1));
    RB_OUT2->setText(counts ? QStringLiteral("WotV= ") + count(12) : volts("WotV=", 12));
    Track2MinRB->setText(counts ? QStringLiteral("Min=") + count(11) : volts("Min=", 11));
    RB_AT_MIN->setText(counts ? QStringLiteral("Min=") + count(4)
                              : QStringLiteral("Min=") + text(VA(4)) + QStringLiteral("V"));
    const double atSpan = (w[5] - w[4]) / 85.0;
    switch (mode) {
    case Mode::Normal: RB_AT->setText(QStringLiteral("K= ") + platform::FormatFixed(atSpan / 2.4, 3, locale)); break;
    case Mode::ServiceVolts: RB_AT->setText(QStringLiteral("K= ") + platform::FormatFixed(atSpan, 3, locale)); break;
    case Mode::Counts: RB_AT->setText(QStringLiteral("K= ") + count(5)); break;
    }
    Track1MaxRB->setText(counts ? QStringLiteral("Max=") + count(9) : volts("Max=", 9));
    Track2MaxRB->setText(counts ? QStringLiteral("Max=") + count(8) : volts("Max=", 8));
    if (mode == Mode::Normal) HystV_lbl->setText(volts("Hyst V=", 1));

    // The curves; AngleSeries belongs to the live values.
    for (int s : {TracksSeries::Track1, TracksSeries::Track2, TracksSeries::Wot, TracksSeries::At}) TracksChart->ClearSeries(s);
    const auto add = [&](int s, double x, double y) { TracksChart->AddPoint(s, x, y); };
    add(TracksSeries::Track1, 0, V(0));
    add(TracksSeries::Track1, A(6), V(1));
    add(TracksSeries::Track1, A(6), V(9));
    add(TracksSeries::Track1, 90, V(9));
    add(TracksSeries::Track2, 0, V(11));
    add(TracksSeries::Track2, A(3), V(11));
    add(TracksSeries::Track2, A(7), V(12));
    add(TracksSeries::Wot, A(7), V(12));
    add(TracksSeries::Wot, A(13), V(8));
    add(TracksSeries::Wot, 90, V(8));
    add(TracksSeries::At, 0, VA(4));
    add(TracksSeries::At, 85, VA(5));
    add(TracksSeries::At, 90, VA(5));
}
