#include "platform/Chart.h"

#include "platform/Timer.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRubberBand>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {
QColor ColourOf(uint32_t argb) { return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF); }

constexpr int kLongTapMs = 700;
constexpr double kTapSlop = 8;   // pixels a finger may wander during a tap
constexpr double kDragMin = 4;   // pixels of a drag before it zooms
}  // namespace

// The chart's view: Qt Charts' painting, then the chart's own overlay series over it.
class ChartView final : public QChartView {
public:
    explicit ChartView(Chart* owner) : QChartView(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        owner_->PaintView(event, [this, event] { QChartView::paintEvent(event); });
    }

private:
    Chart* owner_;
};

Chart::Chart(QWidget* parent) : QWidget(parent), view_(new ChartView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::NoRubberBand);
    view_->viewport()->installEventFilter(this);
    view_->chart()->setMargins(QMargins(4, 4, 4, 4));
    longTap_ = std::make_unique<Timer>(kLongTapMs);
    longTap_->OnTimer = [this] {
        longTap_->SetEnabled(false);
        pressed_ = false;
        drag_ = Drag::None;
        if (band_) band_->hide();
        RaiseGesture(LongTapGesture);
    };
}

Chart::~Chart() = default;

QChart* Chart::chart() const { return view_->chart(); }

// ---- look ---------------------------------------------------------------------------------------

void Chart::SetTheme(uint32_t background, uint32_t text, uint32_t grid)
{
    theme_ = {background, text, grid, true};
    chart()->setBackgroundBrush(ColourOf(background));
    chart()->setPlotAreaBackgroundVisible(false);
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
    view_->setBackgroundBrush(ColourOf(background));
    chart()->legend()->setLabelColor(ColourOf(text));
    for (QValueAxis* a : {bottom_, left_})
        if (a) ApplyTheme(a);
}

void Chart::ApplyTheme(QValueAxis* axis)
{
    if (!theme_.set) return;
    axis->setLabelsColor(ColourOf(theme_.text));
    QFont labels = axis->labelsFont();
    labels.setPixelSize(9);
    axis->setLabelsFont(labels);
    QColor grid = ColourOf(theme_.grid);
    grid.setAlpha(90);
    axis->setGridLineColor(grid);
    axis->setLinePenColor(ColourOf(theme_.grid));
}

void Chart::SetEmptyLook(uint32_t window, uint32_t plot, uint32_t frame)
{
    chart()->setTheme(QChart::ChartThemeDark);
    chart()->setBackgroundBrush(ColourOf(window));
    chart()->setBackgroundRoundness(0);
    chart()->setPlotAreaBackgroundBrush(ColourOf(plot));
    chart()->setPlotAreaBackgroundPen(QPen(ColourOf(frame), 1));
    chart()->setPlotAreaBackgroundVisible(true);
    view_->setBackgroundBrush(ColourOf(window));
}

void Chart::SetBackgroundGradient(uint32_t top, uint32_t middle, uint32_t bottom)
{
    gradient_ = {top, middle, bottom, true};
    ApplyGradient();
}

void Chart::SetGradientMiddle(uint32_t middle)
{
    gradient_.middle = middle;
    if (gradient_.set) ApplyGradient();
}

void Chart::ApplyGradient()
{
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, ColourOf(gradient_.top));
    g.setColorAt(0.5, ColourOf(gradient_.middle));
    g.setColorAt(1, ColourOf(gradient_.bottom));
    chart()->setBackgroundBrush(g);
    chart()->setPlotAreaBackgroundVisible(false);
}

void Chart::SetMargins(int left, int top, int right, int bottom)
{
    chart()->setMargins(QMargins(left, top, right, bottom));
    Draw();
}

void Chart::SetAxisTitle(Axis axis, const QString& text, uint32_t colour, int pixelSize)
{
    QValueAxis* a = EnsureAxis(axis);
    a->setTitleText(text);
    a->setTitleBrush(ColourOf(colour));
    QFont f = a->titleFont();
    f.setPixelSize(pixelSize);
    a->setTitleFont(f);
    a->setTitleVisible(!text.isEmpty());
}

QString Chart::AxisTitle(Axis axis) const
{
    const QValueAxis* a = axis == Axis::Bottom ? bottom_ : left_;
    return a ? a->titleText() : QString();
}

