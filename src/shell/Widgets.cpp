/*
 * Qt widgets that paint themselves, with helpers to show, hide, fade and finger-scroll any widget.
 * Colours arrive as 32-bit ARGB words and become QColor through Argb. TRect, TText and TImage
 * share one tap rule: a left press sets their pressed_ flag, and the release emits Clicked only
 * when it lands inside the widget. Each setter stores its value and asks for a repaint, and the
 * paint handlers draw from the stored state. TActivityIndicator advances its ring of dots on a
 * timer that runs only while it is shown.
 */
#include "shell/Widgets.h"

#include <QAbstractItemView>
#include <QGraphicsOpacityEffect>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace shell {

// Splits a 0xAARRGGBB word: the top byte is alpha, then red, green and blue. For example,
// 0xFF808080 gives opaque grey 128, 128, 128.
QColor Argb(uint32_t argb)
{
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

// A null widget counts as hidden. isHidden follows the widget's own show and hide, not whether its
// parents are visible.
bool IsShown(const QWidget* w) { return w && !w->isHidden(); }

void SetShown(QWidget* w, bool shown)
{
    if (w) w->setVisible(shown);
}

// A widget without an opacity effect counts as fully opaque. w must not be null.
double Opacity(const QWidget* w)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Creates the effect once, owned by the widget, and reuses it on later calls. A different graphics
// effect already on the widget is replaced.
void SetOpacity(QWidget* w, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// A tap is a left press and a release inside the same component.
static bool TapStarts(QMouseEvent* e)
{
    // Accepting the press keeps it from the parent, so this widget also gets the matching release.
    e->accept();
    return e->button() == Qt::LeftButton;
}

static bool TapEnds(QWidget* w, QMouseEvent* e, bool& pressed)
{
    // A release that is not left-button, lands outside the rectangle, or had no recorded press is
    // not a tap. pressed is cleared in every case, so a later stray release cannot fire.
    const bool tap = pressed && e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint());
    pressed = false;
    e->accept();
    return tap;
}

// false sets WA_TransparentForMouseEvents, so presses pass to whatever lies beneath.
void SetHitTest(QWidget* w, bool takesInput) { w->setAttribute(Qt::WA_TransparentForMouseEvents, !takesInput); }

void ScrollByFinger(QAbstractScrollArea* area, FingerPress press)
{
    // Per-pixel scroll modes let the kinetic scroller move item views smoothly instead of item by
    // item.
    if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    // By default the scroller holds a press back briefly to tell a drag from a tap. AtOnce sets
    // that delay to zero, so presses reach the content without waiting.
    if (press == FingerPress::AtOnce) {
        QScroller* scroller = QScroller::scroller(area->viewport());
        QScrollerProperties properties = scroller->scrollerProperties();
        properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
        scroller->setScrollerProperties(properties);
    }
}

// ---- TRect -----------------------------------------------------------------------------

TRect::TRect(QWidget* parent) : QWidget(parent) {}

// Every setter repaints only when the look changes.

void TRect::SetSolid(uint32_t argb)
{
    // Both colours are stored equal, so SetFirstColour and the paint see one consistent solid
    // colour.
    if (fill_ == Fill::Solid && first_ == argb && second_ == argb) return;
    fill_ = Fill::Solid;
    first_ = second_ = argb;
    update();
}

void TRect::SetRadial(uint32_t first, uint32_t second)
{
    if (fill_ == Fill::Radial && first_ == first && second_ == second) return;
    fill_ = Fill::Radial;
    first_ = first;
    second_ = second;
    update();
}

void TRect::SetLinear(uint32_t first, uint32_t second)
{
    if (fill_ == Fill::Linear && first_ == first && second_ == second) return;
    fill_ = Fill::Linear;
    first_ = first;
    second_ = second;
    update();
}

void TRect::SetNoFill()
{
    // The colours are kept, so SetFillKind can bring the earlier fill back.
    if (fill_ == Fill::None) return;
    fill_ = Fill::None;
    update();
}

void TRect::SetFillKind(Fill kind)
{
    if (fill_ == kind) return;
    fill_ = kind;
    update();
}

void TRect::SetFirstColour(uint32_t argb)
{
    // A rectangle with no fill becomes solid. A solid fill keeps both colours equal, while a
    // gradient changes only its first stop: Radial A to B given C becomes Radial C to B.
    const Fill fill = fill_ == Fill::None ? Fill::Solid : fill_;
    const uint32_t second = fill == Fill::Solid ? argb : second_;
    if (fill == fill_ && first_ == argb && second == second_) return;
    fill_ = fill;
    first_ = argb;
    second_ = second;
    update();
}

void TRect::SetStroke(uint32_t argb, double width)
{
    if (stroke_ == argb && strokeWidth_ == width) return;
    stroke_ = argb;
    strokeWidth_ = width;
    update();
}

void TRect::SetRadius(double radius)
{
    if (radius_ == radius) return;
    radius_ = radius;
    update();
}

void TRect::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled rectangle draws at 35% opacity.
    if (!isEnabled()) p.setOpacity(0.35);
    // The outline is centred on the path, so insetting by half its width keeps it inside the
    // widget: a width of 2 insets 1 pixel on each side.
    const double inset = strokeWidth_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A negative radius means fully round ends: a 100 by 40 rectangle with no stroke gets radius
    // 20.
    const double radius = radius_ < 0 ? std::min(r.width(), r.height()) / 2.0 : radius_;

    QBrush brush;
    switch (fill_) {
    case Fill::None: break;
    case Fill::Solid: brush = QBrush(Argb(first_)); break;
    case Fill::Radial: {
        // The radial gradient reaches its second colour at half the longer side. The linear one
        // runs from top to bottom.
        QRadialGradient g(r.center(), std::max(r.width(), r.height()) / 2.0);
        g.setColorAt(0.0, Argb(first_));
        g.setColorAt(1.0, Argb(second_));
        brush = QBrush(g);
        break;
    }
    case Fill::Linear: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, Argb(first_));
        g.setColorAt(1.0, Argb(second_));
        brush = QBrush(g);
        break;
    }
    }

    // A repaint that lies wholly inside the fill, clear of the corners and the outline (a value
    // shown on the rectangle changed), is the fill alone: the same pixels without tracing the
    // whole outline again. Clear of the corners is inside the band between the rounded ends,
    // across or down.
    const int edge = static_cast<int>(std::ceil(strokeWidth_)) + 1;
    // With stroke 1 and radius 8, edge is 2 and corner is 10. On a 100 by 40 rectangle, across is
    // x 2..97, y 10..29, and down is x 10..89, y 2..37.
    const int corner = static_cast<int>(std::ceil(radius + strokeWidth_)) + 1;
    const QRect across = rect().adjusted(edge, corner, -edge, -corner);
    const QRect down = rect().adjusted(corner, edge, -corner, -edge);
    const QRect dirty = event->region().boundingRect();
    if (fill_ != Fill::None && (across.contains(dirty) || down.contains(dirty))) {
        p.fillRect(dirty, brush);
        return;
    }

    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (fill_ != Fill::None) p.fillPath(path, brush);
    // A zero stroke width draws no outline.
    if (strokeWidth_ > 0) {
        p.setPen(QPen(Argb(stroke_), strokeWidth_));
        p.drawPath(path);
    }
}

