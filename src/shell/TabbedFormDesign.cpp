// The main window's design: every component with its design name as its Qt object name, its
// place, size, colours and texts, and the bindings of its events.
//
// The window is 394 x 689: the pages fill it above the 49-pixel bottom bar. Components that the
// design keeps hidden are made all the same, hidden, so that the handlers and the hot keys find
// them by name.
#include "shell/TabbedForm.h"

#include "platform/Chart.h"
#include "shell/DesignKit.h"
#include "shell/Icons.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

// Builds the main window's whole widget tree in one pass. BuildTabbedFormDesign fixes the window's
// size, palette and style sheet, adds five pages to MTabControl, then calls builders for the
// pages, the settings, charts and files designs, the bottom bar, the toast, the close notice and
// the link overlay; each builder stores the widgets it makes in TTabbedForm's fields. Most
// components are made through Make with an object name, and the style sheet's #name rules and the
// findChild lookups of the icon animations depend on those names. Animations are only configured
// here: durations, tags, OnProcess steps that recolour, blend or fade a widget, and OnFinish
// callbacks that forward to the form's handlers. Later-created siblings stack above earlier ones,
// so the call order places panels, overlays and the bottom bar over the pages.
void BuildSetupPanelsDesign(TTabbedForm& F);
// BuildLiveDesign runs last in BuildTabbedFormDesign, after every page, the bottom bar and the
// overlays already exist.
void BuildLiveDesign(TTabbedForm& F);

