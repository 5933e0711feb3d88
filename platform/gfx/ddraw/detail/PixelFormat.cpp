/*
 * Sorts a DirectDraw pixel format into one of the layouts that the surface code works with, and
 * gives the pixel size of each layout and the format of the screen. CreateSurface relies on
 * Unknown to turn a format away.
 */
#include "platform/gfx/ddraw/detail/PixelFormat.h"

namespace platform::gfx::ddraw::detail {

Layout LayoutOf(const DDPIXELFORMAT& f) {
    // The FourCC flag decides first; the bit count is then not looked at.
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
            // 0x03E0 is five green bits, 5 to 9. Any other green mask, even zero, counts as 565.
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

}  // namespace platform::gfx::ddraw::detail
