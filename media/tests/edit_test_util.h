// Helpers of the editor filter tests: small pictures built pixel by pixel, and a forced CPU level.
#pragma once

#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/image/ImgBlock.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pnm.h"
#include "tests/support/Require.h"
#include "tests/support/SimdLevel.h"
#include "tests/support/TempDir.h"

// Builds, copies, compares and exchanges CDIB pictures for tests. Pixel access goes through one
// address calculation, with the colour reader and writer on top of it, and the picture builders
// and the PPM writer on top of those. Whole-picture work goes row by row by each block's own
// stride, so row padding never takes part. Builders return blocks owned by the caller.
struct TestRgb {
    int r;
    int g;
    int b;
    bool operator==(const TestRgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TestRgb& c) {
    // The channels are int, so they print as numbers; uint8_t values would print as characters.
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Widening y and x before multiplying keeps large offsets from overflowing int. Nothing checks the
// range, so x and y must lie inside the picture.
inline uint8_t* PixelOf(CDIB& dib, int x, int y) {
    return dib.pixels + ptrdiff_t(y) * dib.stride + ptrdiff_t(x) * dib.BytesPerPixel();
}

inline TestRgb ColourOf(CDIB& dib, int x, int y) {
    const uint8_t* p = PixelOf(dib, x, y);
    // Pixels are stored blue, green, red, so the order is reversed here.
    return {p[2], p[1], p[0]};
}

// Channels are cut to their low 8 bits, not clamped: 256 stores 0 and -1 stores 255. A fourth byte
// is left as it was.
inline void SetColour(CDIB& dib, int x, int y, TestRgb c) {
    uint8_t* p = PixelOf(dib, x, y);
    p[0] = uint8_t(c.b);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.r);
}

// A picture whose pixel (x, y) is colour(x, y); the fourth byte of 32-bit pixels is `fourth`.
inline std::unique_ptr<CDIB> MakePicture(int bitsPerPixel, int width, int height,
                                         const std::function<TestRgb(int, int)>& colour, uint8_t fourth = 0,
                                         bool alignStride16 = true) {
    auto dib = std::make_unique<CDIB>(bitsPerPixel, width, height, alignStride16);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SetColour(*dib, x, y, colour(x, y));
            // SetColour writes three bytes only, so the fourth is set separately.
            if (bitsPerPixel == 32) PixelOf(*dib, x, y)[3] = fourth;
        }
    }
    return dib;
}

inline std::unique_ptr<CDIB> MakeFilled(int bitsPerPixel, int width, int height, TestRgb c) {
    return MakePicture(bitsPerPixel, width, height, [c](int, int) { return c; });
}

// Seeded random bytes in every byte of every pixel (the fourth byte included).
inline std::unique_ptr<CDIB> MakeNoise(int bitsPerPixel, int width, int height, uint32_t seed) {
    auto dib = std::make_unique<CDIB>(bitsPerPixel, width, height, true);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib->pixels + ptrdiff_t(y) * dib->stride;
        // One generator draw per byte, so the same seed, size and depth repeat the same picture.
        for (int i = 0; i < width * dib->BytesPerPixel(); ++i)
            row[i] = uint8_t(rng());
    }
    return dib;
}

// Every byte of the pixel area (padding excluded) equal.
inline bool SamePixels(CDIB& a, CDIB& b) {
    // Comparing size and depth first keeps memcmp inside both blocks; the strides may still
    // differ.
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return false;
    const size_t bytes = size_t(a.width) * size_t(a.BytesPerPixel());
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.pixels + ptrdiff_t(y) * a.stride, b.pixels + ptrdiff_t(y) * b.stride, bytes) != 0)
            return false;
    }
    return true;
}

// The copy asks for an aligned stride whatever the source has, hence the copying by rows. Only
// pixel bytes are copied, not a palette.
inline std::unique_ptr<CDIB> CopyOf(CDIB& source) {
    auto copy = std::make_unique<CDIB>(source.bitsPerPixel, source.width, source.height, true);
    const size_t bytes = size_t(source.width) * size_t(source.BytesPerPixel());
    for (int y = 0; y < source.height; ++y) {
        std::memcpy(copy->pixels + ptrdiff_t(y) * copy->stride, source.pixels + ptrdiff_t(y) * source.stride,
                    bytes);
    }
    return copy;
}

// ---- PPM files for ImageMagick ----

inline void WritePpm(const std::string& path, CDIB& dib) {
    test_support::Pnm ppm = test_support::Pnm::Blank(dib.width, dib.height, 3);
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            // ColourOf yields red first, as PPM needs; a fourth byte is dropped.
            const TestRgb c = ColourOf(dib, x, y);
            uint8_t* rgb = ppm.At(x, y);
            rgb[0] = uint8_t(c.r);
            rgb[1] = uint8_t(c.g);
            rgb[2] = uint8_t(c.b);
        }
    test_support::WritePnm(path, ppm);
}

inline bool ReadPpm(const std::string& path, std::vector<uint8_t>* rgb, int width, int height) {
    test_support::Pnm ppm = test_support::ReadPnm(path);
    // On a mismatch *rgb keeps its old contents.
    if (ppm.channels != 3 || ppm.width != width || ppm.height != height) return false;
    *rgb = std::move(ppm.data);
    return true;
}

using ForcedSimdLevel = test_support::ScopedSimdLevel;