void Chart::SetTimeLabels(bool on)
{
    if (on == timeLabels_) return;
    timeLabels_ = on;
    if (!bottom_) return;
    // Swap the bottom axis for one of the other kind, keeping its range and look.
    const double min = bottom_->min(), max = bottom_->max();
    for (Series& s : series_) s.line->detachAxis(bottom_);
    chart()->removeAxis(bottom_);
    delete bottom_;
    bottom_ = nullptr;
    EnsureAxis(Axis::Bottom)->setRange(min, max);
    UpdateTimeLabels();
}

void Chart::UpdateTimeLabels()
{
    auto* axis = qobject_cast<QCategoryAxis*>(bottom_);
    if (!axis || !timeLabels_) return;
    const double min = axis->min(), max = axis->max();
    const double span = max - min;
    if (!(span > 0)) {
        for (const QString& label : axis->categoriesLabels()) axis->remove(label);
        return;
    }
    const int labels = std::max(2, width() / 90);
    static const double steps[] = {20, 40, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000, 60000,
                                   120000, 300000, 600000, 900000, 1800000, 3600000, 7200000, 21600000};
    double step = steps[std::size(steps) - 1];
    for (double s : steps)
        if (span / s <= labels) {
            step = s;
            break;
        }
    // A label right at the plot's right edge would be cut: the last one keeps some room.
    std::vector<std::pair<QString, double>> wanted;
    QStringList texts;
    int count = 0;
    for (double v = std::ceil(min / step) * step; v <= max - span * 0.08 && count < 24; v += step, ++count) {
        const QString text = chartmath::TimeOfDayText(v);
        if (texts.contains(text)) continue;
        texts << text;
        wanted.emplace_back(text, v);
    }
    // A view moved by a few pixels mostly keeps its labels: then only the axis start moves (it
    // can while it stays below the first label), and the labels are not made again.
    const QStringList have = axis->categoriesLabels();
    bool same = have == texts && !wanted.empty() && min < wanted.front().second;
    for (size_t i = 0; same && i < wanted.size(); ++i) same = axis->endValue(wanted[i].first) == wanted[i].second;
    if (same) {
        axis->setStartValue(min);
        return;
    }
    for (const QString& label : have) axis->remove(label);
    axis->setStartValue(min);
    for (const auto& [text, v] : wanted) axis->append(text, v);
}

// ---- legend ---------------------------------------------------------------------------------------

void Chart::SetLegendVisible(bool on)
{
    legendVisible_ = on;
    chart()->legend()->setVisible(on);
}

void Chart::SetLegendAtRight(bool on) { chart()->legend()->setAlignment(on ? Qt::AlignRight : Qt::AlignTop); }

void Chart::SetLegendText(int index, const QString& text)
{
    Series& s = series_.at(static_cast<size_t>(index));
    s.legendText = text;
    ApplyLegendEntry(s);
}

QString Chart::LegendText(int index) const
{
    const Series& s = series_.at(static_cast<size_t>(index));
    return s.legendText.isNull() ? s.line->name() : s.legendText;
}

void Chart::SetLegendEntryVisible(int index, bool on)
{
    Series& s = series_.at(static_cast<size_t>(index));
    s.legendEntry = on;
    ApplyLegendEntry(s);
}

bool Chart::LegendEntryVisible(int index) const { return series_.at(static_cast<size_t>(index)).legendEntry; }

// The legend lists a series by its entry, whether the series is active or not. Qt Charts hides
// the marker of a series that is hidden, so an inactive series' entry is shown again here.
void Chart::ApplyLegendEntry(const Series& s)
{
    for (QLegendMarker* marker : chart()->legend()->markers(s.line)) {
        if (!s.legendText.isNull()) marker->setLabel(s.legendText);
        marker->setVisible(s.legendEntry);
    }
}

// ---- axes -----------------------------------------------------------------------------------------

void Chart::SetTicks(Axis axis, Ticks ticks)
{
    ticks_[axis == Axis::Bottom ? 0 : 1] = ticks;
    ApplyTicks(axis);
}

