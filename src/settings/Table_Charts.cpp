// The airflow table's side of the settings model: TableChart with its curves and legend buttons,
// the undo history, the trained points, the interpolation switch, the one-to-one ramp, the log
// chart's questions, and DashChart with the learned points, the correction window and the live
// points.
#include "settings/Table.h"

#include "platform/Chart.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

using Axis = platform::Chart::Axis;

// A copy of size `size`: zeros, then the first entries of the source.
template <typename T>
std::vector<int32_t> Copy(const std::vector<T>& source, size_t size)
{
    // Each entry is converted to int32_t, so int16_t words are sign-extended and -1 stays -1. A
    // longer source is cut at size and a shorter one is padded with zeros: a 10-entry source
    // copied to size 15 ends in 5 zeros.
    std::vector<int32_t> out(size, 0);
    for (size_t i = 0; i < std::min(size, source.size()); ++i) out[i] = static_cast<int32_t>(source[i]);
    return out;
}

// The range is inclusive and clipped to the vector. On a 15-entry vector, first -3 and last 20
// zero all 15 entries, and first greater than last zeroes nothing. Counting in int64_t keeps the
// negative start and the size comparison in one signed type.
void ZeroRange(std::vector<int32_t>& v, int32_t first, int32_t last)
{
    for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < static_cast<int64_t>(v.size()); ++i)
        v[static_cast<size_t>(i)] = 0;
}

// A sensor value 0..255 in percent of the chart.
double Percent(double v) { return v * 100.0 / 255.0; }

// Legend buttons are stacked 33 pixels apart: a 25-pixel button plus an 8-pixel gap.
constexpr int kButtonWidth = 70, kButtonHeight = 25;

// Keeps a child at its distance from the parent's right edge when the parent changes size.
class RightAnchor : public QObject {
public:
    // right_ is the distance from the parent's right edge to the child's left edge at
    // construction, so the child must already have a parent widget. The filter is owned by the
    // child and is deleted with it.
    explicit RightAnchor(QWidget* child) : QObject(child), child_(child), right_(child->parentWidget()->width() - child->x())
    {
        child->parentWidget()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets the resize event still reach the parent.
        if (watched == child_->parentWidget() && event->type() == QEvent::Resize)
            child_->move(child_->parentWidget()->width() - right_, child_->y());
        return false;
    }

private:
    QWidget* child_;
    int right_;
};

}  // namespace

