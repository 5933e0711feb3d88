// Shared pieces of the text and caption tests: the fixed-pitch font for exact sizes, test pictures, pixel
// access and checksums.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "media/image/ImgBlock.h"
#include "platform/ui/Headless.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/HeadlessScreen.h"

namespace text_test {

// Installs the fixed-pitch engine (character advance = em / 2, line height = em) and a known screen size
// for the test's duration.
class FixedFontTest : public ::testing::Test {
  protected:
    void SetUp() override { screen_.emplace(); }
    void TearDown() override { screen_.reset(); }

  private:
    std::optional<test_support::ScopedFixedPitchScreen> screen_;
};

inline const uint8_t* PixelAt(CImgBlock* block, int x, int y) {
    uint8_t* pixels = nullptr;
    block->Lock(&pixels);
    block->Unlock();
    return pixels + static_cast<ptrdiff_t>(y) * block->stride +
           static_cast<ptrdiff_t>(x) * block->BytesPerPixel();
}

inline int Coverage(CImgBlock* mask, int x, int y) {
    return PixelAt(mask, x, y)[0];
}

// A picture with structure in every channel, so that any change of a pixel changes its checksum.
inline std::unique_ptr<CDIB> MakePicture(int width, int height, int bits = 32) {
    auto dib = std::make_unique<CDIB>(bits, width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dib->pixels + static_cast<ptrdiff_t>(y) * dib->stride + x * (bits / 8);
            p[0] = static_cast<uint8_t>(40 + (x * 120) / width);
            p[1] = static_cast<uint8_t>(60 + (y * 100) / height);
            p[2] = static_cast<uint8_t>(((x / 16 + y / 16) % 2) ? 90 : 50);
        }
    }
    return dib;
}

// FNV-1a over the pixel bytes of each row (not the padding).
inline uint64_t Checksum(CImgBlock* block) {
    uint64_t hash = 1469598103934665603ull;
    uint8_t* pixels = nullptr;
    block->Lock(&pixels);
    const int rowBytes = block->width * block->BytesPerPixel();
    for (int y = 0; y < block->height; ++y) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * block->stride;
        for (int i = 0; i < rowBytes; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    block->Unlock();
    return hash;
}

// Number of pixels whose colour bytes differ between two blocks of the same size.
inline int CountDifferences(CImgBlock* a, CImgBlock* b) {
    BlockLock la(a), lb(b);
    const int ba = a->BytesPerPixel(), bb = b->BytesPerPixel();
    int count = 0;
    for (int y = 0; y < a->height; ++y) {
        const uint8_t* ra = la.pixels() + static_cast<ptrdiff_t>(y) * a->stride;
        const uint8_t* rb = lb.pixels() + static_cast<ptrdiff_t>(y) * b->stride;
        for (int x = 0; x < a->width; ++x, ra += ba, rb += bb)
            if (ra[0] != rb[0] || ra[1] != rb[1] || ra[2] != rb[2]) ++count;
    }
    return count;
}

}  // namespace text_test