// Qt Charts draws its tick marks at a length of its own: of the ticks only the minor ones' count
// reaches the plot, as marks on the axis (not as grid lines).
void Chart::ApplyTicks(Axis axis)
{
    QValueAxis* a = axis == Axis::Bottom ? bottom_ : left_;
    if (!a) return;
    a->setMinorTickCount(AxisTicks(axis).MinorCount);
    a->setMinorGridLineVisible(false);
}

QValueAxis* Chart::EnsureAxis(Axis axis)
{
    QValueAxis*& slot = axis == Axis::Bottom ? bottom_ : left_;
    if (!slot) {
        if (axis == Axis::Bottom && timeLabels_) {
            auto* category = new QCategoryAxis();
            category->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            slot = category;
            connect(category, &QValueAxis::rangeChanged, this, [this] { UpdateTimeLabels(); });
        } else {
            slot = new QValueAxis();
            slot->setLabelFormat(QStringLiteral("%g"));
        }
        ApplyTheme(slot);
        ApplyTicks(axis);
        chart()->addAxis(slot, axis == Axis::Bottom ? Qt::AlignBottom : Qt::AlignLeft);
        for (const Series& s : series_) s.line->attachAxis(slot);
    }
    return slot;
}

void Chart::SetFixedAxis(Axis axis, double min, double max, double increment)
{
    QValueAxis* a = EnsureAxis(axis);
    (axis == Axis::Bottom ? autoX_ : autoY_) = false;
    a->setRange(min, max);
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(increment > 0 ? min : 0);
    a->setTickInterval(increment > 0 ? increment : chartmath::NiceStep(max - min, 6));
    Draw();
}

void Chart::SetAxisRange(Axis axis, double min, double max)
{
    if (min > max) std::swap(min, max);
    QValueAxis* a = EnsureAxis(axis);
    if (a->min() != min || a->max() != max) TakeBackPoints();
    if (!(axis == Axis::Bottom && timeLabels_) && max > min) {
        a->setTickType(QValueAxis::TicksDynamic);
        a->setTickAnchor(0);
        a->setTickInterval(chartmath::NiceStep(max - min, 6));
    }
    a->setRange(min, max);
    Draw();
}

void Chart::SetAutomatic(Axis axis, bool on)
{
    EnsureAxis(axis);
    (axis == Axis::Bottom ? autoX_ : autoY_) = on;
    if (on) Changed();
}

bool Chart::Automatic(Axis axis) const { return axis == Axis::Bottom ? autoX_ : autoY_; }

double Chart::AxisMin(Axis axis) const
{
    const QValueAxis* a = axis == Axis::Bottom ? bottom_ : left_;
    return a ? a->min() : 0.0;
}

double Chart::AxisMax(Axis axis) const
{
    const QValueAxis* a = axis == Axis::Bottom ? bottom_ : left_;
    return a ? a->max() : 0.0;
}

chartmath::View Chart::CurrentView() const
{
    return {AxisMin(Axis::Bottom), AxisMax(Axis::Bottom), AxisMin(Axis::Left), AxisMax(Axis::Left), autoX_, autoY_};
}

void Chart::SetView(const chartmath::View& v)
{
    TakeBackPoints();
    EnsureAxis(Axis::Bottom)->setRange(std::min(v.XMin, v.XMax), std::max(v.XMin, v.XMax));
    EnsureAxis(Axis::Left)->setRange(std::min(v.YMin, v.YMax), std::max(v.YMin, v.YMax));
    autoX_ = v.XAutomatic;
    autoY_ = v.YAutomatic;
    FitAutomatic();
    Draw();
}

