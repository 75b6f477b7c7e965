// The dashboard's setup panels (correction, O2 sensor, TPS): hidden in the design; each opens
// over the dashboard below its top row and closes with its OK. Their values are kept in the
// program-state file; their captions come from the language texts.
#include "shell/DesignKit.h"
#include "shell/TabbedForm.h"
#include "platform/Animation.h"
#include "platform/Chart.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <functional>
#include <tuple>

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


// A two-state switch: a capsule with a round knob, left clear, right checked.
class TSwitch final : public QAbstractButton {
public:
    explicit TSwitch(QWidget* parent) : QAbstractButton(parent) { setCheckable(true); }
    QSize sizeHint() const override { return {64, 36}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
        const double r = track.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(Argb(isChecked() ? kAccent : 0xFF4A4F57));
        p.drawRoundedRect(track, r, r);
        const double d = track.height() - 6;
        const double x = isChecked() ? track.right() - 3 - d : track.left() + 3;
        p.setBrush(Argb(isEnabled() ? 0xFFFFFFFF : 0xFF9AA0A6));
        p.drawEllipse(QRectF(x, track.top() + 3, d, d));
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A fade-in of a setup panel: opacity 0 to 0.95 in 0.3 s.
void PanelFade(platform::Animation& ani, QWidget* panel, std::function<void(platform::Animation&)> finish)
{
    ani.Duration = 0.3;
    ani.StartValue = 0.0;
    ani.StopValue = 0.95;
    ani.OnProcess = [panel](double value, double) { SetOpacity(panel, value); };
    ani.OnFinish = std::move(finish);
}

const char* const kTouchStyle = R"(
QRadioButton { font-size: 16px; min-height: 44px; }
QRadioButton::indicator { width: 24px; height: 24px; }
#Calibrate_btn {
    background: #F6D367; color: #202124; border-color: #F6D367; font-size: 17px; font-weight: bold;
}
#Calibrate_btn:pressed { background: #D9B74F; }
#FillO2RefGrid_btn { font-weight: bold; }
QComboBox { min-height: 36px; }
)";

