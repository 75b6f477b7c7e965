/*
 * Draws the program's icons as QPixmaps, each painted afresh on a transparent square of the
 * requested pixel size. Most go through Canvas, which scales a fixed design grid (24, 64, 96 or
 * 100 units) to that size, so each drawing's coordinates and pen widths stay the same whatever
 * size is asked for. Done ends the painting and hands back the pixmap, so every such function
 * calls it last. Tray is shared by Download and Upload, and the pen it sets is the one their
 * arrows are drawn with. Meter works without Canvas, on its own 300-unit scale.
 */
#include "shell/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace shell::icons {

namespace {

// A painter over a transparent square pixmap whose coordinates run 0..grid.
struct Canvas {
    // grid: the drawing's own coordinate range (24 for most icons).
    explicit Canvas(int size, double grid = 24.0) : pixmap(size, size)
    {
        // The pixmap must be filled before the painter begins, because Qt does not fill a pixmap
        // while a painter is active on it.
        pixmap.fill(Qt::transparent);
        painter.begin(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // For example, size 48 on grid 24 gives a factor of 2, so (12, 12) lands on pixel (24, 24)
        // and a 2-unit pen is 4 pixels wide.
        painter.scale(size / grid, size / grid);
    }
    // Round caps and joins give line ends and polyline corners rounded shapes. The width is in
    // grid units and is scaled by the painter.
    QPen Pen(QColor colour, double width = 2.0)
    {
        QPen pen(colour, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }
    // The painter is ended before the pixmap is returned, so the drawing is complete. Nothing may
    // be drawn on this Canvas afterwards.
    QPixmap Done()
    {
        painter.end();
        return pixmap;
    }
    // pixmap must stay declared before painter: it is then built before the constructor's begin
    // uses it, and destroyed after the painter.
    QPixmap pixmap;
    QPainter painter;
};

// Draws an open tray: the sides run from y 15 down to 20, with the floor across x 4..20. The pen
// is left set for the caller.
void Tray(Canvas& c, QColor colour)
{
    c.painter.setPen(c.Pen(colour));
    c.painter.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
}

}  // namespace

QPixmap Bluetooth(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour, 2.2));
    c.painter.drawPolyline(QPolygonF({QPointF(7, 7.5), QPointF(16.5, 16.5), QPointF(12, 21), QPointF(12, 3),
                                      QPointF(16.5, 7.5), QPointF(7, 16.5)}));
    return c.Done();
}

QPixmap Gauge(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour));
    // Angles are in sixteenths of a degree. The arc starts at 210° and runs 240° clockwise to
    // -30°, on radius 9 around (12, 13).
    c.painter.drawArc(QRectF(3, 4, 18, 18), 210 * 16, -240 * 16);
    for (int i = 0; i <= 4; ++i) {
        // Five ticks at 210°, 150°, 90°, 30° and -30° match the arc's ends. The sine is negated
        // because y grows downward.
        const double a = (210 - i * 60) * M_PI / 180.0;
        const QPointF centre(12, 13);
        c.painter.drawLine(centre + QPointF(6.2 * std::cos(a), -6.2 * std::sin(a)),
                           centre + QPointF(7.6 * std::cos(a), -7.6 * std::sin(a)));
    }
    c.painter.setPen(c.Pen(colour, 2.2));
    // The needle points to the upper right, from the hub toward the 30° tick.
    c.painter.drawLine(QPointF(12, 13), QPointF(16, 8.5));
    c.painter.setBrush(colour);
    c.painter.setPen(Qt::NoPen);
    c.painter.drawEllipse(QPointF(12, 13), 1.8, 1.8);
    return c.Done();
}

QPixmap Chart(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour));
    c.painter.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(3, 21), QPointF(21, 21)}));
    c.painter.drawPolyline(
        QPolygonF({QPointF(6, 16), QPointF(10, 10), QPointF(13.5, 13.5), QPointF(19.5, 5.5)}));
    return c.Done();
}

QPixmap Chip(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour, 1.8));
    c.painter.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
    // Three pins on each side, at 9, 12 and 15, run 3.5 units outward from the body's edges at 6
    // and 18.
    for (double p : {9.0, 12.0, 15.0}) {
        c.painter.drawLine(QPointF(p, 2.5), QPointF(p, 6));
        c.painter.drawLine(QPointF(p, 18), QPointF(p, 21.5));
        c.painter.drawLine(QPointF(2.5, p), QPointF(6, p));
        c.painter.drawLine(QPointF(18, p), QPointF(21.5, p));
    }
    // A stem and an upward chevron, drawn inside the chip body.
    c.painter.drawLine(QPointF(12, 15.5), QPointF(12, 9));
    c.painter.drawPolyline(QPolygonF({QPointF(9.5, 11.3), QPointF(12, 8.8), QPointF(14.5, 11.3)}));
    return c.Done();
}

