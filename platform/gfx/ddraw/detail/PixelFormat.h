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

inline uint32_t Widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t Widen6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

// RGB layouts only; an 8-bit pixel reads as a grey of its index. Inline so that row loops with a constant
// layout lose the switch.
inline uint32_t RawToRgb(Layout layout, uint32_t raw) {
    switch (layout) {
        case Layout::Rgb32:
        case Layout::Rgb24:
            return raw & 0xFFFFFF;
        case Layout::Rgb565:
            return (Widen5((raw >> 11) & 31) << 16) | (Widen6((raw >> 5) & 63) << 8) | Widen5(raw & 31);
        case Layout::Rgb555:
            return (Widen5((raw >> 10) & 31) << 16) | (Widen5((raw >> 5) & 31) << 8) | Widen5(raw & 31);
        case Layout::Indexed8:
            return (raw & 0xFF) * 0x010101u;
        default:
            return 0;
    }
}

inline uint32_t RgbToRaw(Layout layout, uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (layout) {
        case Layout::Rgb32:
        case Layout::Rgb24:
            return rgb & 0xFFFFFF;
        case Layout::Rgb565:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case Layout::Rgb555:
            return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case Layout::Indexed8:
            return (r * 299 + g * 587 + b * 114 + 500) / 1000;
        default:
            return 0;
    }
}

}  // namespace platform::gfx::ddraw::detail
