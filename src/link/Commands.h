#pragma once
// The converter's command words, each spelled here and nowhere else. A word is four ASCII bytes
// sent raw, without length, terminator or checksum; the eight-byte commands are the stop word
// followed by a second word. Send them whole with TRXTX::Write(QByteArrayView).

#include <QByteArray>
#include <QByteArrayView>
#include <string_view>

// Stop the live stream; no reply.
inline constexpr std::string_view CmdStop = "fius";
// Start the live stream; 19-byte live frames follow until the next stop.
inline constexpr std::string_view CmdStartLive = "fiusfiul";
// Reply: byte 0 the firmware version (V div 10 "." V mod 10), byte 1 the Ref input mode.
inline constexpr std::string_view CmdGetVersion = "fiusfiuv";
// Reply: 30 bytes, the 15 settings words high byte first.
inline constexpr std::string_view CmdReadSettings = "fiusfiur";
// Then the 30 settings bytes one at a time, each echoed; then up to 15 progress bytes while the
// converter stores them.
inline constexpr std::string_view CmdWriteSettings = "fiusfiuw";
// With the 30-byte settings block (or one or two bytes): used at once, not stored; no reply.
inline constexpr std::string_view CmdApplySettings = "fiub";
// Calibrate the throttle sensor at fully closed throttle; no reply.
inline constexpr std::string_view CmdCalibrateClosed = "fiusfiug";
// Calibrate the throttle sensor at fully open throttle; no reply.
inline constexpr std::string_view CmdCalibrateOpen = "fiusfiuz";
// Switch the Ref input mode; no reply, the converter restarts.
inline constexpr std::string_view CmdToggleRefInput = "fiusfiuk";
// Reset the converter; no reply, it restarts.
inline constexpr std::string_view CmdReset = "fiuk";
// With 2 bytes (magnitude, sign): the live correction; no reply.
inline constexpr std::string_view CmdLiveCorrection = "fiuc";
// With 2 bytes: the correction window; no reply.
inline constexpr std::string_view CmdCorrectionWindow = "fiug";
// With 15 bytes: the table into the converter's working memory; no reply.
inline constexpr std::string_view CmdTableToRam = "fiut";
// Then the image's length-prefixed blocks, each answered by 0x11 when accepted.
inline constexpr std::string_view CmdFirmwareUpload = "fiud";

// A command word and its payload as one write: the converter tells a payload from the next
// command by the pause after it, so the two must not be split by the link.
inline QByteArray CommandWithPayload(std::string_view Word, QByteArrayView Payload)
{
    QByteArray command(Word.data(), static_cast<qsizetype>(Word.size()));
    return command.append(Payload);
}
