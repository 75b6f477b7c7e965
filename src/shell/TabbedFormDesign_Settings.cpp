// The settings components of the main window's design: on the dashboard the read and write
// buttons, the transfer characteristic TracksChart, the word buttons with the +/- editor and the
// preset choice; on the table page its read, write and defaults buttons; on the more page its
// background Rectangle16 with the counts option. Each component carries its design name as its
// Qt object name.
#include "platform/Chart.h"
#include "shell/SettingsWidgets.h"
#include "shell/TabbedForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int kPageWidth = 394;
constexpr int kButtonHeight = 44;  // touch-sized

// Curve colours, shared by the chart and the word buttons that shape each curve.
constexpr uint32_t kTrack1Colour = 0xFF71A0DA;
constexpr uint32_t kTrack2Colour = 0xFFEC859D;
constexpr uint32_t kWotColour = 0xFFF90101;
constexpr uint32_t kAtColour = 0xFF696969;  // dim grey
constexpr uint32_t kAngleColour = 0xFF960BC2;
constexpr uint32_t kNeutralColour = 0xFFF6D367;

template <typename T, typename... Args>
T* Make(QWidget* parent, const char* name, Args&&... args)
{
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A chip with an arrow: down into it for reading from the converter, up out of it for storing.
QPixmap TransferIcon(bool store)
{
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x21, 0x24), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(22, 54, 52, 30), 5, 5);
    for (int x : {32, 48, 64}) p.drawLine(QPointF(x, 84), QPointF(x, 92));
    const double tip = store ? 10 : 50;
    const double tail = store ? 46 : 8;
    p.drawLine(QPointF(48, tail), QPointF(48, tip));
    const double dir = store ? 1 : -1;
    p.drawLine(QPointF(48, tip), QPointF(36, tip + dir * 12));
    p.drawLine(QPointF(48, tip), QPointF(60, tip + dir * 12));
    return pm;
}

// A round arrow: back to the defaults.
QPixmap DefaultsIcon()
{
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x21, 0x24), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawArc(QRectF(20, 20, 56, 56), 90 * 16, 270 * 16);
    p.drawLine(QPointF(48, 20), QPointF(38, 10));
    p.drawLine(QPointF(48, 20), QPointF(38, 30));
    return pm;
}

// A capsule button with an icon; its animation dims and brightens it.
shell::TRect* IconButton(QWidget* parent, const char* name, int tag, const QPixmap& icon, QRect geometry)
{
    auto* rect = Make<shell::TRect>(parent, name);
    rect->setGeometry(geometry);
    rect->Tag = tag;
    rect->SetSolid(kNeutralColour);
    rect->SetRadius(-1);
    rect->setCursor(Qt::PointingHandCursor);
    auto* image = Make<shell::TImage>(rect, (QByteArray(name) + "_img").constData());
    image->SetPixmap(icon);
    const int side = std::min(geometry.width(), geometry.height()) - 8;
    image->setGeometry((geometry.width() - side) / 2, 4, side, side);
    shell::SetHitTest(image, false);
    return rect;
}

void SetUpButtonAnimation(platform::Animation& ani, QWidget* target, int tag, double delay = 0.0)
{
    ani.Tag = tag;
    ani.Delay = delay;
    ani.Duration = 0.3;
    ani.OnProcess = [target](double, double progress) {
        shell::SetOpacity(target, 0.45 + 0.55 * std::abs(1.0 - 2.0 * progress));
    };
}

shell::TWordButton* WordButton(QWidget* parent, QButtonGroup* group, const char* name, const char* caption,
                               uint32_t accent, QRect geometry)
{
    auto* b = Make<shell::TWordButton>(parent, name, QString::fromUtf8(caption), accent);
    b->setGeometry(geometry);
    group->addButton(b);
    return b;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = Make<QCheckBox>(parent, name, caption);
    box->setStyleSheet(QStringLiteral("QCheckBox { color: #E6E6E6; font-size: 16px; }"
                                      "QCheckBox::indicator { width: 28px; height: 28px; }"));
    return box;
}

}  // namespace

