// The main window's design: every component with its design name as its Qt object name, its
// place, size, colours and texts, and the bindings of its events.
#include "shell/TabbedForm.h"

#include "platform/Chart.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 394;
constexpr int kClientHeight = 689;
constexpr int kBarHeight = 49;

template <typename T, typename... Args>
T* Make(QWidget* parent, const char* name, Args&&... args)
{
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Icons drawn by the program itself.
QPixmap PlayIcon(QColor colour)
{
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(30, 18);
    path.lineTo(80, 48);
    path.lineTo(30, 78);
    path.closeSubpath();
    p.fillPath(path, colour);
    return pm;
}

QPixmap StopIcon(QColor colour)
{
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(24, 24, 48, 48), 6, 6);
    return pm;
}

QPixmap MeterIcon(const QString& label)
{
    QPixmap pm(300, 300);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xF6, 0xD3, 0x67), 10));
    p.drawArc(QRectF(20, 20, 260, 260), 225 * 16, -270 * 16);
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    QFont f = p.font();
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, label);
    return pm;
}

QDoubleSpinBox* NumberBox(QWidget* parent, const char* name, double min, double max, double value)
{
    auto* box = Make<QDoubleSpinBox>(parent, name);
    box->setRange(min, max);
    box->setDecimals(0);
    box->setValue(value);
    return box;
}

platform::Chart* MakeChart(QWidget* parent, const char* name)
{
    auto* chart = Make<platform::Chart>(parent, name);
    return chart;
}

}  // namespace

void BuildSetupPanelsDesign(TTabbedForm& F);
void BuildSettingsDesign(TTabbedForm& F);  // TabbedFormDesign_Settings.cpp

