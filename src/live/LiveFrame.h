#pragma once
// The converter's 19-byte live frame: eight little-endian words, two bytes that are not read, and
// a CRC-8 of bytes 0..17 in byte 18.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int LiveFrameSize = 19;

struct LiveFrame {
    uint16_t Word0 = 0;
    uint16_t TpsAngle = 0;
    uint16_t O2Input = 0;
    uint16_t AtOut = 0;
    uint16_t Out1 = 0;
    uint16_t Out2 = 0;
    uint16_t Word6 = 0;
    uint16_t Word7 = 0;

    // The frame's words from its bytes (the CRC is not checked here).
    static LiveFrame Decode(const uint8_t* bytes);
    // The 19 bytes of a frame with these words, bytes 16 and 17 as given, and its CRC.
    std::array<uint8_t, LiveFrameSize> Encode(uint8_t Byte16 = 0, uint8_t Byte17 = 0) const;
};

// CRC-8: polynomial 0x07, initial value 0xF3, not reflected, no final XOR.
uint8_t Crc8(const uint8_t* bytes, std::size_t count);

// Bytes 0..17 of a frame give the CRC in byte 18.
inline bool LiveFrameCrcOk(const uint8_t* frame) { return Crc8(frame, LiveFrameSize - 1) == frame[LiveFrameSize - 1]; }
