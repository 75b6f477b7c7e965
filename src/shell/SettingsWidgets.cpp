/*
 * Paints and takes input for the settings editor's two button kinds. TSpeedButton keeps its own
 * pressed_ flag from press to release; the fill colour comes from that flag, and the signals go
 * out as MouseDown, then Click, then MouseUp. TWordButton is a radio button drawn as a rounded box
 * that fills with its accent colour when checked, and it shrinks its caption's font to fit.
 */
#include "shell/SettingsWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace shell {

TSpeedButton::TSpeedButton(const QString& glyph, QWidget* parent) : QWidget(parent), glyph_(glyph)
{
    setCursor(Qt::PointingHandCursor);
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 pen width, so the outline stroke is not clipped at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    const bool enabled = isEnabled();
    p.fillPath(path, pressed_ ? QColor(0xD9, 0xB5, 0x4A) : QColor(0xF6, 0xD3, 0x67));
    p.setPen(QPen(QColor(0x8A, 0x73, 0x2A), 1.5));
    p.drawPath(path);
    // The glyph is drawn as bars, so it looks the same whatever fonts are installed.
    const double len = std::min(r.width(), r.height()) * 0.42;
    // Example: a 40x40 button gives r of 37x37, so len is 15.54 and len/6 is 2.59; thick is then
    // 4.
    const double thick = std::max(4.0, len / 6.0);
    const QPointF c = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? QColor(0x20, 0x21, 0x24) : QColor(0x80, 0x80, 0x80));
    p.drawRoundedRect(QRectF(c.x() - len / 2, c.y() - thick / 2, len, thick), thick / 2, thick / 2);
    // The horizontal bar is drawn for every glyph, which gives "-". Only "+" adds the vertical
    // bar.
    if (glyph_ == QLatin1String("+"))
        p.drawRoundedRect(QRectF(c.x() - thick / 2, c.y() - len / 2, thick, len), thick / 2, thick / 2);
}

void TSpeedButton::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    pressed_ = true;
    update();
    emit MouseDown(this);
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // A release with no press on this widget, or a release outside it, emits only MouseUp.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    update();
    if (click) emit Click(this);
    emit MouseUp(this);
}

TWordButton::TWordButton(const QString& caption, uint32_t accent, QWidget* parent)
    : QRadioButton(caption, parent), accent_(accent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
}

void TWordButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    const QColor accent = Argb(accent_);
    const bool checked = isChecked();
    p.fillPath(path, checked ? accent : QColor(0x2E, 0x2F, 0x33));
    p.setPen(QPen(accent, checked ? 2.0 : 1.2));
    p.drawPath(path);
    // The caption keeps every character: a long one gets a smaller font rather than an ellipsis.
    const QRect textRect = rect().adjusted(5, 0, -5, 0);
    QFont f = font();
    f.setBold(checked);
    // Sizes go down from the set size to 11 at the smallest. If even 11 is too wide, the elision
    // below still cuts the text.
    for (int size = f.pixelSize(); size > 10; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).horizontalAdvance(text()) <= textRect.width()) break;
    }
    p.setFont(f);
    p.setPen(!isEnabled() ? QColor(0x77, 0x77, 0x77) : checked ? QColor(0x16, 0x16, 0x16) : QColor(0xE6, 0xE6, 0xE6));
    p.drawText(textRect, Qt::AlignCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace shell