// The second-visibility flag and the second title and colour are unnamed and unused. With a null
// chart, only LearnedVisible, the callbacks, the boxes, the words, the vectors and the undo
// history are set.
void Table::InitTableChart(platform::Chart* Chart, bool LearnedVisible_, bool, const QString& FirstTitle,
                           uint32_t FirstColour, const QString&, uint32_t, const std::vector<QDoubleSpinBox*>& Boxes,
                           TextCallback Progress, TextCallback Message)
{
    OnProgress = std::move(Progress);
    OnMessage = std::move(Message);
    // DashReady stays false until InitDashChart runs, so the RedrawDashChart call below draws
    // nothing before then.
    DashReady = false;
    ParamBoxes = Boxes;
    Extrapolate = 0;
    TableChart_ = Chart;

    if (Chart) {
        // before is the chart's series count before the four curves are added. Buttons are made
        // only for the series added here, but they are placed and tagged by their absolute series
        // index.
        const int before = Chart->SeriesCount();
        Chart->SetTheme(0xFFFFFFFF, 0xFF000000, 0xFF000000);
        Chart->SetBackgroundGradient(0xFFFFFFFF, 0xFF204472, 0xFFFFFFFF);
        Chart->SetLegendVisible(false);  // the legend buttons stand in for it
        Chart->SetFixedAxis(Axis::Left, 0, 110, 0);
        Chart->SetTicks(Axis::Left, {10, 10, 5, 4});
        Chart->SetFixedAxis(Axis::Bottom, 0, 110, 0);
        Chart->SetTicks(Axis::Bottom, {10, 0, 3, 4});
        Chart->SetAxisTitle(Axis::Left, QStringLiteral("Выход конв."), 0xFF000000, 12);
        Chart->SetAxisTitle(Axis::Bottom, QStringLiteral("Датчик/Sensor"), 0xFF000000, 12);
        const struct {
            QString title;
            uint32_t colour;
            bool active;
        } curves[] = {{FirstTitle, FirstColour, true},
                      {QStringLiteral("IATCorr"), 0xFF0000FF, false},
                      {QStringLiteral("ECTCorr"), 0xFFBF00BF, false},
                      {QStringLiteral("Trained"), 0xFF008000, true}};
        for (const auto& c : curves) {
            // AddLineSeries returns the new series' index, which is used to set it active and give
            // it markers.
            const int i = Chart->AddLineSeries(c.title, c.colour, 2);
            Chart->SetSeriesActive(i, c.active);
            Chart->SetMarkers(i, true);
        }
        // The legend buttons: one group, so pressing one releases the others.
        auto* group = new QButtonGroup(Chart);
        group->setExclusive(true);
        LegendButtons.clear();
        // x comes from the chart's current width. RightAnchor keeps that distance to the right
        // edge on later resizes.
        const int x = Chart->width() - 8 - kButtonWidth;
        for (int i = before; i < Chart->SeriesCount(); ++i) {
            auto* b = new QPushButton(Chart->SeriesName(i), Chart);
            b->setObjectName(QStringLiteral("LegendButton%1").arg(i));
            b->setCheckable(true);
            b->setProperty("Tag", i);
            b->setProperty("StyleLookup", QStringLiteral("listitembutton"));
            b->setGeometry(x, 8 + 33 * i, kButtonWidth, kButtonHeight);
            b->hide();
            new RightAnchor(b);
            group->addButton(b);
            LegendButtons.push_back(b);
        }
        // In the exclusive group, checking the first button leaves every other one unchecked.
        if (!LegendButtons.empty()) LegendButtons[0]->setChecked(true);
        LearnedVisible = LearnedVisible_;
        // TrainedSeries is index 3, which names the fourth curve added above only when the chart
        // held no series before.
        Chart->SetSeriesActive(TrainedSeries, LearnedVisible_);
        if (!LearnedVisible_)
            for (QPushButton* b : LegendButtons)
                if (b->text() == QStringLiteral("Trained")) b->hide();
        // n counts the legend buttons before Interpolate is added. With four series and Trained
        // shown, it goes at 8 + 33*4 = 140. Otherwise it goes at 33*4 - 25 = 107, the Trained
        // button's slot (8 + 33*3).
        const int n = static_cast<int>(LegendButtons.size());
        auto* interpolate = new QPushButton(QStringLiteral("Interpolate"), Chart);
        interpolate->setObjectName(QStringLiteral("LegendButtonInterpolate"));
        interpolate->setCheckable(true);
        interpolate->setProperty("StyleLookup", QStringLiteral("listitembutton"));
        interpolate->setGeometry(x, LearnedVisible_ ? 8 + 33 * n : 33 * n - 25, kButtonWidth, kButtonHeight);
        interpolate->hide();
        new RightAnchor(interpolate);
        // Using the button as the context object ends the connection when the button is destroyed.
        QObject::connect(interpolate, &QPushButton::clicked, interpolate,
                         [this, interpolate] { InterpolateClick(interpolate->isChecked()); });
        LegendButtons.push_back(interpolate);
        // A press only records its pixel position, which OnChartDoubleTap reads later.
        Chart->OnMouseDown = [this](platform::Chart::MouseButton, double X, double Y) { UpdateCursorReadout(X, Y); };
    } else {
        LearnedVisible = LearnedVisible_;
    }

    // resize keeps existing entries on a second initialisation and zero-fills only the new ones:
    // cell vectors get 15 entries and point vectors 256.
    SetDefaults();
    CellVectorA.resize(SettingsCount, 0);
    CellVectorB.resize(SettingsCount, 0);
    PointVectorB.resize(256, 0);
    Learned.resize(256, 0);
    PointVectorA.resize(256, 0);
    RedrawTableChart();
    // A fresh history of one snapshot, with UndoPosition at 1.
    UndoPosition = 0;
    UndoHistory.clear();
    PushUndoSnapshot();
}

void Table::RedrawTableChart()
{
    // With no table chart, only the dashboard is redrawn.
    if (TableChart_) TableChart_->ClearAllSeries();
    RedrawDashChart();
}

