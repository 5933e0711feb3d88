// Reading and writing single pixels of the surface formats as 0x00RRGGBB colours.
#pragma once

#include <cstdint>

#include "platform/gfx/ddraw/DDraw.h"

namespace platform::gfx::ddraw::detail {

enum class Layout { Rgb32, Rgb24, Rgb565, Rgb555, Indexed8, Yuy2, Yv12, Unknown };

Layout LayoutOf(const DDPIXELFORMAT& format);
bool IsRgb(Layout layout);
// Bytes per pixel of the first plane (YV12: 1, YUY2: 2).
int BytesPerPixel(Layout layout);
DDPIXELFORMAT ScreenPixelFormat();

// The raw value of the pixel (up to 4 bytes, little-endian).
inline uint32_t ReadRaw(const uint8_t* p, int bytes) {
    switch (bytes) {
        case 1:
            return p[0];
        case 2:
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
        case 3:
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        default:
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}
inline void WriteRaw(uint8_t* p, int bytes, uint32_t v) {
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// RGB layouts only; an 8-bit pixel reads as a grey of its index.
uint32_t RawToRgb(Layout layout, uint32_t raw);
uint32_t RgbToRaw(Layout layout, uint32_t rgb);

}  // namespace platform::gfx::ddraw::detail