void Chart::FitAutomatic()
{
    for (Axis axis : {Axis::Bottom, Axis::Left}) {
        if (!Automatic(axis)) continue;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Series& s : series_) {
            if (!s.active) continue;
            for (const QPointF& p : s.data) {
                const double v = axis == Axis::Bottom ? p.x() : p.y();
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        if (lo > hi) continue;  // no data: the range stays
        if (lo == hi) {
            lo -= 1;
            hi += 1;
        }
        QValueAxis* a = EnsureAxis(axis);
        if (!(axis == Axis::Bottom && timeLabels_)) {
            // Round ends on round grid lines.
            const double step = chartmath::NiceStep(hi - lo, 6);
            lo = std::floor(lo / step) * step;
            hi = std::ceil(hi / step) * step;
            if (a->min() != lo || a->max() != hi) TakeBackPoints();
            a->setTickType(QValueAxis::TicksDynamic);
            a->setTickAnchor(0);
            a->setTickInterval(step);
        } else if (a->min() != lo || a->max() != hi) {
            TakeBackPoints();
        }
        a->setRange(lo, hi);
    }
}

// ---- zoom and scroll ------------------------------------------------------------------------------

void Chart::ZoomTo(double xMin, double xMax, double yMin, double yMax)
{
    if (!(xMin != xMax && yMin != yMax)) return;  // no window to show (or not a number)
    history_.Push(CurrentView());
    SetView({std::min(xMin, xMax), std::max(xMin, xMax), std::min(yMin, yMax), std::max(yMin, yMax), false, false});
    if (OnZoom) OnZoom();
}

void Chart::ZoomToPixels(QRectF pixels)
{
    pixels = pixels.normalized();
    ZoomTo(PixelToX(pixels.left()), PixelToX(pixels.right()), PixelToY(pixels.bottom()), PixelToY(pixels.top()));
}

void Chart::UndoZoom()
{
    if (history_.Empty()) return;
    SetView(history_.Pop());
    if (OnUndoZoom) OnUndoZoom();
}

void Chart::ScrollByPixels(double dx, double dy)
{
    const QRectF area = PlotArea();
    if (area.width() <= 0 || area.height() <= 0) return;
    chartmath::View v = CurrentView();
    const double sx = -dx * (v.XMax - v.XMin) / area.width();
    const double sy = dy * (v.YMax - v.YMin) / area.height();
    SetView({v.XMin + sx, v.XMax + sx, v.YMin + sy, v.YMax + sy, false, false});
    if (OnScroll) OnScroll();
}

void Chart::RaiseGesture(int gestureId)
{
    if (OnGesture) OnGesture(gestureId);
}

// ---- pixels ---------------------------------------------------------------------------------------

QRectF Chart::PlotArea() const
{
    // A chart that has not been shown yet has not laid itself out: do it now.
    if (chart()->size() != QSizeF(view_->viewport()->size()) && !view_->viewport()->size().isEmpty())
        chart()->resize(view_->viewport()->size());
    chart()->layout()->activate();
    const QRectF area = chart()->plotArea();
    return QRectF(view_->mapFromScene(chart()->mapToScene(area.topLeft())), area.size());
}

double Chart::XToPixel(double x) const
{
    const QRectF a = PlotArea();
    return chartmath::Scale{AxisMin(Axis::Bottom), AxisMax(Axis::Bottom), a.left(), a.right()}.ToPixel(x);
}

double Chart::YToPixel(double y) const
{
    const QRectF a = PlotArea();
    return chartmath::Scale{AxisMin(Axis::Left), AxisMax(Axis::Left), a.bottom(), a.top()}.ToPixel(y);
}

double Chart::PixelToX(double px) const
{
    const QRectF a = PlotArea();
    return chartmath::Scale{AxisMin(Axis::Bottom), AxisMax(Axis::Bottom), a.left(), a.right()}.ToValue(px);
}

double Chart::PixelToY(double py) const
{
    const QRectF a = PlotArea();
    return chartmath::Scale{AxisMin(Axis::Left), AxisMax(Axis::Left), a.bottom(), a.top()}.ToValue(py);
}

// ---- series ---------------------------------------------------------------------------------------

int Chart::AddLineSeries(const QString& name, uint32_t argb, double width, bool sortedX)
{
    auto* line = new QLineSeries();
    line->setName(name);
    QPen pen(ColourOf(argb));
    pen.setWidthF(width);
    line->setPen(pen);
    line->setColor(ColourOf(argb));
    chart()->addSeries(line);
    line->attachAxis(EnsureAxis(Axis::Bottom));
    line->attachAxis(EnsureAxis(Axis::Left));
    Series s{};
    s.line = line;
    s.sortedX = sortedX;
    s.colour = argb;
    s.width = width;
    series_.push_back(std::move(s));
    return SeriesCount() - 1;
}

void Chart::ClearSeries(int index)
{
    Series& s = series_.at(static_cast<size_t>(index));
    s.data.clear();
    s.dirty = true;
    Changed();
}

void Chart::ClearAllSeries()
{
    for (Series& s : series_) {
        s.data.clear();
        s.dirty = true;
    }
    Changed();
}

void Chart::AddPoint(int index, double x, double y)
{
    Series& s = series_.at(static_cast<size_t>(index));
    if (!s.sortedX || s.data.empty() || s.data.back().x() <= x) {
        s.data.emplace_back(x, y);
    } else {
        const auto at = std::upper_bound(s.data.begin(), s.data.end(), x,
                                         [](double v, const QPointF& p) { return v < p.x(); });
        s.data.insert(at, QPointF(x, y));
    }
    s.dirty = true;
    Changed();
}

QList<QPointF> Chart::Points(int index) const
{
    const auto& d = Data(index);
    return QList<QPointF>(d.begin(), d.end());
}

const std::vector<QPointF>& Chart::Data(int index) const { return series_.at(static_cast<size_t>(index)).data; }

int Chart::PointCount(int index) const { return static_cast<int>(Data(index).size()); }

QString Chart::SeriesName(int index) const { return series_.at(static_cast<size_t>(index)).line->name(); }

uint32_t Chart::SeriesColour(int index) const { return series_.at(static_cast<size_t>(index)).colour; }

double Chart::SeriesWidth(int index) const { return series_.at(static_cast<size_t>(index)).width; }

void Chart::SetSeriesActive(int index, bool on)
{
    Series& s = series_.at(static_cast<size_t>(index));
    if (s.active == on) return;
    s.active = on;
    s.line->setVisible(on);
    s.dirty = true;
    ApplyLegendEntry(s);
    Changed();
}

bool Chart::SeriesActive(int index) const { return series_.at(static_cast<size_t>(index)).active; }

void Chart::SetMarkers(int index, bool visible, double size)
{
    Series& s = series_.at(static_cast<size_t>(index));
    s.markers = visible;
    s.line->setPointsVisible(visible);
    s.line->setMarkerSize(size);
}

bool Chart::MarkersVisible(int index) const { return series_.at(static_cast<size_t>(index)).markers; }

int Chart::DrawnPointCount(int index) const { return series_.at(static_cast<size_t>(index)).line->count(); }

void Chart::EndUpdate()
{
    if (updating_ > 0) --updating_;
    Changed();
}

void Chart::Changed()
{
    if (updating_ > 0) return;
    // Only the series whose data changed are handed over again, unless the view moved: Qt
    // Charts then repaints just where those series were and are.
    const chartmath::View before = CurrentView();
    FitAutomatic();
    const chartmath::View after = CurrentView();
    const bool moved = before.XMin != after.XMin || before.XMax != after.XMax || before.YMin != after.YMin ||
                       before.YMax != after.YMax;
    for (Series& s : series_)
        if (moved || s.dirty) DrawSeries(s, moved);
    if (moved) Settle();
}

void Chart::Draw()
{
    if (updating_ > 0) return;
    for (Series& s : series_) DrawSeries(s);
    Settle();
}

void Chart::Settle()
{
    // New ranges move the axes' labels, and Qt Charts lays its chart out again when it next gets
    // round to it, after the first paint: laid out now, one paint shows the whole change.
    chart()->layout()->activate();
}

void Chart::SetOverlay(int index, bool on)
{
    Series& s = series_.at(static_cast<size_t>(index));
    if (s.overlay == on) return;
    s.overlay = on;
    s.shown.clear();
    s.line->clear();
    s.dirty = true;
    Changed();
}

bool Chart::Overlay(int index) const { return series_.at(static_cast<size_t>(index)).overlay; }

// Where an overlay series lies, computed as Qt Charts places a line series: its points in the
// plot's own pixels (the plot area's top left is their origin), clipped to the plot area widened
// by what its position lacks of whole pixels.
Chart::OverlayGeometry Chart::OverlayPlacement(const Series& s) const
{
    OverlayGeometry g;
    if (!s.active || !bottom_ || !left_ || s.data.size() < 2) return g;
    const QRectF plot = chart()->plotArea();
    const double xd = bottom_->max() - bottom_->min(), yd = left_->max() - left_->min();
    if (qFuzzyIsNull(xd) || qFuzzyIsNull(yd) || plot.isEmpty()) return g;
    const double deltaX = plot.width() / xd, deltaY = plot.height() / yd;
    for (const QPointF& p : s.data)
        g.points.append(QPointF((p.x() - bottom_->min()) * deltaX, plot.height() - (p.y() - left_->min()) * deltaY));
    g.device = QTransform::fromTranslate(plot.x(), plot.y()) * chart()->sceneTransform() * view_->viewportTransform();
    const QPointF at = plot.topLeft();
    const double x1 = at.x() - int(at.x()), y1 = at.y() - int(at.y());
    const double x2 = (plot.width() + 0.5) - int(plot.width() + 0.5),
                 y2 = (plot.height() + 0.5) - int(plot.height() + 0.5);
    g.clip = QRectF(QPointF(0, 0), plot.size()).adjusted(-x1, -y1, std::max(x1, x2), std::max(y1, y2));
    // What the line covers: its points, its caps and its antialiased edges, inside the clip.
    const double reach = s.line->pen().widthF() + 2;
    QRectF covered = QPolygonF(g.points).boundingRect().adjusted(-reach, -reach, reach, reach);
    covered = covered.intersected(g.clip.adjusted(-1, -1, 1, 1));
    g.rect = g.device.mapRect(covered);
    return g;
}

void Chart::MoveOverlay(Series& s, bool alone)
{
    const OverlayGeometry g = OverlayPlacement(s);
    QRegion region;
    if (!s.overlayRect.isEmpty()) region += s.overlayRect.toAlignedRect();
    if (!g.rect.isEmpty()) region += g.rect.toAlignedRect();
    s.overlayRect = g.rect;
    if (region.isEmpty()) return;
    if (!view_->isVisible()) {
        overlayBackValid_ = false;  // the next showing paints it all
        return;
    }
    if (!alone) {
        // The view changed too: Qt Charts paints it all again.
        overlayBackValid_ = false;
        view_->viewport()->update(region);
        return;
    }
    if (!overlayBackValid_) {
        // The rest of the chart as it is now: whatever the scene still has to process first, then
        // one whole painting without the overlays.
        QCoreApplication::sendPostedEvents(view_->scene(), QEvent::MetaCall);
        paintingBack_ = true;
        // Every pixel of the view is opaque (the chart's background covers it): kept without an
        // alpha channel, it is copied back rather than blended.
        overlayBack_ = view_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        paintingBack_ = false;
        overlayBackValid_ = true;
    }
    overlayDirty_ += region;
    view_->viewport()->update(region);
}

void Chart::PaintView(QPaintEvent* event, const std::function<void()>& paintCharts)
{
    const QRegion region = event->region();
    QWidget* viewport = view_->viewport();
    const qreal ratio = overlayBack_.devicePixelRatio();
    const bool onlyOverlays = !paintingBack_ && overlayBackValid_ && (region - overlayDirty_).isEmpty() &&
                              overlayBack_.deviceIndependentSize().toSize() == viewport->size();
    if (onlyOverlays) {
        // Each rectangle is copied under a clip of its own: a plain copy, where a clip of several
        // rectangles would take the general (and threaded) way of filling.
        QPainter p(viewport);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) {
            p.setClipRect(r);
            if (ratio == 1.0) p.drawImage(r.topLeft(), overlayBack_, r);
            else
                p.drawImage(QRectF(r), overlayBack_,
                            QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
        }
    } else {
        paintCharts();
        // Something besides the overlays changed: the kept picture is out of date.
        if (!paintingBack_) overlayBackValid_ = false;
    }
    if (paintingBack_) return;
    overlayDirty_ -= region;
    QPainter p(viewport);
    PaintOverlays(p);
}

void Chart::PaintOverlays(QPainter& painter) const
{
    for (const Series& s : series_) {
        if (!s.overlay) continue;
        const OverlayGeometry g = OverlayPlacement(s);
        if (g.points.size() < 2) continue;
        // As Qt Charts paints a solid line series: the view's render hints, the series' pen, one
        // line per segment, in the plot's own pixels, clipped.
        painter.save();
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(view_->renderHints(), true);
        painter.setWorldTransform(g.device);
        painter.setClipRect(g.clip);
        painter.setPen(s.line->pen());
        for (qsizetype i = 1; i < g.points.size(); ++i) painter.drawLine(g.points.at(i - 1), g.points.at(i));
        painter.restore();
    }
}

void Chart::TakeBackPoints()
{
    // Qt Charts lays every series out again when an axis range changes, and again when its points
    // are replaced for the new view: the points it holds are taken back first, so that each
    // series is laid out once, with its new points in the new view.
    if (updating_ > 0) return;
    for (Series& s : series_) {
        if (s.shown.isEmpty()) continue;
        s.shown.clear();
        s.line->clear();
        s.dirty = true;
    }
}

void Chart::DrawSeries(Series& s, bool viewMoved)
{
    s.dirty = false;
    if (s.overlay) {
        MoveOverlay(s, !viewMoved);
        return;
    }
    QList<QPointF> shown;
    if (!s.active) {
        // A series switched off is not drawn: Qt Charts holds none of its points (and has none to
        // lay out when the view moves); they come back when it is switched on.
    } else if (!s.sortedX || !bottom_) {
        shown = QList<QPointF>(s.data.begin(), s.data.end());
    } else {
        const double xMin = bottom_->min(), xMax = bottom_->max();
        const auto [first, last] = chartmath::VisibleSpan(s.data, xMin, xMax);
        // A chart that has not been laid out yet (on a hidden page) has no plot area worth the
        // name: its own width stands in for it.
        const double plot = chart()->plotArea().width();
        const int columns = std::max(1, static_cast<int>(plot >= width() / 2.0 ? plot : width()));
        const std::vector<QPointF> thin = chartmath::ThinPerColumn(s.data, first, last, xMin, xMax, columns);
        shown = QList<QPointF>(thin.begin(), thin.end());
    }
    // The same points again would only repaint the series.
    if (shown == s.shown) return;
    s.shown = shown;
    s.line->replace(shown);
}

// ---- the mouse and the finger -------------------------------------------------------------------------

Chart::MouseButton Chart::ButtonOf(int qtButton) const
{
    if (qtButton == Qt::LeftButton) return MouseButton::Left;
    if (qtButton == Qt::RightButton) return MouseButton::Right;
    return MouseButton::None;
}

void Chart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Draw();
    UpdateTimeLabels();
}

