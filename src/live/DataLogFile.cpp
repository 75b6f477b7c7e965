/*
 * Converts sample channels to and from the data log's bytes. Encode writes the 15-byte header,
 * then EncodeRecords packs one fixed-width record per sample, with RecordCount giving how many
 * samples every saved channel can supply. Decode reads the header through ReadLayout to choose
 * between the current and the older header and record widths, then DecodeRecords appends each
 * whole record's values to the channels. Encoder and decoder share the byte positions, so a change
 * to one needs the same change in the other.
 */
#include "live/DataLogFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace datalog {

namespace {

// The eleven LogChannel channels a record carries; with RawChannel::TpsAngle they make the twelve
// columns, so RecordCount and EncodeRecords must name the same set.
constexpr LogChannel SavedLogChannels[] = {LogChannel::Converter, LogChannel::Marker, LogChannel::Enrichment,
                                           LogChannel::MAF,       LogChannel::TPS,    LogChannel::O2,
                                           LogChannel::Corr,      LogChannel::IAT,    LogChannel::ECT,
                                           LogChannel::O2SM,      LogChannel::LogCorr};

char Low(int32_t value) { return static_cast<char>(value & 0xFF); }

// A nonzero sign byte makes the value negative: magnitude 5 with sign 0x80 gives -5, with sign 0
// gives 5.
int32_t Signed(uint8_t magnitude, uint8_t sign) { return sign != 0 ? -static_cast<int32_t>(magnitude) : magnitude; }

}  // namespace

std::size_t RecordCount(const TLogChannels& Channels)
{
    // Starts from TpsAngle, which SavedLogChannels lacks, so the count never exceeds what any of
    // the twelve columns holds; one empty channel gives 0.
    std::size_t n = Channels[RawChannel::TpsAngle].Size();
    for (LogChannel c : SavedLogChannels) n = std::min(n, Channels[c].Size());
    return n;
}

QByteArray EncodeHeader(int32_t TpsCalMin, int32_t TpsCalMax)
{
    QByteArray out;
    // Only the low byte is kept: a bound of 300 is written as 44.
    out.append(Low(TpsCalMin));
    out.append(Low(TpsCalMax));
    out.append(FileMarker, 5);
    out.append('\0');
    out.append(2, '\0');  // reserved
    out.append(static_cast<char>(FormatVersion));
    out.append(4, '\0');  // reserved
    return out;
}

void EncodeRecords(const TLogChannels& Channels, std::size_t From, std::size_t To, QByteArray& Out)
{
    // The values go through in blocks, a channel at a time, then into the records.
    constexpr std::size_t Block = 4096;
    // Column k of a block sits at v[k*Block .. k*Block+n), in the record's byte order, with column
    // 5 the angle.
    constexpr int Columns = 12;
    std::vector<int32_t> v(Block * Columns);
    const auto& c = Channels;
    const TSampleChannel* columns[Columns] = {&c[LogChannel::Converter],  &c[LogChannel::Marker],
                                              &c[LogChannel::Enrichment], &c[LogChannel::MAF],
                                              &c[LogChannel::TPS],        &c[RawChannel::TpsAngle],
                                              &c[LogChannel::O2],         &c[LogChannel::Corr],
                                              &c[LogChannel::IAT],        &c[LogChannel::ECT],
                                              &c[LogChannel::O2SM],       &c[LogChannel::LogCorr]};
    // The guard keeps the reserve from wrapping when To <= From; the loop below then appends
    // nothing.
    Out.reserve(Out.size() + static_cast<qsizetype>((To > From ? To - From : 0) * RecordSize));
    for (std::size_t at = From; at < To; at += Block) {
        // The last block may be partial: From 0 and To 5000 give blocks of 4096 and 904 samples.
        const std::size_t n = std::min(Block, To - at);
        for (int k = 0; k < Columns; ++k) columns[k]->CopyTo(at, n, v.data() + static_cast<std::size_t>(k) * Block);
        const auto value = [&](int k, std::size_t i) { return v[static_cast<std::size_t>(k) * Block + i]; };
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t angle = value(5, i);
            const auto magnitude = [](int32_t x) {
                // Widening to int64 before abs keeps the most negative int32 from overflowing;
                // only the low 8 bits of the magnitude are written.
                return Low(static_cast<int32_t>(std::abs(static_cast<int64_t>(x)) & 0xFF));
            };
            const char r[RecordSize] = {Low(value(0, i)),
                                        Low(value(1, i)),
                                        Low(value(2, i)),
                                        Low(value(3, i)),
                                        Low(value(4, i)),
                                        Low(angle >> 8),
                                        Low(angle),
                                        Low(value(6, i)),
                                        magnitude(value(7, i)),
                                        static_cast<char>(value(7, i) < 0 ? 0x80 : 0x00),
                                        Low(value(8, i)),
                                        Low(value(9, i)),
                                        Low(value(10, i)),
                                        magnitude(value(11, i)),
                                        static_cast<char>(value(11, i) < 0 ? 0x80 : 0x00)};
            Out.append(r, RecordSize);
        }
    }
}

