// What each of the imaging kit's fuzz harnesses (fuzz/png_fuzzer.cpp, ...) does with its bytes: decode them
// as one format and read back every pixel of a picture the reader accepts, so that a picture claiming more
// than it holds shows up under the address checker. To fuzz one of them directly with clang (one command,
// from the repository's top):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I.
//     $(pkg-config --cflags libpng libtiff-4) fuzz/png_fuzzer.cpp platform/gfx/imaging/*.cpp
//     $(pkg-config --libs libpng libtiff-4) -lgif -o png_fuzzer
//   ./png_fuzzer -max_total_time=300 -rss_limit_mb=2048 -max_len=16384 corpus/  (corpus: fuzz/seeds/png)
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
