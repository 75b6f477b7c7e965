// The chart model: the visible span and the per-column thinning, the zoom history with undo,
// scrolling, the automatic axes and the mapping between values and pixels.
#include "platform/Chart.h"
#include "platform/ChartMath.h"

#include <QApplication>
#include <QChartView>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <ostream>

// gtest uses this overload to print QPointF values in failure messages as "(x, y)"; it lies in the
// global namespace, which is QPointF's own, so argument-dependent lookup finds it.
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

using platform::Chart;
using namespace platform::chartmath;

// Builds points in the given order from (x, y) pairs, to keep the expected values in the test
// tables short.
std::vector<QPointF> Pts(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<QPointF> v;
    for (auto [x, y] : xy) v.emplace_back(x, y);
    return v;
}

// VisibleSpan returns a half-open index range [first, last): the points inside [xMin, xMax] plus
// one neighbour on each side. For 2..3, indices 2 and 3 lie inside, neighbours 1 and 4 are added,
// and the result is (1, 5).
TEST(ChartMath, TheVisibleSpanTakesOneNeighbourOnEachSide)
{
    const auto points = Pts({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    const struct {
        double xMin, xMax;
        size_t first, last;
    } cases[] = {
        {2, 3, 1, 5},      // 2 and 3 inside, 1 and 4 as neighbours
        {2.5, 2.7, 2, 4},  // nothing inside: the two points around the window
        {-10, 10, 0, 6},   // everything
        {-10, -5, 0, 1},   // left of the data: the first point only
        {9, 10, 5, 6},     // right of the data: the last point only
        {0, 0, 0, 2},
    };
    // For window 0..0, point 0 lies inside and its right neighbour 1 is added, which gives (0, 2);
    // an empty vector gives (0, 0).
    for (const auto& c : cases) {
        const auto [first, last] = VisibleSpan(points, c.xMin, c.xMax);
        EXPECT_EQ(first, c.first) << c.xMin << ".." << c.xMax;
        EXPECT_EQ(last, c.last) << c.xMin << ".." << c.xMax;
    }
    EXPECT_EQ(VisibleSpan({}, 0, 1), (std::pair<size_t, size_t>{0, 0}));
}

// ThinPerColumn splits xMin..xMax into the given number of columns. In each column it keeps the
// first, lowest, highest and last point in their original order, and a point that plays two of
// these roles is kept once.
TEST(ChartMath, EachPixelColumnKeepsItsFirstLowestHighestAndLastPoint)
{
    // In the two-column case, 0..0.5 keeps (0,0), high (0.1,7) and last (0.4,0), with the lowest 0
    // first seen at (0,0). 0.5..1 keeps (0.5,0), high (0.6,3), low (0.7,-3) and last (0.9,1).
    const struct {
        const char* what;
        std::vector<QPointF> points;
        double xMin, xMax;
        int columns;
        std::vector<QPointF> expected;
    } cases[] = {
        {"four in a column stay", Pts({{0, 1}, {0.1, 5}, {0.2, 3}, {0.3, 2}}), 0, 1, 1,
         Pts({{0, 1}, {0.1, 5}, {0.2, 3}, {0.3, 2}})},
        {"six in a column: first, low, high, last in their order",
         Pts({{0, 3}, {0.1, 9}, {0.2, 4}, {0.3, -2}, {0.4, 5}, {0.5, 4}}), 0, 1, 1,
         Pts({{0, 3}, {0.1, 9}, {0.3, -2}, {0.5, 4}})},
        {"low before high", Pts({{0, 3}, {0.1, -1}, {0.2, 4}, {0.3, 8}, {0.4, 5}, {0.5, 4}}), 0, 1, 1,
         Pts({{0, 3}, {0.1, -1}, {0.3, 8}, {0.5, 4}})},
        {"the first is the lowest: no double", Pts({{0, -5}, {0.1, 1}, {0.2, 2}, {0.3, 9}, {0.4, 2}}), 0, 1, 1,
         Pts({{0, -5}, {0.3, 9}, {0.4, 2}})},
        {"a flat run keeps its ends", Pts({{0, 1}, {0.1, 1}, {0.2, 1}, {0.3, 1}, {0.4, 1}}), 0, 1, 1,
         Pts({{0, 1}, {0.4, 1}})},
        {"two columns thinned apart",
         Pts({{0, 0}, {0.1, 7}, {0.2, 1}, {0.3, 2}, {0.4, 0}, {0.5, 0}, {0.6, 3}, {0.7, -3}, {0.8, 1}, {0.9, 1}}), 0,
         1, 2, Pts({{0, 0}, {0.1, 7}, {0.4, 0}, {0.5, 0}, {0.6, 3}, {0.7, -3}, {0.9, 1}})},
        {"neighbours outside the window stay",
         Pts({{-1, 4}, {0, 0}, {0.1, 1}, {0.2, 2}, {0.3, 3}, {0.4, 4}, {2, 9}}), 0, 1, 1,
         Pts({{-1, 4}, {0, 0}, {0.4, 4}, {2, 9}})},
        {"an empty window range draws all", Pts({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}), 1, 1, 10,
         Pts({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}})},
    };
    // Start index 0 and the vector's size pass the whole vector as the span to thin.
    for (const auto& c : cases)
        EXPECT_EQ(ThinPerColumn(c.points, 0, c.points.size(), c.xMin, c.xMax, c.columns), c.expected) << c.what;
}

// 200000 points over 300 columns may keep at most four points per column, at most 1200 in all, and
// the record's two ends must survive the thinning.
TEST(ChartMath, ThinningBoundsTheDrawnPointsWhateverTheRecordLength)
{
    std::vector<QPointF> points;
    for (int i = 0; i < 200000; ++i) points.emplace_back(i, (i * 7919) % 1000);
    const auto thin = ThinPerColumn(points, 0, points.size(), 0, 199999, 300);
    EXPECT_LE(thin.size(), 4u * 300);
    EXPECT_EQ(thin.front(), points.front());
    EXPECT_EQ(thin.back(), points.back());
}

// Milliseconds within a day are printed as h:m:s:ms without padding. For 3723020: 3600000 is 1 h,
// 120000 is 2 min, 3000 is 3 s, and 20 ms remain. Whole days wrap away, so 86400000 gives 0:0:0:0
// and -20 gives 23:59:59:980.
TEST(ChartMath, TimeLabelsShowEveryFieldWithoutLeadingZeros)
{
    const struct {
        double ms;
        const char* text;
    } cases[] = {{0, "0:0:0:0"},          {20, "0:0:0:20"},       {1020, "0:0:1:20"},
                 {980, "0:0:0:980"},      {3723020, "1:2:3:20"},  {86399980, "23:59:59:980"},
                 {86400000, "0:0:0:0"},   {-20, "23:59:59:980"}};
    for (const auto& c : cases) EXPECT_EQ(TimeOfDayText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

// Each test gets a shown 400x300 chart with one line series of 101 points (x = i, y = i % 10) and
// both axes automatic. The zoom, undo and scroll callbacks append words to events, so tests can
// check the order of the callbacks.
struct ChartModel : ::testing::Test {
    void SetUp() override
    {
        chart.resize(400, 300);
        chart.show();
        QApplication::processEvents();
        line = chart.AddLineSeries("Line", 0xFFFF0000, 2);
        chart.SetAutomatic(Chart::Axis::Bottom, true);
        chart.SetAutomatic(Chart::Axis::Left, true);
        // BeginUpdate and EndUpdate bracket the bulk of AddPoint calls.
        chart.BeginUpdate();
        for (int i = 0; i <= 100; ++i) chart.AddPoint(line, i, i % 10);
        chart.EndUpdate();
        chart.OnZoom = [this] { events += "zoom "; };
        chart.OnUndoZoom = [this] { events += "undo "; };
        chart.OnScroll = [this] { events += "scroll "; };
    }
    Chart chart;
    int line = -1;
    std::string events;
};

// View holds XMin, XMax, YMin and YMax, then the bottom and left automatic flags. A point (-50,
// 40) on a second series widens both axes, and deactivating that series takes it out of the
// automatic range again.
TEST_F(ChartModel, AutomaticAxesFollowTheDataOfActiveSeriesOnRoundEnds)
{
    EXPECT_EQ(chart.CurrentView(), (View{0, 100, 0, 10, true, true}));
    const int other = chart.AddLineSeries("Other", 0xFF00FF00, 1);
    chart.AddPoint(other, -50, 40);
    EXPECT_EQ(chart.CurrentView(), (View{-50, 100, 0, 40, true, true}));
    chart.SetSeriesActive(other, false);
    EXPECT_EQ(chart.CurrentView(), (View{0, 100, 0, 10, true, true}));
}

// Zooms stack: ZoomTo orders reversed ends, so (60, 20, 4, 1) gives 20..60 by 1..4 at depth 2.
// Each UndoZoom pops one zoom, and an undo with nothing left emits no event.
TEST_F(ChartModel, EachZoomIsUndoneInTurnBackToTheAutomaticView)
{
    chart.ZoomTo(10, 50, 0, 5);
    chart.ZoomTo(60, 20, 4, 1);  // ends in either order
    EXPECT_EQ(chart.CurrentView(), (View{20, 60, 1, 4, false, false}));
    EXPECT_EQ(chart.ZoomDepth(), 2u);

    chart.UndoZoom();
    EXPECT_EQ(chart.CurrentView(), (View{10, 50, 0, 5, false, false}));
    chart.AddPoint(line, 200, 50);
    EXPECT_EQ(chart.CurrentView(), (View{10, 50, 0, 5, false, false})) << "a zoomed view holds against new data";
    chart.UndoZoom();
    // Back in the automatic view, the point (200, 50), which was added while the view was zoomed,
    // now sets the axis ends.
    EXPECT_EQ(chart.CurrentView(), (View{0, 200, 0, 50, true, true})) << "the first view follows the data again";
    chart.UndoZoom();  // nothing left to undo
    EXPECT_EQ(events, "zoom zoom undo undo ");
}

// The automatic view is 0..100 by 0..10, so x maps left to right and y maps bottom to top. A pixel
// rectangle spanning (25, 6)..(75, 3) becomes the view 25..75 by 3..6, whichever corners are
// given.
TEST_F(ChartModel, PixelsMapToValuesAndBackAndAPixelRectangleZooms)
{
    const QRectF area = chart.PlotArea();
    ASSERT_GT(area.width(), 100);
    ASSERT_GT(area.height(), 100);
    EXPECT_DOUBLE_EQ(chart.XToPixel(0), area.left());
    EXPECT_DOUBLE_EQ(chart.XToPixel(100), area.right());
    EXPECT_DOUBLE_EQ(chart.YToPixel(0), area.bottom());
    EXPECT_DOUBLE_EQ(chart.YToPixel(10), area.top()) << "automatic ends are rounded to the grid";
    EXPECT_NEAR(chart.PixelToX(chart.XToPixel(37.5)), 37.5, 1e-9);
    EXPECT_NEAR(chart.PixelToY(chart.YToPixel(2.25)), 2.25, 1e-9);

    chart.ZoomToPixels(QRectF(QPointF(chart.XToPixel(25), chart.YToPixel(6)), QPointF(chart.XToPixel(75), chart.YToPixel(3))));
    const View v = chart.CurrentView();
    EXPECT_NEAR(v.XMin, 25, 1e-9);
    EXPECT_NEAR(v.XMax, 75, 1e-9);
    EXPECT_NEAR(v.YMin, 3, 1e-9);
    EXPECT_NEAR(v.YMax, 6, 1e-9);
}

// The view 20..40 is 20 wide; dragging half a plot width right shifts it by 10 to 10..30, and
// dragging a full plot height down shifts 0..10 to 10..20. Neither scroll adds a zoom level.
TEST_F(ChartModel, ADragScrollsTheViewTheWayTheFingerMoves)
{
    chart.ZoomTo(20, 40, 0, 10);
    const QRectF area = chart.PlotArea();
    chart.ScrollByPixels(area.width() / 2, 0);  // half a window to the right: earlier values
    EXPECT_NEAR(chart.AxisMin(Chart::Axis::Bottom), 10, 1e-9);
    EXPECT_NEAR(chart.AxisMax(Chart::Axis::Bottom), 30, 1e-9);
    chart.ScrollByPixels(0, area.height());  // a window down: higher values
    EXPECT_NEAR(chart.AxisMin(Chart::Axis::Left), 10, 1e-9);
    EXPECT_EQ(events, "zoom scroll scroll ");
    EXPECT_EQ(chart.ZoomDepth(), 1u) << "scrolling is not a zoom";
}

// With 100000 points on a roughly 400-px plot, at most four points are drawn per pixel column plus
// the two neighbours, at most 1602, while the stored series keeps every point.
TEST_F(ChartModel, OnlyTheVisibleSpanIsDrawnAndTheStoredDataStayWhole)
{
    chart.BeginUpdate();
    chart.ClearSeries(line);
    for (int i = 0; i < 100000; ++i) chart.AddPoint(line, i, (i * 31) % 97);
    chart.EndUpdate();
    EXPECT_EQ(chart.PointCount(line), 100000);
    EXPECT_LE(chart.DrawnPointCount(line), 4 * 400 + 2);
    EXPECT_GT(chart.DrawnPointCount(line), 400);

    // 1000..1100 holds 101 points, too few to thin, and neighbours 999 and 1101 make 103.
    chart.ZoomTo(1000, 1100, 0, 100);
    EXPECT_EQ(chart.DrawnPointCount(line), 101 + 2) << "a narrow window draws its points and one neighbour each side";
    chart.UndoZoom();
    EXPECT_LE(chart.DrawnPointCount(line), 4 * 400 + 2);
}

// A series switched off draws nothing but keeps its points. On reactivation its drawn points are
// computed for the current view, so scrolling back gives the original drawn count.
TEST_F(ChartModel, ASwitchedOffSeriesHandsQtChartsNothingAndGetsItsPointsBack)
{
    const int drawn = chart.DrawnPointCount(line);
    ASSERT_GT(drawn, 0);
    chart.SetSeriesActive(line, false);
    EXPECT_EQ(chart.DrawnPointCount(line), 0) << "nothing to lay out while the view moves";
    EXPECT_EQ(chart.PointCount(line), 101) << "the data stay";
    chart.ScrollByPixels(-30, 0);
    chart.SetSeriesActive(line, true);
    EXPECT_GT(chart.DrawnPointCount(line), 0);
    chart.ScrollByPixels(30, 0);
    EXPECT_EQ(chart.DrawnPointCount(line), drawn);
}

// A moved view (a pan step, say) changes the axes' labels, and Qt Charts lays the chart out again
// later: laid out at once, the step costs one paint of the chart, not two.
TEST_F(ChartModel, EachStepOfAPanIsPaintedOnce)
{
    // Time labels and a second series reaching x = 60000 make the axis labels change as the view
    // moves; several event passes let the initial layout settle before paints are counted.
    chart.SetTimeLabels(true);
    const int second = chart.AddLineSeries("Second", 0xFF00FF00, 2);
    chart.BeginUpdate();
    for (int i = 0; i <= 100; ++i) chart.AddPoint(second, i * 600.0, (i * 7) % 10);
    chart.EndUpdate();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // The filter only counts Paint events on the viewport and returns false, so every event still
    // reaches the viewport.
    struct Count : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } count;
    chart.view()->viewport()->installEventFilter(&count);
    // Each 7-px pan step, followed by event processing, must cause exactly one paint.
    for (int step = 0; step < 6; ++step) {
        count.paints = 0;
        chart.ScrollByPixels(-7, 0);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(count.paints, 1) << "step " << step;
    }
    chart.view()->viewport()->removeEventFilter(&count);
}

// drag sends a press, one move and a release. With zooming on the left button, a left drag
// down-right zooms, a left drag up-left undoes, and a right drag scrolls.
TEST_F(ChartModel, DragsZoomOrScrollByTheButtonsAndGesturesReachTheHandler)
{
    std::vector<int> gestures;
    chart.OnGesture = [&](int g) { gestures.push_back(g); };
    QWidget* viewport = chart.view()->viewport();
    ASSERT_NE(viewport, nullptr);
    const QRectF a = chart.PlotArea();
    const QPoint from = a.topLeft().toPoint() + QPoint(20, 20), to = a.center().toPoint();
    const auto drag = [&](Qt::MouseButton b, QPoint p, QPoint q) {
        QMouseEvent press(QEvent::MouseButtonPress, p, viewport->mapToGlobal(p), b, b, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent move(QEvent::MouseMove, q, viewport->mapToGlobal(q), Qt::NoButton, b, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, q, viewport->mapToGlobal(q), b, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    };
    drag(Qt::LeftButton, from, to);
    EXPECT_EQ(events, "zoom ");
    drag(Qt::LeftButton, to, from);  // up and to the left: undo
    EXPECT_EQ(events, "zoom undo ");
    drag(Qt::RightButton, to, from);
    EXPECT_EQ(events, "zoom undo scroll ");

    // Both on the right button: the right drag zooms, the left one does nothing.
    events.clear();
    // With zooming moved to the right button, the right drag zooms instead of scrolling, and the
    // left drag emits nothing.
    chart.SetZoomButton(Chart::MouseButton::Right);
    drag(Qt::LeftButton, from, to);
    drag(Qt::RightButton, from, to);
    EXPECT_EQ(events, "zoom ");

    int clicks = 0;
    chart.OnClick = [&] { ++clicks; };
    // A press and release at one point is a click, but a right drag that moves is not; a
    // double-click event reaches OnGesture as DoubleTapGesture.
    drag(Qt::LeftButton, from, from);
    EXPECT_EQ(clicks, 1) << "a press and release in one place is a click";
    drag(Qt::RightButton, from, to);
    EXPECT_EQ(clicks, 1) << "a drag is none";

    QMouseEvent twice(QEvent::MouseButtonDblClick, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    EXPECT_EQ(gestures, std::vector<int>{Chart::DoubleTapGesture});
}

}  // namespace