// The O2 sensor panel: the sensor type, units and offset dial, and the autocorrection's
// reference grid with its fill value.
void BuildO2Panel(TTabbedForm& F)
{
    const int w = kClientWidth;
    TLayout* o2 = Panel(F, "Oxygen_Sensor_layout", "OsSettings_lbl", "BtnOkClosesView");
    F.Oxygen_Sensor_layout = o2;
    o2->setStyleSheet(QString::fromLatin1(kTouchStyle));
    Label(o2, "OsType_lbl", QRect(24, 56, 100, 40), 15, kTextDim);
    F.ComboBoxO2 = Combo(o2, "ComboBoxO2",
                         {QStringLiteral("0-1V Signal"), QStringLiteral("Innovate MTX-L"), QStringLiteral("0-5V Signal"),
                          QStringLiteral("AEM 30-41,42,XX")},
                         QRect(128, 56, w - 152, 40));
    Label(o2, "O2Units_lbl", QRect(24, 104, 100, 40), 15, kTextDim);
    F.ComboBoxO2Output = Combo(o2, "ComboBoxO2Output", {QStringLiteral("V"), QStringLiteral("AFR"), QStringLiteral("Lambda")},
                               QRect(128, 104, w - 152, 40));

    // The offset: an endless dial in 45 degree notches around its read-only number.
    Label(o2, "O2Offset_lbl", QRect(24, 180, 100, 40), 15, kTextDim);
    F.OffsetO2_dial = Make<QDial>(o2, "OffsetO2_dial");
    F.OffsetO2_dial->setGeometry(150, 150, 100, 100);
    F.OffsetO2_dial->setRange(-4, 4);
    F.OffsetO2_dial->setSingleStep(1);
    F.OffsetO2_dial->setPageStep(1);
    F.OffsetO2_dial->setWrapping(true);
    F.OffsetO2_dial->setNotchesVisible(true);
    F.OffsetO2_dial->setValue(0);
    F.O2Offset_numbox = Box(o2, "O2Offset_numbox", -255, 255, 0, QRect(166, 182, 68, 36));
    F.O2Offset_numbox->setReadOnly(true);
    F.O2Offset_numbox->setAlignment(Qt::AlignCenter);
    F.O2Offset_numbox->setFocusPolicy(Qt::NoFocus);
    SetHitTest(F.O2Offset_numbox, false);
    Label(o2, "O2OffsetHint_lbl", QRect(262, 180, w - 286, 40), 13, kTextDim)->setText(QStringLiteral("↺ +1   ↻ −1"));

    // The reference grid: every cell at a readable size, scrolled in its frame.
    Label(o2, "OsRefValues_lbl", QRect(24, 254, w - 48, 40), 14, kTextMain);
    auto* frame = Make<QScrollArea>(o2, "O2Grid_scroll");
    frame->setGeometry(20, 296, w - 40, 158);
    frame->setWidgetResizable(false);
    frame->setStyleSheet(QStringLiteral("QScrollArea { background: #E8EAED; border: 1px solid #40454C; border-radius: 6px; }"));
    F.StringGrid2 = new QTableWidget(100, 15);
    F.StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    // The grid takes its cell size from its own size when it is attached: 44 x 26 pixels.
    F.StringGrid2->resize(44 * 16, 26 * 100);
    F.StringGrid2->setFrameShape(QFrame::NoFrame);
    F.StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    F.StringGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    F.StringGrid2->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #E8EAED; color: #000000; gridline-color: #B0B5BB; border: none; border-radius: 0; }"));
    // A tap on the selected cell edits it, as a finger cannot easily double-tap a small cell.
    F.StringGrid2->setEditTriggers(F.StringGrid2->editTriggers() | QAbstractItemView::SelectedClicked);
    frame->setWidget(F.StringGrid2);
    // The scroll area makes its content fill its own background. Inside the panel's opacity
    // effect Qt takes such an opaque child for painted elsewhere and leaves it out of the faded
    // picture of the panel, so the dashboard would show where the cells are. The frame's fill
    // lies behind the cells instead.
    F.StringGrid2->setAutoFillBackground(false);
    // A drag scrolls the grid; a tap still selects its cell and a tap on the selected cell edits it.
    ScrollByFinger(frame);

    F.O2Ref_numbox = Box(o2, "O2Ref_numbox", 0, 255, 25, QRect(20, o2->height() - 114, 90, 44));
    F.O2Ref_numbox->setAlignment(Qt::AlignCenter);
    F.FillO2RefGrid_btn = Make<QPushButton>(o2, "FillO2RefGrid_btn");
    F.FillO2RefGrid_btn->setGeometry(118, o2->height() - 114, w - 138, 44);
    auto* test = Make<QPushButton>(o2, "OsTest_btn");
    test->setGeometry(20, o2->height() - 62, w - 160, 44);
    QObject::connect(test, &QPushButton::clicked, &F, [&F, test] { F.BtnOkClosesViewClick(test); });

    PanelFade(F.OS_Setup_ani, o2, [&F](platform::Animation& a) { F.OS_Setup_aniFinish(a); });
    QObject::connect(F.OxBase_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.OxBase_rectClick(s); });
    QObject::connect(F.ComboBoxO2, &QComboBox::currentIndexChanged, &F, [&F] { F.ComboBoxO2Change(F.ComboBoxO2); });
    QObject::connect(F.ComboBoxO2Output, &QComboBox::currentIndexChanged, &F,
                     [&F] { F.ComboBoxO2OutputChange(F.ComboBoxO2Output); });
    QObject::connect(F.O2Offset_numbox, &QDoubleSpinBox::valueChanged, &F,
                     [&F] { F.O2Offset_numboxChange(F.O2Offset_numbox); });
    QObject::connect(F.FillO2RefGrid_btn, &QPushButton::clicked, &F,
                     [&F] { F.FillO2RefGrid_btnClick(F.FillO2RefGrid_btn); });
    QObject::connect(F.OffsetO2_dial, &QDial::valueChanged, &F, [&F] { F.OffsetO2_dialChange(F.OffsetO2_dial); });
}

