// Minimal versions of the handlers of later features that the bus handler and the page bar call:
// each does the part the shell relies on (the setup buttons' hint animations ending cleanly).
// The live-data features replace them with their full versions.
#include "shell/TabbedForm.h"

#include "settings/Table.h"

void TTabbedForm::DashApplyToTable_rectClick(QObject*) { DashApplyToTable_ani.StartArmed(); }

void TTabbedForm::DashAutoRectClick(QObject*)
{
    auto* type = findChild<QComboBox*>(QStringLiteral("ComboBoxAutoCorrType"));
    if (!type || (type->currentIndex() != 0 && type->currentIndex() != 3)) return;
    const bool enable = shell::IsShown(DashAutoDisabled_img);
    shell::SetShown(DashAutoDisabled_img, !enable);
    shell::SetShown(DashAutoEnabled_img, enable);
}

void TTabbedForm::Corr_numboxChange(QObject*) { Corr_txt->setText(QString::number(Corr_numbox->value(), 'f', 0)); }

void TTabbedForm::CorrSetup_aniFinish(platform::Animation& Sender) { Sender.SetEnabled(false); }