QByteArray Encode(const TLogChannels& Channels, std::size_t Records, int32_t TpsCalMin, int32_t TpsCalMax)
{
    QByteArray out = EncodeHeader(TpsCalMin, TpsCalMax);
    EncodeRecords(Channels, 0, Records, out);
    return out;
}

Layout ReadLayout(const uint8_t* Header)
{
    Layout l;
    l.TpsCalMin = Header[0];
    l.TpsCalMax = Header[1];
    l.Marked = std::equal(FileMarker, FileMarker + 5, Header + 2);
    // Only a marked header of version 1 gets 15-byte records; a marked header of another version
    // means a 24-byte header with 8-byte records, and an unmarked file keeps the 15-byte header
    // with 8-byte records.
    if (l.Marked && Header[10] == FormatVersion) {
        l.RecordBytes = RecordSize;
    } else {
        l.RecordBytes = OldRecordSize;
        if (l.Marked) l.HeaderBytes = OldHeaderSize;
    }
    return l;
}

void DecodeRecords(const uint8_t* Bytes, std::size_t Count, int RecordBytes, TLogChannels& Channels)
{
    TLogChannels& c = Channels;
    const std::size_t size = static_cast<std::size_t>(RecordBytes);
    for (std::size_t k = 0; k < Count; ++k) {
        const uint8_t* r = Bytes + k * size;
        // High byte first: bytes 0x01 and 0x2C give 300. The same value fills both RPM and
        // TpsAngle.
        const int32_t angle = r[5] * 256 + r[6];
        c[LogChannel::Converter].Append(r[0]);
        c[LogChannel::Marker].Append(r[1]);
        c[LogChannel::Enrichment].Append(r[2]);
        c[LogChannel::MAF].Append(r[3]);
        c[LogChannel::TPS].Append(r[4]);
        c[LogChannel::RPM].Append(angle);
        c[RawChannel::TpsAngle].Append(angle);
        c[LogChannel::O2].Append(r[7]);
        if (RecordBytes == RecordSize) {
            c[LogChannel::Corr].Append(Signed(r[8], r[9]));
            c[LogChannel::IAT].Append(r[10]);
            c[LogChannel::ECT].Append(r[11]);
            c[LogChannel::O2SM].Append(r[12]);
            c[LogChannel::LogCorr].Append(Signed(r[13], r[14]));
        } else {
            // Older 8-byte records lack these five channels; zeros keep every channel the same
            // length.
            for (LogChannel z : {LogChannel::Corr, LogChannel::IAT, LogChannel::ECT, LogChannel::O2SM, LogChannel::LogCorr})
                c[z].Append(0);
        }
    }
}

Decoded Decode(const QByteArray& Bytes)
{
    Decoded d;
    const auto* b = reinterpret_cast<const uint8_t*>(Bytes.constData());
    const std::size_t size = static_cast<std::size_t>(Bytes.size());
    // Fewer bytes than a header leave the default result: NotALog with no records.
    if (size < static_cast<std::size_t>(HeaderSize)) return d;

    const Layout l = ReadLayout(b);
    d.TpsCalMin = l.TpsCalMin;
    d.TpsCalMax = l.TpsCalMax;
    d.Marked = l.Marked;
    d.RecordBytes = l.RecordBytes;
    const std::size_t header = static_cast<std::size_t>(l.HeaderBytes);
    // A marked older file of 15 to 23 bytes is shorter than its 24-byte header; body is then 0 and
    // the result Cut.
    const std::size_t body = size > header ? size - header : 0;
    const std::size_t recordBytes = static_cast<std::size_t>(d.RecordBytes);
    d.Records = body / recordBytes;
    // Leftover bytes also make it Cut: a current file of 67 bytes holds 3 records (52 / 15) with 7
    // bytes over.
    d.Result = (size < header || body % recordBytes != 0) ? Decoded::Status::Cut : Decoded::Status::Complete;
    DecodeRecords(b + header, d.Records, d.RecordBytes, d.Channels);
    return d;
}

}  // namespace datalog