// The TPS setup panel: calibration at fully open throttle and the display units; the Ref input
// box with the TPS range, and the closed-throttle and single-point buttons, are kept hidden.
void BuildTpsPanel(TTabbedForm& F)
{
    const int w = kClientWidth;
    TLayout* tps = Panel(F, "TPS_Setup_layout", "TpsSetup_lbl", "Button4");
    F.TPS_Setup_layout = tps;
    tps->setStyleSheet(QString::fromLatin1(kTouchStyle));

    F.Open_rb = Make<QRadioButton>(tps, "Open_rb");
    F.Open_rb->setGeometry(24, 58, w - 48, 44);
    F.Open_rb->setChecked(true);
    auto* closedRow = Make<TLayout>(tps, "Layout37");
    closedRow->setGeometry(24, 102, w - 48, 44);
    F.Closed_rb = Make<QRadioButton>(closedRow, "Closed_rb");
    F.Closed_rb->setGeometry(0, 0, w - 48, 44);
    closedRow->hide();
    auto* throttleGroup = new QButtonGroup(tps);  // the two sit in different layouts
    throttleGroup->setObjectName(QStringLiteral("ThrottlePosition_group"));
    throttleGroup->addButton(F.Open_rb);
    throttleGroup->addButton(F.Closed_rb);
    F.Calibrate_btn = Make<QPushButton>(tps, "Calibrate_btn");
    F.Calibrate_btn->setGeometry(24, 112, w - 48, 56);
    Label(tps, "TpsCalibrateHint_lbl", QRect(24, 174, w - 48, 54), 13, kTextDim)
        ->setText(QStringLiteral("Fully open the throttle, then press the button.\n"
                                 "Полностью откройте дроссель и нажмите кнопку."));
    int x = 24;
    for (auto [button, name, caption] : {std::tuple{&F.Max_btn, "Max_btn", "MAX"}, {&F.Min_btn, "Min_btn", "MIN"},
                                         {&F.KickDown_btn, "KickDown_btn", "Kickdown"}}) {
        *button = Make<QPushButton>(tps, name, QString::fromLatin1(caption));
        (*button)->setGeometry(x, 236, (w - 64) / 3, 44);
        (*button)->hide();
        x += (w - 64) / 3 + 8;
    }

    Label(tps, "TpsUnits_lbl", QRect(24, 240, 130, 40), 15, kTextDim);
    F.ComboBoxTpsSetup = Combo(tps, "ComboBoxTpsSetup", {QStringLiteral("%"), QStringLiteral("°")}, QRect(160, 240, w - 184, 40));

    // The Ref input: a reference voltage (switch clear) or an O2 or IAT signal (switch set).
    F.Rectangle28 = Card(tps, "Rectangle28", QRect(24, 298, w - 48, 148), kCard, 12);
    Label(F.Rectangle28, "RefInput_lbl", QRect(14, 8, F.Rectangle28->width() - 28, 26), 15, kTextMain, true)
        ->setText(QStringLiteral("Вход REF Input"));
    F.Label8 = Label(F.Rectangle28, "Label8", QRect(14, 44, 130, 40), 14, kTextMain, false, Qt::AlignRight | Qt::AlignVCenter);
    F.Label8->setText(QStringLiteral("Reference/Опорное"));
    F.RefSwitch = Make<TSwitch>(F.Rectangle28, "RefSwitch");
    F.RefSwitch->setGeometry((F.Rectangle28->width() - 64) / 2, 46, 64, 36);
    F.Label9 = Label(F.Rectangle28, "Label9", QRect(F.Rectangle28->width() - 144, 44, 130, 40), 14);
    F.Label9->setText(QStringLiteral("O2/IAT"));
    auto* tpsMin = Make<QLabel>(F.Rectangle28, "TpsMin_lbl", QStringLiteral("Min="));
    auto* tpsMax = Make<QLabel>(F.Rectangle28, "TpsMax_lbl", QStringLiteral("Max="));
    tpsMin->setGeometry(14, 100, 140, 30);
    tpsMax->setGeometry(F.Rectangle28->width() / 2 + 8, 100, 140, 30);
    for (QLabel* l : {tpsMin, tpsMax}) l->setStyleSheet(QStringLiteral("color: #9AA0A6; font-size: 14px;"));
    F.Rectangle28->hide();

    // The dashboard's angle spin box (hidden): its change sends the angle offset.
    F.Angle_SpinBox = Make<QDoubleSpinBox>(F.TabItem4, "Angle_SpinBox");
    F.Angle_SpinBox->setRange(-12.5, 12.5);
    F.Angle_SpinBox->setDecimals(1);
    F.Angle_SpinBox->setSingleStep(0.1);
    F.Angle_SpinBox->setValue(0);
    F.Angle_SpinBox->setReadOnly(true);
    F.Angle_SpinBox->setGeometry(8, kMenuHeight + 8, 100, 36);
    F.Angle_SpinBox->hide();

    PanelFade(F.TPS_Setup_ani, tps, [&F](platform::Animation& a) { F.TPS_Setup_aniFinish(a); });
    QObject::connect(F.Throttle_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.Throttle_rectClick(s); });
    for (QPushButton* b : {F.Calibrate_btn, F.Max_btn, F.Min_btn, F.KickDown_btn})
        QObject::connect(b, &QPushButton::clicked, &F, [&F, b] { F.Calibrate_btnClick(b); });
    QObject::connect(F.RefSwitch, &QAbstractButton::clicked, &F, [&F] { F.RefSwitchClick(F.RefSwitch); });
    QObject::connect(F.Angle_SpinBox, &QDoubleSpinBox::valueChanged, &F, [&F] { F.Angle_SpinBoxChange(F.Angle_SpinBox); });
    QObject::connect(F.SmoothTps_nb, &QDoubleSpinBox::valueChanged, &F, [&F] { F.SmoothTps_nbChange(F.SmoothTps_nb); });
}

