// Shared pieces of the skin tests: a headless screen with white windows, a 32-bit memory DC whose pixels can
// be read back, and images whose pixel (x, y) has a colour that names its position.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "media/image/ImgBlock.h"
#include "media/image/PixelOps.h"
#include "media/tests/display_test_util.h"

namespace skintest {

// The colour of pixel (x, y) of a PositionImage: red = x, green = y, blue = 0x40.
inline uint32_t PositionColour(int x, int y) {
    return uint32_t(x << 16 | y << 8 | 0x40);
}

inline std::unique_ptr<CDIB> PositionImage(int bits, int width, int height) {
    auto block = std::make_unique<CDIB>(bits, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            FillBlockRect(x, y, 1, 1, PositionColour(x, y), block.get());
    return block;
}

inline uint32_t PixelOf(CImgBlock* block, int x, int y) {
    BlockLock lock(block);
    const uint8_t* p = lock.pixels() + size_t(y) * block->stride + size_t(x) * block->BytesPerPixel();
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Draws with a window's DC and returns the window's pixels afterwards.
template <typename Draw>
platform::ui::headless::Image DrawOnWindow(HWND window, Draw draw) {
    HDC dc = GetDC(window);
    draw(dc);
    ReleaseDC(window, dc);
    return platform::ui::headless::CaptureWindow(window);
}

// A child window of the display tests' white class.
inline HWND MakeChildWindow(HWND parent, int x, int y, int width, int height) {
    return CreateWindowExA(0, "DisplayTestWindow", "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                           nullptr, nullptr, nullptr);
}

}  // namespace skintest
