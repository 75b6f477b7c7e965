#pragma once
// A chart component of the window over Qt Charts.

#include <QWidget>

class QChart;
class QChartView;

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

private:
    QChartView* view_;
    MouseButton zoomButton_ = MouseButton::Left;
    MouseButton scrollButton_ = MouseButton::Right;
};

}  // namespace platform
