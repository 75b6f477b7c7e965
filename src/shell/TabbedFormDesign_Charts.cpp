// The charts' components of the main window's design: the zoom/move buttons in the bottom-left
// corner of TableChart, ChartLog and DashChart, the button that shows DashChart, the bindings of
// the charts' zoom, scroll and gesture events, and the table page's editing controls.
#include "platform/Chart.h"
#include "shell/DesignKit.h"
#include "shell/TabbedForm.h"

#include <QEvent>

namespace {

using namespace shell;
using namespace shell::design;

// Keeps a child in its parent's bottom-left corner when the parent changes size.
class BottomLeftAnchor : public QObject {
public:
    BottomLeftAnchor(QWidget* child, int margin) : QObject(child), child_(child), margin_(margin)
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
    void Place() { child_->move(margin_, child_->parentWidget()->height() - child_->height() - margin_); }
    QWidget* child_;
    int margin_;
};

QPushButton* ZoomMoveButton(TTabbedForm& F, platform::Chart* chart, const char* name, void (TTabbedForm::*click)(QObject*))
{
    auto* b = Make<QPushButton>(chart, name);
    b->setText(QStringLiteral("←/→"));
    b->setCheckable(true);
    b->setFont(PixelFont(16));
    b->resize(41, 30);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(40,44,50,200); color: #E8EAED; border: 1px solid "
                                    "#4A4F57; border-radius: 6px; padding: 0; }"
                                    "QPushButton:checked { background: #F6D367; color: #26282C; }"));
    new BottomLeftAnchor(b, 2);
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
    // ChartO2 neither zooms nor reports gestures: it follows ChartLog.
    F.ChartO2->SetZoomEnabled(false);

    QWidget* dashPanel = F.DashChart->parentWidget();
    F.SpeedButton3 = Make<QPushButton>(dashPanel, "SpeedButton3");
    F.SpeedButton3->resize(48, 48);
    F.SpeedButton3->setText(QStringLiteral("⟳"));
    F.SpeedButton3->setFont(PixelFont(22));
    F.SpeedButton3->setFocusPolicy(Qt::NoFocus);
    new BottomLeftAnchor(F.SpeedButton3, 0);
    QObject::connect(F.SpeedButton3, &QPushButton::clicked, &F, [&F] { F.SpeedButton3Click(F.SpeedButton3); });
}
