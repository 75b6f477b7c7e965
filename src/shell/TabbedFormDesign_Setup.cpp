// The dashboard's setup panels (correction, O2 sensor, TPS): hidden in the design; each opens
// over the dashboard below its top row and closes with its OK. Their values are kept in the
// program-state file; their captions come from the language texts.
#include "shell/DesignKit.h"
#include "shell/TabbedForm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace shell;
using namespace shell::design;

QDoubleSpinBox* Box(QWidget* parent, const char* name, double min, double max, double value, QRect geometry)
{
    auto* box = Make<QDoubleSpinBox>(parent, name);
    box->setDecimals(0);
    box->setRange(min, max);
    box->setValue(value);
    box->setGeometry(geometry);
    return box;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, QRect geometry)
{
    auto* box = Make<QComboBox>(parent, name);
    box->addItems(items);
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
    box->setGeometry(geometry);
    return box;
}

// The panel: hidden, a rounded sheet with its title at the top and its OK button at the foot.
TLayout* Panel(TTabbedForm& F, const char* name, const char* titleName, const char* okName)
{
    auto* panel = Make<TLayout>(F.TabItem4, name);
    panel->setGeometry(0, kMenuHeight, kClientWidth, kPageHeight - kMenuHeight);
    Card(panel, "", QRect(6, 4, kClientWidth - 12, panel->height() - 10), kPanel, 16);
    Label(panel, titleName, QRect(20, 14, kClientWidth - 40, 30), 18, kAccent, true);
    auto* ok = Make<QPushButton>(panel, okName, QStringLiteral("OK"));
    ok->setGeometry(kClientWidth - 126, panel->height() - 62, 104, 44);
    QObject::connect(ok, &QPushButton::clicked, &F, [&F, ok] { F.BtnOkClosesViewClick(ok); });
    panel->hide();
    return panel;
}

}  // namespace