void Table::PushUndoSnapshot()
{
    // Each field is copied at a fixed size (15 for words and cells, 256 for points and learned),
    // whatever the vector's current length. Each push appends and increments UndoPosition.
    UndoHistory.push_back({Copy(Settings, SettingsCount), Copy(TabCurve, SettingsCount), Copy(CellVectorA, SettingsCount),
                           Copy(CellVectorB, SettingsCount), Copy(PointVectorA, 256), Copy(Learned, 256)});
    ++UndoPosition;
}

void Table::InterpolateClick(bool Pressed)
{
    // The snapshot is taken before the reset, so it holds the state from before the switch.
    // Learned and PointVectorB are left untouched.
    PushUndoSnapshot();
    CellVectorA.assign(SettingsCount, 0);
    CellVectorB.assign(SettingsCount, 0);
    PointVectorA.assign(256, 0);
    Interpolate = Pressed;
}

void Table::ClearTrained(int32_t First, int32_t Last)
{
    // The same First..Last indexes vectors of different lengths. First 10 and Last 20 zero cells
    // 10..14 and points 10..20. The snapshot is taken after the zeroing, so it holds the cleared
    // state.
    ZeroRange(Learned, First, Last);
    ZeroRange(CellVectorA, First, Last);
    ZeroRange(PointVectorA, First, Last);
    PushUndoSnapshot();
    // RedrawTableChart already redraws DashChart, so the dashboard is drawn twice here.
    RedrawTableChart();
    RedrawDashChart();
}

void Table::UpdateCursorReadout(double X, double Y)
{
    PressX = X;
    PressY = Y;
}

void Table::OnChartDoubleTap(QObject*)
{
    if (!TableChart_ || TableChart_->SeriesCount() == 0) return;
    const std::vector<QPointF>& curve = TableChart_->Data(Tab1Series);
    if (curve.empty()) return;
    platform::Chart& c = *TableChart_;
    const double px0 = c.XToPixel(c.AxisMin(Axis::Bottom)), py0 = c.YToPixel(c.AxisMin(Axis::Left));
    const double px1 = c.XToPixel(c.AxisMax(Axis::Bottom)), py1 = c.YToPixel(c.AxisMax(Axis::Left));
    // Pixel Y grows downward, so the axis minimum has the larger pixel value. A press outside the
    // plot area is ignored and PressX is kept.
    if (PressX < px0 || PressX > px1 || PressY > py0 || PressY < py1) return;
    const double x = std::clamp(c.PixelToX(PressX), 0.0, 100.0);
    const double y = c.PixelToY(PressY);
    // PressX is reset, so a repeated tap without a new press is tested at pixel 0.
    PressX = 0;
    int picked = -1;
    // Each point owns the x range from its left half-interval to its midpoint. For xs 0, 10, 20: x
    // = 4 picks 0, x = 7 picks 1, and x = 20 picks 2. At the exact midpoint 5, the later test wins
    // and picks 1.
    for (size_t i = 0; i < curve.size(); ++i) {
        const double xi = curve[i].x();
        const double next = i + 1 < curve.size() ? curve[i + 1].x() : xi;  // the last point has no successor
        const double m = (xi + next) / 2.0;
        if (xi <= x && x <= m) picked = static_cast<int>(i);
        if (i + 1 < curve.size() && m <= x && x <= next) picked = static_cast<int>(i + 1);
    }
    if (picked >= 0) OnChartPointPicked(picked, y);
}