void BuildSettingsDesign(TTabbedForm& F)
{
    using namespace shell;
    auto bindReadTab = [&F](TRect* rect) {
        QObject::connect(rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.ReadTab_rectClick(s); });
    };
    auto bindReadTabFinish = [&F](platform::Animation& ani) {
        ani.OnFinish = [&F](platform::Animation& a) { F.ReadTab_aniFinish(a); };
    };

    // ---- dashboard: top button row -------------------------------------------------------
    F.Menu_lay = Make<TLayout>(F.TabItem4, "Menu_lay");
    F.Menu_lay->setGeometry(0, 0, kPageWidth, 56);
    F.DashReadTab_rect = IconButton(F.Menu_lay, "DashReadTab_rect", 2, TransferIcon(false), QRect(10, 6, 96, kButtonHeight));
    F.DashWriteTab_rect =
        IconButton(F.Menu_lay, "DashWriteTab_rect", 3, TransferIcon(true), QRect(kPageWidth - 106, 6, 96, kButtonHeight));
    SetUpButtonAnimation(F.DashReadTab_ani, F.DashReadTab_rect, 2);
    SetUpButtonAnimation(F.DashWriteTab_ani, F.DashWriteTab_rect, 3);
    F.DashEngineTemp_rect = Make<TRect>(F.Menu_lay, "DashEngineTemp_rect");
    F.DashEngineTemp_rect->Tag = 4;
    F.DashEngineTemp_rect->hide();
    SetUpButtonAnimation(F.DashEngineTemp_ani, F.DashEngineTemp_rect, 4);
    F.DashEngineTemp_ani.Loop = true;
    for (TRect* r : {F.DashReadTab_rect, F.DashWriteTab_rect, F.DashEngineTemp_rect}) bindReadTab(r);
    for (platform::Animation* a : {&F.DashReadTab_ani, &F.DashWriteTab_ani, &F.DashEngineTemp_ani}) bindReadTabFinish(*a);

    // The correction chart's own read and write buttons: hidden, and their animations are
    // bound but never started.
    F.RoundRect6 = Make<TRect>(F.TabItem4, "RoundRect6");
    F.RoundRect6->Tag = 2;
    F.RoundRect7 = Make<TRect>(F.TabItem4, "RoundRect7");
    F.RoundRect7->Tag = 3;
    for (TRect* r : {F.RoundRect6, F.RoundRect7}) {
        r->hide();
        bindReadTab(r);
    }
    SetUpButtonAnimation(F.BitmapAnimation3, F.RoundRect6, 2);
    SetUpButtonAnimation(F.BitmapAnimation4, F.RoundRect7, 3);
    bindReadTabFinish(F.BitmapAnimation3);
    bindReadTabFinish(F.BitmapAnimation4);

    // ---- dashboard: the transfer characteristic -----------------------------------------
    F.TracksChart = Make<platform::Chart>(F.TabItem4, "TracksChart");
    F.TracksChart->setGeometry(0, 56, kPageWidth, 170);
    F.TracksChart->SetTheme(0xFF202124, 0xFFBDBDBD, 0xFF3A3B3F);
    F.TracksChart->SetFixedAxis(platform::Chart::Axis::Bottom, 0, 90, 10);
    F.TracksChart->SetFixedAxis(platform::Chart::Axis::Left, 0, 5.5, 1);
    F.TracksChart->AddLineSeries(QStringLiteral("Track1Series"), kTrack1Colour, 2);
    F.TracksChart->AddLineSeries(QStringLiteral("Track2Series"), kTrack2Colour, 2);
    F.TracksChart->AddLineSeries(QStringLiteral("WotSeries"), kWotColour, 3);
    F.TracksChart->AddLineSeries(QStringLiteral("AtSeries"), kAtColour, 1);
    F.TracksChart->AddLineSeries(QStringLiteral("AngleSeries"), kAngleColour, 2);
    // Until the first refresh Out1 shows the start-up curve.
    for (QPointF p : {QPointF(0, 0.147), QPointF(22.5, 4.848), QPointF(22.5, 4.848), QPointF(90, 4.848)})
        F.TracksChart->AddPoint(TTabbedForm::Track1Series, p.x(), p.y());

    // ---- dashboard: word buttons -----------------------------------------------------------
    F.ChooseButtons = new QButtonGroup(&F);
    F.ChooseButtons->setObjectName(QStringLiteral("ChooseButtons"));
    F.ChooseButtons->setExclusive(true);

    // Out1: the rise from Min to V at the knee angle, then Max to 90 degrees.
    constexpr int colW = 186;
    constexpr int gap = 6;
    constexpr int wordsTop = 230;
    F.Layout44 = Make<TLayout>(F.TabItem4, "Layout44");
    F.Layout44->setGeometry(0, wordsTop, kPageWidth, 2 * kButtonHeight + gap);
    F.RB_OUT1_MIN = WordButton(F.Layout44, F.ChooseButtons, "RB_OUT1_MIN", "Min=0.00", kTrack1Colour,
                               QRect(8, 0, colW, kButtonHeight));
    F.RB_OUT1 = WordButton(F.Layout44, F.ChooseButtons, "RB_OUT1", "V=0.00V", kTrack1Colour,
                           QRect(8 + colW + gap, 0, colW, kButtonHeight));
    F.RbHyst2 = WordButton(F.Layout44, F.ChooseButtons, "RbHyst2", "α hyst=24,1°", kTrack1Colour,
                           QRect(8, kButtonHeight + gap, colW, kButtonHeight));
    F.Track1MaxRB = WordButton(F.Layout44, F.ChooseButtons, "Track1MaxRB", "Max=0.00", kTrack1Colour,
                               QRect(8 + colW + gap, kButtonHeight + gap, colW, kButtonHeight));
    F.HystV_lbl = Make<TText>(F.Layout44, "HystV_lbl", QStringLiteral("Hyst V=0.00V"));
    F.HystV_lbl->hide();

    // Out2: Min up to its start angle, the rise to WotV at the wot angle, on to Max.
    constexpr int col3W = 122;
    F.Layout45 = Make<TLayout>(F.TabItem4, "Layout45");
    F.Layout45->setGeometry(0, wordsTop + 2 * kButtonHeight + 2 * gap, kPageWidth, 2 * kButtonHeight + gap);
    const auto col3 = [&](int c) { return 8 + c * (col3W + gap); };
    F.Track2MinRB = WordButton(F.Layout45, F.ChooseButtons, "Track2MinRB", "Min=0.00", kTrack2Colour,
                               QRect(col3(0), 0, col3W, kButtonHeight));
    F.Alpha2RB = WordButton(F.Layout45, F.ChooseButtons, "Alpha2RB", "α°=15.0", kTrack2Colour,
                            QRect(col3(1), 0, col3W, kButtonHeight));
    F.RB_OUT2 = WordButton(F.Layout45, F.ChooseButtons, "RB_OUT2", "WotV=0.00V", kTrack2Colour,
                           QRect(col3(2), 0, col3W, kButtonHeight));
    F.RB_AlphaWot = WordButton(F.Layout45, F.ChooseButtons, "RB_AlphaWot", "wot°=15.0", kWotColour,
                               QRect(col3(0), kButtonHeight + gap, col3W, kButtonHeight));
    F.RB_OUT_WOT_MAX_ANGLE = WordButton(F.Layout45, F.ChooseButtons, "RB_OUT_WOT_MAX_ANGLE", "Max°=90.0", kWotColour,
                                        QRect(col3(1), kButtonHeight + gap, col3W, kButtonHeight));
    F.Track2MaxRB = WordButton(F.Layout45, F.ChooseButtons, "Track2MaxRB", "Max=0.00", kWotColour,
                               QRect(col3(2), kButtonHeight + gap, col3W, kButtonHeight));

    // AT: hidden; nothing shows it.
    F.Rectangle39 = Make<TRect>(F.TabItem4, "Rectangle39");
    F.Rectangle39->setGeometry(0, 0, kPageWidth, kButtonHeight);
    F.RB_AT_MIN = WordButton(F.Rectangle39, F.ChooseButtons, "RB_AT_MIN", "Min=0.00", kAtColour,
                             QRect(8, 0, colW, kButtonHeight));
    F.RB_AT = WordButton(F.Rectangle39, F.ChooseButtons, "RB_AT", "K=0.00", kAtColour,
                         QRect(8 + colW + gap, 0, colW, kButtonHeight));
    F.RB_AT_MIN->hide();
    F.RB_AT->hide();
    F.Rectangle39->hide();

    // ---- dashboard: the editor row: minus, the angle offset, plus ------------------------
    const int editorTop = wordsTop + 4 * kButtonHeight + 4 * gap + 4;
    F.Layout10 = Make<TLayout>(F.TabItem4, "Layout10");
    F.Layout10->setGeometry(0, editorTop, kPageWidth, 56);
    F.MinusBtn = Make<TSpeedButton>(F.Layout10, "MinusBtn", QStringLiteral("-"));
    F.MinusBtn->setGeometry(8, 0, 76, 56);
    F.MinusBtn->Tag = 0;
    F.PlusBtn = Make<TSpeedButton>(F.Layout10, "PlusBtn", QStringLiteral("+"));
    F.PlusBtn->setGeometry(kPageWidth - 84, 0, 76, 56);
    F.PlusBtn->Tag = 1;
    F.RbAlpha = WordButton(F.Layout10, F.ChooseButtons, "RbAlpha", "α°=-10.0", kNeutralColour, QRect(92, 6, 210, kButtonHeight));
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

    // ---- dashboard: the preset choice and its radio button -------------------------------
    const int presetTop = editorTop + 56 + gap;
    F.Settings_rb = WordButton(F.TabItem4, F.ChooseButtons, "Settings_rb", "±", kNeutralColour,
                               QRect(8, presetTop, 76, kButtonHeight));
    F.SettingsCombo = Make<QComboBox>(F.TabItem4, "SettingsCombo");
    F.SettingsCombo->setGeometry(92, presetTop, kPageWidth - 100, kButtonHeight);
    F.SettingsCombo->setStyleSheet(QStringLiteral(
        "QComboBox { color: #E6E6E6; background: #2E2F33; border: 1px solid #F6D367; border-radius: 8px;"
        " padding: 2px 10px; font-size: 16px; }"
        "QComboBox::drop-down { width: 36px; border: none; }"
        "QComboBox QAbstractItemView { color: #E6E6E6; background: #2E2F33; selection-background-color: #F6D367;"
        " selection-color: #161616; font-size: 16px; }"));
    F.SettingsCombo->addItems({QStringLiteral("Мои/Mine"), QStringLiteral("BMW 4pin"), QStringLiteral("BMW 3pin")});
    F.SettingsCombo->setCurrentIndex(-1);  // no choice until the first read or the user's own
    F.SettingsCombo->setPlaceholderText(QStringLiteral("Мои/Mine · BMW"));
    QObject::connect(F.SettingsCombo, &QComboBox::currentIndexChanged, &F, [&F] { F.SettingsComboChange(F.SettingsCombo); });

    // ---- table page: read, write and the defaults button of its slide-in panel -----------
    F.ReadTab_rect = IconButton(F.TabItem2, "ReadTab_rect", 0, TransferIcon(false), QRect(10, 3, 64, kButtonHeight));
    F.WriteTab_rect = IconButton(F.TabItem2, "WriteTab_rect", 1, TransferIcon(true), QRect(84, 3, 64, kButtonHeight));
    SetUpButtonAnimation(F.ReadTab_ani, F.ReadTab_rect, 0);
    SetUpButtonAnimation(F.WriteTab_ani, F.WriteTab_rect, 1);
    for (TRect* r : {F.ReadTab_rect, F.WriteTab_rect}) bindReadTab(r);
    bindReadTabFinish(F.ReadTab_ani);
    bindReadTabFinish(F.WriteTab_ani);
    F.Defaults_rct = IconButton(F.TabMore_layt, "Defaults_rct", 0, DefaultsIcon(), QRect(10, 340, 64, kButtonHeight));
    SetUpButtonAnimation(F.Defaults_ani, F.Defaults_rct, 0, 0.1);
    QObject::connect(F.Defaults_rct, &TRect::Clicked, &F, [&F](QWidget* s) { F.Defaults_rctClick(s); });
    F.Defaults_ani.OnFinish = [&F](platform::Animation& a) { F.Defaults_aniFinish(a); };

    // ---- more page: its background and the counts option ---------------------------------
    F.Rectangle16 = Make<TRect>(F.TabItem5, "Rectangle16");
    F.Rectangle16->setGeometry(0, 0, kPageWidth, F.MTabControl->height());
    F.Rectangle16->SetSolid(0xFF202124);
    F.Rectangle16->lower();
    QObject::connect(F.Rectangle16, &TRect::Clicked, &F, [&F](QWidget* s) { F.Rectangle16Click(s); });
    F.InCounts_CheckBox = CheckBox(F.Rectangle16, "InCounts_CheckBox", QStringLiteral("В отсчетах"));
    F.InCounts_CheckBox->setGeometry(20, 20, 220, kButtonHeight);
    F.InCounts_CheckBox->hide();
    QObject::connect(F.InCounts_CheckBox, &QCheckBox::stateChanged, &F, [&F] { F.InCounts_CheckBoxChange(F.InCounts_CheckBox); });
}