void BuildSetupPanelsDesign(TTabbedForm& F)
{
    const int w = kClientWidth;

    // Correction setup panel: the airflow meter's direction, the limits and the correction type.
    TLayout* corr = Panel(F, "Corr_Setup_layout", "AutocorrSetup_lbl", "Button6");
    F.Corr_Setup_layout = corr;
    Combo(corr, "ComboBoxAutoCorrType",
          {QStringLiteral("Tab"), QStringLiteral("ECT"), QStringLiteral("IAT"), QStringLiteral("Сглаживание/Smoothing MAF")},
          QRect(24, 56, w - 48, 36));
    Label(corr, "VafMode1_lbl", QRect(24, 102, w - 48, 22), 14, kTextDim);
    Label(corr, "VafMode2_lbl", QRect(24, 124, w - 48, 22), 14, kTextDim);
    auto* rise = Make<QRadioButton>(corr, "VRise_rb");
    rise->setGeometry(24, 150, 150, 36);
    Make<QRadioButton>(corr, "VFall_rb")->setGeometry(180, 150, w - 204, 36);
    rise->setChecked(true);
    Label(corr, "MafPulsations_lbl", QRect(24, 198, w - 150, 36), 15);
    Box(corr, "MafPulsations_nbox", 0, 255, 10, QRect(w - 118, 198, 94, 36));
    Label(corr, "AutocorrIntervals_lbl", QRect(24, 244, w - 48, 26), 15);
    Label(corr, "Fast_lbl", QRect(24, 276, 80, 36), 15, kTextDim);
    Box(corr, "Fast_nbox", 0, 255, 2, QRect(104, 276, 80, 36));
    Label(corr, "Fine_lbl", QRect(204, 276, 80, 36), 15, kTextDim);
    Box(corr, "Fine_nbox", 0, 255, 4, QRect(w - 104, 276, 80, 36));
    Label(corr, "ForcedIdle_lbl", QRect(24, 326, w - 48, 26), 15);
    Box(corr, "ForcedIdleRpm_nbox", 0, 6000, 1500, QRect(24, 358, 120, 36));
    Box(corr, "ForcedIdleTps_nbox", 0, 255, 2, QRect(160, 358, 80, 36));

    // O2 sensor panel: the sensor type, units, offset, and the autocorrection's reference grid.
    TLayout* o2 = Panel(F, "Oxygen_Sensor_layout", "OsSettings_lbl", "BtnOkClosesView");
    F.Oxygen_Sensor_layout = o2;
    Label(o2, "OsType_lbl", QRect(24, 56, 110, 36), 15, kTextDim);
    F.ComboBoxO2 = Combo(o2, "ComboBoxO2",
                         {QStringLiteral("0-1V Signal"), QStringLiteral("Innovate MTX-L"), QStringLiteral("0-5V Signal"),
                          QStringLiteral("AEM 30-41,42,XX")},
                         QRect(140, 56, w - 164, 36));
    Label(o2, "O2Units_lbl", QRect(24, 100, 110, 36), 15, kTextDim);
    Combo(o2, "ComboBoxO2Output", {QStringLiteral("V"), QStringLiteral("AFR"), QStringLiteral("Lambda")},
          QRect(140, 100, w - 164, 36));
    Label(o2, "O2Offset_lbl", QRect(24, 144, 110, 36), 15, kTextDim);
    Box(o2, "O2Offset_numbox", -255, 255, 0, QRect(140, 144, 90, 36))->setReadOnly(true);
    Label(o2, "OsRefValues_lbl", QRect(24, 186, w - 48, 40), 14, kTextMain);
    F.StringGrid2 = Make<QTableWidget>(o2, "StringGrid2", 100, 15);
    F.StringGrid2->setGeometry(20, 230, w - 40, 200);
    Box(o2, "O2Ref_numbox", 0, 255, 25, QRect(20, o2->height() - 116, 90, 44));
    auto* fill = Make<QPushButton>(o2, "FillO2RefGrid_btn");
    fill->setGeometry(118, o2->height() - 116, w - 138, 44);
    auto* test = Make<QPushButton>(o2, "OsTest_btn");
    test->setGeometry(20, o2->height() - 62, w - 160, 44);
    QObject::connect(test, &QPushButton::clicked, &F, [&F, test] { F.BtnOkClosesViewClick(test); });

    // TPS setup panel: calibration at fully open throttle and the display units; the Ref box
    // with the TPS range is hidden.
    TLayout* tps = Panel(F, "TPS_Setup_layout", "TpsSetup_lbl", "Button4");
    F.TPS_Setup_layout = tps;
    auto* open = Make<QRadioButton>(tps, "Open_rb");
    open->setGeometry(24, 60, w - 48, 36);
    open->setChecked(true);
    auto* closedRow = Make<TLayout>(tps, "Layout37");
    closedRow->setGeometry(24, 100, w - 48, 36);
    Make<QRadioButton>(closedRow, "Closed_rb")->setGeometry(0, 0, w - 48, 36);
    closedRow->hide();
    Make<QPushButton>(tps, "Calibrate_btn")->setGeometry(24, 108, w - 48, 48);
    Label(tps, "TpsUnits_lbl", QRect(24, 176, 140, 36), 15, kTextDim);
    Combo(tps, "ComboBoxTpsSetup", {QStringLiteral("%"), QStringLiteral("°")}, QRect(170, 176, w - 194, 36));
    auto* refBox = Card(tps, "Rectangle28", QRect(24, 228, w - 48, 96), kCard, 12);
    auto* tpsMin = Make<QLabel>(refBox, "TpsMin_lbl", QStringLiteral("Min="));
    auto* tpsMax = Make<QLabel>(refBox, "TpsMax_lbl", QStringLiteral("Max="));
    tpsMin->setGeometry(12, 56, 140, 30);
    tpsMax->setGeometry(170, 56, 140, 30);
    refBox->hide();
}
