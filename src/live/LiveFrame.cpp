/*
 * Packs and unpacks the converter's live frame and computes its CRC-8 from a table built at
 * compile time. Decode reads bytes 0..15 as eight low-byte-first words. Encode writes them back in
 * the same order, puts the two spare bytes at 16 and 17, and stores the CRC of bytes 0..17 in byte
 * 18.
 */
#include "live/LiveFrame.h"

namespace {

// The CRC of each byte value from a zero register: one lookup replaces the eight shifts of a byte.
constexpr std::array<uint8_t, 256> MakeCrc8Table()
{
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        uint8_t crc = static_cast<uint8_t>(value);
        // MSB first: when the top bit leaves the register, the polynomial 0x07 is XORed into what
        // is left.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
        table[static_cast<std::size_t>(value)] = crc;
    }
    return table;
}

constexpr std::array<uint8_t, 256> Crc8Table = MakeCrc8Table();

}  // namespace

uint8_t Crc8(const uint8_t* bytes, std::size_t count)
{
    uint8_t crc = 0xF3;
    // The CRC is not reflected, so each byte is XORed into the whole register and one lookup does
    // the eight shifts.
    for (std::size_t i = 0; i < count; ++i) crc = Crc8Table[crc ^ bytes[i]];
    return crc;
}

LiveFrame LiveFrame::Decode(const uint8_t* b)
{
    const auto word = [b](int i) { return static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)); };
    LiveFrame f;
    f.Word0 = word(0);
    f.TpsAngle = word(1);
    f.O2Input = word(2);
    f.AtOut = word(3);
    f.Out1 = word(4);
    f.Out2 = word(5);
    f.Word6 = word(6);
    f.Word7 = word(7);
    return f;
}

std::array<uint8_t, LiveFrameSize> LiveFrame::Encode(uint8_t Byte16, uint8_t Byte17) const
{
    std::array<uint8_t, LiveFrameSize> out{};
    const uint16_t words[8] = {Word0, TpsAngle, O2Input, AtOut, Out1, Out2, Word6, Word7};
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    out[16] = Byte16;
    out[17] = Byte17;
    out[18] = Crc8(out.data(), LiveFrameSize - 1);
    return out;
}
