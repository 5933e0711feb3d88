#include "platform/gfx/ddraw/detail/PixelFormat.h"

namespace platform::gfx::ddraw::detail {

Layout LayoutOf(const DDPIXELFORMAT& f) {
    if (f.dwFlags & DDPF_FOURCC) {
        if (f.dwFourCC == kFourCCYuy2) return Layout::Yuy2;
        if (f.dwFourCC == kFourCCYv12) return Layout::Yv12;
        return Layout::Unknown;
    }
    switch (f.dwRGBBitCount) {
        case 32:
            return Layout::Rgb32;
        case 24:
            return Layout::Rgb24;
        case 16:
            return f.dwGBitMask == 0x03E0 ? Layout::Rgb555 : Layout::Rgb565;
        case 8:
            return Layout::Indexed8;
        default:
            return Layout::Unknown;
    }
}

bool IsRgb(Layout layout) {
    return layout == Layout::Rgb32 || layout == Layout::Rgb24 || layout == Layout::Rgb565 ||
           layout == Layout::Rgb555 || layout == Layout::Indexed8;
}

int BytesPerPixel(Layout layout) {
    switch (layout) {
        case Layout::Rgb32:
            return 4;
        case Layout::Rgb24:
            return 3;
        case Layout::Rgb565:
        case Layout::Rgb555:
        case Layout::Yuy2:
            return 2;
        case Layout::Indexed8:
        case Layout::Yv12:
            return 1;
        default:
            return 0;
    }
}

DDPIXELFORMAT ScreenPixelFormat() {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = 32;
    f.dwRBitMask = 0xFF0000;
    f.dwGBitMask = 0xFF00;
    f.dwBBitMask = 0xFF;
    return f;
}

namespace {
uint32_t Widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
uint32_t Widen6(uint32_t v) {
    return (v << 2) | (v >> 4);
}
}  // namespace

uint32_t RawToRgb(Layout layout, uint32_t raw) {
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

uint32_t RgbToRaw(Layout layout, uint32_t rgb) {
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
