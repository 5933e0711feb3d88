// Small BMP files for the skin tests, written byte by byte so that the reader under test is the only BMP code
// involved.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace skintest {

// A 24-bit bottom-up BMP of one colour with a differently coloured 2 x 2 square in the top-left corner, or in
// all four corners.
inline void WriteBmp(const std::string& path, int width, int height, uint32_t colour, uint32_t corner,
                     bool allCorners = false) {
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t size = 54 + static_cast<uint32_t>(rowBytes * height);
    std::string out(size, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool left = x < 2, top = y < 2, right = x >= width - 2, bottom = y >= height - 2;
            const bool inCorner = (left && top) || (allCorners && (left || right) && (top || bottom));
            const uint32_t c = inCorner ? corner : colour;
            const size_t at = 54 + static_cast<size_t>((height - 1 - y) * rowBytes + x * 3);
            out[at] = static_cast<char>(c & 0xFF);
            out[at + 1] = static_cast<char>((c >> 8) & 0xFF);
            out[at + 2] = static_cast<char>((c >> 16) & 0xFF);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

}  // namespace skintest
