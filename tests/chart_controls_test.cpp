// The charts' view controls in the window: the zoom/move buttons, the long-tap full screen,
// showing and hiding DashChart, and ChartO2 following ChartLog's time window.
#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "support/WindowFixture.h"

#include <QChartView>
#include <QCoreApplication>
#include <QMouseEvent>

namespace {

using platform::Chart;
using Axis = platform::Chart::Axis;

struct ChartControls : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Clock->Advance(1000);
    }
    // Selects the page in MTabControl, puts Table_tabcontrol on index 3, then runs pending events
    // so that show and layout handling have finished before a test measures sizes or grabs pixels.
    void ShowPage(QWidget* page)
    {
        Form->MTabControl->setCurrentWidget(page);
        Form->Table_tabcontrol->setCurrentIndex(3);
        QCoreApplication::processEvents();
    }
    // Raises the gesture id straight on the chart, without touch input; any int is passed through,
    // including ids that are not one of the chart's gesture constants.
    void Gesture(Chart* chart, int id) { chart->RaiseGesture(id); }
    // A recorded run drawn on the log charts: n samples of a slow ramp.
    void DrawLog(int n)
    {
        std::vector<TLogChartSample> rows;
        for (int i = 0; i < n; ++i) {
            TLogChartSample s;
            s.Index = i;
            s.TpsAngle = i % 900;
            s.O2 = (i * 3) % 256;
            rows.push_back(s);
        }
        Form->Logger->Charts.Fill(rows, n);
    }
};

TEST_F(ChartControls, ZoomMoveButtonsToggleTheirCaptionAndTheChartsZoomButton)
{
    // Each page is paired with its zoom/move button and the chart that button controls.
    const struct {
        QWidget* page;
        QPushButton* button;
        Chart* chart;
    } cases[] = {{Form->TabItem2, Form->ZoomMoveTable_sbtn, Form->TableChart},
                 {Form->TabItem3, Form->ZoomMoveLog_sbtn, Form->ChartLog},
                 {Form->TabItem4, Form->ZoomMoveDashChart_sbtn, Form->DashChart}};
    // For each pair, the caption starts as "←/→" with zooming on the left button; one tap makes it
    // "+/-" with zooming on the right button, and a second tap restores both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        ShowPage(c.page);
        // A button that is hidden relative to its chart cannot be tapped, so click() fires its
        // handler directly instead.
        const auto tap = [&] {
            if (c.button->isVisibleTo(c.chart)) Tap(c.button);
            else c.button->click();  // DashChart's button is hidden in the design
        };
        EXPECT_EQ(c.button->text(), "←/→");
        EXPECT_EQ(c.chart->ZoomButton(), Chart::MouseButton::Left);
        tap();
        EXPECT_EQ(c.button->text(), "+/-");
        EXPECT_EQ(c.chart->ZoomButton(), Chart::MouseButton::Right);
        EXPECT_EQ(c.chart->ScrollButton(), Chart::MouseButton::Right) << "scrolling stays on the right button";
        tap();
        EXPECT_EQ(c.button->text(), "←/→");
        EXPECT_EQ(c.chart->ZoomButton(), Chart::MouseButton::Left);
    }
    // The clicks in the loop must not have made DashChart's hidden button visible.
    EXPECT_FALSE(shell::IsShown(Form->ZoomMoveDashChart_sbtn));
}