QPixmap Keyboard(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour, 1.8));
    c.painter.drawRoundedRect(QRectF(2, 6, 20, 13), 2.5, 2.5);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(colour);
    // Two rows of five keys, 3.2 units apart. The last key ends at x 19.2, inside the frame's
    // 2..22, and the rows sit at y 8.6 and 11.6, above the space bar at y 15.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col) c.painter.drawRoundedRect(QRectF(4.6 + col * 3.2, 8.6 + row * 3, 1.8, 1.8), 0.4, 0.4);
    c.painter.drawRoundedRect(QRectF(7.5, 15, 9, 1.8), 0.6, 0.6);
    return c.Done();
}

QPixmap Download(QColor colour, int size)
{
    Canvas c(size);
    Tray(c, colour);
    // The arrow points down into the tray, drawn with the pen Tray left set.
    c.painter.drawLine(QPointF(12, 3), QPointF(12, 15));
    c.painter.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
    return c.Done();
}

QPixmap Upload(QColor colour, int size)
{
    Canvas c(size);
    Tray(c, colour);
    // The same shape as Download, but with the arrow pointing up out of the tray.
    c.painter.drawLine(QPointF(12, 15), QPointF(12, 3));
    c.painter.drawPolyline(QPolygonF({QPointF(7, 8), QPointF(12, 3), QPointF(17, 8)}));
    return c.Done();
}

QPixmap Gear(QColor colour, int size)
{
    Canvas c(size);
    QPainterPath gear;
    const QPointF centre(12, 12);
    const int teeth = 8;
    // Sixteen arcs alternate between tooth tips (even i, radius 9.5) and gaps (odd i, radius 7.2).
    // Each arc is centred on i·22.5° and trimmed by 0.12 rad at both ends, so the lineTo joining
    // one arc to the next forms a slanted flank. For i = 0 the arc runs from about -0.076 to 0.076
    // rad.
    for (int i = 0; i < teeth * 2; ++i) {
        // Alternating outer and inner radii, each held over a short arc.
        const double r = i % 2 == 0 ? 9.5 : 7.2;
        const double a0 = (i - 0.5) * M_PI / teeth + 0.12;
        const double a1 = (i + 0.5) * M_PI / teeth - 0.12;
        const QPointF p0 = centre + QPointF(r * std::cos(a0), r * std::sin(a0));
        const QPointF p1 = centre + QPointF(r * std::cos(a1), r * std::sin(a1));
        if (i == 0) gear.moveTo(p0);
        else gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    // With the odd-even fill rule, the inner circle becomes a hole in the filled gear.
    gear.addEllipse(centre, 3.2, 3.2);
    gear.setFillRule(Qt::OddEvenFill);
    c.painter.fillPath(gear, colour);
    return c.Done();
}

QPixmap Table(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour, 1.8));
    c.painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
    c.painter.drawLine(QPointF(3, 9), QPointF(21, 9));
    c.painter.drawLine(QPointF(3, 14.5), QPointF(21, 14.5));
    c.painter.drawLine(QPointF(9, 4), QPointF(9, 20));
    c.painter.drawLine(QPointF(15, 4), QPointF(15, 20));
    return c.Done();
}

QPixmap Play(QColor colour, int size)
{
    Canvas c(size);
    QPainterPath path;
    path.moveTo(8, 5);
    path.lineTo(19.5, 12);
    path.lineTo(8, 19);
    path.closeSubpath();
    c.painter.setPen(c.Pen(colour, 1.5));
    c.painter.setBrush(colour);
    c.painter.drawPath(path);
    return c.Done();
}

QPixmap Stop(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(colour);
    c.painter.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 2, 2);
    return c.Done();
}

QPixmap Check(QColor colour, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour, 2.4));
    c.painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 6.5)}));
    return c.Done();
}

QPixmap Auto(QColor colour, bool on, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(colour, 1.8));
    c.painter.drawRoundedRect(QRectF(2, 7, 20, 10), 5, 5);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(colour);
    // A toggle switch: the knob sits in the right end of the track when on is true, and in the
    // left end otherwise.
    c.painter.drawEllipse(QPointF(on ? 17 : 7, 12), 3.2, 3.2);
    return c.Done();
}

QPixmap Throttle(QColor housing, QColor plate, int size)
{
    Canvas c(size);
    c.painter.setPen(c.Pen(housing, 1.8));
    c.painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    // The shaft is drawn thinner than the housing and 30 % darker.
    c.painter.setPen(c.Pen(housing.darker(130), 1.0));
    c.painter.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));  // the shaft
    // The plate, opened by some thirty degrees: an ellipse seen across the bore.
    c.painter.save();
    // The translation and rotation apply only to the plate: save and restore keep them from moving
    // the hub drawn afterwards. A rotation of -35 tilts the plate anticlockwise on screen.
    c.painter.translate(12, 12);
    c.painter.rotate(-35);
    c.painter.setPen(c.Pen(plate, 1.6));
    QColor fill = plate;
    // The plate is filled at 35 % opacity so the shaft stays visible through it.
    fill.setAlphaF(0.35);
    c.painter.setBrush(fill);
    c.painter.drawEllipse(QPointF(0, 0), 8.6, 3.2);
    c.painter.restore();
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(plate);
    c.painter.drawEllipse(QPointF(12, 12), 1.4, 1.4);
    return c.Done();
}

