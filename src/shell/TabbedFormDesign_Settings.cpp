// The settings components of the main window's design: in the dashboard's settings area (below
// the meter card) the transfer characteristic TracksChart, the word buttons, the +/- editor and
// the preset choice; the bindings and animations of the read and write buttons the pages carry;
// the table panel's defaults button; the more page's service taps and counts option. Each
// component carries its design name as its Qt object name.
#include "platform/Chart.h"
#include "shell/DesignKit.h"
#include "shell/Icons.h"
#include "shell/SettingsWidgets.h"
#include "shell/TabbedForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <algorithm>

namespace {

using namespace shell;
using namespace shell::design;

constexpr int kButtonHeight = 38;  // touch-sized
constexpr int kGap = 4;
constexpr int kMargin = 8;

// Curve colours, shared by the chart and the word buttons that shape each curve.
constexpr uint32_t kTrack1Colour = 0xFF71A0DA;
constexpr uint32_t kTrack2Colour = 0xFFEC859D;
constexpr uint32_t kWotColour = 0xFFF90101;
constexpr uint32_t kAtColour = 0xFF696969;  // dim grey
constexpr uint32_t kAngleColour = 0xFF960BC2;

TWordButton* WordButton(QWidget* parent, QButtonGroup* group, const char* name, const char* caption,
                        uint32_t accent, QRect geometry)
{
    auto* b = Make<TWordButton>(parent, name, QString::fromUtf8(caption), accent);
    b->setGeometry(geometry);
    group->addButton(b);
    return b;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption, uint32_t colour = kTextMain)
{
    auto* box = Make<QCheckBox>(parent, name, caption);
    box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-size: 16px; spacing: 10px; }"
                                      "QCheckBox::indicator { width: 26px; height: 26px; }")
                           .arg(Argb(colour).name()));
    return box;
}

// The flash of a button's icon: from the light picture back to the resting one.
void IconFlash(platform::Animation& ani, QWidget* button, const char* imageName, int tag, double delay = 0.0)
{
    ani.Tag = tag;
    ani.Delay = delay;
    ani.Duration = 0.3;
    auto* image = button ? button->findChild<TImage*>(QString::fromLatin1(imageName)) : nullptr;
    if (image) ani.OnProcess = [image](double, double progress) { image->SetBlend(progress); };
}


}  // namespace

