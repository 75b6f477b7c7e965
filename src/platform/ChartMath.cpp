/*
 * Implements the chart arithmetic. VisibleSpan returns indexes in the form ThinPerColumn takes as
 * first and last. ThinPerColumn walks that span once, grouping runs of consecutive points by pixel
 * column. The other functions stand alone: a time formatter, a tick-step picker, a linear Scale
 * whose zero-width ranges fall back to their start, and the pop of the zoom stack.
 */
#include "platform/ChartMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::chartmath {

std::pair<size_t, size_t> VisibleSpan(const std::vector<QPointF>& points, double xMin, double xMax)
{
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    const auto xBelow = [](double x, const QPointF& p) { return x < p.x(); };
    // first is the first point with x >= xMin and last the first with x > xMax. For x = 0,1,2,3,4
    // and window 1.5..2.5 that gives 2..3, which the widening below turns into 1..4.
    size_t first = static_cast<size_t>(std::lower_bound(points.begin(), points.end(), xMin, byX) - points.begin());
    size_t last = static_cast<size_t>(std::upper_bound(points.begin(), points.end(), xMax, xBelow) - points.begin());
    if (first > 0) --first;
    if (last < points.size()) ++last;
    // When xMin lies beyond xMax, first can pass last; max keeps the span empty rather than
    // reversed.
    return {first, std::max(first, last)};
}

std::vector<QPointF> ThinPerColumn(const std::vector<QPointF>& points, size_t first, size_t last, double xMin,
                                   double xMax, int columns)
{
    std::vector<QPointF> out;
    last = std::min(last, points.size());
    if (first >= last) return out;
    const double width = xMax - xMin;
    if (columns < 1 || !(width > 0)) {
        out.assign(points.begin() + static_cast<std::ptrdiff_t>(first), points.begin() + static_cast<std::ptrdiff_t>(last));
        return out;
    }
    // Points left of the window fall in column -1, right of it in column `columns`.
    const auto columnOf = [&](double x) -> long {
        if (x < xMin) return -1;
        if (x > xMax) return columns;
        // The cap puts x == xMax in the last column: xMin 0, xMax 10, 5 columns gives floor(5) =
        // 5, which becomes 4.
        return std::min<long>(static_cast<long>(std::floor((x - xMin) / width * columns)), columns - 1);
    };
    out.reserve(std::min<size_t>(last - first, static_cast<size_t>(columns) * 4 + 8));
    size_t begin = first;
    while (begin < last) {
        const long column = columnOf(points[begin].x());
        size_t end = begin + 1;
        while (end < last && columnOf(points[end].x()) == column) ++end;
        if (end - begin <= 4) {
            out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(begin),
                       points.begin() + static_cast<std::ptrdiff_t>(end));
        } else {
            size_t low = begin, high = begin;
            for (size_t i = begin + 1; i < end; ++i) {
                if (points[i].y() < points[low].y()) low = i;
                if (points[i].y() > points[high].y()) high = i;
            }
            // low and high are ordered by index so the kept points stay in X order; the four
            // indexes ascend, so any repeats sit side by side.
            size_t keep[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
            // last can never be one of the kept indexes, so the first kept point is always
            // written.
            size_t previous = last;  // no index yet
            for (size_t k : keep) {
                if (k == previous) continue;
                out.push_back(points[k]);
                previous = k;
            }
        }
        begin = end;
    }
    return out;
}

QString TimeOfDayText(double ms)
{
    constexpr int64_t day = 86400000;
    int64_t t = static_cast<int64_t>(std::llround(ms)) % day;
    // C++ % keeps the sign of a negative time: -1 ms becomes 86399999, "23:59:59:999".
    if (t < 0) t += day;
    return QStringLiteral("%1:%2:%3:%4").arg(t / 3600000).arg(t / 60000 % 60).arg(t / 1000 % 60).arg(t % 1000);
}

double NiceStep(double span, int maxSteps)
{
    if (!(span > 0) || maxSteps < 1) return 1;
    const double raw = span / maxSteps;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-12)) return m * power;
    return 10 * power;
}

double Scale::ToPixel(double value) const
{
    // A zero-width value range would divide by zero. For Min 0, Max 10 and pixels 300..0, the
    // value 5 maps to 150.
    if (Max == Min) return PixelMin;
    return PixelMin + (value - Min) * (PixelMax - PixelMin) / (Max - Min);
}

double Scale::ToValue(double pixel) const
{
    if (PixelMax == PixelMin) return Min;
    return Min + (pixel - PixelMin) * (Max - Min) / (PixelMax - PixelMin);
}

View ZoomHistory::Pop()
{
    // Callers must check Empty first: back() on an empty vector is undefined.
    View v = views_.back();
    views_.pop_back();
    return v;
}

}  // namespace platform::chartmath
