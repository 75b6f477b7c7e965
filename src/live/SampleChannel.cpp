/*
 * Keeps each channel's values in the narrowest deque that the range seen so far allows, and widens
 * the storage when a value falls outside that range. Append and Set widen before they write, and
 * reads and copies convert every form back to int32_t. TLogChannels applies one sample to all of
 * its channels.
 */
#include "live/SampleChannel.h"

#include <algorithm>
#include <type_traits>

namespace {

// The narrowest storage for values from lo to hi: 0 nothing, 1 bytes, 2 signed 16-bit,
// 3 unsigned 16-bit, 4 signed 32-bit (the variant's alternatives in this order).
std::size_t KindFor(int32_t lo, int32_t hi)
{
    // Only a range of 0..0 stays empty. The range always holds 0, so lo >= 0 means lo is 0.
    // Example: 0..300 gives 3, -5..300 gives 2, and -5..40000 gives 4.
    if (lo == 0 && hi == 0) return 0;
    if (lo >= 0) {
        if (hi <= 0xFF) return 1;
        if (hi <= 0xFFFF) return 3;
        return 4;
    }
    if (lo >= -32768 && hi <= 32767) return 2;
    return 4;
}

}  // namespace

int32_t TSampleChannel::operator[](std::size_t Index) const
{
    return std::visit(
        [Index](const auto& values) -> int32_t {
            // The empty form holds zeros only, so every index reads 0 without a check.
            if constexpr (std::is_same_v<std::decay_t<decltype(values)>, std::monostate>) return 0;
            else return static_cast<int32_t>(values[Index]);
        },
        values_);
}

void TSampleChannel::CopyTo(std::size_t From, std::size_t Count, int32_t* Out) const
{
    std::visit(
        [&](const auto& values) {
            if constexpr (std::is_same_v<std::decay_t<decltype(values)>, std::monostate>) {
                std::fill(Out, Out + Count, 0);
            } else {
                const auto first = values.begin() + static_cast<std::ptrdiff_t>(From);
                std::transform(first, first + static_cast<std::ptrdiff_t>(Count), Out,
                               [](auto v) { return static_cast<int32_t>(v); });
            }
        },
        values_);
}

void TSampleChannel::Widen(int32_t Value)
{
    // The range only grows (it always includes 0), so the new form holds every earlier value.
    min_ = std::min(min_, Value);
    max_ = std::max(max_, Value);
    const std::size_t kind = KindFor(min_, max_);
    if (kind == values_.index()) return;

    // Copy what is there into the wider form.
    const auto convert = [this](auto wider) {
        using T = typename decltype(wider)::value_type;
        // Reads through operator[] on the old form before values_ is replaced. From the empty form
        // this writes size_ zeros, so 1000 counted zeros followed by a 7 become 1000 zero bytes,
        // then the 7.
        for (std::size_t i = 0; i < size_; ++i) wider.push_back(static_cast<T>((*this)[i]));
        values_ = std::move(wider);
    };
    switch (kind) {
    case 1: convert(std::deque<uint8_t>()); break;
    case 2: convert(std::deque<int16_t>()); break;
    case 3: convert(std::deque<uint16_t>()); break;
    default: convert(std::deque<int32_t>()); break;
    }
}

void TSampleChannel::Append(int32_t Value)
{
    // Most channels of live data stay 0 throughout: they only count.
    if (Value == 0 && values_.index() == 0) {
        ++size_;
        return;
    }
    // A nonzero value in the empty form is outside 0..0, so it always leaves that form here before
    // the push.
    if (Value < min_ || Value > max_) Widen(Value);
    std::visit(
        [Value](auto& values) {
            using V = std::decay_t<decltype(values)>;
            if constexpr (!std::is_same_v<V, std::monostate>)
                values.push_back(static_cast<typename V::value_type>(Value));
        },
        values_);
    ++size_;
}

void TSampleChannel::Set(std::size_t Index, int32_t Value)
{
    // Setting 0 in the empty form changes nothing, which holds because every value there already
    // reads 0.
    if (Value < min_ || Value > max_) Widen(Value);
    std::visit(
        [Index, Value](auto& values) {
            using V = std::decay_t<decltype(values)>;
            if constexpr (!std::is_same_v<V, std::monostate>)
                values[Index] = static_cast<typename V::value_type>(Value);
        },
        values_);
}

void TSampleChannel::Clear()
{
    // The range returns to 0..0 as well, so the next recording starts in the empty form again.
    values_ = std::monostate();
    size_ = 0;
    min_ = 0;
    max_ = 0;
}

std::size_t TSampleChannel::BytesPerValue() const
{
    // Indexed by the variant's alternative, in the order Storage lists them.
    static constexpr std::size_t bytes[] = {0, 1, 2, 2, 4};
    return bytes[values_.index()];
}

void TLogChannels::Append(const TLogSample& Sample)
{
    for (int i = 0; i < LogChannelCount; ++i) LogChannels[static_cast<std::size_t>(i)].Append(Sample.Log[static_cast<std::size_t>(i)]);
    for (int i = 0; i < RawChannelCount; ++i) RawChannels[static_cast<std::size_t>(i)].Append(Sample.Raw[static_cast<std::size_t>(i)]);
}

void TLogChannels::Clear()
{
    for (TSampleChannel& c : LogChannels) c.Clear();
    for (TSampleChannel& c : RawChannels) c.Clear();
}