namespace {

using namespace shell;
using namespace shell::design;

// Applied to the whole form together with kMessageBoxStyle, so these rules reach every descendant
// widget. The #name selectors match object names given through Make. The StyleLookup rule matches
// only buttons whose dynamic property of that name equals "listitembutton" when the style is
// polished. The zero-width up and down buttons leave spin boxes as plain number fields. The
// zero-height add-line and sub-line parts remove the scroll arrows, so only the handle shows.
const char* const kStyleSheet = R"(
QPushButton {
    background: #2F3338; color: #E8EAED; border: 1px solid #40454C; border-radius: 10px;
    padding: 6px 14px; font-size: 15px; min-height: 30px;
}
QPushButton:pressed { background: #40454C; }
QPushButton:checked { background: #F6D367; color: #202124; border-color: #F6D367; }
QPushButton:disabled { color: #6B7078; }
QPushButton[StyleLookup="listitembutton"] {
    background: #3A3E45; color: #E8EAED; border: 1px solid #4A4F57; border-radius: 4px;
    padding: 0 4px; font-size: 12px; min-height: 0;
}
QPushButton[StyleLookup="listitembutton"]:checked { background: #F6D367; color: #202124; border-color: #F6D367; }
QComboBox {
    background: #2F3338; color: #E8EAED; border: 1px solid #40454C; border-radius: 10px;
    padding: 4px 12px; font-size: 15px; min-height: 32px;
}
QComboBox:disabled { color: #6B7078; border-color: #33373D; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView {
    background: #2F3338; color: #E8EAED; selection-background-color: #F6D367;
    selection-color: #202124; border: 1px solid #40454C; outline: none;
}
QRadioButton { color: #E8EAED; font-size: 15px; spacing: 10px; min-height: 32px; }
QDoubleSpinBox {
    background: #2F3338; color: #E8EAED; border: 1px solid #40454C; border-radius: 8px;
    padding: 4px 8px; font-size: 15px; min-height: 28px;
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 0; border: none; }
QTableWidget {
    background: #16181B; color: #E8EAED; gridline-color: #33373D; border: 1px solid #33373D;
    border-radius: 6px;
}
QHeaderView::section { background: #24272C; color: #9AA0A6; border: none; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: #4A4F57; border-radius: 3px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:horizontal { background: #4A4F57; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
#TextConnection { background: #16181B; color: #D7DBE0; border: none; }
#Memo1 { color: #FFFFFF; border: none; }
#TPSAngle_numbox {
    background: transparent; border: none; color: #E8EAED; padding: 0; font-size: 40px; font-weight: bold;
}
#BtTime_lbl {
    background: #202124; color: #F6D367; border: 2px solid #F6D367; border-radius: 20px;
}
)";

// The blink of a slide-in button while its panel is open: the first colour of its gradient
// between white and red, half a second each way, until it is stopped.
void Blink(platform::Animation& ani, TRect* button)
{
    // AutoReverse with Loop makes each cycle run from 0 to 1 and back, repeating until the
    // animation is stopped elsewhere. Nothing in this function restores the button's first colour,
    // so it keeps whatever the last step painted.
    ani.Duration = 0.5;
    ani.AutoReverse = true;
    ani.Loop = true;
    ani.Curve = platform::Animation::Easing::InOutQuad;
    // Only progress is used. The colour is rebuilt from the two fixed ends on every step rather
    // than accumulated, so a skipped or repeated step leaves no drift.
    ani.OnProcess = [button](double, double progress) {
        const QColor from(Qt::white);
        const QColor to = Argb(0xFFFA2E2E);
        // Each channel is interpolated linearly and rounded. For example, a channel going from 255
        // to 0 at progress 0.25 gives lround(191.25) = 191.
        const auto mix = [progress](int a, int b) { return static_cast<uint32_t>(std::lround(a + (b - a) * progress)); };
        // The channels are packed as 0xAARRGGBB with alpha forced opaque. Shifts bind tighter than
        // |, so each mixed channel lands in its own byte without extra parentheses.
        button->SetFirstColour(0xFF000000u | mix(from.red(), to.red()) << 16 | mix(from.green(), to.green()) << 8 |
                               mix(from.blue(), to.blue()));
    };
}

// Turns an animation into a one-shot blend of an image, with SetBlend following progress from 0 to
// 1. The Tag lets an OnFinish handler shared by several animations tell them apart. Loop, Curve
// and OnFinish are left to the caller.
void IconAnimation(platform::Animation& ani, TImage* image, double seconds, int tag)
{
    ani.Duration = seconds;
    ani.Tag = tag;
    ani.OnProcess = [image](double, double progress) { image->SetBlend(progress); };
}

// The range is set before the value, so the value is clamped into it. Zero decimals make the box
// show and round to whole numbers unless a caller raises them, as BuildTablePage does for
// SmoothTps_nb.
QDoubleSpinBox* NumberBox(QWidget* parent, const char* name, double min, double max, double value)
{
    auto* box = Make<QDoubleSpinBox>(parent, name);
    box->setRange(min, max);
    box->setDecimals(0);
    box->setValue(value);
    return box;
}

// Every chart in this file comes from here, so all of them share the same framed empty look until
// they are given axes and series.
platform::Chart* MakeChart(QWidget* parent, const char* name)
{
    auto* chart = Make<platform::Chart>(parent, name);
    // Until a chart has its axes and series, its plot area shows as a framed panel.
    chart->SetEmptyLook(kWindow, 0xFF202327, kCardStroke);
    return chart;
}

// A page's top bar with the page's symbol at its left.
TRect* PageHeader(QWidget* page, const char* name, const QPixmap& glyph, int height = 49)
{
    // The header spans the client width at the top of its parent. The default height of 49 matches
    // the bottom bar and the other page headers.
    auto* header = Make<TRect>(page, name);
    header->setGeometry(0, 0, kClientWidth, height);
    header->SetSolid(kHeader);
    // The symbol image gets no object name, so lookups by name do not reach it.
    auto* image = new TImage(header);
    // The 26-pixel symbol is centred vertically. This gives (49 − 26) / 2 = 11 for the default
    // height and (60 − 26) / 2 = 17 for the table page's taller header.
    image->setGeometry(14, (height - 26) / 2, 26, 26);
    image->SetPixmap(glyph);
    SetHitTest(image, false);
    return header;
}

// ---- the pages --------------------------------------------------------------------------

void BuildConnectionPage(TTabbedForm& F)
{
    // TabItem1 was added first to MTabControl, index 0, which matches the Tag 0 that
    // BuildBottomBar gives the Bluetooth button.
    QWidget* page = F.TabItem1;
    F.Rectangle1 = PageHeader(page, "Rectangle1", icons::Bluetooth(Argb(kBluetoothBlue)));
    // The title starts at x 50, just right of the symbol at 14 + 26 = 40, and ends 10 pixels from
    // the right edge.
    F.Bt_txt = Label(F.Rectangle1, "Bt_txt", QRect(50, 0, kClientWidth - 60, 49), 18, kTextMain, true);

    // The log marker fills the page behind the log; pressing it paints it (live data).
    F.Marker_rect = Make<TRect>(page, "Marker_rect");
    // The marker starts 8 pixels under the 49-pixel header and stops 8 above the page foot: 57 +
    // (kPageHeight − 65) = kPageHeight − 8.
    F.Marker_rect->setGeometry(8, 57, kClientWidth - 16, kPageHeight - 65);
    F.Marker_rect->SetNoFill();
    F.Marker_rect->SetStroke(kCardStroke, 1);
    F.Marker_rect->SetRadius(12);
    // The scroll area is inset 6 pixels inside the marker on every side. With widgetResizable, the
    // area keeps the memo the size of its viewport.
    auto* scroll = Make<QScrollArea>(F.Marker_rect, "VertScrollBoxConnection");
    scroll->setGeometry(6, 6, F.Marker_rect->width() - 12, F.Marker_rect->height() - 12);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The memo is created without a parent because setWidget hands it to the scroll area, which
    // then owns it.
    F.TextConnection = Make<TMemo>(nullptr, "TextConnection");
    scroll->setWidget(F.TextConnection);
    // If that face is missing, the Monospace style hint lets Qt fall back to another fixed-width
    // font.
    QFont log(QStringLiteral("Lucida Console"));
    log.setStyleHint(QFont::Monospace);
    log.setPixelSize(14);
    F.TextConnection->setFont(log);
    F.TextConnection->document()->setDocumentMargin(4);
    F.TextConnection->SetWatermark(icons::Bluetooth(QColor(0x2A, 0x2E, 0x34), 192));
    // The placeholder text is set before textChanged is connected, so TextConnectionChange does
    // not run for it.
    F.TextConnection->setPlainText(QStringLiteral("Memo1"));
    QObject::connect(F.TextConnection, &QPlainTextEdit::textChanged, &F,
                     [&F] { F.TextConnectionChange(F.TextConnection); });

    // The hot-key help covers the log while it is shown.
    F.Hotkeys_layout = Make<TLayout>(page, "Hotkeys_layout");
    // Copying Marker_rect's geometry and being created later on the same page puts the help
    // exactly over the log whenever it is shown.
    F.Hotkeys_layout->setGeometry(F.Marker_rect->geometry());
    F.Memo1 = Make<TMemo>(F.Hotkeys_layout, "Memo1");
    F.Memo1->setGeometry(0, 0, F.Hotkeys_layout->width(), F.Hotkeys_layout->height());
    QFont help;
    help.setPixelSize(16);
    F.Memo1->setFont(help);
    F.Memo1->document()->setDocumentMargin(10);
    // The text colour is set through the palette rather than the style sheet; the style sheet's
    // #Memo1 rule also sets it.
    QPalette pal = F.Memo1->palette();
    pal.setColor(QPalette::Text, Qt::white);
    F.Memo1->setPalette(pal);
    F.Memo1->SetCanvasColour(0xFF36425F);
    // The help starts hidden, so the log underneath is what shows at first.
    F.Hotkeys_layout->hide();
}

void BuildTablePage(TTabbedForm& F)
{
    QWidget* page = F.TabItem2;
    // This header is 60 tall, not 49, to hold the 52-pixel round buttons at y 4 with 4 pixels to
    // spare below.
    auto* top = PageHeader(page, "TabTopRectangle", icons::Table(IconLight()), 60);
    F.ReadTab_rect = Make<TRect>(top, "ReadTab_rect");
    F.WriteTab_rect = Make<TRect>(top, "WriteTab_rect");
    F.TabMore_rect = Make<TRect>(top, "TabMore_rect");
    // Read and write carry Tags 0 and 1. The dashboard's copies carry 2 and 3, so all four stay
    // distinguishable by Tag.
    F.ReadTab_rect->Tag = 0;
    F.WriteTab_rect->Tag = 1;
    const struct {
        TRect* button;
        const char* image;
        QPixmap (*icon)(QColor, int);
        int x;
    } buttons[] = {{F.ReadTab_rect, "ReadTab_img", &icons::Download, 56},
                   {F.WriteTab_rect, "WriteTab_img", &icons::Upload, 116},
                   {F.TabMore_rect, "TabMore_img", &icons::Gear, kClientWidth - 64}};
    // Only the gear takes the grey gradient and the lighter resting icon. For a 394-wide client it
    // sits at x 330 and ends 12 pixels from the right edge.
    for (const auto& b : buttons) {
        const bool settings = b.button == F.TabMore_rect;
        b.button->setGeometry(b.x, 4, 52, 52);
        if (settings) b.button->SetRadial(0xFF5E5F63, 0xFF484F6E);
        else b.button->SetRadial(kAccent, 0xFFE0B84A);
        b.button->SetRadius(-1);
        ButtonIcon(b.button, b.image, b.icon(IconFlash(), 96), b.icon(settings ? IconLight() : IconRest(), 96), 13);
    }
    // Only the read button's icon is animated in this function. findChild finds the image by the
    // name that ButtonIcon was given, so that name must match.
    IconAnimation(F.ReadTab_ani, F.ReadTab_rect->findChild<TImage*>(QStringLiteral("ReadTab_img")), 0.3, 0);
    F.ReadTab_ani.OnFinish = [&F](platform::Animation& a) { F.ReadTab_aniFinish(a); };

    // The tool strip with the table's interpolation buttons.
    auto* strip = Make<TRect>(page, "Rectangle8");
    // The strip fills y 60 to 104, directly under the header, and the tab control starts where it
    // ends.
    strip->setGeometry(0, 60, kClientWidth, 44);
    strip->SetSolid(kWindow);
    auto* extrap = Make<QPushButton>(strip, "TabExtrap_btn");
    auto* interp = Make<QPushButton>(strip, "TabInterp_btn");
    extrap->setGeometry(8, 4, 186, 36);
    interp->setGeometry(200, 4, 186, 36);
    // Being checkable lets the style sheet's :checked rule show which of the two is on.
    for (QPushButton* b : {extrap, interp}) b->setCheckable(true);

    F.Table_tabcontrol = Make<TTabControl>(page, "Table_tabcontrol");
    F.Table_tabcontrol->setGeometry(0, 104, kClientWidth, kPageHeight - 104);
    // Four empty TLayout pages are added, and only the fourth, index 3, gets content here: the
    // chart that fills it.
    for (int i = 0; i < 4; ++i) F.Table_tabcontrol->addWidget(new TLayout(F.Table_tabcontrol));
    F.TableChart = MakeChart(F.Table_tabcontrol->widget(3), "TableChart");
    F.TableChart->setGeometry(0, 0, kClientWidth, kPageHeight - 104);

    // The slide-in panel of the table's settings.
    F.TabMore_layt = Make<TLayout>(page, "TabMore_layt");
    // The panel starts at y 60 over the strip and the tab control. Because it is created after
    // them, it stacks above both. The card inside is left without an object name.
    F.TabMore_layt->setGeometry(0, 60, kClientWidth, 420);
    Card(F.TabMore_layt, "", QRect(6, 4, kClientWidth - 12, 408), kPanel, 14)->setObjectName(QString());
    F.SmoothMaf_nb = NumberBox(F.TabMore_layt, "SmoothMaf_nb", 0, 255, 0);
    // SmoothTps_nb is the only signed box. It shows one decimal once setDecimals below raises it
    // from the helper's zero.
    F.SmoothTps_nb = NumberBox(F.TabMore_layt, "SmoothTps_nb", -12.5, 12.5, 0);
    F.SmoothRpm_nb = NumberBox(F.TabMore_layt, "SmoothRpm_nb", 0, 255, 0);
    F.MafTime_nb = NumberBox(F.TabMore_layt, "MafTime_nb", 0, 255, 0);
    F.Treshold_nb = NumberBox(F.TabMore_layt, "Treshold_nb", 0, 255, 0);
    F.EnrichmentFactor_nb = NumberBox(F.TabMore_layt, "EnrichmentFactor_nb", 0, 255, 0);
    F.EnleanmentFactor_nb = NumberBox(F.TabMore_layt, "EnleanmentFactor_nb", 0, 255, 0);
    F.TpsThreshold_nb = NumberBox(F.TabMore_layt, "TpsThreshold_nb", 0, 255, 0);
    F.SmoothTps_nb->setDecimals(1);
    const struct {
        const char* label;
        QDoubleSpinBox* box;
    } rows[] = {{"LabelSmooth", F.SmoothMaf_nb},         {"LabelEnrichment", F.SmoothRpm_nb},
                {"LabelTpsThreshold", F.TpsThreshold_nb}, {"LabelTpsThrhdValue", F.SmoothTps_nb},
                {"LabelMafTime", F.MafTime_nb},           {"LabelThreshold", F.Treshold_nb},
                {"LabelEnrichmentFactor", F.EnrichmentFactor_nb}, {"LabelEnleanmentFactor", F.EnleanmentFactor_nb}};
    // Rows start at y 18 and step 48. The eighth row sits at 18 + 7 × 48 = 354 and ends at 390,
    // inside the card's span from 4 to 412.
    int y = 18;
    for (const auto& row : rows) {
        Label(F.TabMore_layt, row.label, QRect(22, y, 240, 36), 15, kTextMain);
        // Each box is 100 wide, and its right edge sits 24 pixels from the client's right edge.
        row.box->setGeometry(kClientWidth - 124, y, 100, 36);
        y += 48;
    }
    // The panel starts hidden. Its fade runs through TabMoreLayout_ani, whose OnProcess writes the
    // animation's value straight into the layout's opacity.
    F.TabMore_layt->hide();

    // The button's blink while the panel is open, the panel's fade, the icon's flash.
    IconAnimation(F.TabMoreImg_ani, F.TabMore_rect->findChild<TImage*>(QStringLiteral("TabMore_img")), 0.3, 0);
    F.TabMoreImg_ani.OnFinish = [&F](platform::Animation& a) { F.TabMoreImg_aniFinish(a); };
    Blink(F.TabMoreRect_ani, F.TabMore_rect);
    F.TabMoreLayout_ani.Duration = 0.3;
    // Only the value argument is used, so the fade's direction depends on the start and stop
    // values, which this function does not set.
    F.TabMoreLayout_ani.OnProcess = [&F](double value, double) { SetOpacity(F.TabMore_layt, value); };
    F.TabMoreLayout_ani.OnFinish = [&F](platform::Animation& a) { F.TabMoreLayout_aniFinish(a); };
    QObject::connect(F.TabMore_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.TabMore_rectClick(s); });

    // Both sliders take the range 0 to 255 and are hidden. Their starting values are set before
    // the connections below, so no change call fires during construction.
    F.TrackBarMafNach = Make<QSlider>(page, "TrackBarMafNach", Qt::Horizontal);
    F.TrackBarMafKon = Make<QSlider>(page, "TrackBarMafKon", Qt::Horizontal);
    for (QSlider* bar : {F.TrackBarMafNach, F.TrackBarMafKon}) {
        bar->setRange(0, 255);
        bar->hide();
    }
    F.TrackBarMafNach->setValue(1);
    F.TrackBarMafKon->setValue(254);
    QObject::connect(F.TrackBarMafNach, &QSlider::valueChanged, &F, [&F] { F.TrackBarMafNachChange(F.TrackBarMafNach); });
    // Both sliders feed the same handler, each passing its own pointer, so the handler can tell
    // them apart by sender.
    QObject::connect(F.TrackBarMafKon, &QSlider::valueChanged, &F, [&F] { F.TrackBarMafNachChange(F.TrackBarMafKon); });
}

void BuildLogPage(TTabbedForm& F)
{
    QWidget* page = F.TabItem3;
    auto* top = PageHeader(page, "LogTop_rect", icons::Chart(Argb(kAccent)));
    F.LogSetup_rect = Make<TRect>(top, "LogSetup_rect");
    // The 41-pixel gear ends 9 pixels from the right edge: kClientWidth − 50 + 41. It starts
    // hidden.
    F.LogSetup_rect->setGeometry(kClientWidth - 50, 4, 41, 41);
    F.LogSetup_rect->SetRadial(0xFF2E2F30, 0xFF5E5F63);
    F.LogSetup_rect->SetRadius(-1);
    TImage* gear = ButtonIcon(F.LogSetup_rect, "LogSetup_img", icons::Gear(IconFlash()), icons::Gear(IconLight()), 9);
    F.LogSetup_rect->hide();
    QObject::connect(F.LogSetup_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.LogSetup_rectClick(s); });

    // The tool strip under the top bar; the interpolation buttons sit in a hidden part of it.
    auto* strip = Make<TRect>(page, "Rectangle9");
    // The strip fills y 49 to 85. Its Layout26 part starts at x 60 and holds the two checkable
    // buttons, which are hidden along with it.
    strip->setGeometry(0, 49, kClientWidth, 36);
    strip->SetSolid(kWindow);
    auto* hidden = Make<TLayout>(strip, "Layout26");
    hidden->setGeometry(60, 0, kClientWidth - 60, 36);
    auto* extrap = Make<QPushButton>(hidden, "LogExtrap_btn");
    auto* interp = Make<QPushButton>(hidden, "LogInterp_btn");
    extrap->setGeometry(0, 2, 160, 32);
    interp->setGeometry(166, 2, 160, 32);
    for (QPushButton* b : {extrap, interp}) b->setCheckable(true);
    hidden->hide();

    F.ChartLog = MakeChart(page, "ChartLog");
    // ChartLog spans y 85 to kPageHeight − 200. ChartO2 takes the last 200 pixels, so the two
    // charts meet with no gap or overlap.
    F.ChartLog->setGeometry(0, 85, kClientWidth, kPageHeight - 85 - 200);
    F.ChartO2 = MakeChart(page, "ChartO2");
    F.ChartO2->setGeometry(0, kPageHeight - 200, kClientWidth, 200);

    F.LogSetup_layt = Make<TLayout>(page, "LogSetup_layt");
    // The setup panel copies ChartLog's geometry. Because it is created after both charts, it lies
    // over the log chart when shown.
    F.LogSetup_layt->setGeometry(F.ChartLog->geometry());
    Card(F.LogSetup_layt, "", QRect(6, 4, kClientWidth - 12, F.LogSetup_layt->height() - 8), kPanel, 14)
        ->setObjectName(QString());
    F.Log_VScrlBox = Make<QScrollArea>(F.LogSetup_layt, "Log_VScrlBox");
    F.Log_VScrlBox->setGeometry(14, 12, kClientWidth - 28, F.LogSetup_layt->height() - 24);

    // The gear image comes straight from ButtonIcon's return value, not from findChild.
    IconAnimation(F.LogSetup_ani, gear, 0.3, 0);
    F.LogSetup_ani.OnFinish = [&F](platform::Animation& a) { F.LogSetup_aniFinish(a); };
    Blink(F.LogSetupRect_ani, F.LogSetup_rect);
    F.LogSetupLayout_ani.Duration = 0.3;
    F.LogSetupLayout_ani.OnProcess = [&F](double value, double) { SetOpacity(F.LogSetup_layt, value); };
    F.LogSetupLayout_ani.OnFinish = [&F](platform::Animation& a) { F.LogSetupLayout_aniFinish(a); };
}

void BuildMorePage(TTabbedForm& F)
{
    QWidget* page = F.TabItem5;
    auto* background = Make<TRect>(page, "Rectangle16");
    // This background covers the whole page, so the header and every other item of this page are
    // its children.
    background->setGeometry(0, 0, kClientWidth, kPageHeight);
    background->SetSolid(kWindow);
    PageHeader(background, "MoreTop_rect", icons::Chip(Argb(kAccent)));

    // The firmware button in the middle of the page, and the program's name under it.
    auto* firmware = Make<TRect>(background, "FwUpd_rect");
    // The 148-pixel round button is centred horizontally. For a 394-wide client it starts at (394
    // − 148) / 2 = 123.
    firmware->setGeometry((kClientWidth - 148) / 2, 190, 148, 148);
    firmware->SetRadial(0xFF3A3E45, 0xFF26292E);
    firmware->SetStroke(kAccent, 2);
    firmware->SetRadius(-1);
    auto* chip = Make<TImage>(firmware, "FwUpd_img");
    // The 80-pixel chip is centred inside the button: 34 + 80 + 34 = 148.
    chip->setGeometry(34, 34, 80, 80);
    chip->SetPixmap(icons::Chip(Argb(kAccent)));
    SetHitTest(chip, false);
    auto* name = Label(background, "AppName_txt", QRect(0, 362, kClientWidth, 30), 20, kTextMain, true, Qt::AlignCenter);
    name->setText(QStringLiteral("TPS Configurator"));
    auto* version = Label(background, "AppVersion_txt", QRect(0, 394, kClientWidth, 24), 14, kTextDim, false, Qt::AlignCenter);
    version->setText(QStringLiteral("1.1.1.2"));
}

// The dashboard's controls that the design keeps hidden: the correction controls, the chart
// panel and the control strip.
void BuildHiddenDashboardParts(TTabbedForm& F)
{
    QWidget* page = F.TabItem4;
    const int w = kClientWidth;

    // The correction card is 120 tall at kDashSettingsTop. The control card sits 8 pixels below it
    // at +128. The chart panel below covers both spots, and all three start hidden.
    auto* correction = Card(page, "Correction_rect", QRect(8, kDashSettingsTop, w - 16, 120));
    F.Corr_numbox = NumberBox(correction, "Corr_numbox", -255, 255, 0);
    F.Corr_numbox->setGeometry(12, 12, 90, 36);
    // Read-only blocks typing, but a value set from code still emits valueChanged. The connection
    // below therefore runs Corr_numboxChange whenever the value is changed from code.
    F.Corr_numbox->setReadOnly(true);
    QObject::connect(F.Corr_numbox, &QDoubleSpinBox::valueChanged, &F, [&F] { F.Corr_numboxChange(F.Corr_numbox); });
    F.DashAutoRect = Make<TRect>(correction, "DashAutoRect");
    F.DashAutoRect->setGeometry(116, 8, 52, 44);
    F.DashAutoRect->SetSolid(0xFF2F3338);
    F.DashAutoRect->SetRadius(10);
    F.DashAutoDisabled_img = Make<TImage>(F.DashAutoRect, "DashAutoDisabled_img");
    // Both auto images share one spot, and the enabled one starts hidden, so the disabled picture
    // shows first.
    F.DashAutoEnabled_img = Make<TImage>(F.DashAutoRect, "DashAutoEnabled_img");
    F.DashAutoDisabled_img->SetPixmap(icons::Auto(Argb(kTextDim), false));
    F.DashAutoEnabled_img->SetPixmap(icons::Auto(Argb(0xFF3CB371), true));
    for (TImage* img : {F.DashAutoDisabled_img, F.DashAutoEnabled_img}) {
        img->setGeometry(6, 2, 40, 40);
        SetHitTest(img, false);
    }
    F.DashAutoEnabled_img->hide();
    F.DashApplyToTable_rect = Make<TRect>(correction, "DashApplyToTable_rect");
    F.DashApplyToTable_rect->setGeometry(180, 8, 52, 44);
    F.DashApplyToTable_rect->SetSolid(0xFF2F3338);
    F.DashApplyToTable_rect->SetRadius(10);
    TImage* apply = ButtonIcon(F.DashApplyToTable_rect, "DashApplyToTable_img", icons::Check(IconFlash()),
                               icons::Check(IconLight()), 6);
    IconAnimation(F.DashApplyToTable_ani, apply, 0.4, 0);
    // This animation ends by disabling itself instead of calling a form handler.
    F.DashApplyToTable_ani.OnFinish = [](platform::Animation& a) { a.SetEnabled(false); };
    correction->hide();

    auto* control = Card(page, "Control_rect", QRect(8, kDashSettingsTop + 128, w - 16, 96));
    // The two radio buttons share a parent, so Qt makes them mutually exclusive. RadioButton2
    // starts checked.
    Make<QRadioButton>(control, "RadioButton1")->setGeometry(12, 8, 150, 36);
    auto* offset = Make<QRadioButton>(control, "RadioButton2");
    offset->setGeometry(170, 8, 190, 36);
    offset->setChecked(true);
    Label(control, "Corr_lbl", QRect(12, 52, 150, 36), 15, kTextDim);
    Make<QPushButton>(control, "Corr_btn")->setGeometry(170, 50, 190, 40);
    control->hide();

    // The chart panel runs from kDashSettingsTop to the page foot with no inset. The chart leaves
    // the panel's bottom 44 pixels for the MAF meter bar and the tool row.
    auto* chartPanel = Card(page, "DashChart_rect", QRect(0, kDashSettingsTop, w, kPageHeight - kDashSettingsTop), kWindow, 0);
    F.DashChart = MakeChart(chartPanel, "DashChart");
    F.DashChart->setGeometry(0, 0, w, chartPanel->height() - 44);
    // The chart and Corr_txt are hidden inside an already hidden panel, so both the panel and each
    // of them must be shown before they appear.
    F.DashChart->hide();
    F.Corr_txt = Make<TText>(chartPanel, "Corr_txt");
    F.Corr_txt->setGeometry(0, 20, w, 60);
    F.Corr_txt->setFont(PixelFont(40, true));
    F.Corr_txt->SetColour(kTextMain);
    F.Corr_txt->hide();
    F.DashMafMeter_rect = Make<TRect>(chartPanel, "DashMafMeter_rect");
    // The meter bar is 12 wide and 36 tall, and its top sits 40 pixels above the panel's foot.
    F.DashMafMeter_rect->setGeometry(8, chartPanel->height() - 40, 12, 36);
    F.DashMafMeter_rect->SetSolid(0xFF4466A3);
    F.DashMafMeter_rect->SetRadius(3);
    auto* tools = Make<TRect>(chartPanel, "Rectangle11");
    tools->setGeometry(28, chartPanel->height() - 42, w - 36, 40);
    tools->SetNoFill();
    Make<QPushButton>(tools, "DashExtrap_btn")->setGeometry(0, 2, 170, 36);
    Make<QPushButton>(tools, "DashInterp_btn")->setGeometry(176, 2, 170, 36);
    tools->hide();
    chartPanel->hide();

    // CorrSetup_ani gets no OnProcess here; only its duration and finish handler are set.
    F.CorrSetup_ani.Duration = 0.3;
    F.CorrSetup_ani.OnFinish = [&F](platform::Animation& a) { F.CorrSetup_aniFinish(a); };
}

void BuildDashboard(TTabbedForm& F)
{
    QWidget* page = F.TabItem4;
    const int w = kClientWidth;

    // ---- the top button row: read, write, and the live start/stop -------------------------
    F.Menu_lay = Make<TLayout>(page, "Menu_lay");
    F.Menu_lay->setGeometry(0, 0, w, kMenuHeight);
    // The backing fill has an empty name, so it is kept only as a child of Menu_lay.
    auto* menuBack = Make<TRect>(F.Menu_lay, "");
    menuBack->setGeometry(0, 0, w, kMenuHeight);
    menuBack->SetSolid(kHeader);
    F.DashReadTab_rect = Make<TRect>(F.Menu_lay, "DashReadTab_rect");
    F.DashWriteTab_rect = Make<TRect>(F.Menu_lay, "DashWriteTab_rect");
    F.DashReadTab_rect->Tag = 2;
    F.DashWriteTab_rect->Tag = 3;
    const struct {
        TRect* button;
        const char* image;
        QPixmap (*icon)(QColor, int);
        int x;
    } buttons[] = {{F.DashReadTab_rect, "DashReadTab_img", &icons::Download, 10},
                   {F.DashWriteTab_rect, "DashWriteTab_img", &icons::Upload, 72}};
    for (const auto& b : buttons) {
        // The read button sits at x 10 and the write button at 72. Each is 54 wide, which leaves
        // an 8-pixel gap between them.
        b.button->setGeometry(b.x, 5, 54, 54);
        b.button->SetRadial(kAccent, 0xFFE0B84A);
        b.button->SetRadius(-1);
        ButtonIcon(b.button, b.image, b.icon(IconFlash(), 96), b.icon(IconRest(), 96), 13);
    }
    // Hidden buttons of the row: open and save of settings files, save-all, the table settings.
    for (const char* name : {"RoundRect13", "RoundRect14", "SaveAll_rect"}) {
        auto* hidden = Make<TRect>(F.Menu_lay, name);
        // All three hidden buttons share x 134. Only their object names tell them apart.
        hidden->setGeometry(134, 5, 54, 54);
        hidden->SetRadial(kAccent, 0xFFE0B84A);
        hidden->SetRadius(-1);
        hidden->hide();
    }
    F.DashMore_rect = Make<TRect>(F.Menu_lay, "DashMore_rect");
    F.RoundRect8 = Make<TRect>(F.Menu_lay, "RoundRect8");
    // DashMore_rect and RoundRect8 overlap at x 260 and both start hidden. Each click goes to the
    // same TabMore_rectClick that the table page's gear uses, with the clicked rect as sender.
    for (TRect* more : {F.DashMore_rect, F.RoundRect8}) {
        more->setGeometry(260, 5, 54, 54);
        more->SetRadial(0xFF5E5F63, 0xFF484F6E);
        more->SetRadius(-1);
        ButtonIcon(more, "", icons::Gear(IconFlash()), icons::Gear(IconLight()), 14);
        QObject::connect(more, &TRect::Clicked, &F, [&F](QWidget* s) { F.TabMore_rectClick(s); });
        more->hide();
    }

    F.StartStop_rect = Make<TRect>(F.Menu_lay, "StartStop_rect");
    // The 58-pixel start/stop button ends 10 pixels from the right edge: w − 68 + 58 = w − 10.
    F.StartStop_rect->setGeometry(w - 68, 3, 58, 58);
    F.StartStop_rect->SetRadial(0xFF3A3E45, 0xFF26292E);
    F.StartStop_rect->SetRadius(-1);
    F.StartStop_rect->SetStroke(0xFF3CB371, 2);
    F.Start_img = Make<TImage>(F.StartStop_rect, "Start_img");
    F.Stop_img = Make<TImage>(F.StartStop_rect, "Stop_img");
    F.Start_img->SetPixmap(icons::Play(Argb(0xFF3CB371)));
    F.Stop_img->SetPixmap(icons::Stop(Argb(0xFFE05555)));
    // The play and stop images share one spot. Stop starts hidden, so play shows first.
    for (TImage* img : {F.Start_img, F.Stop_img}) {
        img->setGeometry(9, 9, 40, 40);
        SetHitTest(img, false);
    }
    F.Stop_img->hide();
    QObject::connect(F.StartStop_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.StartStop_rectClick(s); });
    // The start/stop of the test gauges, on a hidden layout.
    auto* gauges = Make<TLayout>(page, "TestGauges_layt");
    // The gauge start/stop sits in a 60-pixel hidden layout at the page's corner, and no click
    // handler is connected to it here.
    gauges->setGeometry(0, 0, 60, 60);
    auto* gaugeButton = Make<TRect>(gauges, "GStartStop_rct");
    gaugeButton->setGeometry(0, 0, 60, 60);
    F.GStart_img = Make<TImage>(gaugeButton, "GStart_img");
    F.GStop_img = Make<TImage>(gaugeButton, "GStop_img");
    F.GStart_img->SetPixmap(icons::Play(Argb(0xFF808080)));
    F.GStop_img->SetPixmap(icons::Stop(Argb(0xFF808080)));
    F.GStop_img->hide();
    gauges->hide();

    // The O2 meter: its frame, bar and text, shown in meter mode 5.
    F.OxBase_rect = Make<TRect>(page, "OxBase_rect");
    F.OxBase_rect->setGeometry(140, 10, 157, 44);
    F.OxBase_rect->SetSolid(kWell);
    F.OxBase_rect->SetStroke(kCardStroke, 1);
    F.OxBase_rect->SetRadius(6);
    F.OxMeter_rect = Make<TRect>(F.OxBase_rect, "OxMeter_rect");
    // The bar starts zero wide inside the 157-pixel frame, so the meter reads empty until
    // something resizes it.
    F.OxMeter_rect->setGeometry(0, 0, 0, 44);
    F.OxMeter_rect->SetSolid(0xFF23BF03);
    F.OxMeter_rect->SetRadius(6);
    F.OxValue_lbl = Label(F.OxBase_rect, "OxValue_lbl", QRect(0, 0, 157, 44), 18, kTextMain, true, Qt::AlignCenter);
    SetHitTest(F.OxMeter_rect, false);
    SetHitTest(F.OxValue_lbl, false);
    F.OxBase_rect->hide();
    F.Ox_ani.Duration = 0.3;
    // The stroke thins from 3 at progress 0 to 2 at 0.5, then returns to width 1 in the card's
    // colour at progress 1.
    F.Ox_ani.OnProcess = [&F](double, double progress) {
        F.OxBase_rect->SetStroke(progress < 1.0 ? kAccent : kCardStroke, 1 + 2 * (1 - progress));
    };
    F.Ox_ani.OnFinish = [&F](platform::Animation& a) { F.Ox_aniFinish(a); };

    // ---- the meter card: the throttle angle and the two outputs ------------------------------
    auto* card = Card(page, "OxTpsRpm_rect", QRect(8, kMeterCardTop, w - 16, kMeterCardHeight));
    Label(card, "Sensor_lbl", QRect(16, 6, 160, 22), 14, kTextDim);
    Label(card, "Out_lbl", QRect(200, 6, 160, 22), 14, kTextDim);

    F.Throttle_rect = Make<TRect>(card, "Throttle_rect");
    // The throttle well is 176 × 132. The icon is centred at (176 − 56) / 2 = 60, and the angle
    // box fills the lower part from y 68.
    F.Throttle_rect->setGeometry(10, 30, 176, 132);
    F.Throttle_rect->SetSolid(kWell);
    F.Throttle_rect->SetRadius(12);
    F.Throttle_img = Make<TImage>(F.Throttle_rect, "Throttle_img");
    F.Throttle_img->setGeometry((F.Throttle_rect->width() - 56) / 2, 10, 56, 56);
    // A blend of 1.0 rests the image on its second picture. Throttle_ani then drives SetBlend from
    // 0 to 1 and ends on that same picture.
    F.Throttle_img->SetPixmaps(icons::Throttle(Argb(kAccent), QColor(255, 255, 255)),
                               icons::Throttle(Argb(0xFF8A9099), Argb(0xFFB57BE0)), 1.0);
    SetHitTest(F.Throttle_img, false);
    // The angle box spans ±255 with one decimal and a degree suffix. Its frame and background come
    // off through the style sheet's #TPSAngle_numbox rule.
    F.TPSAngle_numbox = Make<TNumberBox>(F.Throttle_rect, "TPSAngle_numbox");
    F.TPSAngle_numbox->setGeometry(4, 68, F.Throttle_rect->width() - 8, 56);
    F.TPSAngle_numbox->setRange(-255, 255);
    F.TPSAngle_numbox->setDecimals(1);
    F.TPSAngle_numbox->setSuffix(QStringLiteral("°"));
    F.TPSAngle_numbox->setFont(PixelFont(40, true));
    SetHitTest(F.TPSAngle_numbox, false);
    // The bar of the throttle meter; the design keeps it hidden.
    F.ThrottleMeter_rect = Make<TRect>(F.Throttle_rect, "ThrottleMeter_rect");
    // The bar starts with zero height at the well's bottom edge, 14 pixels in from its right side.
    F.ThrottleMeter_rect->setGeometry(F.Throttle_rect->width() - 14, F.Throttle_rect->height(), 8, 0);
    F.ThrottleMeter_rect->SetSolid(0xFF960BC2);
    F.ThrottleMeter_rect->SetRadius(3);
    F.ThrottleMeter_rect->hide();
    F.Throttle_ani.Duration = 0.3;
    F.Throttle_ani.OnProcess = [&F](double, double progress) { F.Throttle_img->SetBlend(progress); };
    F.Throttle_ani.OnFinish = [&F](platform::Animation& a) { F.Throttle_aniFinish(a); };

    // Each output reading sits on a dark plate inside its rectangle; the rectangle's fill shows
    // as a coloured frame around the plate, and no fill leaves the card's colour.
    const struct {
        TRect** rect;
        const char* name;
        TText** label;
        const char* labelName;
        uint32_t colour;
        const char* tag;
        int y;
    } outputs[] = {{&F.Out1Rect, "Out1Rect", &F.Out1_lbl, "Out1_lbl", 0xFFBCCEE4, "1", 30},
                   {&F.Out2Rect, "Out2Rect", &F.Out2_lbl, "Out2_lbl", 0xFFB3D6A4, "2", 98}};
    for (const auto& o : outputs) {
        TRect* rect = Make<TRect>(card, o.name);
        // Each output rect starts at x 196 and stops 10 pixels short of the card's right edge.
        // Placed at y 30 and 98 with a height of 64, the two rects have 4 pixels between them.
        rect->setGeometry(196, o.y, card->width() - 206, 64);
        rect->SetSolid(o.colour);
        rect->SetRadius(12);
        auto* plate = Make<TRect>(rect, "");
        // The 5-pixel inset leaves a ring of the rect's fill around the plate.
        plate->setGeometry(5, 5, rect->width() - 10, rect->height() - 10);
        plate->SetSolid(kWell);
        plate->SetRadius(8);
        // The number tag takes x 10 to 30. The value runs from x 26 to 8 pixels before the plate's
        // right edge, aligned right.
        auto* tag = Label(plate, "", QRect(10, 0, 20, plate->height()), 15, kTextDim, true);
        tag->setText(QString::fromLatin1(o.tag));
        TText* value = Label(plate, o.labelName, QRect(26, 0, plate->width() - 34, plate->height()), 28, kTextMain,
                             true, Qt::AlignRight | Qt::AlignVCenter);
        value->setText(QStringLiteral("0.00V"));
        value->SetOpaqueFill(kWell);  // it lies wholly on the plate's fill
        *o.rect = rect;
        *o.label = value;
    }
    // At_lbl lies inside Out2Rect over its top-left corner and starts hidden.
    F.At_lbl = Label(F.Out2Rect, "At_lbl", QRect(0, 0, 80, 20), 12, kTextMain);
    F.At_lbl->setText(QStringLiteral("0.00V"));
    F.At_lbl->hide();

    // ---- the meter area with the six meter modes (hidden in the design) ----------------------
    F.TPS_layout = Make<TLayout>(page, "TPS_layout");
    // The meter area starts at kMeterCardTop, like the meter card. Because it is created later, it
    // lies over that card when shown.
    F.TPS_layout->setGeometry(0, kMeterCardTop, w, 300);
    F.MultimeterRectangle = Make<TRect>(F.TPS_layout, "MultimeterRectangle");
    F.MultimeterRectangle->setGeometry(0, 0, w - 60, 300);
    F.MultimeterRectangle->SetSolid(kWindow);
    F.Buttons_layout = Make<TLayout>(F.TPS_layout, "Buttons_layout");
    // The column of mode buttons is 50 wide at w − 55 and 6 × 49 = 294 tall, fitting inside the
    // 300-pixel area.
    F.Buttons_layout->setGeometry(w - 55, 0, 50, 6 * 49);
    static const char* const rectNames[] = {"One_rect", "Two_rect", "AT_rect", "REF_rect", "O2_rect", "IAT_rect"};
    static const char* const textNames[] = {"One_txt", "Two_txt", "AT_txt", "REF_txt", "O2_txt", "IATBTN_txt"};
    static const char* const texts[] = {"1", "2", "AT", "REF", "O2", "IAT"};
    static const char* const imageNames[] = {"TpsMultimeter1_img", "TpsMultimeter2_img", "TpsMultimeterAt_img",
                                             "TpsMultimeterRef_img", "TpsMultimeterO2_img", "TpsMultimeterIAT_img"};
    platform::Animation* modeAnimations[] = {&F.One_ani, &F.Two_ani, &F.AT_ani, &F.REF_ani, &F.O2_ani, &F.IAT_ani};
    // The four name arrays and the animation array are read by the same index, so each must keep
    // exactly six entries in the same order.
    for (int i = 0; i < 6; ++i) {
        TRect* rect = Make<TRect>(F.Buttons_layout, rectNames[i]);
        rect->setGeometry(0, i * 49, 50, 49);
        rect->SetRadial(0xFFFFA500, 0xFFFFFFFF);
        rect->SetRadius(-1);
        TText* text = Make<TText>(rect, textNames[i], QString::fromLatin1(texts[i]));
        text->setGeometry(0, 0, 50, 49);
        // Mode texts and animations carry Tags 1 to 6 because the shared Lang_txtClick and
        // LangAnimationFinish also serve the language button, whose Tag is 0.
        text->Tag = i + 1;
        text->setFont(PixelFont(16, true));
        text->SetColour(0xFF000000);
        QObject::connect(text, &TText::Clicked, &F, [&F](QWidget* s) { F.Lang_txtClick(s); });
        // The six meter images overlap exactly, and none is hidden here, so the last one made lies
        // on top.
        TImage* image = Make<TImage>(F.MultimeterRectangle, imageNames[i]);
        image->setGeometry(0, 0, w - 60, 300);
        image->SetPixmap(icons::Meter(Argb(kAccent), Argb(kTextMain), QString::fromLatin1(texts[i])));
        // ModeRects, ModeTexts and MeterImages are indexed 0 to 5, one less than the Tags.
        F.ModeRects[i] = rect;
        F.ModeTexts[i] = text;
        F.MeterImages[i] = image;

        platform::Animation& ani = *modeAnimations[i];
        ani.Tag = i + 1;
        ani.Duration = 0.3;
        // The text fades from white to black. Progress 0 gives level 255, 0.5 gives (int)127.5 =
        // 127, a grey, and 1 gives 0.
        ani.OnProcess = [text](double, double progress) {
            const int level = static_cast<int>(255 * (1.0 - progress));
            text->SetColour(0xFF000000u | (uint32_t(level) << 16) | (uint32_t(level) << 8) | uint32_t(level));
        };
        ani.OnFinish = [&F](platform::Animation& a) { F.LangAnimationFinish(a); };
    }
    F.OffsetLabel = Make<TText>(F.MultimeterRectangle, "OffsetLabel", QStringLiteral("Offset:"));
    F.OffsetLabel->setGeometry(12, 8, 120, 24);
    F.OffsetLabel->SetColour(kTextMain);
    F.OffsetLabel->hide();
    F.TPS_layout->hide();

    // These parts are built after the meter area, so they stack above it on the same page.
    BuildHiddenDashboardParts(F);
    BuildSetupPanelsDesign(F);
}

void BuildBottomBar(TTabbedForm& F)
{
    // The bar is a child of the form itself, not of MTabControl, so it stays visible whichever
    // page is current.
    F.Rectangle18 = Make<TRect>(&F, "Rectangle18");
    F.Rectangle18->setGeometry(0, kClientHeight - kBarHeight, kClientWidth, kBarHeight);
    F.Rectangle18->SetNoFill();
    F.Rectangle18->SetStroke(0xFF2C2C2C, 1);
    F.Layout22 = Make<TLayout>(F.Rectangle18, "Layout22");
    // The 326-pixel button group is centred in the bar. For a 394-wide client it starts at (394 −
    // 326) / 2 = 34.
    F.Layout22->setGeometry((kClientWidth - 326) / 2, 0, 326, kBarHeight);

    struct BarButton {
        TRect** field;
        const char* name;
        TImage** image;
        const char* imageName;
        QPixmap (*icon)(QColor, int);
        platform::Animation* animation;
        int tag;
        int width;
        int rightMargin;
    };
    // Each Tag equals the index at which its page was added to MTabControl: Bluetooth 0, dashboard
    // 3, log 2, more 4.
    const BarButton buttons[] = {
        {&F.BTTabSel_rect, "BTTabSel_rect", &F.BTTabSel_img, "BTTabSel_img", &icons::Bluetooth, &F.BTTabSel_ani, 0, 49, 5},
        {&F.DashTabSel_rect, "DashTabSel_rect", &F.DashTabSel_img, "DashTabSel_img", &icons::Gauge, &F.DashTabSel_ani, 3, 50, 5},
        {&F.LogTabSel_rect, "LogTabSel_rect", &F.LogTabSel_img, "LogTabSel_img", &icons::Chart, &F.LogTabSel_ani, 2, 50, 10},
        {&F.MoreTabSel_rect, "MoreTabSel_rect", &F.MoreTabSel_img, "MoreTabSel_img", &icons::Chip, &F.MoreTabSel_ani, 4, 49, 5},
    };
    // Adding width plus right margin places the buttons at x 0, 54, 109 and 169, and leaves x at
    // 223 for the language button.
    int x = 0;
    for (const BarButton& b : buttons) {
        TRect* rect = Make<TRect>(F.Layout22, b.name);
        rect->setGeometry(x, 0, b.width, kBarHeight);
        rect->Tag = b.tag;
        rect->SetRadius(-1);
        *b.field = rect;
        *b.image = ButtonIcon(rect, b.imageName, b.icon(IconFlash(), 96), b.icon(IconRest(), 96), 11);
        IconAnimation(*b.animation, *b.image, 0.3, b.tag);
        // All four buttons share one click handler and one finish handler. The sender and the
        // animation's Tag, equal to the page index, tell them apart.
        b.animation->OnFinish = [&F](platform::Animation& a) { F.BTTabSel_aniFinish(a); };
        QObject::connect(rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.BTTabSel_rectClick(s); });
        x += b.width + b.rightMargin;
    }
    // The fills are set after the loop because they differ per button.
    F.BTTabSel_rect->SetRadial(kAccent, 0xFFFFFFFF);
    F.DashTabSel_rect->SetRadial(kAccent, 0xFFFFFFFF);
    F.LogTabSel_rect->SetSolid(kAccent);
    F.LogTabSel_rect->SetStroke(0xFF696969, 2);
    F.MoreTabSel_rect->SetSolid(kAccent);