void Table::ApplyOneToOne()
{
    // The state before the ramp is saved first so that it can be undone.
    PushUndoSnapshot();
    // The ramp's cells 0..255 and 264..391 as far as the words reach: word i := i.
    for (int i = 0; i < SettingsCount; ++i) Settings[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    OnOneToOne(1, Settings, Settings);
    OnLoadShort(1);
    OnLoaded(1);
    RedrawTableChart();
}

// Returns 0 for every MAF and TPS pair.
int32_t Table::TabValueAt(int32_t, int32_t) const { return 0; }

void Table::ApplyLogPoint(int32_t, int32_t, int32_t, int32_t) {}

// ---- DashChart --------------------------------------------------------------------------------

void Table::InitDashChart(platform::Chart* Chart)
{
    // Live values and the output point are reset. DashReady is set even for a null chart, because
    // RedrawDashChart checks the chart pointer on its own.
    LiveBeg = LiveEnd = LiveCorrection = 0;
    OutPoint = {};
    DashReady = true;
    DashChart_ = Chart;
    if (Chart) {
        // The first three take the title and colour of TableChart's curves.
        QString t0, t1, t2;
        uint32_t c0 = 0, c1 = 0, c2 = 0;
        QString* titles[] = {&t0, &t1, &t2};
        uint32_t* colours[] = {&c0, &c1, &c2};
        // Up to three titles and colours are copied from TableChart's first series. Without a
        // table chart they stay empty and 0.
        for (int i = 0; i < 3 && TableChart_ && i < TableChart_->SeriesCount(); ++i) {
            *titles[i] = TableChart_->SeriesName(i);
            *colours[i] = TableChart_->SeriesColour(i);
        }
        const struct {
            QString title;
            uint32_t colour;
            double width;
            bool markers;
            double size;
            bool active;
        } series[] = {
            {t0, c0, 2, true, 7, true},
            {t1, c1, 2, false, 7, false},
            {t2, c2, 2, false, 7, false},
            {QStringLiteral("Learned"), 0xFF008000, 2, false, 7, true},
            {QStringLiteral("Beg"), 0xFF0000FF, 1, false, 7, true},
            {QStringLiteral("End"), 0xFF0000FF, 1, false, 7, true},
            {QStringLiteral("ConvOut"), 0xFFFF0000, 1, true, 6, true},
            {QStringLiteral("IATCorr"), c1, 1, true, 7, false},
            {QStringLiteral("ECTCorr"), c2, 1, true, 7, false},
        };
        // The nine series are added in DashSeries order, which matches the enum indices only on an
        // empty chart.
        for (const auto& s : series) {
            const int i = Chart->AddLineSeries(s.title, s.colour, s.width);
            Chart->SetMarkers(i, s.markers, s.size);
            Chart->SetSeriesActive(i, s.active);
        }
    }
    RedrawDashChart();
}

void Table::RedrawDashChart()
{
    // Drawing needs InitDashChart to have run and at least nine series, since DashEctPoint is
    // index 8.
    if (!DashReady || !DashChart_ || DashChart_->SeriesCount() < 9) return;
    platform::Chart& c = *DashChart_;
    c.BeginUpdate();
    c.ClearAllSeries();
    // Learned entry i is drawn at (i, value) in percent: Learned[128] = 64 gives (50.2, 25.1).
    if (LearnedVisible)
        for (int i = 0; i < 256 && i < static_cast<int>(Learned.size()); ++i)
            c.AddPoint(DashLearned, Percent(i), Percent(Learned[static_cast<size_t>(i)]));
    // Beg and End are vertical lines from 0 to 110 at the window edges: LiveBeg 51 draws at x =
    // 20.
    c.AddPoint(DashBeg, Percent(LiveBeg), 0);
    c.AddPoint(DashBeg, Percent(LiveBeg), 110);
    c.AddPoint(DashEnd, Percent(LiveEnd), 0);
    c.AddPoint(DashEnd, Percent(LiveEnd), 110);
    c.AddPoint(DashConvOut, Percent(OutPoint.X), Percent(OutPoint.Y));
    c.AddPoint(DashIatPoint, Percent(IatPoint.X), Percent(IatPoint.Y));
    c.AddPoint(DashEctPoint, Percent(EctPoint.X), Percent(EctPoint.Y));
    // A manual view narrows to the correction window and the output point.
    if (!c.Automatic(Axis::Bottom)) {
        const auto narrow = [&c](Axis axis, double lo, double hi) {
            // The bottom range collapses when Beg is at least 51 counts above End. Beg 200 and End
            // 100 give lo 68.4 and hi 49.2, so lo becomes 29.2. The left range is always 20 wide,
            // so the fallback never changes it.
            if (lo >= hi) lo = hi - 20;
            c.SetAutomatic(axis, false);  // a range given holds
            c.SetAxisRange(axis, lo, hi);
        };
        narrow(Axis::Bottom, Percent(LiveBeg) - 10, Percent(LiveEnd) + 10);
        narrow(Axis::Left, Percent(OutPoint.Y) - 10, Percent(OutPoint.Y) + 10);
    }
    // BeginUpdate and EndUpdate bracket the clearing and refilling as one update.
    c.EndUpdate();
}

void Table::SetDashGradientColor(uint32_t Colour)
{
    // With no dashboard chart, the colour is dropped.
    if (DashChart_) DashChart_->SetGradientMiddle(Colour);
}
