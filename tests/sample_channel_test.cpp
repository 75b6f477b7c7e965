// The sample channels: every value comes back as it went in, in the narrowest form that holds
// the values seen so far.
#include "live/SampleChannel.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Width rules the cases pin down: all zeros take 0 bytes per value and 0..255 take 1. Values that
// fit either 16-bit signed or 16-bit unsigned take 2, and anything else takes 4. For example,
// 65535 and -1 together fit neither 16-bit form, so they need 4 bytes in either order.
TEST(SampleChannel, ValuesComeBackUnchangedWhileTheChannelWidens)
{
    struct Case {
        std::vector<int32_t> values;
        // The width after all values are appended, which depends on every value seen, not just the
        // last.
        std::size_t bytes;  // per value afterwards
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},
        {{0, 0, 7, 255}, 1},
        {{3, 256, 65535, 0}, 2},
        {{200, -1, 32767, -32768}, 2},
        {{65535, -1}, 4},
        {{-1, 65535}, 4},
        {{0, 5, 70000, -70000, 2147483647, -2147483647 - 1}, 4},
    };
    for (const Case& c : cases) {
        TSampleChannel channel;
        for (int32_t v : c.values) channel.Append(v);
        ASSERT_EQ(channel.Size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(channel[i], c.values[i]) << i;
        EXPECT_EQ(channel.Last(), c.values.back());
        EXPECT_EQ(channel.BytesPerValue(), c.bytes) << "after " << c.values.back();
    }
}

TEST(SampleChannel, ReplacingAValueWidensTooAndClearingStartsAgain)
{
    TSampleChannel channel;
    for (int i = 0; i < 1000; ++i) channel.Append(0);
    EXPECT_EQ(channel.BytesPerValue(), 0u) << "a channel of zeros takes no room";
    // Set widens the channel the same way Append does, and values already stored keep reading back
    // unchanged.
    channel.Set(500, -300);
    channel.Set(999, 40000);
    EXPECT_EQ(channel[500], -300);
    EXPECT_EQ(channel[999], 40000);
    EXPECT_EQ(channel[0], 0);
    EXPECT_EQ(channel.Size(), 1000u);
    // Clear also drops the width, so a single 9 afterwards takes 1 byte again.
    channel.Clear();
    EXPECT_TRUE(channel.Empty());
    channel.Append(9);
    EXPECT_EQ(channel.BytesPerValue(), 1u);
    EXPECT_EQ(channel.Last(), 9);
}

TEST(SampleChannel, ASampleReachesEveryChannelAndLiveDataStaysSmall)
{
    TLogChannels channels;
    TLogSample sample;
    sample[RawChannel::Word0] = 1234;
    sample[RawChannel::TpsAngle] = 900;
    sample[RawChannel::O2Input] = 1023;
    sample[RawChannel::Out1] = 300;
    sample[RawChannel::Out2] = 700;
    sample[RawChannel::AtOut] = 128;
    sample[RawChannel::Word6] = 6;
    sample[RawChannel::Word7] = 7;
    sample[LogChannel::Converter] = 0xD2;
    sample[LogChannel::O2] = 255;
    // The same sample is appended 3000 times, so each channel's width is fixed by the values set
    // above.
    for (int i = 0; i < 3000; ++i) channels.Append(sample);
    EXPECT_EQ(channels.Samples(), 3000u);
    EXPECT_EQ(channels[RawChannel::AtOut].Last(), 128);
    EXPECT_EQ(channels[LogChannel::O2].Last(), 255);
    std::size_t perSample = 0;
    for (const TSampleChannel& c : channels.RawChannels) perSample += c.BytesPerValue();
    for (const TSampleChannel& c : channels.LogChannels) perSample += c.BytesPerValue();
    // The sum over every raw and log channel of the bytes each value takes.
    EXPECT_LE(perSample, 16u) << "live data keeps a few bytes a sample, not 22 integers";
    channels.Clear();
    EXPECT_EQ(channels.Samples(), 0u);
    EXPECT_TRUE(channels[RawChannel::Word7].Empty());
}

}  // namespace
