// The checksum that ends every PNG chunk (CRC-32 over the chunk's type and data), for the code that builds
// or repairs PNG files around the kit: its tests and its fuzz harness.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

inline uint32_t PngChunkCrc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

}  // namespace gfx
