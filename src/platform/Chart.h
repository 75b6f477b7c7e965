#pragma once
// A chart component of the window over Qt Charts.
//
// The chart keeps every series' points itself and hands Qt Charts only what the plot can show:
// the visible span of an X-sorted series, thinned per pixel column, is drawn again whenever the
// view, the size or the data change. Axes either follow the data (automatic) or keep a range.
// The user zooms by dragging a rectangle with the zoom button (a drag up and to the left undoes
// a zoom), scrolls by dragging with the scroll button; each zoom is kept in a history and can be
// undone in turn. A press held still is a long tap, a double press a double tap.

#include "platform/ChartMath.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRegion>
#include <QTransform>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QRubberBand;

namespace platform {

class Timer;

class Chart : public QWidget {
    Q_OBJECT
public:
    enum class MouseButton { None, Left, Right };
    enum class Axis { Bottom, Left };
    // The gesture ids a chart reports.
    static constexpr int LongTapGesture = 264;
    static constexpr int DoubleTapGesture = 265;

    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    QChart* chart() const;
    QChartView* view() const { return view_; }

    // ---- mouse buttons, zoom and scroll ----------------------------------------------------------
    void SetZoomButton(MouseButton button) { zoomButton_ = button; }
    void SetScrollButton(MouseButton button) { scrollButton_ = button; }
    MouseButton ZoomButton() const { return zoomButton_; }
    MouseButton ScrollButton() const { return scrollButton_; }
    // Off: drags neither zoom nor scroll.
    void SetZoomEnabled(bool on) { zoomEnabled_ = on; }
    bool ZoomEnabled() const { return zoomEnabled_; }

    // Shows the window of values xMin..xMax, yMin..yMax (both axes keep that range from now on)
    // and remembers the view it leaves in the zoom history; OnZoom follows.
    void ZoomTo(double xMin, double xMax, double yMin, double yMax);
    // The same for a rectangle in the chart's pixels.
    void ZoomToPixels(QRectF pixels);
    // Back to the view before the last zoom (its ranges and automatic flags); OnUndoZoom follows.
    // Without a zoom to undo nothing happens.
    void UndoZoom();
    size_t ZoomDepth() const { return history_.Depth(); }
    // Moves the view by a drag of dx, dy pixels (the content follows the finger); OnScroll follows.
    void ScrollByPixels(double dx, double dy);

    // A gesture as the platform reports it: LongTapGesture or DoubleTapGesture.
    void RaiseGesture(int gestureId);

    std::function<void()> OnZoom, OnUndoZoom, OnScroll;
    std::function<void(int gestureId)> OnGesture;
    std::function<void(MouseButton button, double x, double y)> OnMouseDown;
    // A press and release in one place (no drag, no long tap).
    std::function<void()> OnClick;

    // ---- look -------------------------------------------------------------------------------------
    // Colours of the plot's background, the axis labels and the grid lines.
    void SetTheme(uint32_t background, uint32_t text, uint32_t grid);
    // The dark look of an empty chart: the window's colour around a framed plot area.
    void SetEmptyLook(uint32_t window, uint32_t plot, uint32_t frame);
    // A background running from top through middle to bottom.
    void SetBackgroundGradient(uint32_t top, uint32_t middle, uint32_t bottom);
    void SetGradientMiddle(uint32_t middle);
    uint32_t GradientMiddle() const { return gradient_.middle; }
    // Room around the plot, in pixels.
    void SetMargins(int left, int top, int right, int bottom);
    void SetAxisTitle(Axis axis, const QString& text, uint32_t colour, int pixelSize);
    QString AxisTitle(Axis axis) const;
    // The bottom axis labels its values, taken as milliseconds of a day, as "h:m:s:z".
    void SetTimeLabels(bool on);

    // ---- legend ------------------------------------------------------------------------------------
    // The legend lists the series whose entries are visible, each by its legend text (the
    // series' name unless given). A chart shows its legend until told otherwise.
    void SetLegendVisible(bool on);
    bool LegendVisible() const { return legendVisible_; }
    // The legend as a column at the plot's right, where a long list keeps its texts whole, in
    // place of a row above the plot.
    void SetLegendAtRight(bool on);
    void SetLegendText(int index, const QString& text);
    QString LegendText(int index) const;
    void SetLegendEntryVisible(int index, bool on);
    bool LegendEntryVisible(int index) const;

    // ---- axes --------------------------------------------------------------------------------------
    // The tick marks of an axis, in pixels: the length of a labelled tick outside the plot and
    // inside it, the length of the minor ticks and how many of them lie between two labelled ones.
    struct Ticks {
        int Length = 5;
        int InnerLength = 0;
        int MinorLength = 0;
        int MinorCount = 0;
        friend bool operator==(const Ticks&, const Ticks&) = default;
    };
    void SetTicks(Axis axis, Ticks ticks);
    Ticks AxisTicks(Axis axis) const { return ticks_[axis == Axis::Bottom ? 0 : 1]; }
    // Fixes an axis to min..max with grid lines every increment from min (no automatic range).
    void SetFixedAxis(Axis axis, double min, double max, double increment);
    // Both ends at once; an automatic axis takes its range from the data again at the next change.
    void SetAxisRange(Axis axis, double min, double max);
    void SetAutomatic(Axis axis, bool on);
    bool Automatic(Axis axis) const;
    double AxisMin(Axis axis) const;
    double AxisMax(Axis axis) const;
    chartmath::View CurrentView() const;

