#pragma once
// The window's component kinds: rectangles, texts, images and layouts in the style of a touch
// design (fills, gradients, round corners, opacity, Tag), built on plain Qt widgets.
//
// "Visible" in the design is a component's own flag: read it with IsShown(), never with
// QWidget::isVisible(), which is false whenever the page holding the component is hidden.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextLayout>
#include <QWidget>
#include <cstdint>

class QAbstractScrollArea;
class QGraphicsOpacityEffect;

namespace shell {

QColor Argb(uint32_t argb);

// The component's own visibility flag.
bool IsShown(const QWidget* w);
void SetShown(QWidget* w, bool shown);
// Opacity 0..1 of a component and everything on it.
double Opacity(const QWidget* w);
void SetOpacity(QWidget* w, double opacity);
// A component that takes no pointer input lets taps through to what lies below.
void SetHitTest(QWidget* w, bool takesInput);
// How a press reaches what lies under the finger in an area that scrolls by finger.
enum class FingerPress {
    // It waits a moment: a drag started in that time only scrolls, a tap still reaches its
    // target. For contents that act on a press (a cell selected as the finger goes down).
    Delayed,
    // It goes through at once, and so does each move until a drag begins. For contents that act
    // only on a lift without a move: they see where the finger went down and how far it went.
    AtOnce,
};
// A finger drawn over the area scrolls it and flicks on (a touch screen's finger reaches the
// program as the left mouse button). An item view scrolls by pixels, so that its rows follow the
// finger.
void ScrollByFinger(QAbstractScrollArea* area, FingerPress press = FingerPress::Delayed);

// Tag and a tap signal, shared by the component kinds below.
class Component {
public:
    int Tag = 0;
};

// A filled rectangle, plain or with rounded corners, with an optional gradient and outline.
class TRect : public QWidget, public Component {
    Q_OBJECT
public:
    enum class Fill { None, Solid, Radial, Linear };

    explicit TRect(QWidget* parent = nullptr);

    void SetSolid(uint32_t argb);
    void SetRadial(uint32_t first, uint32_t second);
    void SetLinear(uint32_t first, uint32_t second);
    void SetNoFill();
    // Switches between the kinds of fill and keeps the colours.
    void SetFillKind(Fill kind);
    // The first colour of a gradient (or the solid colour).
    void SetFirstColour(uint32_t argb);
    uint32_t FirstColour() const { return first_; }
    uint32_t SecondColour() const { return second_; }
    Fill FillKind() const { return fill_; }
    void SetStroke(uint32_t argb, double width);
    // Corner radius; a negative value makes a capsule (half of the shorter side).
    void SetRadius(double radius);

signals:
    void Clicked(QWidget* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Fill fill_ = Fill::None;
    uint32_t first_ = 0;
    uint32_t second_ = 0;
    uint32_t stroke_ = 0;
    double strokeWidth_ = 0;
    double radius_ = 0;
    bool pressed_ = false;
};

// A text (label) that can be tapped.
class TText : public QLabel, public Component {
    Q_OBJECT
public:
    explicit TText(QWidget* parent = nullptr) : TText(QString(), parent) {}
    TText(const QString& text, QWidget* parent);
    void SetColour(uint32_t argb);
    uint32_t Colour() const { return colour_; }
    void SetFont(const QString& family, double pointSize, bool bold = false);
    // For a text that lies wholly on one opaque colour (argb, not 0): it paints that colour under
    // itself, so a changed text repaints only its own box and nothing beneath it.
    void SetOpaqueFill(uint32_t argb);

signals:
    void Clicked(QWidget* sender);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ApplyStyle();
    uint32_t colour_ = 0xFF000000;
    uint32_t opaqueFill_ = 0;
    bool pressed_ = false;
};

// A picture drawn to fit its box, keeping its aspect ratio. With a second picture it shows a
// blend of the two: 0 the first, 1 the second (the look of a button's press animation).
class TImage : public QWidget, public Component {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    void SetPixmap(const QPixmap& pixmap);
    const QPixmap& Pixmap() const { return pixmap_; }
    void SetPixmaps(const QPixmap& first, const QPixmap& second, double blend);
    void SetBlend(double blend);
    double Blend() const { return blend_; }
    // Turns the picture about its centre, clockwise, in degrees.
    void SetRotation(double degrees);
    double Rotation() const { return rotation_; }

signals:
    void Clicked(QWidget* sender);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPixmap pixmap_;
    QPixmap second_;
    double blend_ = 0.0;
    double rotation_ = 0.0;
    bool pressed_ = false;
};

// A plain container.
class TLayout : public QWidget, public Component {
    Q_OBJECT
public:
    explicit TLayout(QWidget* parent = nullptr);
};

// The page control: pages stacked, the tab strip never drawn.
class TTabControl : public QStackedWidget {
    Q_OBJECT
public:
    enum class TabPosition { Top, Bottom, None };
    explicit TTabControl(QWidget* parent = nullptr);
    int TabIndex() const { return currentIndex(); }
    void SetTabIndex(int index);
    TabPosition Position = TabPosition::Top;
};

// A multi-line read-only text. While it is empty it may show a faint picture in its middle.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    void SetWatermark(const QPixmap& pixmap);
    // The fill of the text area.
    void SetCanvasColour(uint32_t argb);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap watermark_;
};

// A read-only number with a fixed count of decimals and a suffix, drawn centred where a spin box
// without buttons or frame would draw it. A spin box lays its text out anew through its line
// edit at every change, at many times the cost of this box, which lays it out only when the
// text it shows changes: a live readout changes ten times a second.
class TNumberBox : public QWidget, public Component {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);
    void setRange(double minimum, double maximum);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    void setDecimals(int decimals);
    void setSuffix(const QString& suffix);
    // The value held: rounded to the decimals and kept inside the range, as a spin box keeps it.
    double value() const { return value_; }
    void setValue(double value);
    // The text shown.
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void TextChanged();

    double minimum_ = 0;
    double maximum_ = 99.99;
    int decimals_ = 2;
    double value_ = 0;
    QString suffix_;
    QTextLayout layout_;
    bool laidOut_ = false;
};

// A busy indicator: a ring of dots that turns while the indicator is shown.
class TActivityIndicator : public QWidget, public Component {
    Q_OBJECT
public:
    explicit TActivityIndicator(QWidget* parent = nullptr);
    void SetColour(uint32_t argb);
    // Centre of the ring inside the indicator, and its radius.
    void SetRing(QPointF centre, double radius);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    uint32_t colour_ = 0xFFFFFF00;
    QPointF centre_;
    double radius_ = 0;
    int step_ = 0;
    int timer_ = 0;
};

}  // namespace shell
