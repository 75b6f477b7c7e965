#include "live/LiveFrame.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The CRC as a bit-serial register: preset 0xFF, every message bit shifted in most significant
// bit first, then eight zero bits, reduced by 0x107 whenever bit 8 comes up.
uint8_t BitSerialCrc(const std::vector<uint8_t>& bytes)
{
    unsigned reg = 0xFF;
    const auto shiftIn = [&reg](unsigned bit) {
        reg = (reg << 1) | bit;
        if (reg & 0x100) reg ^= 0x107;
    };
    for (uint8_t b : bytes)
        for (int i = 7; i >= 0; --i) shiftIn((b >> i) & 1u);
    for (int i = 0; i < 8; ++i) shiftIn(0);
    return static_cast<uint8_t>(reg);
}

}  // namespace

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

TEST(LiveFrameCrc, TheTableGivesWhatTheBitSerialRegisterGives)
{
    // Every one- and two-byte message, then random ones of every length up to two frames.
    for (unsigned a = 0; a < 256; ++a) {
        const std::vector<uint8_t> one{static_cast<uint8_t>(a)};
        ASSERT_EQ(Crc8(one.data(), 1), BitSerialCrc(one)) << a;
        for (unsigned b = 0; b < 256; ++b) {
            const std::vector<uint8_t> two{static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            ASSERT_EQ(Crc8(two.data(), 2), BitSerialCrc(two)) << a << " " << b;
        }
    }
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(round % 39));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        ASSERT_EQ(Crc8(bytes.data(), bytes.size()), BitSerialCrc(bytes)) << "round " << round;
    }
    EXPECT_EQ(Crc8(nullptr, 0), 0xF3) << "nothing to cover: the initial value";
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