    // ---- pixels -----------------------------------------------------------------------------------
    // The plot area in the chart's own pixels and the mapping of values to it.
    QRectF PlotArea() const;
    double XToPixel(double x) const;
    double YToPixel(double y) const;
    double PixelToX(double px) const;
    double PixelToY(double py) const;

    // ---- series -----------------------------------------------------------------------------------
    // Adds a line series on the two axes; returns its index (series are kept in creation order).
    // A series with sortedX keeps its points in ascending X: a point goes after every point whose
    // X is not greater than its own. Only sorted series are thinned.
    int AddLineSeries(const QString& name, uint32_t argb, double width, bool sortedX = true);
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    void ClearSeries(int index);
    void ClearAllSeries();
    void AddPoint(int index, double x, double y);
    QList<QPointF> Points(int index) const;
    const std::vector<QPointF>& Data(int index) const;
    int PointCount(int index) const;
    QString SeriesName(int index) const;
    uint32_t SeriesColour(int index) const;
    double SeriesWidth(int index) const;
    void SetSeriesActive(int index, bool on);
    bool SeriesActive(int index) const;
    void SetMarkers(int index, bool visible, double size = 7);
    bool MarkersVisible(int index) const;
    // What Qt Charts holds for the series now (the thinned, visible part; nothing while the series
    // is switched off).
    int DrawnPointCount(int index) const;

    // A series the chart draws itself, over all that Qt Charts draws and as Qt Charts draws a
    // line series (for a line that moves often, such as a live value's marker line): when only
    // it moves, the chart repaints just its old and its new place, from a picture of the rest of
    // the chart that it keeps meanwhile. Its points stay in the series as ever.
    void SetOverlay(int index, bool on);
    bool Overlay(int index) const;

    // Additions between BeginUpdate and EndUpdate are drawn once, at the end.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Series;
    QValueAxis* EnsureAxis(Axis axis);
    void ApplyTheme(QValueAxis* axis);
    void ApplyTicks(Axis axis);
    void ApplyLegendEntry(const Series& s);
    void ApplyGradient();
    void Changed();  // data changed: automatic ranges, then draw what changed
    void FitAutomatic();
    void SetView(const chartmath::View& v);
    void Draw();
    void DrawSeries(Series& s, bool viewMoved = true);
    void TakeBackPoints();  // before an axis range changes
    // ---- overlay series (painted by the view, see SetOverlay) ----
    friend class ChartView;
    struct OverlayGeometry {
        QTransform device;      // from the plot's own pixels to the viewport's
        QRectF clip;            // in the plot's own pixels
        QList<QPointF> points;  // in the plot's own pixels
        QRectF rect;            // what the drawing covers, in the viewport's pixels
    };
    OverlayGeometry OverlayPlacement(const Series& s) const;
    // Repaints where the overlay was and is; alone: nothing else changed.
    void MoveOverlay(Series& s, bool alone);
    // The view's paint: Qt Charts' (or the kept picture where only overlays moved), then the
    // overlays over it.
    void PaintView(QPaintEvent* event, const std::function<void()>& paintCharts);
    void PaintOverlays(QPainter& painter) const;
    void Settle();  // lays the chart out at once after its view changed
    void UpdateTimeLabels();
    MouseButton ButtonOf(int qtButton) const;

    QChartView* view_;
    // The chart without its overlays, as last painted whole, while nothing but overlays changed;
    // and the part of the view that only overlays need repainted.
    QImage overlayBack_;
    bool overlayBackValid_ = false;
    bool paintingBack_ = false;
    QRegion overlayDirty_;
    struct Series {
        QLineSeries* line;
        std::vector<QPointF> data;
        bool sortedX;
        uint32_t colour;
        double width;
        bool active = true;
        bool markers = false;
        QString legendText;
        bool legendEntry = true;
        bool dirty = true;     // data changed since the series was last handed to Qt Charts
        QList<QPointF> shown;  // what Qt Charts holds
        bool overlay = false;
        QRectF overlayRect;  // where it was drawn last, in the viewport's pixels
    };
    std::vector<Series> series_;
    QValueAxis* bottom_ = nullptr;
    QValueAxis* left_ = nullptr;
    bool timeLabels_ = false;
    bool legendVisible_ = true;
    Ticks ticks_[2];  // bottom, left
    bool autoX_ = false, autoY_ = false;
    struct {
        uint32_t background, text, grid;
        bool set;
    } theme_{0, 0, 0, false};
    struct {
        uint32_t top, middle, bottom;
        bool set;
    } gradient_{0, 0, 0, false};
    MouseButton zoomButton_ = MouseButton::Left;
    MouseButton scrollButton_ = MouseButton::Right;
    bool zoomEnabled_ = true;
    chartmath::ZoomHistory history_;
    int updating_ = 0;

    // The drag in progress.
    enum class Drag { None, Zoom, Scroll } drag_ = Drag::None;
    QPointF pressAt_, lastAt_;
    bool pressed_ = false;  // a press whose release may still be a click
    QRubberBand* band_ = nullptr;
    std::unique_ptr<Timer> longTap_;  // on the UI clock
};

}  // namespace platform