    // The language button.
    F.RoundRect1 = Make<TRect>(F.Layout22, "RoundRect1");
    F.RoundRect1->setGeometry(x, 0, 50, kBarHeight);
    F.RoundRect1->SetSolid(kAccent);
    F.RoundRect1->SetRadius(-1);
    // The rect and its text both carry Tag 0, the language code, distinct from the mode texts' 1
    // to 6.
    F.RoundRect1->Tag = 0;
    F.Lang_txt = Make<TText>(F.RoundRect1, "Lang_txt", QStringLiteral("Ru"));
    F.Lang_txt->setGeometry(0, 0, 50, kBarHeight);
    F.Lang_txt->setFont(PixelFont(20, true));
    F.Lang_txt->SetColour(0xFF000000);
    F.Lang_txt->Tag = 0;
    // Clicked is declared separately on TRect and TText, so qobject_cast picks which signal to
    // connect. Both the rect and the text then reach Lang_txtClick.
    for (QObject* sender : {static_cast<QObject*>(F.RoundRect1), static_cast<QObject*>(F.Lang_txt)}) {
        if (auto* rect = qobject_cast<TRect*>(sender))
            QObject::connect(rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.Lang_txtClick(s); });
        else
            QObject::connect(static_cast<TText*>(sender), &TText::Clicked, &F, [&F](QWidget* s) { F.Lang_txtClick(s); });
    }
    // Advancing by the language button's 50-pixel width plus a 5-pixel gap puts the help button at
    // x 278.
    x += 50 + 5;
    F.LangAnimation.Tag = 0;
    F.LangAnimation.Duration = 0.3;
    F.LangAnimation.OnProcess = [&F](double, double progress) {
        const int level = static_cast<int>(255 * (1.0 - progress));
        F.Lang_txt->SetColour(0xFF000000u | (uint32_t(level) << 16) | (uint32_t(level) << 8) | uint32_t(level));
    };
    F.LangAnimation.OnFinish = [&F](platform::Animation& a) { F.LangAnimationFinish(a); };

    // The hot-key help button: a plain picture; its animation plays backwards, so it rests on
    // its first picture.
    F.About_ImageButton = Make<TImage>(F.Layout22, "About_ImageButton");
    F.About_ImageButton->setGeometry(x, 0, 50, kBarHeight);
    F.About_ImageButton->SetPixmaps(icons::Keyboard(IconLight()), icons::Keyboard(Argb(kAccent)), 0.0);
    F.About_BitAni.Duration = 0.25;
    // SetBlend receives 1 − progress, so progress 0.2 gives blend 0.8, and the run ends at blend
    // 0.
    F.About_BitAni.OnProcess = [&F](double, double progress) { F.About_ImageButton->SetBlend(1.0 - progress); };
    F.About_BitAni.OnFinish = [&F](platform::Animation& a) { F.About_BitAniFinish(a); };
    QObject::connect(F.About_ImageButton, &TImage::Clicked, &F, [&F](QWidget* s) { F.About_ImageButtonClick(s); });

    // The table page's button, docked right and hidden.
    F.TabTabSel_rect = Make<TRect>(F.Rectangle18, "TabTabSel_rect");
    // The table button sits at x kClientWidth − 59, is 49 wide and ends 10 pixels from the edge.
    // It is a child of the bar, not of Layout22.
    F.TabTabSel_rect->setGeometry(kClientWidth - 59, 0, 49, kBarHeight);
    F.TabTabSel_rect->Tag = 1;
    F.TabTabSel_rect->SetRadius(-1);
    F.TabTabSel_img = ButtonIcon(F.TabTabSel_rect, "TabTabSel_img", icons::Table(IconFlash()), icons::Table(IconLight()), 11);
    // Tag 1 matches TabItem2's index, and this animation shares the other bar buttons' finish
    // handler.
    IconAnimation(F.TabTabSel_ani, F.TabTabSel_img, 0.3, 1);
    F.TabTabSel_ani.OnFinish = [&F](platform::Animation& a) { F.BTTabSel_aniFinish(a); };
    QObject::connect(F.TabTabSel_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.BTTabSel_rectClick(s); });
    F.TabTabSel_rect->hide();
}

