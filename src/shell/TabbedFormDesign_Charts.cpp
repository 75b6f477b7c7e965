// The charts' components of the main window's design: the zoom/move buttons in the bottom-left
// corner of TableChart, ChartLog and DashChart, the button that shows DashChart, the bindings of
// the charts' zoom, scroll and gesture events, and the table page's editing controls.
#include "platform/Chart.h"
#include "shell/DesignKit.h"
#include "shell/TabbedForm.h"

#include <QButtonGroup>
#include <QEvent>
#include <cmath>

namespace {

using namespace shell;
using namespace shell::design;

// Keeps a child at the foot of its parent when the parent changes size: `left` pixels from its
// left edge, or (with a negative `left`) -left pixels from its right edge to the child's right.
class BottomAnchor : public QObject {
public:
    BottomAnchor(QWidget* child, int margin, int left) : QObject(child), child_(child), margin_(margin), left_(left)
    {
        child->parentWidget()->installEventFilter(this);
        Place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == child_->parentWidget() && event->type() == QEvent::Resize) Place();
        return false;
    }

private:
    void Place()
    {
        const QWidget* parent = child_->parentWidget();
        const int x = left_ >= 0 ? left_ : parent->width() + left_ - child_->width();
        child_->move(x, parent->height() - child_->height() - margin_);
    }
    QWidget* child_;
    int margin_;
    int left_;
};

// Small buttons that sit on a chart.
const QString kChartButtonStyle = QStringLiteral(
    "QPushButton { background: rgba(40,44,50,200); color: #E8EAED; border: 1px solid #4A4F57; border-radius: 6px; "
    "padding: 0; } QPushButton:checked { background: #F6D367; color: #26282C; }");

QPushButton* ZoomMoveButton(TTabbedForm& F, platform::Chart* chart, const char* name, void (TTabbedForm::*click)(QObject*))
{
    auto* b = Make<QPushButton>(chart, name);
    b->setText(QStringLiteral("←/→"));
    b->setCheckable(true);
    b->setFont(PixelFont(16));
    b->resize(41, 30);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(kChartButtonStyle);
    new BottomAnchor(b, 2, 2);
    // The button sits in a margin below the axis labels.
    chart->SetMargins(4, 4, 6, 30);
    QObject::connect(b, &QPushButton::clicked, &F, [&F, b, click] { (F.*click)(b); });
    b->raise();
    return b;
}

void BindGestures(TTabbedForm& F, platform::Chart* chart, void (TTabbedForm::*handler)(QObject*, int, bool&))
{
    chart->OnGesture = [&F, chart, handler](int id) {
        bool handled = false;
        (F.*handler)(chart, id, handled);
    };
}


