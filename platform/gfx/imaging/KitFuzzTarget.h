// What each of the imaging kit's fuzz harnesses (fuzz/png_fuzzer.cpp, ...) does with its bytes: decode them
// as one format and read back every pixel of a picture the reader accepts, so that a picture claiming more
// than it holds shows up under the address checker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/imaging/KitImage.h"

namespace gfx {

inline int FuzzKitReader(const uint8_t* data, size_t size, KitFormat format) {
    KitImage picture;
    if (!picture.DecodeMemory(data, size, format)) return 0;
    volatile unsigned sum = 0;  // keeps the reads from being dropped
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            KitColor color;
            if (picture.PixelColor(x, y, &color))
                sum = sum + color.blue + color.green + color.red + color.reserved;
        }
    }
    return 0;
}

}  // namespace gfx
