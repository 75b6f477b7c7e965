// The dashboard's setup panels (correction, O2 sensor, TPS): hidden in the design; their values
// are kept in the program-state file.
#include "shell/TabbedForm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>

namespace {

template <typename T, typename... Args>
T* Make(QWidget* parent, const char* name, Args&&... args)
{
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QDoubleSpinBox* Box(QWidget* parent, const char* name, double min, double max, double value)
{
    auto* box = Make<QDoubleSpinBox>(parent, name);
    box->setDecimals(0);
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = Make<QComboBox>(parent, name);
    box->addItems(items);
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
    return box;
}

}  // namespace

void BuildSetupPanelsDesign(TTabbedForm& F)
{
    using namespace shell;
    // Correction setup panel.
    auto* corr = Make<TLayout>(F.TabItem4, "Corr_Setup_layout");
    corr->hide();
    Combo(corr, "ComboBoxAutoCorrType",
          {QStringLiteral("Tab"), QStringLiteral("ECT"), QStringLiteral("IAT"), QStringLiteral("Сглаживание/Smoothing MAF")});
    auto* rise = Make<QRadioButton>(corr, "VRise_rb");
    Make<QRadioButton>(corr, "VFall_rb");
    rise->setChecked(true);
    Box(corr, "MafPulsations_nbox", 0, 255, 10);
    Box(corr, "Fast_nbox", 0, 255, 2);
    Box(corr, "Fine_nbox", 0, 255, 4);
    Box(corr, "ForcedIdleRpm_nbox", 0, 6000, 1500);
    Box(corr, "ForcedIdleTps_nbox", 0, 255, 2);

    // O2 sensor panel.
    auto* o2 = Make<TLayout>(F.TabItem4, "Oxygen_Sensor_layout");
    o2->hide();
    Combo(o2, "ComboBoxO2",
          {QStringLiteral("0-1V Signal"), QStringLiteral("Innovate MTX-L"), QStringLiteral("0-5V Signal"),
           QStringLiteral("AEM 30-41,42,XX")});
    Combo(o2, "ComboBoxO2Output", {QStringLiteral("V"), QStringLiteral("AFR"), QStringLiteral("Lambda")});
    Box(o2, "O2Ref_numbox", 0, 255, 25);
    Box(o2, "O2Offset_numbox", -255, 255, 0);

    // TPS panel.
    auto* tps = Make<TLayout>(F.TabItem4, "TPS_Setup_layout");
    tps->hide();
    Combo(tps, "ComboBoxTpsSetup", {QStringLiteral("%"), QStringLiteral("°")});
    Make<QLabel>(tps, "TpsMin_lbl", QStringLiteral("Min="));
    Make<QLabel>(tps, "TpsMax_lbl", QStringLiteral("Max="));
}
