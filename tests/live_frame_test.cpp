#include "live/LiveFrame.h"

#include <gtest/gtest.h>
#include <vector>

TEST(LiveFrameCrc, MatchesTheCheckValues)
{
    const std::vector<uint8_t> zeros(18, 0);
    EXPECT_EQ(Crc8(zeros.data(), zeros.size()), 0x56);
    std::vector<uint8_t> counting(18);
    for (int i = 0; i < 18; ++i) counting[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Crc8(counting.data(), counting.size()), 0x38);
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc8(digits, sizeof digits), 0xD9);
}

TEST(LiveFrameCrc, CoversTheBytesThatAreNotRead)
{
    LiveFrame f;
    f.TpsAngle = 900;
    f.Out2 = 0xFFFF;
    auto bytes = f.Encode();
    EXPECT_TRUE(LiveFrameCrcOk(bytes.data()));
    EXPECT_EQ(LiveFrame::Decode(bytes.data()).Out2, 65535) << "words above 32767 stay positive";
    EXPECT_EQ(LiveFrame::Decode(bytes.data()).TpsAngle, 900);
    bytes[16] ^= 1;
    EXPECT_FALSE(LiveFrameCrcOk(bytes.data()));
}