void BuildToast(TTabbedForm& F)
{
    F.ToastLayout = Make<TLayout>(&F, "ToastLayout");
    // The toast is centred with integer division. For 394 × 689 that gives x = (394 − 433) / 2 =
    // −19 (truncated) and y = (689 − 87) / 2 = 301.
    F.ToastLayout->setGeometry((kClientWidth - 433) / 2, (kClientHeight - 87) / 2, 433, 87);
    F.ToastLayout->hide();
    SetHitTest(F.ToastLayout, false);
    F.MessageRect = Make<TRect>(F.ToastLayout, "MessageRect");
    F.MessageRect->SetRadial(0xFF0D0D0D, 0xFF393939);
    F.MessageRect->SetStroke(0xFF008000, 3);
    F.MessageRect->SetRadius(-1);
    SetHitTest(F.MessageRect, false);
    // The vertical layout sizes MessageRect to the toast less 20-pixel side margins, which is why
    // MessageRect gets no explicit geometry.
    auto* toastBox = new QVBoxLayout(F.ToastLayout);
    toastBox->setContentsMargins(20, 0, 20, 0);
    toastBox->addWidget(F.MessageRect);
    // MsgText starts with placeholder text. The inner layout sizes it to MessageRect with the same
    // 20-pixel side margins, and word wrap keeps long messages inside that width.
    F.MsgText = Make<TText>(F.MessageRect, "MsgText", QStringLiteral("Toast Message Layout Text"));
    F.MsgText->SetFont(QStringLiteral("Roboto"), 14);
    F.MsgText->SetColour(0xFFFF0000);
    F.MsgText->setWordWrap(true);
    SetHitTest(F.MsgText, false);
    auto* textBox = new QVBoxLayout(F.MessageRect);
    textBox->setContentsMargins(20, 0, 20, 0);
    textBox->addWidget(F.MsgText);
    // The toast waits 0.5 s, then fades its opacity from 1 to 0 over 0.3 s.
    F.ToastAnimation.StartValue = 1.0;
    F.ToastAnimation.StopValue = 0.0;
    F.ToastAnimation.Delay = 0.5;
    F.ToastAnimation.Duration = 0.3;
    F.ToastAnimation.OnProcess = [&F](double value, double) { SetOpacity(F.ToastLayout, value); };
    F.ToastAnimation.OnFinish = [&F](platform::Animation& a) { F.ToastAnimationFinish(a); };
}

