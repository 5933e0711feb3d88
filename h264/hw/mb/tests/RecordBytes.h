// Reading the little-endian fields of written records back in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace h264_hw_test {

inline int16_t S16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::span<const uint8_t> Record(std::span<const uint8_t> stream, std::size_t size, std::size_t index) {
    return stream.subspan(index * size, size);
}

}  // namespace h264_hw_test
