#include "live/DataLogFile.h"

#include <algorithm>
#include <cstdlib>

namespace datalog {

namespace {

constexpr LogChannel SavedLogChannels[] = {LogChannel::Converter, LogChannel::Marker, LogChannel::Enrichment,
                                           LogChannel::MAF,       LogChannel::TPS,    LogChannel::O2,
                                           LogChannel::Corr,      LogChannel::IAT,    LogChannel::ECT,
                                           LogChannel::O2SM,      LogChannel::LogCorr};

char Low(int32_t value) { return static_cast<char>(value & 0xFF); }

// A signed value as its magnitude byte and its sign byte.
void AppendSigned(QByteArray& out, int32_t value)
{
    out.append(Low(static_cast<int32_t>(std::abs(static_cast<int64_t>(value)) & 0xFF)));
    out.append(static_cast<char>(value < 0 ? 0x80 : 0x00));
}

int32_t Signed(uint8_t magnitude, uint8_t sign) { return sign != 0 ? -static_cast<int32_t>(magnitude) : magnitude; }

}  // namespace

std::size_t RecordCount(const TLogChannels& Channels)
{
    std::size_t n = Channels[RawChannel::TpsAngle].Size();
    for (LogChannel c : SavedLogChannels) n = std::min(n, Channels[c].Size());
    return n;
}

QByteArray Encode(const TLogChannels& Channels, std::size_t Records, int32_t TpsCalMin, int32_t TpsCalMax)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(HeaderSize + Records * RecordSize));
    out.append(Low(TpsCalMin));
    out.append(Low(TpsCalMax));
    out.append(FileMarker, 5);
    out.append('\0');
    out.append(2, '\0');  // reserved
    out.append(static_cast<char>(FormatVersion));
    out.append(4, '\0');  // reserved

    const auto& c = Channels;
    for (std::size_t i = 0; i < Records; ++i) {
        const int32_t angle = c[RawChannel::TpsAngle][i];
        out.append(Low(c[LogChannel::Converter][i]));
        out.append(Low(c[LogChannel::Marker][i]));
        out.append(Low(c[LogChannel::Enrichment][i]));
        out.append(Low(c[LogChannel::MAF][i]));
        out.append(Low(c[LogChannel::TPS][i]));
        out.append(Low(angle >> 8));
        out.append(Low(angle));
        out.append(Low(c[LogChannel::O2][i]));
        AppendSigned(out, c[LogChannel::Corr][i]);
        out.append(Low(c[LogChannel::IAT][i]));
        out.append(Low(c[LogChannel::ECT][i]));
        out.append(Low(c[LogChannel::O2SM][i]));
        AppendSigned(out, c[LogChannel::LogCorr][i]);
    }
    return out;
}

Decoded Decode(const QByteArray& Bytes)
{
    Decoded d;
    const auto* b = reinterpret_cast<const uint8_t*>(Bytes.constData());
    const std::size_t size = static_cast<std::size_t>(Bytes.size());
    if (size < static_cast<std::size_t>(HeaderSize)) return d;

    d.TpsCalMin = b[0];
    d.TpsCalMax = b[1];
    d.Marked = Bytes.mid(2, 5) == QByteArray(FileMarker, 5);
    std::size_t header = HeaderSize;
    if (d.Marked && b[10] == FormatVersion) {
        d.RecordBytes = RecordSize;
    } else {
        d.RecordBytes = OldRecordSize;
        if (d.Marked) header = OldHeaderSize;
    }

    const std::size_t body = size > header ? size - header : 0;
    const std::size_t recordBytes = static_cast<std::size_t>(d.RecordBytes);
    d.Records = body / recordBytes;
    d.Result = (size < header || body % recordBytes != 0) ? Decoded::Status::Cut : Decoded::Status::Complete;

    TLogChannels& c = d.Channels;
    for (std::size_t k = 0; k < d.Records; ++k) {
        const uint8_t* r = b + header + k * recordBytes;
        const int32_t angle = r[5] * 256 + r[6];
        c[LogChannel::Converter].Append(r[0]);
        c[LogChannel::Marker].Append(r[1]);
        c[LogChannel::Enrichment].Append(r[2]);
        c[LogChannel::MAF].Append(r[3]);
        c[LogChannel::TPS].Append(r[4]);
        c[LogChannel::RPM].Append(angle);
        c[RawChannel::TpsAngle].Append(angle);
        c[LogChannel::O2].Append(r[7]);
        if (d.RecordBytes == RecordSize) {
            c[LogChannel::Corr].Append(Signed(r[8], r[9]));
            c[LogChannel::IAT].Append(r[10]);
            c[LogChannel::ECT].Append(r[11]);
            c[LogChannel::O2SM].Append(r[12]);
            c[LogChannel::LogCorr].Append(Signed(r[13], r[14]));
        } else {
            for (LogChannel z : {LogChannel::Corr, LogChannel::IAT, LogChannel::ECT, LogChannel::O2SM, LogChannel::LogCorr})
                c[z].Append(0);
        }
    }
    return d;
}

}  // namespace datalog
