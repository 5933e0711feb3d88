// The little-endian 16-bit fields of the command records and residual areas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace h264_hw {

inline void PutLe16(std::span<uint8_t> bytes, std::size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline int16_t GetS16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace h264_hw