// The dashboard's correction controls around the hidden correction value: its dial, the dial's
// modes, the +/- buttons, the openers of the correction setup panel, the MAF window's borders
// and the kick-down switch; all hidden with their cards.
void BuildCorrectionControls(TTabbedForm& F)
{
    QWidget* correction = F.TabItem4->findChild<QWidget*>(QStringLiteral("Correction_rect"));
    QWidget* control = F.TabItem4->findChild<QWidget*>(QStringLiteral("Control_rect"));
    const auto connectClick = [&F](TRect* rect, void (TTabbedForm::*handler)(QObject*)) {
        QObject::connect(rect, &TRect::Clicked, &F, [&F, handler](QWidget* s) { (F.*handler)(s); });
    };
    const auto roundButton = [correction](const char* name, QRect geometry, uint32_t fill) {
        auto* rect = Make<TRect>(correction, name);
        rect->setGeometry(geometry);
        rect->SetSolid(fill);
        rect->SetRadius(-1);
        return rect;
    };

    correction->resize(correction->width(), 164);
    control->resize(control->width(), 140);

    // The endless dial in 45 degree notches; the number box sits in its middle.
    F.Corr_dial = Make<QDial>(correction, "Corr_dial");
    F.Corr_dial->setGeometry(4, 4, 106, 106);
    F.Corr_dial->setRange(-4, 4);
    F.Corr_dial->setSingleStep(1);
    F.Corr_dial->setPageStep(1);
    F.Corr_dial->setWrapping(true);
    F.Corr_dial->setNotchesVisible(true);
    F.Corr_dial->setValue(0);
    F.Corr_dial->hide();
    F.Corr_numbox->raise();
    QObject::connect(F.Corr_dial, &QDial::valueChanged, &F, [&F] { F.Corr_dialChange(F.Corr_dial); });

    F.CorrType_lbl = Label(correction, "CorrType_lbl", QRect(244, 8, correction->width() - 252, 44), 14, kTextDim);
    F.CorrType_lbl->setText(F.ComboBoxAutoCorrType->currentText());
    F.ButtonPlus = Make<QPushButton>(correction, "ButtonPlus", QStringLiteral("+"));
    F.ButtonMinus = Make<QPushButton>(correction, "ButtonMinus", QStringLiteral("-"));
    F.ButtonPlus->setGeometry(116, 64, 52, 44);
    F.ButtonMinus->setGeometry(180, 64, 52, 44);
    F.ButtonPlus->hide();
    F.ButtonMinus->hide();
    QObject::connect(F.ButtonPlus, &QPushButton::clicked, &F, [&F] { F.ButtonPlusClick(F.ButtonPlus); });
    QObject::connect(F.ButtonMinus, &QPushButton::clicked, &F, [&F] { F.ButtonMinusClick(F.ButtonMinus); });

    // The apply and switch buttons' second faces, and the setup panel's opener.
    TRect* roundRect9 = roundButton("RoundRect9", QRect(240, 66, 40, 40), 0xFF2F3338);
    TRect* roundRect10 = roundButton("RoundRect10", QRect(284, 66, 40, 40), 0xFF2F3338);
    F.CorrSetup_rect = roundButton("CorrSetup_rect", QRect(328, 66, 40, 40), 0xFF2F3338);
    F.ShowBordersSliders_rect = roundButton("ShowBordersSliders_rect", QRect(12, 116, 40, 40), 0xFFA7A7A7);
    for (TRect* rect : {roundRect9, roundRect10, F.CorrSetup_rect, F.ShowBordersSliders_rect}) rect->hide();
    connectClick(F.DashApplyToTable_rect, &TTabbedForm::DashApplyToTable_rectClick);
    connectClick(roundRect9, &TTabbedForm::DashApplyToTable_rectClick);
    connectClick(F.DashAutoRect, &TTabbedForm::DashAutoRectClick);
    connectClick(roundRect10, &TTabbedForm::DashAutoRectClick);
    connectClick(F.CorrSetup_rect, &TTabbedForm::CorrSetup_rectClick);
    connectClick(F.ShowBordersSliders_rect, &TTabbedForm::ShowBordersSliders_rectClick);
    F.DashApplyToTable_ani.OnFinish = [&F](platform::Animation& a) { F.DashApplyToTable_aniFinish(a); };

    // The large correction text fades out a second after each change.
    F.CorrTxt_ani.Delay = 1.0;
    F.CorrTxt_ani.Duration = 1.0;
    F.CorrTxt_ani.StartValue = 0.5;
    F.CorrTxt_ani.StopValue = 0.0;
    F.CorrTxt_ani.OnProcess = [&F](double value, double) { SetOpacity(F.Corr_txt, value); };
    F.CorrTxt_ani.OnFinish = [](platform::Animation& a) { a.SetEnabled(false); };

    // The dial's modes: output, offset (the design's choice), min and max.
    F.RadioButton1 = control->findChild<QRadioButton*>(QStringLiteral("RadioButton1"));
    F.RadioButton2 = control->findChild<QRadioButton*>(QStringLiteral("RadioButton2"));
    F.RadioButton3 = Make<QRadioButton>(control, "RadioButton3", QStringLiteral("Min"));
    F.RadioButton4 = Make<QRadioButton>(control, "RadioButton4", QStringLiteral("Max"));
    F.RadioButton3->setGeometry(12, 96, 120, 36);
    F.RadioButton4->setGeometry(140, 96, 120, 36);
    auto* dialType = new QButtonGroup(control);
    dialType->setObjectName(QStringLiteral("DialType"));
    for (QRadioButton* b : {F.RadioButton1, F.RadioButton2, F.RadioButton3, F.RadioButton4}) dialType->addButton(b);
    for (QRadioButton* b : {F.RadioButton1, F.RadioButton3, F.RadioButton4})
        QObject::connect(b, &QRadioButton::toggled, &F, [&F, b] { F.RadioButton1Change(b); });
    auto* corrButton = control->findChild<QPushButton*>(QStringLiteral("Corr_btn"));
    QObject::connect(corrButton, &QPushButton::clicked, &F, [&F, corrButton] { F.CorrSetup_rectClick(corrButton); });

    // The kick-down switch.
    F.KickDown_switch = Make<TSwitch>(control, "KickDown_switch");
    F.KickDown_switch->setGeometry(296, 96, 64, 36);
    QObject::connect(F.KickDown_switch, &QAbstractButton::clicked, &F,
                     [&F] { F.KickDown_switchClick(F.KickDown_switch); });

    // The MAF window: its two track bars with their read-only numbers and the pulsations text.
    QWidget* page = F.TrackBarMafNach->parentWidget();
    F.Borders_rect = Make<TRect>(page, "Borders_rect");
    F.Borders_rect->setGeometry(8, kMenuHeight + 8, kClientWidth - 16, 132);
    F.Borders_rect->SetSolid(kCard);
    F.Borders_rect->SetRadius(12);
    F.TrackBarMafNach->setParent(F.Borders_rect);
    F.TrackBarMafKon->setParent(F.Borders_rect);
    F.TrackBarMafNach->setGeometry(12, 8, kClientWidth - 140, 36);
    F.TrackBarMafKon->setGeometry(12, 50, kClientWidth - 140, 36);
    F.MafBeg_nbox = Box(F.Borders_rect, "MafBeg_nbox", 0, 255, 0, QRect(kClientWidth - 120, 8, 96, 36));
    F.MafEnd_nbox = Box(F.Borders_rect, "MafEnd_nbox", 0, 255, 0, QRect(kClientWidth - 120, 50, 96, 36));
    for (QDoubleSpinBox* box : {F.MafBeg_nbox, F.MafEnd_nbox}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    F.Pulsations_lbl = Label(F.Borders_rect, "Pulsations_lbl", QRect(12, 92, kClientWidth - 40, 32), 14, kTextMain);
    F.Borders_rect->hide();

    // The setup panel's opener animation is set up with the dashboard; its fade-in here.
    PanelFade(F.Corr_Setup_ani, F.Corr_Setup_layout, [&F](platform::Animation& a) { F.Corr_Setup_aniFinish(a); });
    QObject::connect(F.ComboBoxAutoCorrType, &QComboBox::currentIndexChanged, &F,
                     [&F] { F.ComboBoxAutoCorrTypeChange(F.ComboBoxAutoCorrType); });
    F.DashChart->OnClick = [&F] { F.DashChartClick(F.DashChart); };
}

}  // namespace

void BuildSetupPanelsDesign(TTabbedForm& F)
{
    const int w = kClientWidth;

    // Correction setup panel: the airflow meter's direction, the limits and the correction type.
    TLayout* corr = Panel(F, "Corr_Setup_layout", "AutocorrSetup_lbl", "Button6");
    F.Corr_Setup_layout = corr;
    F.ComboBoxAutoCorrType = Combo(corr, "ComboBoxAutoCorrType",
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

    BuildCorrectionControls(F);
    BuildO2Panel(F);
    BuildTpsPanel(F);
}
