#pragma once
// A chart component of the window over Qt Charts.

#include <QList>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace platform {

class Chart : public QWidget {
    Q_OBJECT
public:
    enum class MouseButton { None, Left, Right };

    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    QChart* chart() const;
    QChartView* view() const { return view_; }

    void SetZoomButton(MouseButton button) { zoomButton_ = button; }
    void SetScrollButton(MouseButton button) { scrollButton_ = button; }
    MouseButton ZoomButton() const { return zoomButton_; }
    MouseButton ScrollButton() const { return scrollButton_; }

    // ---- line series on a value axis pair -------------------------------------------------
    enum class Axis { Bottom, Left };

    // Colours of the plot's background, the axis labels and the grid lines.
    void SetTheme(uint32_t background, uint32_t text, uint32_t grid);

    // Fixes an axis to min..max with grid lines every increment from min (no automatic range).
    void SetFixedAxis(Axis axis, double min, double max, double increment);
    // Adds a line series on the two axes; returns its index (series are kept in creation order).
    // A series with sortedX keeps its points in ascending X: a point goes after every point whose
    // X is not greater than its own.
    int AddLineSeries(const QString& name, uint32_t argb, double width, bool sortedX = true);
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    void ClearSeries(int index);
    void AddPoint(int index, double x, double y);
    QList<QPointF> Points(int index) const;
    QString SeriesName(int index) const;
    double AxisMin(Axis axis) const;
    double AxisMax(Axis axis) const;

private:
    QValueAxis* EnsureAxis(Axis axis);
    void ApplyTheme(QValueAxis* axis);

    QChartView* view_;
    struct Series {
        QLineSeries* line;
        bool sortedX;
    };
    std::vector<Series> series_;
    QValueAxis* bottom_ = nullptr;
    QValueAxis* left_ = nullptr;
    struct {
        uint32_t background, text, grid;
        bool set;
    } theme_{0, 0, 0, false};
    MouseButton zoomButton_ = MouseButton::Left;
    MouseButton scrollButton_ = MouseButton::Right;
};

}  // namespace platform
