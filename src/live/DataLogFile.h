#pragma once
// The data log file ("log"): a 15-byte header with the marker "KvElO" and the TPS calibration
// bounds, then one 15-byte record per sample. Files of the older layout, with 8-byte records, are
// still read: with the marker and a version other than 1 (a 24-byte header), and without the
// marker (a 15-byte header).
//
// Header: 0 TpsCalMin, 1 TpsCalMax (low bytes), 2..6 "KvElO", 7 zero, 10 version 1; the other
// bytes are reserved (written as 0, ignored when read).
// Record: 0 Converter, 1 Marker, 2 Enrichment, 3 MAF, 4 TPS, 5..6 TpsAngle high byte first,
// 7 O2, 8..9 Corr (magnitude, 0x80 when negative), 10 IAT, 11 ECT, 12 O2SM, 13..14 LogCorr as
// Corr. Every other value is cut to its low 8 bits.

#include "live/SampleChannel.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace datalog {

constexpr int HeaderSize = 15;
constexpr int RecordSize = 15;
constexpr int OldHeaderSize = 24;
constexpr int OldRecordSize = 8;
constexpr char FileMarker[] = "KvElO";
constexpr int FormatVersion = 1;

// The largest file the program can have written: 100 hours of samples at 50 a second. A larger
// file is not a data log (a disk image picked by mistake, say) and is not read.
constexpr int64_t MaxLogHours = 100;
constexpr int64_t MaxFileBytes = HeaderSize + RecordSize * MaxLogHours * 3600 * 50;

// The saved records: the shortest of the twelve channels a record is built from.
std::size_t RecordCount(const TLogChannels& Channels);

// The header and the first Records records of the channels.
QByteArray Encode(const TLogChannels& Channels, std::size_t Records, int32_t TpsCalMin, int32_t TpsCalMax);
// The same in pieces: the header, and the records of samples From .. To - 1 appended to Out.
QByteArray EncodeHeader(int32_t TpsCalMin, int32_t TpsCalMax);
void EncodeRecords(const TLogChannels& Channels, std::size_t From, std::size_t To, QByteArray& Out);

// What the first HeaderSize bytes of a file say: the calibration bounds and the layout.
struct Layout {
    int32_t TpsCalMin = 0;
    int32_t TpsCalMax = 0;
    bool Marked = false;
    int HeaderBytes = HeaderSize;  // the records start here
    int RecordBytes = RecordSize;
};
Layout ReadLayout(const uint8_t* Header);
// Appends Count records of RecordBytes bytes each to the channels.
void DecodeRecords(const uint8_t* Bytes, std::size_t Count, int RecordBytes, TLogChannels& Channels);

struct Decoded {
    enum class Status {
        Complete,  // the records fill the file
        Cut,       // the file ends inside a record (or inside its header's tail); the whole records were read
        NotALog,   // shorter than a header: nothing was read
    };
    Status Result = Status::NotALog;
    TLogChannels Channels;  // the twelve saved channels and RPM (= TpsAngle); the rest stay empty
    std::size_t Records = 0;
    int32_t TpsCalMin = 0;
    int32_t TpsCalMax = 0;
    bool Marked = false;
    int RecordBytes = RecordSize;
};

Decoded Decode(const QByteArray& Bytes);

}  // namespace datalog
