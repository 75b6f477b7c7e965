// The O2 sensor panel of the dashboard: the sensor type with its default reference value, the
// fill of the reference grid and the endless offset dial.
#include "shell/TabbedForm.h"

#include "settings/TabGrid.h"

#include <QDial>
#include <cmath>

namespace {
constexpr double kDialNotch = 45.0;  // degrees per notch of the offset dial
}

void TTabbedForm::Ox_aniFinish(platform::Animation& Sender)
{
    Sender.SetEnabled(false);
    if (Sender.Tag != 1) return;
    shell::SetOpacity(Oxygen_Sensor_layout, 0.0);
    shell::SetShown(Oxygen_Sensor_layout, true);
    Oxygen_Sensor_layout->raise();  // over the settings view of the dashboard
    OS_Setup_ani.Restart();
    StringGrid2->setFocus();
}

void TTabbedForm::OS_Setup_aniFinish(platform::Animation& Sender) { Sender.SetEnabled(false); }

// A tap on the O2 meter opens its panel, as a press on the throttle meter opens the TPS panel.
void TTabbedForm::OxBase_rectClick(QObject*)
{
    Ox_ani.Tag = 1;
    Ox_ani.Delay = 0;
    Ox_ani.StartArmed();
}

void TTabbedForm::ComboBoxO2Change(QObject*)
{
    switch (ComboBoxO2->currentIndex()) {
    case 0:
    case 2: O2Grid->FillValues(25); break;  // the voltage sensors
    case 1:
    case 3: O2Grid->FillValues(147); break;
    default: break;
    }
}

void TTabbedForm::ComboBoxO2OutputChange(QObject*) {}

void TTabbedForm::O2Offset_numboxChange(QObject*) {}

void TTabbedForm::FillO2RefGrid_btnClick(QObject*)
{
    O2Grid->FillValues(static_cast<int32_t>(std::trunc(O2Ref_numbox->value())));
}

double TTabbedForm::O2DialDegrees() const { return OffsetO2_dial->value() * kDialNotch; }

void TTabbedForm::OffsetO2_dialChange(QObject*)
{
    const double v = O2DialDegrees();
    const int32_t last = LastO2DialValue;
    if (v == last) return;
    // Turning back (a lower value) adds one, turning on subtracts one; the jump over the
    // dial's seam between 180 and -180 only moves the reference.
    const bool across = (v >= 0 && last == -180) || (v < 0 && last == 180);
    if (!across) O2Offset_numbox->setValue(O2Offset_numbox->value() + (last > v ? 1.0 : -1.0));
    LastO2DialValue = static_cast<int32_t>(std::trunc(v));
}
