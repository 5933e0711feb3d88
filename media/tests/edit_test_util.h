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

struct TestRgb {
    int r;
    int g;
    int b;
    bool operator==(const TestRgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TestRgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline uint8_t* PixelOf(CDIB& dib, int x, int y) {
    return dib.pixels + ptrdiff_t(y) * dib.stride + ptrdiff_t(x) * dib.BytesPerPixel();
}

inline TestRgb ColourOf(CDIB& dib, int x, int y) {
    const uint8_t* p = PixelOf(dib, x, y);
    return {p[2], p[1], p[0]};
}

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
        for (int i = 0; i < width * dib->BytesPerPixel(); ++i)
            row[i] = uint8_t(rng());
    }
    return dib;
}

// Every byte of the pixel area (padding excluded) equal.
inline bool SamePixels(CDIB& a, CDIB& b) {
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return false;
    const size_t bytes = size_t(a.width) * size_t(a.BytesPerPixel());
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.pixels + ptrdiff_t(y) * a.stride, b.pixels + ptrdiff_t(y) * b.stride, bytes) != 0)
            return false;
    }
    return true;
}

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

inline std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("vistrelle_edit_" + std::to_string(::getpid()) + name))
        .string();
}

inline void WritePpm(const std::string& path, CDIB& dib) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << dib.width << " " << dib.height << "\n255\n";
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            const TestRgb c = ColourOf(dib, x, y);
            out.put(char(c.r)).put(char(c.g)).put(char(c.b));
        }
}

inline bool ReadPpm(const std::string& path, std::vector<uint8_t>* rgb, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    in.get();
    if (magic != "P6" || w != width || h != height || maxValue != 255) return false;
    rgb->resize(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb->data()), std::streamsize(rgb->size()));
    return bool(in);
}

// Forces the cached SIMD level for a scope, so every kernel table entry runs on any machine.
class ForcedSimdLevel {
  public:
    explicit ForcedSimdLevel(int level) : m_saved(CachedCpuSimdLevel()) { g_cpuSimdLevel = level; }
    ~ForcedSimdLevel() { g_cpuSimdLevel = m_saved; }
    ForcedSimdLevel(const ForcedSimdLevel&) = delete;
    ForcedSimdLevel& operator=(const ForcedSimdLevel&) = delete;

  private:
    int m_saved;
};