QPushButton* ToolButton(QWidget* parent, const char* name, const QString& caption, QRect geometry, bool checkable)
{
    auto* b = Make<QPushButton>(parent, name);
    b->setText(caption);
    b->setGeometry(geometry);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The table page's editing controls: the curve selectors in the settings panel, the one-to-one
// ramp, undo and redo (also in the log page's hidden strip), and the bindings of the
// extrapolation and interpolation buttons of the three pages.
void BuildTableEditingDesign(TTabbedForm& F)
{
    F.TabChartCurve_lbl = Label(F.TableChart, "TabChartCurve_lbl", QRect(56, 6, 200, 20), 14, 0xFF000000, true);
    F.TabChartCurve_lbl->setText(QStringLiteral("Tab"));

    const struct {
        const char* name;
        const char* caption;
        void (TTabbedForm::*click)(QObject*);
        bool shown;
    } selectors[] = {{"TabEdit_spbtn", "Tab", &TTabbedForm::TabEdit_spbtnClick, true},
                     {"IatCorrEdit_spbtn", "IAT", &TTabbedForm::IatCorrEdit_spbtnClick, false},
                     {"EctCorrEdit_spbtn", "ECT", &TTabbedForm::EctCorrEdit_spbtnClick, false},
                     {"TrainedEdit_spbtn", "Trained", &TTabbedForm::TrainedEdit_spbtnClick, true}};
    int x = 14;
    for (const auto& sel : selectors) {
        QPushButton* b = ToolButton(F.TabMore_layt, sel.name, QString::fromLatin1(sel.caption),
                                    QRect(x, F.TabMore_layt->height() - 56, 86, 36), true);
        b->setAutoExclusive(true);
        b->setVisible(sel.shown);
        QObject::connect(b, &QPushButton::clicked, &F, [&F, b, click = sel.click] { (F.*click)(b); });
        x += 92;
    }

    // The converter reset in the settings panel.
    F.TabReset_rect = Make<TRect>(F.TabMore_layt, "TabReset_rect");
    F.TabReset_rect->setGeometry(F.TabMore_layt->width() - 66, F.TabMore_layt->height() - 60, 44, 44);
    F.TabReset_rect->SetSolid(0xFF8E2A2A);
    F.TabReset_rect->SetRadius(-1);
    auto* resetText = Make<TText>(F.TabReset_rect, "TabReset_txt", QStringLiteral("R"));
    resetText->setGeometry(0, 0, 44, 44);
    resetText->setAlignment(Qt::AlignCenter);
    resetText->setFont(PixelFont(16, true));
    resetText->SetColour(kTextMain);
    resetText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(F.TabReset_rect, &TRect::Clicked, &F, [&F](QWidget* s) { F.TabReset_rectClick(s); });
    F.TabReset_ani.Duration = 0.3;
    F.TabReset_ani.OnProcess = [resetText](double, double progress) { SetOpacity(resetText, 1 - progress); };
    F.TabReset_ani.OnFinish = [&F](platform::Animation& a) { F.TabReset_aniFinish(a); };

    // The one-to-one ramp, undo and redo in the bottom-right corner of the table chart.
    auto* ramp = Make<TRect>(F.TableChart, "OneToOne_rndrect");
    ramp->resize(41, 30);
    ramp->SetSolid(0xFF5E5F63);
    ramp->SetRadius(6);
    new BottomAnchor(ramp, 2, -2 - 2 * 46);
    auto* rampText = Make<TText>(ramp, "OneToOne_txt", QStringLiteral("1:1"));
    rampText->setGeometry(0, 0, 41, 30);
    rampText->setAlignment(Qt::AlignCenter);
    rampText->setFont(PixelFont(15, true));
    rampText->SetColour(kTextMain);
    QObject::connect(rampText, &TText::Clicked, &F, [&F](QWidget* s) { F.OneToOne_txtClick(s); });
    // The ramp runs when the 0.3 s flash ends: the button lights up and goes back within it.
    F.OneToOne_ani.Duration = 0.3;
    F.OneToOne_ani.OnProcess = [ramp](double, double progress) {
        const QColor from = Argb(0xFF5E5F63), to = Argb(kAccent);
        const double light = 1.0 - std::abs(2.0 * progress - 1.0);
        const auto mix = [light](int a, int b) { return static_cast<int>(a + (b - a) * light); };
        ramp->SetSolid(0xFF000000u | static_cast<uint32_t>(mix(from.red(), to.red())) << 16 |
                       static_cast<uint32_t>(mix(from.green(), to.green())) << 8 |
                       static_cast<uint32_t>(mix(from.blue(), to.blue())));
    };
    F.OneToOne_ani.OnFinish = [&F](platform::Animation& a) { F.OneToOne_aniFinish(a); };

    QPushButton* tabUndo = ToolButton(F.TableChart, "TabUndo_btn", QStringLiteral("↶"), QRect(0, 0, 41, 30), false);
    QPushButton* tabRedo = ToolButton(F.TableChart, "TabRedo_btn", QStringLiteral("↷"), QRect(0, 0, 41, 30), false);
    new BottomAnchor(tabUndo, 2, -2 - 46);
    for (QPushButton* b : {tabUndo, tabRedo}) {
        b->setStyleSheet(kChartButtonStyle);
        b->setFont(PixelFont(18));
    }
    new BottomAnchor(tabRedo, 2, -2);
    QWidget* logStrip = F.findChild<QWidget*>(QStringLiteral("Layout26"));
    QPushButton* logUndo = ToolButton(logStrip, "LogUndoBtn", QStringLiteral("↶"), QRect(270, 2, 30, 32), false);
    QPushButton* logRedo = ToolButton(logStrip, "LogRedo_btn", QStringLiteral("↷"), QRect(304, 2, 30, 32), false);
    for (QPushButton* b : {tabUndo, logUndo})
        QObject::connect(b, &QPushButton::clicked, &F, [&F, b] { F.TabUndo_btnClick(b); });
    for (QPushButton* b : {tabRedo, logRedo})
        QObject::connect(b, &QPushButton::clicked, &F, [&F, b] { F.TabRedo_btnClick(b); });

    // The log page's strip makes room for its undo and redo.
    for (const char* name : {"LogExtrap_btn", "LogInterp_btn"}) {
        auto* b = F.findChild<QPushButton*>(QString::fromLatin1(name));
        b->setGeometry(name[3] == 'E' ? 0 : 134, 2, 130, 32);
    }
    for (const char* name : {"TabExtrap_btn", "LogExtrap_btn", "DashExtrap_btn"}) {
        auto* b = F.findChild<QPushButton*>(QString::fromLatin1(name));
        b->setCheckable(true);
        QObject::connect(b, &QPushButton::clicked, &F, [&F, b] { F.TabExtrap_btnClick(b); });
    }
    for (const char* name : {"TabInterp_btn", "LogInterp_btn", "DashInterp_btn"}) {
        auto* b = F.findChild<QPushButton*>(QString::fromLatin1(name));
        b->setCheckable(true);
        QObject::connect(b, &QPushButton::clicked, &F, [&F, b] { F.TabInterp_btnClick(b); });
    }
}

}  // namespace

