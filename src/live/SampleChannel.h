#pragma once
// The logger's sample channels: 22 growable sequences of whole numbers, one value per sample.
//
// Memory: a recording grows by one value per channel and frame, 50 frames a second, for as long
// as live data runs. A channel therefore keeps its values in the narrowest form that holds every
// value it has seen: nothing at all while every value is 0 (ten channels stay 0 during live
// data), one byte while they fit 0..255, two bytes for 0..65535 or -32768..32767, four bytes
// otherwise. A wider value converts the channel once, without loss. Live data costs about
// 20 bytes a sample, some 3.5 MB an hour, in blocks (a deque), so a long recording never copies
// itself to grow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <variant>

class TSampleChannel {
public:
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The value at an index below Size().
    int32_t operator[](std::size_t Index) const;
    // The last value; the channel must not be empty.
    int32_t Last() const { return (*this)[size_ - 1]; }
    // Copies the values at From .. From + Count - 1 (all below Size()) to Out.
    void CopyTo(std::size_t From, std::size_t Count, int32_t* Out) const;
    void Append(int32_t Value);
    // Replaces the value at an index below Size().
    void Set(std::size_t Index, int32_t Value);
    void Clear();
    // Bytes that one value takes now (0 while every value is 0).
    std::size_t BytesPerValue() const;

private:
    using Storage = std::variant<std::monostate, std::deque<uint8_t>, std::deque<int16_t>, std::deque<uint16_t>,
                                 std::deque<int32_t>>;
    void Widen(int32_t Value);

    Storage values_;
    std::size_t size_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 0;
};

// The channels by name. The eight raw channels carry the live frame's words (note: AtOut after
// Out1 and Out2, unlike the frame); the fourteen log channels carry the logged quantities.
enum class RawChannel : int { Word0, TpsAngle, O2Input, Out1, Out2, AtOut, Word6, Word7 };
enum class LogChannel : int {
    Converter, Marker, Enrichment, MAF, TPS, RPM, O2, Corr, IAT, ECT, Spare1, Spare2, O2SM, LogCorr
};
constexpr int RawChannelCount = 8;
constexpr int LogChannelCount = 14;

// One sample: a value for each channel.
struct TLogSample {
    std::array<int32_t, RawChannelCount> Raw{};
    std::array<int32_t, LogChannelCount> Log{};
    int32_t& operator[](RawChannel c) { return Raw[static_cast<std::size_t>(c)]; }
    int32_t& operator[](LogChannel c) { return Log[static_cast<std::size_t>(c)]; }
};

struct TLogChannels {
    std::array<TSampleChannel, RawChannelCount> RawChannels;
    std::array<TSampleChannel, LogChannelCount> LogChannels;

    TSampleChannel& operator[](RawChannel c) { return RawChannels[static_cast<std::size_t>(c)]; }
    const TSampleChannel& operator[](RawChannel c) const { return RawChannels[static_cast<std::size_t>(c)]; }
    TSampleChannel& operator[](LogChannel c) { return LogChannels[static_cast<std::size_t>(c)]; }
    const TSampleChannel& operator[](LogChannel c) const { return LogChannels[static_cast<std::size_t>(c)]; }

    // Appends one value to every channel.
    void Append(const TLogSample& Sample);
    // Empties the log channels, then the raw channels.
    void Clear();
    // The number of samples: the length of the Converter channel.
    std::size_t Samples() const { return (*this)[LogChannel::Converter].Size(); }
};