// The notice of a close that waits for a firmware upload, across the window's top.
void BuildCloseNotice(TTabbedForm& F)
{
    F.CloseNotice_rect = Make<TRect>(&F, "CloseNotice_rect");
    // The notice is inset 10 pixels from the top and both sides of the window and is 230 tall.
    F.CloseNotice_rect->setGeometry(10, 10, kClientWidth - 20, 230);
    F.CloseNotice_rect->SetSolid(0xFF1A1A1A);
    F.CloseNotice_rect->SetStroke(0xFFFFA500, 3);
    F.CloseNotice_rect->SetRadius(8);
    SetHitTest(F.CloseNotice_rect, false);
    // The notice text starts empty. Its layout keeps 12-pixel side margins and 8-pixel top and
    // bottom margins inside the frame.
    F.CloseNotice_txt = Make<TText>(F.CloseNotice_rect, "CloseNotice_txt", QString());
    F.CloseNotice_txt->SetFont(QStringLiteral("Roboto"), 11);
    F.CloseNotice_txt->SetColour(0xFFFFFFFF);
    F.CloseNotice_txt->setWordWrap(true);
    F.CloseNotice_txt->setAlignment(Qt::AlignCenter);
    SetHitTest(F.CloseNotice_txt, false);
    auto* box = new QVBoxLayout(F.CloseNotice_rect);
    box->setContentsMargins(12, 8, 12, 8);
    box->addWidget(F.CloseNotice_txt);
    F.CloseNotice_rect->hide();
}

