/*
 * Writes and reads the state file's fields one at a time at the device's current position: bytes,
 * widget states as one byte, 32-bit integers least significant byte first, and zero-terminated
 * strings in the single-byte code page. Every transfer goes through Put or Get, which turn a short
 * or failed transfer into a StreamError. The readers must run in the same order as the writers
 * that made the file, since no field carries a tag or a length.
 */
#include "common/StateStream.h"

#include "platform/AnsiCodec.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIODevice>

namespace {

void Put(QIODevice& stream, const char* data, qint64 size)
{
    if (stream.write(data, size) != size) throw StreamError("Stream write error");
}

void Get(QIODevice& stream, char* data, qint64 size)
{
    if (stream.read(data, size) != size) throw StreamError("Stream read error");
}

}  // namespace

QIODevice& WriteByte(QIODevice& Stream, uint8_t Value)
{
    const char b = static_cast<char>(Value);
    Put(Stream, &b, 1);
    return Stream;
}

QIODevice& WriteComboIndex(QIODevice& Stream, const QComboBox* Box)
{
    return WriteByte(Stream, static_cast<uint8_t>(Box->currentIndex() & 0xFF));
}

QIODevice& WriteRadio(QIODevice& Stream, const QAbstractButton* Button)
{
    return WriteByte(Stream, Button->isChecked() ? 1 : 0);
}

void WriteInt32LE(QIODevice& Stream, int32_t Value)
{
    const auto u = static_cast<uint32_t>(Value);
    const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    Put(Stream, bytes, 4);
}

QIODevice& WriteZString(QIODevice& Stream, const QString& Text)
{
    QByteArray bytes = platform::ToAnsi(Text);
    bytes.append('\0');
    Put(Stream, bytes.constData(), bytes.size());
    return Stream;
}

QIODevice& ReadByte(QIODevice& Stream, uint8_t& Value)
{
    char b = 0;
    Get(Stream, &b, 1);
    Value = static_cast<uint8_t>(b);
    return Stream;
}

int32_t ReadInt32LE(QIODevice& Stream)
{
    unsigned char b[4];
    Get(Stream, reinterpret_cast<char*>(b), 4);
    // Example: bytes 0x01 0x00 0x00 0x80 give 0x80000001, which the cast turns into a negative
    // value.
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

QIODevice& ReadZString(QIODevice& Stream, QString& Text)
{
    QByteArray bytes;
    for (;;) {
        char c = 0;
        Get(Stream, &c, 1);
        // The terminator is consumed but not kept. A stream that ends before a 0 byte raises from
        // Get, and Text is left unchanged.
        if (c == '\0') break;
        bytes.append(c);
    }
    Text = platform::FromAnsi(bytes);
    return Stream;
}