TEST_F(ChartControls, ALongTapTogglesTheFullScreenOfTheLogAndTablePages)
{
    // top and strip are object names looked up with Find; lowest is the chart whose bottom edge
    // should meet the bottom bar: ChartO2 below ChartLog on the log page, and TableChart itself on
    // the table page.
    const struct {
        QWidget* page;
        Chart* chart;
        const char* top;
        const char* strip;
        Chart* lowest;  // the chart at the page's bottom
    } cases[] = {{Form->TabItem3, Form->ChartLog, "LogTop_rect", "Rectangle9", Form->ChartO2},
                 {Form->TabItem2, Form->TableChart, "TabTopRectangle", "Rectangle8", Form->TableChart}};
    // The pixels of the window's bottom band, as high as the bottom bar, that differ from the
    // lowest chart's own picture of that place.
    const auto bandOffChart = [this](Chart* lowest) {
        const QImage screen = Screen();
        const QImage chart = lowest->grab().toImage();
        const QPoint at = lowest->mapTo(Form, QPoint(0, 0));
        int off = 0;
        for (int y = Form->height() - Form->Rectangle18->height(); y < Form->height(); ++y)
            for (int x = 0; x < Form->width(); ++x) {
                const QPoint inChart(x - at.x(), y - at.y());
                // A pixel counts once, either when it lies outside the lowest chart's rectangle or
                // when its colour differs from the chart's own grab.
                off += !chart.rect().contains(inChart) || chart.pixel(inChart) != screen.pixel(x, y);
            }
        return off;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        ShowPage(c.page);
        QWidget* top = Find<QWidget>(c.top);
        QWidget* strip = Find<QWidget>(c.strip);
        // The height before the gesture, for checking that the chart grows and then returns to
        // exactly this value.
        const int height = c.chart->height();
        // The first long tap hides the top bar, the strip and the bottom bar Rectangle18, and the
        // chart takes their room.
        Gesture(c.chart, Chart::LongTapGesture);
        EXPECT_FALSE(shell::IsShown(top));
        EXPECT_FALSE(shell::IsShown(strip));
        EXPECT_FALSE(shell::IsShown(Form->Rectangle18));
        EXPECT_GT(c.chart->height(), height) << "the chart takes the room of the bars";
        EXPECT_EQ(bandOffChart(c.lowest), 0) << "the chart fills the bottom bar's band too";
        Gesture(c.chart, 999);  // another gesture changes nothing
        EXPECT_FALSE(shell::IsShown(top));
        // The second long tap restores the bars and the height.
        Gesture(c.chart, Chart::LongTapGesture);
        EXPECT_TRUE(shell::IsShown(top));
        EXPECT_TRUE(shell::IsShown(strip));
        EXPECT_TRUE(shell::IsShown(Form->Rectangle18));
        EXPECT_EQ(c.chart->height(), height);
        // The point (0, height) is the lowest chart's bottom edge; mapped into the window, it must
        // touch the top of Rectangle18 again.
        EXPECT_EQ(c.lowest->mapTo(Form, QPoint(0, c.lowest->height())).y(), Form->Rectangle18->y());
    }
    // A double tap before any log data changes nothing visible.
    Gesture(Form->ChartLog, Chart::DoubleTapGesture);
    Gesture(Form->TableChart, Chart::DoubleTapGesture);
    EXPECT_TRUE(shell::IsShown(Find<QWidget>("LogTop_rect")));
}

TEST_F(ChartControls, ALongTapHidesDashChartAndSpeedButton3ShowsIt)
{
    // DashChart is shown explicitly, so the test does not depend on its state after window
    // creation.
    shell::SetShown(Form->DashChart, true);
    Gesture(Form->DashChart, Chart::DoubleTapGesture);
    EXPECT_TRUE(shell::IsShown(Form->DashChart));
    Gesture(Form->DashChart, Chart::LongTapGesture);
    EXPECT_FALSE(shell::IsShown(Form->DashChart));
    Form->SpeedButton3->click();
    EXPECT_TRUE(shell::IsShown(Form->DashChart));
}