void BuildChartsDesign(TTabbedForm& F)
{
    F.ZoomMoveTable_sbtn = ZoomMoveButton(F, F.TableChart, "ZoomMoveTable_sbtn", &TTabbedForm::ZoomMoveTable_sbtnClick);
    F.ZoomMoveLog_sbtn = ZoomMoveButton(F, F.ChartLog, "ZoomMoveLog_sbtn", &TTabbedForm::ZoomMoveLog_sbtnClick);
    F.ZoomMoveDashChart_sbtn =
        ZoomMoveButton(F, F.DashChart, "ZoomMoveDashChart_sbtn", &TTabbedForm::ZoomMoveDashChart_sbtnClick);
    F.ZoomMoveDashChart_sbtn->hide();

    BindGestures(F, F.TableChart, &TTabbedForm::TableChartGesture);
    BindGestures(F, F.ChartLog, &TTabbedForm::ChartLogGesture);
    BindGestures(F, F.DashChart, &TTabbedForm::DashChartGesture);
    F.ChartLog->OnScroll = [&F] { F.ChartLogScroll(F.ChartLog); };
    F.ChartLog->OnZoom = [&F] { F.ChartLogZoom(F.ChartLog); };
    F.ChartLog->OnUndoZoom = [&F] { F.ChartLogUndoZoom(F.ChartLog); };
    // DashChart: a light gradient, axes that follow the data, and its nine series listed in a
    // column beside the plot.
    F.DashChart->SetTheme(0xFFE7E4E4, 0xFF000000, 0xFF000000);
    F.DashChart->SetLegendAtRight(true);
    F.DashChart->SetBackgroundGradient(0xFFE7E4E4, 0xFFDCE406, 0xFFE0DFDF);
    F.DashChart->SetAutomatic(platform::Chart::Axis::Bottom, true);
    F.DashChart->SetAutomatic(platform::Chart::Axis::Left, true);
    // ChartO2 neither zooms nor reports gestures: it follows ChartLog. Its two curves go without
    // a legend, like those of ChartLog above it.
    F.ChartO2->SetZoomEnabled(false);
    F.ChartO2->SetLegendVisible(false);

    QWidget* dashPanel = F.DashChart->parentWidget();
    F.SpeedButton3 = Make<QPushButton>(dashPanel, "SpeedButton3");
    F.SpeedButton3->resize(48, 48);
    F.SpeedButton3->setText(QStringLiteral("⟳"));
    F.SpeedButton3->setFont(PixelFont(22));
    F.SpeedButton3->setFocusPolicy(Qt::NoFocus);
    new BottomAnchor(F.SpeedButton3, 0, 0);
    QObject::connect(F.SpeedButton3, &QPushButton::clicked, &F, [&F] { F.SpeedButton3Click(F.SpeedButton3); });

    BuildTableEditingDesign(F);
}
