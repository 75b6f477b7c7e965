#include "platform/Chart.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <QVBoxLayout>

namespace platform {

Chart::Chart(QWidget* parent) : QWidget(parent), view_(new QChartView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->chart()->legend()->hide();
    view_->chart()->setMargins(QMargins(4, 4, 4, 4));
}

Chart::~Chart() = default;

QChart* Chart::chart() const { return view_->chart(); }

}  // namespace platform

namespace platform {

namespace {
QColor ColourOf(uint32_t argb) { return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF); }
}  // namespace

void Chart::SetTheme(uint32_t background, uint32_t text, uint32_t grid)
{
    theme_ = {background, text, grid, true};
    chart()->setBackgroundBrush(ColourOf(background));
    chart()->setPlotAreaBackgroundVisible(false);
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
    view_->setBackgroundBrush(ColourOf(background));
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
    axis->setGridLineColor(ColourOf(theme_.grid));
    axis->setLinePenColor(ColourOf(theme_.grid));
}

QValueAxis* Chart::EnsureAxis(Axis axis)
{
    QValueAxis*& slot = axis == Axis::Bottom ? bottom_ : left_;
    if (!slot) {
        slot = new QValueAxis();
        slot->setLabelFormat(QStringLiteral("%g"));
        ApplyTheme(slot);
        chart()->addAxis(slot, axis == Axis::Bottom ? Qt::AlignBottom : Qt::AlignLeft);
        for (const Series& s : series_) s.line->attachAxis(slot);
    }
    return slot;
}

void Chart::SetFixedAxis(Axis axis, double min, double max, double increment)
{
    QValueAxis* a = EnsureAxis(axis);
    a->setRange(min, max);
    if (increment > 0) {
        a->setTickType(QValueAxis::TicksDynamic);
        a->setTickAnchor(min);
        a->setTickInterval(increment);
    }
}

int Chart::AddLineSeries(const QString& name, uint32_t argb, double width, bool sortedX)
{
    auto* line = new QLineSeries();
    line->setName(name);
    QPen pen(ColourOf(argb));
    pen.setWidthF(width);
    line->setPen(pen);
    chart()->addSeries(line);
    line->attachAxis(EnsureAxis(Axis::Bottom));
    line->attachAxis(EnsureAxis(Axis::Left));
    series_.push_back({line, sortedX});
    return SeriesCount() - 1;
}

void Chart::ClearSeries(int index) { series_.at(static_cast<size_t>(index)).line->clear(); }

void Chart::AddPoint(int index, double x, double y)
{
    const Series& s = series_.at(static_cast<size_t>(index));
    if (!s.sortedX) {
        s.line->append(x, y);
        return;
    }
    int at = s.line->count();
    while (at > 0 && s.line->at(at - 1).x() > x) --at;
    s.line->insert(at, QPointF(x, y));
}

QList<QPointF> Chart::Points(int index) const { return series_.at(static_cast<size_t>(index)).line->points(); }

QString Chart::SeriesName(int index) const { return series_.at(static_cast<size_t>(index)).line->name(); }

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

}  // namespace platform