void TRect::mousePressEvent(QMouseEvent* e) { pressed_ = TapStarts(e); }

void TRect::mouseReleaseEvent(QMouseEvent* e)
{
    if (TapEnds(this, e, pressed_)) emit Clicked(this);
}

// ---- TText -----------------------------------------------------------------------------

TText::TText(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    ApplyStyle();
}

void TText::SetColour(uint32_t argb)
{
    // Restyles only when the colour changes.
    if (colour_ == argb) return;
    colour_ = argb;
    ApplyStyle();
}

void TText::SetOpaqueFill(uint32_t argb)
{
    opaqueFill_ = argb;
    // WA_OpaquePaintEvent tells Qt this widget paints every pixel itself, so nothing behind is
    // drawn first. It is set only while the widget is enabled, matching paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, isEnabled());
    update();
}

void TText::changeEvent(QEvent* e)
{
    // A disabled component beneath may show through a faded look: only an enabled text paints
    // its whole box itself.
    if (e->type() == QEvent::EnabledChange && opaqueFill_) setAttribute(Qt::WA_OpaquePaintEvent, isEnabled());
    QLabel::changeEvent(e);
}

void TText::paintEvent(QPaintEvent* e)
{
    if (opaqueFill_ && isEnabled()) {
        QPainter p(this);
        p.fillRect(rect(), Argb(opaqueFill_));
    }
    QLabel::paintEvent(e);
}