// The link watch's overlay: the Bluetooth symbol and the busy ring with the countdown, centred
// on the window over every page.
void BuildLinkWatchOverlay(TTabbedForm& F)
{
    F.BtAniRect = Make<TRect>(&F, "BtAniRect");
    // The 80-pixel disc is centred on the window. For 394 × 689 that puts it at (157, 304).
    F.BtAniRect->setGeometry((kClientWidth - 80) / 2, (kClientHeight - 80) / 2, 80, 80);
    F.BtAniRect->SetSolid(kBluetoothBlue);
    F.BtAniRect->SetRadius(-1);
    SetOpacity(F.BtAniRect, 0.5);
    auto* symbol = Make<TImage>(F.BtAniRect, "Image20");
    symbol->setGeometry(14, 14, 52, 52);
    symbol->SetPixmap(icons::Bluetooth(Qt::white));
    SetHitTest(F.BtAniRect, false);
    F.BtAniRect->hide();

    F.BtAniIndicator = Make<TActivityIndicator>(&F, "BtAniIndicator");
    F.BtAniIndicator->setGeometry((kClientWidth - 147) / 2, (kClientHeight - 129) / 2, 147, 129);
    F.BtAniIndicator->SetColour(0xFFFFE000);
    // The ring's centre, (73.5, 64.5), is exactly half of the 147 × 129 indicator, so the ring is
    // centred in it with radius 56.
    F.BtAniIndicator->SetRing(QPointF(73.5, 64.5), 56);
    SetHitTest(F.BtAniIndicator, false);
    // The countdown label starts with the text 60 and sits inside the indicator, so it shows and
    // hides with it.
    F.BtTime_lbl = Make<TText>(F.BtAniIndicator, "BtTime_lbl", QStringLiteral("60"));
    F.BtTime_lbl->setGeometry(64, 64, 43, 41);
    F.BtTime_lbl->setFont(PixelFont(16, true));
    F.BtTime_lbl->setAlignment(Qt::AlignCenter);
    F.BtAniIndicator->hide();
}

}  // namespace