void Chart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Draw();
}

bool Chart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const MouseButton button = ButtonOf(e->button());
        pressAt_ = lastAt_ = e->position();
        pressed_ = true;
        if (OnMouseDown) OnMouseDown(button, e->position().x(), e->position().y());
        drag_ = Drag::None;
        if (zoomEnabled_ && button != MouseButton::None) {
            // When zoom and scroll share a button, its drag zooms.
            if (button == zoomButton_) drag_ = Drag::Zoom;
            else if (button == scrollButton_) drag_ = Drag::Scroll;
        }
        longTap_->SetEnabled(false);  // a new press starts its own wait
        longTap_->SetEnabled(true);
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = e->position();
        if ((at - pressAt_).manhattanLength() > kTapSlop) {
            longTap_->SetEnabled(false);
            pressed_ = false;
        }
        if (drag_ == Drag::Scroll) {
            ScrollByPixels(at.x() - lastAt_.x(), at.y() - lastAt_.y());
        } else if (drag_ == Drag::Zoom) {
            if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, view_->viewport());
            band_->setGeometry(QRectF(pressAt_, at).normalized().toRect());
            band_->show();
        }
        lastAt_ = at;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        longTap_->SetEnabled(false);
        if (band_) band_->hide();
        if (drag_ == Drag::Zoom) {
            const QPointF d = e->position() - pressAt_;
            if (d.x() > kDragMin && d.y() > kDragMin) ZoomToPixels(QRectF(pressAt_, e->position()));
            else if (d.x() < -kDragMin && d.y() < -kDragMin) UndoZoom();
        }
        drag_ = Drag::None;
        const bool click = pressed_ && (e->position() - pressAt_).manhattanLength() <= kTapSlop;
        pressed_ = false;
        if (click && OnClick) OnClick();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        longTap_->SetEnabled(false);
        drag_ = Drag::None;
        RaiseGesture(DoubleTapGesture);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

}  // namespace platform