void TText::SetFont(const QString& family, double pointSize, bool bold)
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    setFont(f);
}

void TText::ApplyStyle()
{
    QPalette pal = palette();
    // Sets the colour through WindowText, the palette role QLabel draws its text with.
    pal.setColor(QPalette::WindowText, Argb(colour_));
    setPalette(pal);
}

void TText::mousePressEvent(QMouseEvent* e) { pressed_ = TapStarts(e); }

void TText::mouseReleaseEvent(QMouseEvent* e)
{
    if (TapEnds(this, e, pressed_)) emit Clicked(this);
}

// ---- TNumberBox -------------------------------------------------------------------------------

TNumberBox::TNumberBox(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void TNumberBox::setRange(double minimum, double maximum)
{
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, so the range is never inverted. The current
    // value is then bounded again.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

void TNumberBox::setDecimals(int decimals)
{
    // TextChanged runs even when the value stays the same, because the shown number of decimals
    // changed.
    decimals_ = std::clamp(decimals, 0, 15);
    setValue(value_);
    TextChanged();
}

void TNumberBox::setSuffix(const QString& suffix)
{
    suffix_ = suffix;
    TextChanged();
}

void TNumberBox::setValue(double value)
{
    // Rounded as the text shows it, then bounded.
    const double rounded = QString::number(value, 'f', decimals_).toDouble();
    const double bounded = std::clamp(rounded, minimum_, maximum_);
    // An unchanged value returns without a repaint.
    if (bounded == value_) return;
    value_ = bounded;
    TextChanged();
}

QString TNumberBox::text() const
{
    QString number = locale().toString(value_, 'f', decimals_);
    // From 1000 upward the locale's group separator is stripped, so 1234.5 never shows as 1,234.5.
    if (std::abs(value_) >= 1000.0) number.remove(locale().groupSeparator());
    return number + suffix_;
}

void TNumberBox::TextChanged()
{
    // Clearing laidOut_ makes the next paint rebuild the text layout.
    laidOut_ = false;
    update();
}

void TNumberBox::changeEvent(QEvent* e)
{
    // A font or locale change alters the text's width or format, so it is laid out again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LocaleChange) TextChanged();
    QWidget::changeEvent(e);
}

void TNumberBox::paintEvent(QPaintEvent*)
{
    const QFontMetricsF metrics(font());
    if (!laidOut_) {
        layout_.setText(text());
        layout_.setFont(font());
        layout_.beginLayout();
        QTextLine line = layout_.createLine();
        // A very wide line width keeps the text on one line.
        line.setLineWidth(1e6);
        layout_.endLayout();
        laidOut_ = true;
    }
    // Where a line edit puts its one line of text: two pixels in from each side, centred in
    // height, the text centred in the line by its natural width.
    const int lineHeight = qRound(metrics.height());
    const QRect line(2, (height() - lineHeight + 1) / 2, width() - 4, lineHeight);
    const int used = qRound(layout_.lineAt(0).naturalTextWidth()) + 1;
    // In a box 100 wide, the line is 96 wide; text 40 wide uses 41, so left is 2 + 27 = 29. Text
    // wider than the line starts at x 2.
    const int left = line.x() + std::max(0, (line.width() - used) / 2);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Text));
    layout_.draw(&p, QPointF(left, line.y()));
}

// ---- TImage ----------------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    update();
}

void TImage::SetPixmaps(const QPixmap& first, const QPixmap& second, double blend)
{
    pixmap_ = first;
    second_ = second;
    blend_ = blend;
    update();
}

void TImage::SetBlend(double blend)
{
    // Blend is kept within 0..1.
    blend = std::clamp(blend, 0.0, 1.0);
    if (blend_ == blend) return;
    blend_ = blend;
    update();
}

