// The window design's live data parts: the hidden start/stop and marker buttons placed on the
// window itself, the start/stop of the test gauges, the buttons that clear trained points, and
// the marker's press and release.
#include "platform/Errors.h"
#include "shell/DesignKit.h"
#include "shell/TabbedForm.h"

#include <QEvent>
#include <QMouseEvent>

void InstallLiveKeyPreview(TTabbedForm& F);

namespace {

using namespace shell;
using namespace shell::design;

// Reports a component's mouse presses and releases (the tap signal comes only on release).
class PressWatch : public QObject {
public:
    // The watcher is a child of its target, so it is deleted with the component it watches and
    // needs no other owner.
    PressWatch(QWidget* target, std::function<void(QObject*)> pressed, std::function<void(QObject*)> released)
        : QObject(target), pressed_(std::move(pressed)), released_(std::move(released))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) platform::GuardedCall([&] { pressed_(watched); });
        else if (event->type() == QEvent::MouseButtonRelease) platform::GuardedCall([&] { released_(watched); });
        // Returning false lets every event go on to the component itself, so its own tap handling,
        // and with it the Clicked signal on release, still runs.
        return false;
    }

private:
    std::function<void(QObject*)> pressed_;
    std::function<void(QObject*)> released_;
};

// Shows the live values that arrived while the dashboard was hidden, before it is painted.
class ShowWatch : public QObject {
public:
    ShowWatch(QWidget* target, std::function<void()> shown) : QObject(target), shown_(std::move(shown))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends Show before the widget's first paint after it becomes visible, so values set
        // here appear in that paint.
        if (event->type() == QEvent::Show) platform::GuardedCall(shown_);
        return false;
    }

private:
    std::function<void()> shown_;
};

void WatchMarker(TTabbedForm& F, QWidget* target)
{
    // The watcher is owned by its target through the QObject parent, so this allocation is not
    // kept or deleted here.
    new PressWatch(
        target, [&F](QObject* s) { F.Marker_rectMouseDown(s); }, [&F](QObject* s) { F.Marker_rectMouseUp(s); });
}

}  // namespace

void BuildLiveDesign(TTabbedForm& F)
{
    // One handler is shared by the start/stop button found in the design and the hidden one placed
    // on the window, so both act the same.
    const auto startStop = [&F](QWidget* s) { platform::GuardedCall([&] { F.StartStop_rectClick(s); }); };

    F.GStartStop_rct = F.findChild<TRect*>(QStringLiteral("GStartStop_rct"));
    // The button is bound only when the design already holds a component of that name; otherwise
    // the member stays null.
    if (F.GStartStop_rct) QObject::connect(F.GStartStop_rct, &TRect::Clicked, &F, startStop);

    F.RoundRect11 = Make<TRect>(&F, "RoundRect11");
    F.RoundRect11->setGeometry(kClientWidth - 60, 4, 52, 52);
    F.RoundRect11->SetRadius(10);
    QObject::connect(F.RoundRect11, &TRect::Clicked, &F, startStop);
    F.RoundRect11->hide();

    F.RoundRect12 = Make<TRect>(&F, "RoundRect12");
    F.RoundRect12->setGeometry(8, 4, 52, 52);
    F.RoundRect12->SetLinear(0xFF282727, 0xFF444343);
    F.RoundRect12->SetRadius(10);
    F.RoundRect12->hide();
    // The hidden marker button and the design's own marker send the same press and release
    // handlers.
    WatchMarker(F, F.RoundRect12);
    WatchMarker(F, F.Marker_rect);

    QWidget* chartPanel = F.findChild<QWidget*>(QStringLiteral("DashChart_rect"));
    // Without the chart panel the clear buttons sit on the window itself, at the same offsets.
    QWidget* under = chartPanel ? chartPanel : static_cast<QWidget*>(&F);
    F.ClearTrainedInWindow_sbtn = Make<QPushButton>(under, "ClearTrainedInWindow_sbtn");
    F.ClearTrainedAll_sbtn = Make<QPushButton>(under, "ClearTrainedAll_sbtn");
    F.ClearTrainedInWindow_sbtn->setGeometry(28, 4, 170, 36);
    F.ClearTrainedAll_sbtn->setGeometry(204, 4, 170, 36);
    for (QPushButton* b : {F.ClearTrainedInWindow_sbtn, F.ClearTrainedAll_sbtn}) b->hide();
    QObject::connect(F.ClearTrainedInWindow_sbtn, &QPushButton::clicked, &F,
                     [&F] { platform::GuardedCall([&] { F.ClearTrainedInWindow_sbtnClick(F.ClearTrainedInWindow_sbtn); }); });
    QObject::connect(F.ClearTrainedAll_sbtn, &QPushButton::clicked, &F,
                     [&F] { platform::GuardedCall([&] { F.ClearTrainedAll_sbtnClick(F.ClearTrainedAll_sbtn); }); });

    // The watch is made a child of the dashboard page, so it lives as long as that page.
    new ShowWatch(F.TabItem4, [&F] { F.ShowLiveValues(); });

    InstallLiveKeyPreview(F);
}
