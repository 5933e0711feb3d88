// Small arithmetic shared by the pixel kernels.
#pragma once

#include <cstdint>

// 16-bit two's complement wrapping, as the transform stages and the vector forms compute.
constexpr int16_t Wrap16(int32_t value) {
    return static_cast<int16_t>(value);
}

constexpr uint8_t Clip1(int32_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}
