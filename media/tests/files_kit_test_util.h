// Helpers for the picture-reader tests: blocks written as PPM/PGM files the outside tools compare with, and
// test pictures; the folder, the commands and ImageMagick come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/image/ImgBlock.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pnm.h"
#include "tests/support/TempDir.h"

namespace readers_test {

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("readers") {}
};

using test_support::CommandResult;
using test_support::Magick;
using test_support::Quote;
inline constexpr auto& Run = test_support::RunCommand;

// Runs a command that must succeed.
inline std::string MustRun(const std::string& command) {
    const CommandResult result = test_support::RunCommand(command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.errors;
    return result.output;
}

using test_support::CountDifferentPixels;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

// The block's B, G, R as a binary PPM.
inline void WriteBlockPpm(CImgBlock* block, const std::string& path) {
    BlockLock lock(block);
    ASSERT_TRUE(lock);
    test_support::Pnm ppm = test_support::Pnm::Blank(block->width, block->height, 3);
    const int step = block->BytesPerPixel();
    for (int y = 0; y < block->height; ++y) {
        const uint8_t* row = lock.pixels() + static_cast<size_t>(y) * block->stride;
        for (int x = 0; x < block->width; ++x) {
            uint8_t* rgb = ppm.At(x, y);
            rgb[0] = row[x * step + 2];
            rgb[1] = row[x * step + 1];
            rgb[2] = row[x * step];
        }
    }
    test_support::WritePnm(path, ppm);
}

// The fourth bytes of a 32-bit block as a binary PGM.
inline void WriteAlphaPgm(CImgBlock* block, const std::string& path) {
    BlockLock lock(block);
    ASSERT_TRUE(lock);
    test_support::Pnm pgm = test_support::Pnm::Blank(block->width, block->height, 1);
    for (int y = 0; y < block->height; ++y) {
        const uint8_t* row = lock.pixels() + static_cast<size_t>(y) * block->stride;
        for (int x = 0; x < block->width; ++x)
            *pgm.At(x, y) = row[x * 4 + 3];
    }
    test_support::WritePnm(path, pgm);
}

// A block of seeded random colours with a few flat runs (so run-length coders meet both kinds of data).
inline std::unique_ptr<CDIB> MakePatternBlock(int bits, int width, int height, uint32_t seed) {
    auto block = std::make_unique<CDIB>(bits, width, height, false);
    std::mt19937 random(seed);
    BlockLock lock(block.get());
    const int step = bits / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.pixels() + static_cast<size_t>(y) * block->stride;
        for (int x = 0; x < width; ++x) {
            const bool flat = (y % 3 == 0) || (x > width / 2 && y % 2 == 0);
            for (int c = 0; c < step; ++c) {
                row[x * step + c] =
                    flat ? static_cast<uint8_t>(0xC0 + c * 20 + y) : static_cast<uint8_t>(random());
            }
            if (step == 4) row[x * 4 + 3] = 255;
        }
    }
    return block;
}

// Pixel-exact equality of the colour bytes of two blocks (the fourth byte is ignored).
inline bool SameColors(CImgBlock* a, CImgBlock* b) {
    if (a->width != b->width || a->height != b->height) return false;
    BlockLock la(a), lb(b);
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const uint8_t* pa = la.pixels() + static_cast<size_t>(y) * a->stride + x * a->BytesPerPixel();
            const uint8_t* pb = lb.pixels() + static_cast<size_t>(y) * b->stride + x * b->BytesPerPixel();
            if (pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2]) return false;
        }
    }
    return true;
}

}  // namespace readers_test
