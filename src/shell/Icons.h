#pragma once
// The program's own icons, drawn with QPainter on a 24-unit grid and rendered at 96 x 96 pixels
// (or the size given), transparent around the drawing.

#include <QColor>
#include <QPixmap>
#include <QString>

namespace shell::icons {

QPixmap Bluetooth(QColor colour, int size = 96);
QPixmap Gauge(QColor colour, int size = 96);
QPixmap Chart(QColor colour, int size = 96);
QPixmap Chip(QColor colour, int size = 96);
QPixmap Keyboard(QColor colour, int size = 96);
QPixmap Download(QColor colour, int size = 96);
QPixmap Upload(QColor colour, int size = 96);
QPixmap Gear(QColor colour, int size = 96);
QPixmap Table(QColor colour, int size = 96);
QPixmap Play(QColor colour, int size = 96);
QPixmap Stop(QColor colour, int size = 96);
QPixmap Check(QColor colour, int size = 96);
QPixmap Auto(QColor colour, bool on, int size = 96);
// A throttle body seen along its bore: the housing and the plate, in two colours.
QPixmap Throttle(QColor housing, QColor plate, int size = 96);
// The dial of a meter with its mode written in the middle.
QPixmap Meter(QColor dial, QColor text, const QString& label, int size = 300);

// The file browser's list and buttons: a closed folder, a document carrying its extension, the
// Back arrow and the waste bin.
QPixmap Folder(int size = 96);
QPixmap Document(const QString& label, QColor colour, int size = 96);
QPixmap Back(QColor colour, int size = 96);
QPixmap Bin(QColor colour, int size = 96);
// The open and save buttons, and the settings defaults (a round arrow).
QPixmap OpenFolder(QColor colour, int size = 96);
QPixmap Disk(QColor colour, int size = 96);
QPixmap Defaults(QColor colour, int size = 96);

}  // namespace shell::icons