QPixmap Meter(QColor dial, QColor text, const QString& label, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure scales from a 300-unit design. For example, size 150 gives s = 0.5: a 5-pixel
    // ring on a 130-pixel square inset by 10, and a 28-pixel bold label.
    const double s = size / 300.0;
    p.setPen(QPen(dial, 10 * s, Qt::SolidLine, Qt::RoundCap));
    // The ring starts at 225° and runs 270° clockwise, leaving the gap at the bottom.
    p.drawArc(QRectF(20 * s, 20 * s, 260 * s, 260 * s), 225 * 16, -270 * 16);
    p.setPen(text);
    QFont f = p.font();
    f.setPixelSize(static_cast<int>(56 * s));
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, label);
    return pm;
}

// List icons drawn by the program: a folder and a document with its extension on it.
QPixmap Folder(int size)
{
    // Fixed colours on a 100-unit grid: a short tab is drawn first, and the body is drawn over its
    // lower part.
    Canvas c(size, 100);
    QPainter& p = c.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xA8, 0x3A));
    p.drawRoundedRect(QRectF(8, 22, 38, 16), 4, 4);
    p.setBrush(QColor(0xF6, 0xD3, 0x67));
    p.drawRoundedRect(QRectF(8, 30, 84, 56), 6, 6);
    return c.Done();
}

// The Back arrow and the waste bin of the button row.
QPixmap Back(QColor colour, int size)
{
    Canvas c(size, 64);
    QPainter& p = c.painter;
    p.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(14, 32), QPointF(50, 32));
    p.drawPolyline(QPolygonF({QPointF(30, 14), QPointF(12, 32), QPointF(30, 50)}));
    return c.Done();
}

QPixmap Bin(QColor colour, int size)
{
    Canvas c(size, 64);
    QPainter& p = c.painter;
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 16), QPointF(52, 16));
    p.drawLine(QPointF(26, 10), QPointF(38, 10));
    p.drawPolyline(QPolygonF({QPointF(17, 16), QPointF(20, 54), QPointF(44, 54), QPointF(47, 16)}));
    p.drawLine(QPointF(28, 24), QPointF(28, 46));
    p.drawLine(QPointF(36, 24), QPointF(36, 46));
    return c.Done();
}

QPixmap Document(const QString& label, QColor colour, int size)
{
    Canvas c(size, 100);
    QPainter& p = c.painter;
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3));
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    p.drawRoundedRect(QRectF(20, 8, 60, 84), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The label band spans x 12..88, wider than the page's 20..80, so it sticks out on both sides.
    p.drawRoundedRect(QRectF(12, 52, 76, 30), 5, 5);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    // The text is centred in the same rectangle as the band; the 22-unit font is scaled with the
    // grid.
    p.drawText(QRectF(12, 52, 76, 30), Qt::AlignCenter, label);
    return c.Done();
}

// An open folder.
QPixmap OpenFolder(QColor colour, int size)
{
    Canvas c(size, 96);
    QPainter& p = c.painter;
    p.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath back;
    back.moveTo(12, 76);
    back.lineTo(12, 22);
    back.lineTo(36, 22);
    back.lineTo(44, 30);
    back.lineTo(76, 30);
    back.lineTo(76, 42);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(12, 76);
    front.lineTo(26, 44);
    front.lineTo(88, 44);
    front.lineTo(74, 76);
    front.closeSubpath();
    p.drawPath(front);
    return c.Done();
}

// A floppy disk.
QPixmap Disk(QColor colour, int size)
{
    Canvas c(size, 96);
    QPainter& p = c.painter;
    p.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath body;
    body.moveTo(14, 14);
    body.lineTo(68, 14);
    body.lineTo(82, 28);
    body.lineTo(82, 82);
    body.lineTo(14, 82);
    body.closeSubpath();
    p.drawPath(body);
    // The shutter at the top edge and the label at the bottom, both drawn over the body's outline.
    p.drawRect(QRectF(30, 14, 30, 20));
    p.drawRect(QRectF(28, 52, 40, 30));
    return c.Done();
}

// A round arrow: back to the defaults.
QPixmap Defaults(QColor colour, int size)
{
    Canvas c(size, 96);
    QPainter& p = c.painter;
    p.setPen(QPen(colour, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arc starts at the top of the circle (48, 18) and runs 270° anticlockwise, ending at its
    // right side. The two lines that follow meet at the arc's start and form the arrowhead there.
    p.drawArc(QRectF(18, 18, 60, 60), 90 * 16, 270 * 16);
    p.drawLine(QPointF(48, 18), QPointF(36, 7));
    p.drawLine(QPointF(48, 18), QPointF(36, 29));
    return c.Done();
}

}  // namespace shell::icons
