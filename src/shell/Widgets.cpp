#include "shell/Widgets.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace shell {

QColor Argb(uint32_t argb)
{
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

bool IsShown(const QWidget* w) { return w && !w->isHidden(); }

void SetShown(QWidget* w, bool shown)
{
    if (w) w->setVisible(shown);
}

double Opacity(const QWidget* w)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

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
    e->accept();
    return e->button() == Qt::LeftButton;
}

static bool TapEnds(QWidget* w, QMouseEvent* e, bool& pressed)
{
    const bool tap = pressed && e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint());
    pressed = false;
    e->accept();
    return tap;
}

void SetHitTest(QWidget* w, bool takesInput) { w->setAttribute(Qt::WA_TransparentForMouseEvents, !takesInput); }

// ---- TRect -----------------------------------------------------------------------------

TRect::TRect(QWidget* parent) : QWidget(parent) {}

void TRect::SetSolid(uint32_t argb)
{
    fill_ = Fill::Solid;
    first_ = second_ = argb;
    update();
}

void TRect::SetRadial(uint32_t first, uint32_t second)
{
    fill_ = Fill::Radial;
    first_ = first;
    second_ = second;
    update();
}

void TRect::SetLinear(uint32_t first, uint32_t second)
{
    fill_ = Fill::Linear;
    first_ = first;
    second_ = second;
    update();
}

void TRect::SetNoFill()
{
    fill_ = Fill::None;
    update();
}

void TRect::SetFirstColour(uint32_t argb)
{
    first_ = argb;
    if (fill_ == Fill::Solid) second_ = argb;
    if (fill_ == Fill::None) fill_ = Fill::Solid, second_ = argb;
    update();
}

void TRect::SetStroke(uint32_t argb, double width)
{
    stroke_ = argb;
    strokeWidth_ = width;
    update();
}

void TRect::SetRadius(double radius)
{
    radius_ = radius;
    update();
}

void TRect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = strokeWidth_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = radius_ < 0 ? std::min(r.width(), r.height()) / 2.0 : radius_;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);

    switch (fill_) {
    case Fill::None: break;
    case Fill::Solid: p.fillPath(path, Argb(first_)); break;
    case Fill::Radial: {
        QRadialGradient g(r.center(), std::max(r.width(), r.height()) / 2.0);
        g.setColorAt(0.0, Argb(first_));
        g.setColorAt(1.0, Argb(second_));
        p.fillPath(path, g);
        break;
    }
    case Fill::Linear: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, Argb(first_));
        g.setColorAt(1.0, Argb(second_));
        p.fillPath(path, g);
        break;
    }
    }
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
    colour_ = argb;
    ApplyStyle();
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
    pal.setColor(QPalette::WindowText, Argb(colour_));
    setPalette(pal);
}

void TText::mousePressEvent(QMouseEvent* e) { pressed_ = TapStarts(e); }

void TText::mouseReleaseEvent(QMouseEvent* e)
{
    if (TapEnds(this, e, pressed_)) emit Clicked(this);
}

// ---- TImage ----------------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize s = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawPixmap(target, pixmap_);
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
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

}  // namespace shell
