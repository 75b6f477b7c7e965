#pragma once
// The arithmetic of the charts, free of any widget: the visible span of a series sorted by X,
// thinning to what a pixel column can show, and the mapping between values and pixels.

#include <QPointF>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

namespace platform::chartmath {

// Indexes [first, last) of the points of an X-sorted series that a window xMin..xMax needs:
// every point inside, plus one neighbour on each side so the line runs on to the window's edges.
// Found by binary search.
std::pair<size_t, size_t> VisibleSpan(const std::vector<QPointF>& points, double xMin, double xMax);

// The points of span [first, last) to draw across `columns` pixel columns of the window
// xMin..xMax: a column that holds more than four points keeps only its first, lowest, highest and
// last point, in their order. A span with no more than four points per column comes back whole.
// The stored data are never changed.
std::vector<QPointF> ThinPerColumn(const std::vector<QPointF>& points, size_t first, size_t last, double xMin,
                                   double xMax, int columns);

// Milliseconds of a day as "h:m:s:z": every field without leading zeros, the day wrapped
// (20 ms after 1:02:03 is "1:2:3:20").
QString TimeOfDayText(double ms);

// A round step (1, 2 or 5 times a power of ten) that cuts span into at most maxSteps parts.
double NiceStep(double span, int maxSteps);

// A linear mapping between a value range and a pixel range (the pixel range may run backwards,
// as the Y pixels of a chart do).
struct Scale {
    double Min = 0, Max = 1;        // values
    double PixelMin = 0, PixelMax = 1;  // pixels of Min and Max

    double ToPixel(double value) const;
    double ToValue(double pixel) const;
};

// One view of a chart's two axes: the ranges and whether each range follows the data.
struct View {
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    bool XAutomatic = true, YAutomatic = true;
    bool operator==(const View&) const = default;
};

// The zoom history: every zoom keeps the view it left; an undo goes back one zoom at a time.
class ZoomHistory {
public:
    void Push(const View& before) { views_.push_back(before); }
    bool Empty() const { return views_.empty(); }
    size_t Depth() const { return views_.size(); }
    // The view before the last zoom, taken off the history.
    View Pop();
    void Clear() { views_.clear(); }

private:
    std::vector<View> views_;
};

}  // namespace platform::chartmath