// ChartO2's bottom axis starts automatic and becomes a fixed copy of ChartLog's bottom range
// whenever that range changes, while ChartO2's left axis keeps its own range.
TEST_F(ChartControls, ChartO2FollowsTheTimeWindowOfChartLogAndKeepsIt)
{
    ShowPage(Form->TabItem3);
    DrawLog(3000);
    Chart* log = Form->ChartLog;
    Chart* o2 = Form->ChartO2;
    EXPECT_TRUE(o2->Automatic(Axis::Bottom));
    // The full bottom range of a 3000-sample log, kept to compare after the undo and after a
    // longer log is drawn.
    const double fullMax = log->AxisMax(Axis::Bottom);
    const double o2Bottom = o2->AxisMin(Axis::Left), o2Top = o2->AxisMax(Axis::Left);

    log->ZoomTo(10000, 20000, 0, 50);
    EXPECT_FALSE(o2->Automatic(Axis::Bottom));
    EXPECT_EQ(o2->AxisMin(Axis::Bottom), 10000);
    EXPECT_EQ(o2->AxisMax(Axis::Bottom), 20000);
    EXPECT_EQ(o2->AxisMin(Axis::Left), o2Bottom) << "the left axis keeps its own range";
    EXPECT_EQ(o2->AxisMax(Axis::Left), o2Top);

    // Far to the right, beyond ChartO2's window.
    log->ScrollByPixels(-3 * log->PlotArea().width(), 0);
    EXPECT_NEAR(o2->AxisMin(Axis::Bottom), 40000, 1e-6);
    EXPECT_NEAR(o2->AxisMax(Axis::Bottom), 50000, 1e-6);

    // Undoing the only zoom gives ChartLog its full range again, and ChartO2 copies it as
    // 0..fullMax.
    log->UndoZoom();
    EXPECT_EQ(o2->AxisMin(Axis::Bottom), 0);
    EXPECT_EQ(o2->AxisMax(Axis::Bottom), fullMax);
    // A log twice as long widens ChartLog's axis beyond fullMax, yet ChartO2 stays on the old
    // fixed range.
    DrawLog(6000);
    EXPECT_FALSE(o2->Automatic(Axis::Bottom)) << "fixed to ChartLog's range also when a new log is drawn";
    EXPECT_EQ(o2->AxisMax(Axis::Bottom), fullMax);
    EXPECT_GT(log->AxisMax(Axis::Bottom), fullMax);
}

// Series 2 of ChartLog is filled while page TabItem3 is not current; all 460 points must be drawn
// both then and after the page is shown.
TEST_F(ChartControls, ALogDrawnWhileItsPageIsHiddenKeepsEveryPointThePlotCanShow)
{
    ASSERT_NE(Form->MTabControl->currentWidget(), Form->TabItem3);
    DrawLog(460);
    EXPECT_EQ(Form->ChartLog->DrawnPointCount(2), 460);
    ShowPage(Form->TabItem3);
    EXPECT_EQ(Form->ChartLog->DrawnPointCount(2), 460);
}

// The long-tap threshold is checked from both sides: a 300 ms hold is not a long tap, and an 800
// ms hold is one.
TEST_F(ChartControls, AFingerHeldStillOnChartLogIsALongTap)
{
    ShowPage(Form->TabItem3);
    QWidget* viewport = Form->ChartLog->view()->viewport();
    const QPoint at = viewport->rect().center();
    // Presses and releases always happen at the viewport's centre, so the finger never moves
    // between events.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &e);
    };
    QWidget* top = Find<QWidget>("LogTop_rect");
    // A short tap is no long tap.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    // The clock is moved on by the test, so any timer driven by it runs during Advance.
    Clock->Advance(300);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    Clock->Advance(1000);
    EXPECT_TRUE(shell::IsShown(top));

    // The bars are already hidden after 800 ms while the button is still held, so the long tap
    // fires on time and not on release.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    Clock->Advance(800);
    EXPECT_FALSE(shell::IsShown(top)) << "the long tap came while the finger still lay";
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    Clock->Advance(1000);
    // Releasing and waiting another second leaves the bars hidden, so a single hold toggles full
    // screen only once.
    EXPECT_FALSE(shell::IsShown(top)) << "once";
    EXPECT_EQ(Form->ChartLog->ZoomDepth(), 0u) << "holding still zooms nothing";
}

}  // namespace