void BuildSettingsDesign(TTabbedForm& F);  // TabbedFormDesign_Settings.cpp
void BuildChartsDesign(TTabbedForm& F);    // TabbedFormDesign_Charts.cpp
void BuildFilesDesign(TTabbedForm& F);     // TabbedFormDesign_Files.cpp

void BuildTabbedFormDesign(TTabbedForm& F)
{
    // The form's own object name is set here alongside those of its children.
    F.setObjectName(QStringLiteral("TabbedForm"));
    F.setWindowTitle(QStringLiteral("TPS Configurator"));
    // A fixed size keeps every absolute geometry in this file valid, since none of it is
    // recomputed on resize.
    F.setFixedSize(kClientWidth, kClientHeight);
    F.setAutoFillBackground(true);
    QPalette pal = F.palette();
    pal.setColor(QPalette::Window, Argb(kWindow));
    pal.setColor(QPalette::WindowText, Argb(kTextMain));
    F.setPalette(pal);
    // kMessageBoxStyle comes after the main sheet, so where its rules have equal specificity they
    // take precedence.
    F.setStyleSheet(QString::fromLatin1(kStyleSheet) + QString::fromLatin1(kMessageBoxStyle));

    F.MTabControl = Make<TTabControl>(&F, "MTabControl");
    // The tab control covers only kPageHeight, and the bottom bar fills the space beneath it.
    F.MTabControl->setGeometry(0, 0, kClientWidth, kPageHeight);
    F.TabItem1 = Make<TLayout>(F.MTabControl, "TabItem1");
    F.TabItem2 = Make<TLayout>(F.MTabControl, "TabItem2");
    F.TabItem3 = Make<TLayout>(F.MTabControl, "TabItem3");
    F.TabItem4 = Make<TLayout>(F.MTabControl, "TabItem4");
    F.TabItem5 = Make<TLayout>(F.MTabControl, "TabItem5");
    // The pages enter MTabControl in this order, indices 0 to 4. The bar buttons' Tags rely on
    // that order.
    for (TLayout* page : {F.TabItem1, F.TabItem2, F.TabItem3, F.TabItem4, F.TabItem5}) F.MTabControl->addWidget(page);

    // Pages are built before the settings, charts and files designs, which add into them, and
    // before the bar and overlays, which must stack above everything.
    BuildConnectionPage(F);
    BuildTablePage(F);
    BuildLogPage(F);
    BuildDashboard(F);
    BuildMorePage(F);
    // The settings view (the word buttons, the +/- editor, the preset choice and the transfer
    // characteristic's chart) is built by the settings design, here, into the dashboard's area
    // from y = kDashSettingsTop to the page's foot.
    BuildSettingsDesign(F);
    BuildChartsDesign(F);
    BuildFilesDesign(F);
    BuildBottomBar(F);
    BuildToast(F);
    BuildCloseNotice(F);
    // The overlay comes after the toast and notice, so its disc and ring lie above them when
    // several are shown together.
    BuildLinkWatchOverlay(F);
    BuildLiveDesign(F);

    // Only the timer's callback is set here, with the form passed as sender. Its interval and
    // start are left to other code.
    F.TimerBT.OnTimer = [&F] { F.TimerBTTimer(&F); };
}
