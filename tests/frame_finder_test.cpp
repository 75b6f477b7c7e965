// The frame finder on long seeded streams: the frames it keeps and the ones it must not take.
#include "live/FrameFinder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Frame n as the converter emulator makes it: a counter, a slow throttle sweep, an O2 saw; the
// counter's high bits in byte 16, so that every frame of a long stream is a different one.
std::array<uint8_t, LiveFrameSize> ConverterFrame(uint32_t n)
{
    LiveFrame f;
    f.Word0 = static_cast<uint16_t>(n);
    f.TpsAngle = static_cast<uint16_t>(n * 5 % 901);
    f.O2Input = static_cast<uint16_t>(400 + n % 200);
    f.AtOut = 128;
    f.Out1 = 300;
    f.Out2 = 700;
    f.Word6 = 6;
    f.Word7 = 7;
    return f.Encode(static_cast<uint8_t>(n >> 16), 0);
}

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<std::array<uint8_t, LiveFrameSize>> frames;  // as sent
    std::vector<bool> intact;                                // reached the stream unchanged
};

// Frames 0 .. count-1 with faults from a fixed seed: on average one flipped bit in FlipBytes
// bytes (at most one per frame: two flips in one frame can pass any CRC and are a corrupted
// frame, not a framing fault), and one frame in SlipFrames with a byte lost or added.
Stream NoisyStream(uint32_t count, uint32_t FlipBytes, uint32_t SlipFrames, uint32_t seed)
{
    std::mt19937 random(seed);
    Stream s;
    for (uint32_t n = 0; n < count; ++n) {
        const auto frame = ConverterFrame(n);
        std::vector<uint8_t> sent(frame.begin(), frame.end());
        bool intact = true;
        if (random() % SlipFrames == 0) {
            intact = false;
            const auto at = static_cast<std::ptrdiff_t>(random() % LiveFrameSize);
            if (random() % 2 == 0) sent.erase(sent.begin() + at);
            else sent.insert(sent.begin() + at, static_cast<uint8_t>(random()));
        }
        if (random() % FlipBytes < LiveFrameSize) {
            intact = false;
            sent[random() % sent.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        s.bytes.insert(s.bytes.end(), sent.begin(), sent.end());
        s.frames.push_back(frame);
        s.intact.push_back(intact);
    }
    return s;
}

struct Found {
    std::vector<std::array<uint8_t, LiveFrameSize>> frames;
    int32_t mostPassedOver = 0;  // the longest stretch between two frames taken, in bytes
};

// Feeds the stream as the reader reads it, and ends it as a stream that goes quiet.
Found FindFrames(const std::vector<uint8_t>& bytes)
{
    Found found;
    LiveFrameFinder finder;
    const auto keep = [&found](const uint8_t* frame) {
        found.frames.emplace_back();
        std::memcpy(found.frames.back().data(), frame, LiveFrameSize);
    };
    std::size_t at = 0;
    int32_t passedOver = 0;
    for (;;) {
        const auto need = static_cast<std::size_t>(finder.Needed());
        if (bytes.size() - at < need) {
            if (const uint8_t* last = finder.End()) keep(last);
            return found;
        }
        std::memcpy(finder.Space(), bytes.data() + at, need);
        at += need;
        const int taken = finder.Step();
        for (int i = 0; i < taken; ++i) keep(finder.Taken(i));
        passedOver = taken > 0 ? 0 : passedOver + finder.Dropped();
        found.mostPassedOver = std::max(found.mostPassedOver, passedOver);
    }
}

TEST(LiveFrameFinder, KeepsTheGoodFramesOfANoisyStreamAndTakesNoFalseOne)
{
    constexpr uint32_t count = 100000;
    const Stream s = NoisyStream(count, 1000, 200, 20261213);
    const Found found = FindFrames(s.bytes);

    // Every frame taken is one the converter sent, each once and in order.
    std::size_t next = 0;
    std::size_t falseFrames = 0;
    std::size_t keptIntact = 0;
    for (const auto& frame : found.frames) {
        std::size_t n = next;
        while (n < s.frames.size() && n < next + 1000 && s.frames[n] != frame) ++n;
        if (n == s.frames.size() || n == next + 1000) {
            ++falseFrames;
            continue;
        }
        keptIntact += s.intact[n] ? 1 : 0;
        next = n + 1;
    }
    const auto intact = static_cast<std::size_t>(std::count(s.intact.begin(), s.intact.end(), true));
    ASSERT_GT(count - intact, count / 50) << "the faults are there";
    EXPECT_EQ(falseFrames, 0u) << "a window whose CRC passed by chance was taken";
    EXPECT_GE(static_cast<double>(keptIntact), 0.99 * static_cast<double>(intact))
        << keptIntact << " of " << intact << " good frames";
    EXPECT_LT(found.mostPassedOver, 1000) << "no fault costs a lost link";
}

}  // namespace