void BuildTabbedFormDesign(TTabbedForm& F)
{
    using namespace shell;
    F.setObjectName(QStringLiteral("TabbedForm"));
    F.setWindowTitle(QStringLiteral("TPS Configurator"));
    F.setFixedSize(kClientWidth, kClientHeight);
    F.setAutoFillBackground(true);
    QPalette pal = F.palette();
    pal.setColor(QPalette::Window, QColor(0x20, 0x21, 0x24));
    F.setPalette(pal);

    // ---- pages -----------------------------------------------------------------------------
    F.MTabControl = Make<TTabControl>(&F, "MTabControl");
    F.MTabControl->setGeometry(0, 0, kClientWidth, kClientHeight - kBarHeight);
    F.TabItem1 = Make<TLayout>(F.MTabControl, "TabItem1");
    F.TabItem2 = Make<TLayout>(F.MTabControl, "TabItem2");
    F.TabItem3 = Make<TLayout>(F.MTabControl, "TabItem3");
    F.TabItem4 = Make<TLayout>(F.MTabControl, "TabItem4");
    F.TabItem5 = Make<TLayout>(F.MTabControl, "TabItem5");
    for (TLayout* page : {F.TabItem1, F.TabItem2, F.TabItem3, F.TabItem4, F.TabItem5}) F.MTabControl->addWidget(page);

    // Connection page.
    F.TextConnection = Make<TMemo>(F.TabItem1, "TextConnection");
    F.TextConnection->setGeometry(10, 60, kClientWidth - 20, 560);
    F.TextConnection->setPlainText(QStringLiteral("Memo1"));

    // Table page.
    F.Table_tabcontrol = Make<TTabControl>(F.TabItem2, "Table_tabcontrol");
    F.Table_tabcontrol->setGeometry(0, 50, kClientWidth, 560);
    for (int i = 0; i < 4; ++i) F.Table_tabcontrol->addWidget(new TLayout(F.Table_tabcontrol));
    F.TableChart = MakeChart(F.Table_tabcontrol->widget(3), "TableChart");
    F.TableChart->setGeometry(0, 0, kClientWidth, 560);
    F.TabMore_layt = Make<TLayout>(F.TabItem2, "TabMore_layt");
    F.TabMore_layt->setGeometry(0, 50, kClientWidth, 400);
    F.SmoothMaf_nb = NumberBox(F.TabMore_layt, "SmoothMaf_nb", 0, 255, 0);
    F.SmoothTps_nb = NumberBox(F.TabMore_layt, "SmoothTps_nb", 0, 255, 0);
    F.SmoothRpm_nb = NumberBox(F.TabMore_layt, "SmoothRpm_nb", 0, 255, 0);
    F.MafTime_nb = NumberBox(F.TabMore_layt, "MafTime_nb", 0, 255, 0);
    F.Treshold_nb = NumberBox(F.TabMore_layt, "Treshold_nb", 0, 255, 0);
    F.EnrichmentFactor_nb = NumberBox(F.TabMore_layt, "EnrichmentFactor_nb", 0, 255, 0);
    F.EnleanmentFactor_nb = NumberBox(F.TabMore_layt, "EnleanmentFactor_nb", 0, 255, 0);
    F.TpsThreshold_nb = NumberBox(F.TabMore_layt, "TpsThreshold_nb", 0, 255, 0);
    F.TrackBarMafNach = Make<QSlider>(F.TabItem2, "TrackBarMafNach", Qt::Horizontal);
    F.TrackBarMafKon = Make<QSlider>(F.TabItem2, "TrackBarMafKon", Qt::Horizontal);
    for (QSlider* bar : {F.TrackBarMafNach, F.TrackBarMafKon}) {
        bar->setRange(0, 255);
        bar->hide();
    }
    QObject::connect(F.TrackBarMafNach, &QSlider::valueChanged, &F, [&F] { F.TrackBarMafNachChange(F.TrackBarMafNach); });
    QObject::connect(F.TrackBarMafKon, &QSlider::valueChanged, &F, [&F] { F.TrackBarMafNachChange(F.TrackBarMafKon); });

    // Log page.
    F.ChartLog = MakeChart(F.TabItem3, "ChartLog");
    F.ChartLog->setGeometry(0, 50, kClientWidth, 380);
    F.ChartO2 = MakeChart(F.TabItem3, "ChartO2");
    F.ChartO2->setGeometry(0, 430, kClientWidth, 200);
    F.LogSetup_layt = Make<TLayout>(F.TabItem3, "LogSetup_layt");
    F.LogSetup_layt->setGeometry(0, 50, kClientWidth, 380);
    F.Log_VScrlBox = Make<QScrollArea>(F.LogSetup_layt, "Log_VScrlBox");
    F.Log_VScrlBox->setGeometry(0, 0, kClientWidth, 380);

    // Dashboard.
    F.DashChart = MakeChart(F.TabItem4, "DashChart");
    F.DashChart->setGeometry(0, 330, kClientWidth, 200);
    F.DashChart->hide();
    F.StartStop_rect = Make<TRect>(F.TabItem4, "StartStop_rect");
    F.StartStop_rect->setGeometry(kClientWidth / 2 - 40, 550, 80, 80);
    F.StartStop_rect->SetRadial(0xFF3A3B3F, 0xFF202124);
    F.StartStop_rect->SetRadius(-1);
    F.StartStop_rect->SetStroke(0xFF008000, 2);
    F.Start_img = Make<TImage>(F.StartStop_rect, "Start_img");
    F.Stop_img = Make<TImage>(F.StartStop_rect, "Stop_img");
    F.GStart_img = Make<TImage>(F.TabItem4, "GStart_img");
    F.GStop_img = Make<TImage>(F.TabItem4, "GStop_img");
    F.Start_img->SetPixmap(PlayIcon(QColor(0x3C, 0xB3, 0x71)));
    F.Stop_img->SetPixmap(StopIcon(QColor(0xCD, 0x5C, 0x5C)));
    F.GStart_img->SetPixmap(PlayIcon(QColor(0x80, 0x80, 0x80)));
    F.GStop_img->SetPixmap(StopIcon(QColor(0x80, 0x80, 0x80)));
    for (TImage* img : {F.Start_img, F.Stop_img}) {
        img->setGeometry(0, 0, 80, 80);
        SetHitTest(img, false);
    }
    for (TImage* img : {F.GStart_img, F.GStop_img}) img->hide();
    F.Stop_img->hide();
    F.GStop_img->hide();
    QObject::connect(F.StartStop_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.StartStop_rectClick(s); });

    F.DashMore_rect = Make<TRect>(F.TabItem4, "DashMore_rect");
    F.DashMore_rect->setGeometry(kClientWidth - 60, 550, 49, 49);
    F.Corr_txt = Make<TText>(F.TabItem4, "Corr_txt");
    F.Corr_txt->hide();

    // Meter area with the six meter modes (hidden in the design).
    F.TPS_layout = Make<TLayout>(F.TabItem4, "TPS_layout");
    F.TPS_layout->setGeometry(0, 10, kClientWidth, 310);
    F.MultimeterRectangle = Make<TRect>(F.TPS_layout, "MultimeterRectangle");
    F.MultimeterRectangle->setGeometry(0, 0, kClientWidth - 60, 310);
    F.Buttons_layout = Make<TLayout>(F.TPS_layout, "Buttons_layout");
    F.Buttons_layout->setGeometry(kClientWidth - 55, 0, 50, 6 * 49);
    static const char* const rectNames[] = {"One_rect", "Two_rect", "AT_rect", "REF_rect", "O2_rect", "IAT_rect"};
    static const char* const textNames[] = {"One_txt", "Two_txt", "AT_txt", "REF_txt", "O2_txt", "IATBTN_txt"};
    static const char* const texts[] = {"1", "2", "AT", "REF", "O2", "IAT"};
    static const char* const imageNames[] = {"TpsMultimeter1_img", "TpsMultimeter2_img", "TpsMultimeterAt_img",
                                             "TpsMultimeterRef_img", "TpsMultimeterO2_img", "TpsMultimeterIAT_img"};
    platform::Animation* modeAnimations[] = {&F.One_ani, &F.Two_ani, &F.AT_ani, &F.REF_ani, &F.O2_ani, &F.IAT_ani};
    for (int i = 0; i < 6; ++i) {
        TRect* rect = Make<TRect>(F.Buttons_layout, rectNames[i]);
        rect->setGeometry(0, i * 49, 50, 49);
        rect->SetRadial(0xFFFFA500, 0xFFFFFFFF);
        rect->SetRadius(-1);
        TText* text = Make<TText>(rect, textNames[i], QString::fromLatin1(texts[i]));
        text->setGeometry(0, 0, 50, 49);
        text->Tag = i + 1;
        text->SetColour(0xFFFFFFFF);
        TImage* image = Make<TImage>(F.MultimeterRectangle, imageNames[i]);
        image->setGeometry(0, 0, kClientWidth - 60, 310);
        image->SetPixmap(MeterIcon(QString::fromLatin1(texts[i])));
        F.ModeRects[i] = rect;
        F.ModeTexts[i] = text;
        F.MeterImages[i] = image;

        platform::Animation& ani = *modeAnimations[i];
        ani.Tag = i + 1;
        ani.Duration = 0.3;
        ani.OnProcess = [text](double, double progress) {
            const int level = static_cast<int>(255 * (1.0 - progress));
            text->SetColour(0xFF000000u | (uint32_t(level) << 16) | (uint32_t(level) << 8) | uint32_t(level));
        };
        ani.OnFinish = [&F](platform::Animation& a) { F.LangAnimationFinish(a); };
    }
    F.OffsetLabel = Make<TText>(F.MultimeterRectangle, "OffsetLabel", QStringLiteral("Offset:"));
    F.OffsetLabel->hide();
    F.OxBase_rect = Make<TRect>(F.TabItem4, "OxBase_rect");
    F.OxBase_rect->hide();
    F.TPS_layout->hide();

    // O2 sensor grid: 15 columns, 100 rows.
    F.StringGrid2 = Make<QTableWidget>(F.TabItem4, "StringGrid2", 100, 15);
    F.StringGrid2->setGeometry(0, 0, kClientWidth, 500);
    F.StringGrid2->hide();

    BuildSetupPanelsDesign(F);

    // ---- bottom page bar -------------------------------------------------------------------
    F.Rectangle18 = Make<TRect>(&F, "Rectangle18");
    F.Rectangle18->setGeometry(0, kClientHeight - kBarHeight, kClientWidth, kBarHeight);
    F.Rectangle18->SetNoFill();
    F.Rectangle18->SetStroke(0xFF2C2C2C, 1);
    F.Layout22 = Make<TLayout>(F.Rectangle18, "Layout22");
    F.Layout22->setGeometry((kClientWidth - 326) / 2, 0, 326, kBarHeight);
    struct BarButton {
        TRect** field;
        const char* name;
        int tag;
        int width;
        int rightMargin;
    };
    const BarButton buttons[] = {
        {&F.BTTabSel_rect, "BTTabSel_rect", 0, 49, 5},   {&F.DashTabSel_rect, "DashTabSel_rect", 3, 50, 5},
        {&F.LogTabSel_rect, "LogTabSel_rect", 2, 50, 10}, {&F.MoreTabSel_rect, "MoreTabSel_rect", 4, 49, 5},
        {&F.RoundRect1, "RoundRect1", 0, 50, 5},
    };
    int x = 0;
    for (const BarButton& b : buttons) {
        TRect* rect = Make<TRect>(F.Layout22, b.name);
        rect->setGeometry(x, 0, b.width, kBarHeight);
        rect->Tag = b.tag;
        rect->SetSolid(0xFFF6D367);
        rect->SetRadius(-1);
        *b.field = rect;
        x += b.width + b.rightMargin;
    }
    F.Lang_txt = Make<TText>(F.RoundRect1, "Lang_txt", QStringLiteral("Ru"));
    F.Lang_txt->setGeometry(0, 0, 50, kBarHeight);
    F.Lang_txt->SetFont(QStringLiteral("Roboto"), 20);
    F.Lang_txt->SetColour(0xFF000000);
    F.About_ImageButton = Make<TImage>(F.Layout22, "About_ImageButton");
    F.About_ImageButton->setGeometry(x, 0, 50, kBarHeight);
    F.TabTabSel_rect = Make<TRect>(F.Rectangle18, "TabTabSel_rect");
    F.TabTabSel_rect->Tag = 1;
    F.TabTabSel_rect->hide();
    F.LangAnimation.Tag = 0;
    F.LangAnimation.Duration = 0.3;
    F.LangAnimation.OnFinish = [&F](platform::Animation& a) { F.LangAnimationFinish(a); };

    // ---- toast line: over the pages and the bar, under the countdown ---------------------
    F.ToastLayout = Make<TLayout>(&F, "ToastLayout");
    F.ToastLayout->setGeometry((kClientWidth - 433) / 2, (kClientHeight - 87) / 2, 433, 87);
    F.ToastLayout->hide();
    SetHitTest(F.ToastLayout, false);
    F.MessageRect = Make<TRect>(F.ToastLayout, "MessageRect");
    F.MessageRect->SetRadial(0xFF0D0D0D, 0xFF393939);
    F.MessageRect->SetStroke(0xFF008000, 3);
    F.MessageRect->SetRadius(-1);
    SetHitTest(F.MessageRect, false);
    auto* toastBox = new QVBoxLayout(F.ToastLayout);
    toastBox->setContentsMargins(20, 0, 20, 0);
    toastBox->addWidget(F.MessageRect);
    F.MsgText = Make<TText>(F.MessageRect, "MsgText", QStringLiteral("Toast Message Layout Text"));
    F.MsgText->SetFont(QStringLiteral("Roboto"), 14);
    F.MsgText->SetColour(0xFFFF0000);
    F.MsgText->setWordWrap(true);
    SetHitTest(F.MsgText, false);
    auto* textBox = new QVBoxLayout(F.MessageRect);
    textBox->setContentsMargins(20, 0, 20, 0);
    textBox->addWidget(F.MsgText);
    F.ToastAnimation.StartValue = 1.0;
    F.ToastAnimation.StopValue = 0.0;
    F.ToastAnimation.Delay = 0.5;
    F.ToastAnimation.Duration = 0.3;
    F.ToastAnimation.OnProcess = [&F](double value, double) { SetOpacity(F.ToastLayout, value); };
    F.ToastAnimation.OnFinish = [&F](platform::Animation& a) { F.ToastAnimationFinish(a); };

    // The countdown of the connection page, drawn over the toast.
    F.BtTime_lbl = Make<TText>(&F, "BtTime_lbl");
    F.BtTime_lbl->setGeometry(kClientWidth - 70, 10, 60, 30);
    F.BtTime_lbl->hide();

    BuildSettingsDesign(F);
}