void BuildSettingsDesign(TTabbedForm& F)
{
    const int w = kClientWidth;
    const auto bindReadTab = [&F](TRect* rect) {
        if (rect) QObject::connect(rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.ReadTab_rectClick(s); });
    };
    const auto bindReadTabFinish = [&F](platform::Animation& ani) {
        ani.OnFinish = [&F](platform::Animation& a) { F.ReadTab_aniFinish(a); };
    };

    // ---- the read and write buttons of the dashboard's top row and of the table page ------
    for (TRect* r : {F.ReadTab_rect, F.WriteTab_rect, F.DashReadTab_rect, F.DashWriteTab_rect}) bindReadTab(r);
    IconFlash(F.WriteTab_ani, F.WriteTab_rect, "WriteTab_img", 1);
    IconFlash(F.DashReadTab_ani, F.DashReadTab_rect, "DashReadTab_img", 2);
    IconFlash(F.DashWriteTab_ani, F.DashWriteTab_rect, "DashWriteTab_img", 3);
    for (platform::Animation* a : {&F.WriteTab_ani, &F.DashReadTab_ani, &F.DashWriteTab_ani}) bindReadTabFinish(*a);

    // The engine-temperature button of the top row: hidden; its animation loops until a second tap.
    F.DashEngineTemp_rect = Make<TRect>(F.Menu_lay, "DashEngineTemp_rect");
    F.DashEngineTemp_rect->setGeometry(134, 5, 54, 54);
    F.DashEngineTemp_rect->Tag = 4;
    F.DashEngineTemp_rect->hide();
    bindReadTab(F.DashEngineTemp_rect);
    F.DashEngineTemp_ani.Tag = 4;
    F.DashEngineTemp_ani.Duration = 0.3;
    F.DashEngineTemp_ani.Loop = true;
    bindReadTabFinish(F.DashEngineTemp_ani);

    // The correction chart's own read and write buttons: hidden with their panel; their
    // animations are bound but nothing starts them.
    QWidget* chartPanel = F.findChild<TRect*>(QStringLiteral("DashChart_rect"));
    if (!chartPanel) chartPanel = F.TabItem4;
    F.RoundRect6 = Make<TRect>(chartPanel, "RoundRect6");
    F.RoundRect7 = Make<TRect>(chartPanel, "RoundRect7");
    F.RoundRect6->Tag = 2;
    F.RoundRect7->Tag = 3;
    for (TRect* r : {F.RoundRect6, F.RoundRect7}) {
        r->hide();
        bindReadTab(r);
    }
    F.BitmapAnimation3.Tag = 2;
    F.BitmapAnimation4.Tag = 3;
    bindReadTabFinish(F.BitmapAnimation3);
    bindReadTabFinish(F.BitmapAnimation4);

    // ---- the dashboard's settings area: chart, word buttons, editor, preset choice --------
    // The chart takes what the rows below leave of the area.
    constexpr int editorHeight = 44;
    const int rowsHeight = kGap + 2 * (2 * kButtonHeight + 2 * kGap) + editorHeight + kGap + kButtonHeight;
    const int chartHeight = kPageHeight - kDashSettingsTop - rowsHeight - kGap;
    int y = kDashSettingsTop;
    F.TracksChart = Make<platform::Chart>(F.TabItem4, "TracksChart");
    F.TracksChart->setGeometry(0, y, w, chartHeight);
    F.TracksChart->SetLegendVisible(false);
    F.TracksChart->SetTheme(kWindow, kTextDim, kCardStroke);
    F.TracksChart->SetFixedAxis(platform::Chart::Axis::Bottom, 0, 90, 10);
    F.TracksChart->SetFixedAxis(platform::Chart::Axis::Left, 0, 5.5, 1);
    F.TracksChart->AddLineSeries(QStringLiteral("Track1Series"), kTrack1Colour, 2);
    F.TracksChart->AddLineSeries(QStringLiteral("Track2Series"), kTrack2Colour, 2);
    F.TracksChart->AddLineSeries(QStringLiteral("WotSeries"), kWotColour, 3);
    F.TracksChart->AddLineSeries(QStringLiteral("AtSeries"), kAtColour, 1);
    F.TracksChart->AddLineSeries(QStringLiteral("AngleSeries"), kAngleColour, 2);
    // The live angle line moves ten times a second: the chart draws it itself, so that a move
    // repaints only the line's old and new place.
    F.TracksChart->SetOverlay(TTabbedForm::TracksSeries::Angle, true);
    // Until the first refresh Out1 shows the start-up curve.
    for (QPointF p : {QPointF(0, 0.147), QPointF(22.5, 4.848), QPointF(22.5, 4.848), QPointF(90, 4.848)})
        F.TracksChart->AddPoint(TTabbedForm::TracksSeries::Track1, p.x(), p.y());
    y += chartHeight + kGap;

    F.ChooseButtons = new QButtonGroup(&F);
    F.ChooseButtons->setObjectName(QStringLiteral("ChooseButtons"));
    F.ChooseButtons->setExclusive(true);

    // Out1: the rise from Min to V at the knee angle, then Max up to 90 degrees.
    const int col2 = (w - 2 * kMargin - kGap) / 2;
    const auto cell2 = [&](int c, int r) { return QRect(kMargin + c * (col2 + kGap), r * (kButtonHeight + kGap), col2, kButtonHeight); };
    F.Layout44 = Make<TLayout>(F.TabItem4, "Layout44");
    F.Layout44->setGeometry(0, y, w, 2 * kButtonHeight + kGap);
    F.RB_OUT1_MIN = WordButton(F.Layout44, F.ChooseButtons, "RB_OUT1_MIN", "Min=0.00", kTrack1Colour, cell2(0, 0));
    F.RB_OUT1 = WordButton(F.Layout44, F.ChooseButtons, "RB_OUT1", "V=0.00V", kTrack1Colour, cell2(1, 0));
    F.RbHyst2 = WordButton(F.Layout44, F.ChooseButtons, "RbHyst2", "α hyst=24,1°", kTrack1Colour, cell2(0, 1));
    F.Track1MaxRB = WordButton(F.Layout44, F.ChooseButtons, "Track1MaxRB", "Max=0.00", kTrack1Colour, cell2(1, 1));
    F.HystV_lbl = Make<TText>(F.Layout44, "HystV_lbl", QStringLiteral("Hyst V=0.00V"));
    F.HystV_lbl->hide();
    y += 2 * kButtonHeight + 2 * kGap;

    // Out2: Min up to its start angle, the rise to WotV at the wot angle, on to Max.
    const int col3 = (w - 2 * kMargin - 2 * kGap) / 3;
    const auto cell3 = [&](int c, int r) { return QRect(kMargin + c * (col3 + kGap), r * (kButtonHeight + kGap), col3, kButtonHeight); };
    F.Layout45 = Make<TLayout>(F.TabItem4, "Layout45");
    F.Layout45->setGeometry(0, y, w, 2 * kButtonHeight + kGap);
    F.Track2MinRB = WordButton(F.Layout45, F.ChooseButtons, "Track2MinRB", "Min=0.00", kTrack2Colour, cell3(0, 0));
    F.Alpha2RB = WordButton(F.Layout45, F.ChooseButtons, "Alpha2RB", "α°=15.0", kTrack2Colour, cell3(1, 0));
    F.RB_OUT2 = WordButton(F.Layout45, F.ChooseButtons, "RB_OUT2", "WotV=0.00V", kTrack2Colour, cell3(2, 0));
    F.RB_AlphaWot = WordButton(F.Layout45, F.ChooseButtons, "RB_AlphaWot", "wot°=15.0", kWotColour, cell3(0, 1));
    F.RB_OUT_WOT_MAX_ANGLE =
        WordButton(F.Layout45, F.ChooseButtons, "RB_OUT_WOT_MAX_ANGLE", "Max°=90.0", kWotColour, cell3(1, 1));
    F.Track2MaxRB = WordButton(F.Layout45, F.ChooseButtons, "Track2MaxRB", "Max=0.00", kWotColour, cell3(2, 1));
    y += 2 * kButtonHeight + 2 * kGap;

    // AT: hidden; nothing shows it.
    F.Rectangle39 = Make<TRect>(F.TabItem4, "Rectangle39");
    F.Rectangle39->setGeometry(0, y, w, kButtonHeight);
    F.RB_AT_MIN = WordButton(F.Rectangle39, F.ChooseButtons, "RB_AT_MIN", "Min=0.00", kAtColour, cell2(0, 0));
    F.RB_AT = WordButton(F.Rectangle39, F.ChooseButtons, "RB_AT", "K=0.00", kAtColour, cell2(1, 0));
    F.RB_AT_MIN->hide();
    F.RB_AT->hide();
    F.Rectangle39->hide();

    // The editor row: minus, the angle offset, plus.
    F.Layout10 = Make<TLayout>(F.TabItem4, "Layout10");
    F.Layout10->setGeometry(0, y, w, editorHeight);
    F.MinusBtn = Make<TSpeedButton>(F.Layout10, "MinusBtn", QStringLiteral("-"));
    F.MinusBtn->setGeometry(kMargin, 0, 76, editorHeight);
    F.MinusBtn->Tag = 0;
    F.PlusBtn = Make<TSpeedButton>(F.Layout10, "PlusBtn", QStringLiteral("+"));
    F.PlusBtn->setGeometry(w - kMargin - 76, 0, 76, editorHeight);
    F.PlusBtn->Tag = 1;
    F.RbAlpha = WordButton(F.Layout10, F.ChooseButtons, "RbAlpha", "α°=-10.0", kAccent,
                           QRect(kMargin + 76 + kGap, (editorHeight - kButtonHeight) / 2, w - 2 * (kMargin + 76 + kGap), kButtonHeight));
    F.RbAlpha->setChecked(true);
    for (TSpeedButton* b : {F.MinusBtn, F.PlusBtn}) {
        QObject::connect(b, &TSpeedButton::MouseDown, &F, [&F](QWidget* s) { F.MinusBtnMouseDown(s); });
        QObject::connect(b, &TSpeedButton::Click, &F, [&F](QWidget* s) { F.MinusBtnClick(s); });
        QObject::connect(b, &TSpeedButton::MouseUp, &F, [&F](QWidget* s) { F.MinusBtnMouseUp(s); });
    }
    F.TimerPlusMinusButtons.SetEnabled(false);
    F.TimerPlusMinusButtons.SetInterval(100);
    F.TimerPlusMinusButtons.OnTimer = [&F] { F.TimerPlusMinusButtonsTimer(&F); };
    // The hidden fixed-ratio options.
    F.K1Fixed_checkbox = CheckBox(F.Layout10, "K1Fixed_checkbox", QStringLiteral("K1"));
    F.K2Fixed_checkbox = CheckBox(F.Layout10, "K2Fixed_checkbox", QStringLiteral("K2"));
    for (QCheckBox* box : {F.K1Fixed_checkbox, F.K2Fixed_checkbox}) {
        box->setChecked(false);
        box->hide();
        QObject::connect(box, &QCheckBox::stateChanged, &F, [&F, box] { F.K2Fixed_checkboxChange(box); });
    }
    y += editorHeight + kGap;

    // The preset choice and the radio button that lets +/- step it.
    const int presetHeight = kButtonHeight;
    F.Settings_rb = WordButton(F.TabItem4, F.ChooseButtons, "Settings_rb", "±", kAccent,
                               QRect(kMargin, y, 76, presetHeight));
    F.SettingsCombo = Make<QComboBox>(F.TabItem4, "SettingsCombo");
    F.SettingsCombo->setGeometry(kMargin + 76 + kGap, y, w - 2 * kMargin - 76 - kGap, presetHeight);
    F.SettingsCombo->addItems({QStringLiteral("Мои/Mine"), QStringLiteral("BMW 4pin"), QStringLiteral("BMW 3pin")});
    F.SettingsCombo->setCurrentIndex(-1);  // no choice until the first read or the user's own
    F.SettingsCombo->setPlaceholderText(QStringLiteral("Мои/Mine · BMW"));
    QObject::connect(F.SettingsCombo, &QComboBox::currentIndexChanged, &F, [&F] { F.SettingsComboChange(F.SettingsCombo); });

    // ---- the table page's slide-in panel: the defaults button, in a row of its own ---------
    const int panelHeight = F.TabMore_layt->height();
    F.TabMore_layt->resize(w, panelHeight + 56);
    auto* defaultsRow = Card(F.TabMore_layt, "", QRect(6, panelHeight, w - 12, 52), kPanel, 14);
    F.Defaults_rct = RoundIconButton(defaultsRow, "Defaults_rct", "Defaults_img", icons::Defaults(IconFlash()),
                                icons::Defaults(IconRest()), QRect((defaultsRow->width() - 44) / 2, 4, 44, 44));
    IconFlash(F.Defaults_ani, F.Defaults_rct, "Defaults_img", 0, 0.1);
    QObject::connect(F.Defaults_rct, &TRect::Clicked, &F, [&F](QWidget* s) { F.Defaults_rctClick(s); });
    F.Defaults_ani.OnFinish = [&F](platform::Animation& a) { F.Defaults_aniFinish(a); };

    // ---- the more page: service taps on its background and the counts option -------------
    F.Rectangle16 = F.findChild<TRect*>(QStringLiteral("Rectangle16"));
    if (!F.Rectangle16) {
        F.Rectangle16 = Make<TRect>(F.TabItem5, "Rectangle16");
        F.Rectangle16->setGeometry(0, 0, w, kPageHeight);
        F.Rectangle16->SetSolid(kWindow);
    }
    QObject::connect(F.Rectangle16, &TRect::Clicked, &F, [&F](QWidget* s) { F.Rectangle16Click(s); });
    // It shows only in service mode, on the page's grey.
    F.InCounts_CheckBox = CheckBox(F.Rectangle16, "InCounts_CheckBox", QStringLiteral("В отсчетах"), kServiceText);
    F.InCounts_CheckBox->setGeometry(kMargin + 12, kPageHeight - 110, 220, kButtonHeight);
    F.InCounts_CheckBox->hide();
    QObject::connect(F.InCounts_CheckBox, &QCheckBox::stateChanged, &F, [&F] { F.InCounts_CheckBoxChange(F.InCounts_CheckBox); });
}