void TImage::SetRotation(double degrees)
{
    if (rotation_ == degrees) return;
    rotation_ = degrees;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Rotates about the widget's centre, not its top-left corner.
    if (rotation_ != 0.0) {
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(rotation_);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    // A disabled image draws at 35% opacity.
    const double base = isEnabled() ? 1.0 : 0.35;
    const auto draw = [&](const QPixmap& pm, double opacity) {
        if (pm.isNull() || opacity <= 0.0) return;
        // Fits inside the widget with its aspect ratio kept, then centred: a 200 by 100 pixmap in
        // a 50 by 50 widget draws 50 by 25 at y 12.
        const QSize s = pm.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.setOpacity(base * opacity);
        p.drawPixmap(target, pm);
    };
    // Cross-fade: blend 0.25 draws the first pixmap at 0.75 and the second at 0.25 over it.
    if (second_.isNull()) {
        draw(pixmap_, 1.0);
    } else {
        draw(pixmap_, 1.0 - blend_);
        draw(second_, blend_);
    }
}

void TImage::mousePressEvent(QMouseEvent* e) { pressed_ = TapStarts(e); }

void TImage::mouseReleaseEvent(QMouseEvent* e)
{
    if (TapEnds(this, e, pressed_)) emit Clicked(this);
}

// ---- containers ------------------------------------------------------------------------

TLayout::TLayout(QWidget* parent) : QWidget(parent) {}

TTabControl::TTabControl(QWidget* parent) : QStackedWidget(parent) {}

void TTabControl::SetTabIndex(int index)
{
    // An out-of-range index is ignored, and the current page stays.
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

void TMemo::SetWatermark(const QPixmap& pixmap)
{
    watermark_ = pixmap;
    viewport()->update();
}

void TMemo::SetCanvasColour(uint32_t argb)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Argb(argb));
    // Base is the role the text area is filled with.
    setPalette(pal);
}

void TMemo::paintEvent(QPaintEvent* e)
{
    // The watermark is drawn only while the document is empty, centred, and scaled to at most half
    // the viewport in each direction.
    if (!watermark_.isNull() && document()->isEmpty()) {
        QPainter p(viewport());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize s = watermark_.size().scaled(viewport()->size() * 0.5, Qt::KeepAspectRatio);
        const QRect target(QPoint((viewport()->width() - s.width()) / 2, (viewport()->height() - s.height()) / 2), s);
        p.drawPixmap(target, watermark_);
    }
    QPlainTextEdit::paintEvent(e);
}

// ---- TActivityIndicator ------------------------------------------------------------------

namespace {
constexpr int kIndicatorDots = 12;
constexpr int kIndicatorStepMs = 80;
}  // namespace

TActivityIndicator::TActivityIndicator(QWidget* parent) : QWidget(parent) {}

void TActivityIndicator::SetColour(uint32_t argb)
{
    colour_ = argb;
    update();
}

void TActivityIndicator::SetRing(QPointF centre, double radius)
{
    centre_ = centre;
    radius_ = radius;
    update();
}

void TActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c = radius_ > 0 ? centre_ : QPointF(width() / 2.0, height() / 2.0);
    // Without a set ring, the dots circle the widget centre, 8 pixels inside half the smaller
    // side: in a 60 by 60 widget the radius is 22.
    const double r = radius_ > 0 ? radius_ : std::min(width(), height()) / 2.0 - 8;
    // Each dot's radius is 12% of the ring radius, but never under 3 pixels.
    const double dot = std::max(3.0, r * 0.12);
    for (int i = 0; i < kIndicatorDots; ++i) {
        // The dot at the head of the turn is the brightest; the others fade behind it.
        const int age = (step_ - i + kIndicatorDots) % kIndicatorDots;
        QColor colour = Argb(colour_);
        colour.setAlphaF(std::max(0.15, 1.0 - age / double(kIndicatorDots)));
        // Angle 0 is at the top. Since y grows downward, the dots run clockwise: i = 3 is at the
        // right.
        const double angle = 2 * M_PI * i / kIndicatorDots;
        const QPointF at(c.x() + r * std::sin(angle), c.y() - r * std::cos(angle));
        p.setBrush(colour);
        p.drawEllipse(at, dot, dot);
    }
}

void TActivityIndicator::showEvent(QShowEvent*)
{
    // One step every 80 ms makes a full turn of 12 steps take 960 ms. The timer id guards against
    // starting a second timer.
    if (!timer_) timer_ = startTimer(kIndicatorStepMs);
}

void TActivityIndicator::hideEvent(QHideEvent*)
{
    // Hiding stops the timer, so a hidden indicator does no repaints.
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

void TActivityIndicator::timerEvent(QTimerEvent*)
{
    step_ = (step_ + 1) % kIndicatorDots;
    update();
}

}  // namespace shell
