#pragma once
// Small field writers and readers of the program-state file. Each works at the stream's position;
// a failed write raises "Stream write error", a read past the end "Stream read error".

#include <QString>
#include <cstdint>
#include <stdexcept>

class QAbstractButton;
class QComboBox;
class QIODevice;

struct StreamError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QIODevice& WriteByte(QIODevice& Stream, uint8_t Value);
// The low 8 bits of the item index (no choice, -1, becomes 255).
QIODevice& WriteComboIndex(QIODevice& Stream, const QComboBox* Box);
QIODevice& WriteRadio(QIODevice& Stream, const QAbstractButton* Button);
void WriteInt32LE(QIODevice& Stream, int32_t Value);
// The text in the single-byte code page and a 0 byte.
QIODevice& WriteZString(QIODevice& Stream, const QString& Text);

QIODevice& ReadByte(QIODevice& Stream, uint8_t& Value);
int32_t ReadInt32LE(QIODevice& Stream);
QIODevice& ReadZString(QIODevice& Stream, QString& Text);
