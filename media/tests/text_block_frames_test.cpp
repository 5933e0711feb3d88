/*
 * Checks two operations that paint into an existing block: fading one block into another, and
 * outlining a rectangle one pixel wide. The fade has a plain and an SSE2 form that round
 * differently, so each fade test fixes the CPU level before it blends. It keeps an untouched twin
 * of the destination, made from the same seed, and recomputes the expected bytes from that twin
 * and the source. The outline tests draw on a blank block and mostly compare it as rows of text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/tests/text_test_util.h"
#include "media/text/BlockFrames.h"
#include "tests/support/SimdLevel.h"

namespace {

using text_test::PixelAt;

using ScopedCpuLevel = test_support::ScopedSimdLevel;

// Fills the whole buffer, including fourth bytes and any bytes between rows. Equal arguments give
// equal blocks, which is how the tests get a copy of the destination from before the blend.
std::unique_ptr<CDIB> RandomBlock(int bits, int width, int height, unsigned seed) {
    auto dib = std::make_unique<CDIB>(bits, width, height, false);
    std::mt19937 random(seed);
    for (int i = 0; i < dib->size; ++i)
        dib->pixels[i] = static_cast<uint8_t>(random());
    return dib;
}

// The factor is a fraction of 65536, and the shift rounds down for negative differences too. With
// o = 200, s = 101 and factor 0x8000, -99 * 32768 >> 16 is -50, so the result is 150. Even factor
// 1 lowers a byte by one wherever the source is darker.
TEST(CrossFadeBlocks, PlainVariantBlendsColourBytesBySignedProducts) {
    ScopedCpuLevel plain(kSimdLevelNone);
    for (const int bits : {24, 32}) {
        for (const int factor : {0, 1, 0x4000, 0x8000, 0xC000, 0xFFFE}) {
            auto destination = RandomBlock(bits, 7, 5, 1);
            auto source = RandomBlock(bits, 7, 5, 2);
            auto original = RandomBlock(bits, 7, 5, 1);
            CrossFadeBlocks(destination.get(), source.get(), factor);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    const uint8_t* d = PixelAt(destination.get(), x, y);
                    const uint8_t* o = PixelAt(original.get(), x, y);
                    const uint8_t* s = PixelAt(source.get(), x, y);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(d[c], o[c] + (((s[c] - o[c]) * factor) >> 16)) << bits << " " << factor;
                    if (bits == 32) {
                        ASSERT_EQ(d[3], o[3]);  // the fourth byte is not blended
                    }
                }
        }
    }
}

// 0xFFFF has to be a case of its own: by the formula a difference of 1 would give 65535 >> 16 = 0
// and never reach the source.
TEST(CrossFadeBlocks, FactorZeroKeepsAndFullFactorCopies) {
    ScopedCpuLevel plain(kSimdLevelNone);
    auto destination = RandomBlock(32, 8, 4, 3);
    auto original = RandomBlock(32, 8, 4, 3);
    auto source = RandomBlock(32, 8, 4, 4);
    CrossFadeBlocks(destination.get(), source.get(), 0);
    EXPECT_EQ(text_test::Checksum(destination.get()), text_test::Checksum(original.get()));
    // A negative factor acts like 0. The destination is still unchanged from the call before, so
    // the same original serves for both checks.
    CrossFadeBlocks(destination.get(), source.get(), -5);
    EXPECT_EQ(text_test::Checksum(destination.get()), text_test::Checksum(original.get()));
    CrossFadeBlocks(destination.get(), source.get(), 0xFFFF);
    EXPECT_EQ(text_test::Checksum(destination.get()), text_test::Checksum(source.get()));
    // With either block null the call must simply return; there is no result to compare.
    CrossFadeBlocks(nullptr, source.get(), 0x8000);
    CrossFadeBlocks(destination.get(), nullptr, 0x8000);
}

// Each product is cut to its high half before the two are added, so this form can come out one
// lower than the plain one. At factor 0 a byte of 200 becomes 200 * 65535 >> 16 = 199, so here the
// destination does not stay as it was.
TEST(CrossFadeBlocks, Sse2VariantUsesHighHalvesOfUnsignedProducts) {
    ScopedCpuLevel sse2(kSimdLevelSse2);
    for (const int factor : {0, 0x3333, 0x8000, 0xFFFE}) {
        auto destination = RandomBlock(32, 8, 3, 5);
        auto original = RandomBlock(32, 8, 3, 5);
        auto source = RandomBlock(32, 8, 3, 6);
        CrossFadeBlocks(destination.get(), source.get(), factor);
        for (int i = 0; i < destination->size; ++i) {
            const int expected = std::min(
                255, ((source->pixels[i] * factor) >> 16) + ((original->pixels[i] * (65535 - factor)) >> 16));
            ASSERT_EQ(destination->pixels[i], expected) << factor << " byte " << i;  // fourth bytes included
        }
    }
}

// Views into larger blocks have bytes between rows: the vector form then goes row by row and leaves them.
TEST(CrossFadeBlocks, Sse2VariantStepsOverBytesBetweenRows) {
    ScopedCpuLevel sse2(kSimdLevelSse2);
    auto big = RandomBlock(32, 12, 6, 7);
    auto bigOriginal = RandomBlock(32, 12, 6, 7);
    auto source = RandomBlock(32, 4, 3, 8);
    // Right and bottom are exclusive, so the area is 4 x 3 pixels, the size of the source. A row
    // of the view has 16 bytes and the next one starts 48 bytes after it, which leaves 32 bytes
    // that must not be touched.
    const RECT area{3, 2, 7, 5};
    // The alias shares the pixels of the big block, so the result of the fade is read from `big`.
    auto view = CreateAlias(&area, big.get());
    CrossFadeBlocks(view.get(), source.get(), 0x8000);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            const uint8_t* now = PixelAt(big.get(), x, y);
            const uint8_t* before = PixelAt(bigOriginal.get(), x, y);
            if (!inside) {
                ASSERT_EQ(std::memcmp(now, before, 4), 0) << x << "," << y;
                continue;
            }
            const uint8_t* s = PixelAt(source.get(), x - 3, y - 2);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(now[c], ((s[c] * 0x8000) >> 16) + ((before[c] * (65535 - 0x8000)) >> 16));
        }
}

// Factor 0 tells the two forms apart: the vector form would lower every nonzero byte by one, while
// the plain one keeps the block. Five pixels do not fill whole 16-byte registers, which hold four
// each.
TEST(CrossFadeBlocks, OtherWidthsTakeThePlainVariantAtSse2) {
    ScopedCpuLevel sse2(kSimdLevelSse2);
    auto destination = RandomBlock(32, 5, 2, 9);
    auto original = RandomBlock(32, 5, 2, 9);
    auto source = RandomBlock(32, 5, 2, 10);
    CrossFadeBlocks(destination.get(), source.get(), 0);
    EXPECT_EQ(text_test::Checksum(destination.get()), text_test::Checksum(original.get()));
}

// The sides drawn of a rectangle on a 20 x 20 block, as a picture of the block's pixels.
std::vector<std::string> Frame(const RECT* rect, int bits = 24, uint32_t colour = 0x0000FF) {
    auto block = std::make_unique<CDIB>(bits, 20, 20, false);
    // The default colour has only its red part set. Red lands in byte 2 of a pixel, the byte the
    // picture below is made from.
    DrawRectFrame(rect, block.get(), colour);
    std::vector<std::string> rows;
    for (int y = 0; y < 20; ++y) {
        std::string row;
        for (int x = 0; x < 20; ++x)
            row += PixelAt(block.get(), x, y)[2] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(DrawRectFrame, SidesOutsideTheBlockAreNotDrawn) {
    // Right and bottom are exclusive: the right side is column 9 and the bottom side row 7. The
    // left side at -5 is dropped, not moved to column 0, so rows 3 to 6 show the right side alone.
    const RECT rect{-5, 2, 10, 8};
    const auto rows = Frame(&rect);
    std::vector<std::string> expected(20, std::string(20, '.'));
    expected[2] = "##########..........";
    for (int y = 3; y <= 6; ++y)
        expected[y] = ".........#..........";
    expected[7] = "##########..........";
    EXPECT_EQ(rows, expected);
}

TEST(DrawRectFrame, NullRectangleOutlinesTheWholeBlock) {
    const auto rows = Frame(nullptr);
    EXPECT_EQ(rows[0], std::string(20, '#'));
    EXPECT_EQ(rows[19], std::string(20, '#'));
    for (int y = 1; y < 19; ++y)
        EXPECT_EQ(rows[y], "#" + std::string(18, '.') + "#");
}

TEST(DrawRectFrame, EmptyOrOutsideRectanglesDrawNothing) {
    const std::vector<std::string> blank(20, std::string(20, '.'));
    // In order: no width, no height, left beyond right, wholly left of the block, wholly above it.
    const RECT cases[] = {{5, 5, 5, 10}, {5, 5, 10, 5}, {8, 2, 3, 9}, {-9, -9, -1, 4}, {2, -9, 6, -1}};
    for (const RECT& r : cases)
        EXPECT_EQ(Frame(&r), blank);
}

TEST(DrawRectFrame, ThinRectanglesAndAllSidesClipped) {
    const RECT line{3, 4, 9, 5};  // one row high: top side only, no vertical sides in between
    auto rows = Frame(&line);
    EXPECT_EQ(rows[4], "...######...........");
    // The sides would lie at -1 and 29, all outside 0 to 19, so nothing is drawn although the
    // rectangle covers the whole block.
    const RECT huge{-1, -1, 30, 30};
    rows = Frame(&huge);
    EXPECT_EQ(rows, std::vector<std::string>(20, std::string(20, '.')));
}

TEST(DrawRectFrame, ColourIsAWindowsColourAndTheFourthByteIsCleared) {
    auto block = std::make_unique<CDIB>(32, 4, 4, false);
    // A fill that is neither 0 nor part of the colour shows both that the fourth byte is written
    // as 0 and that the inside pixel (1, 1) is kept.
    std::memset(block->pixels, 0x77, block->size);
    DrawRectFrame(nullptr, block.get(), 0x00332211);  // red 0x11, green 0x22, blue 0x33
    const uint8_t* p = PixelAt(block.get(), 0, 0);
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(PixelAt(block.get(), 1, 1)[0], 0x77);
    auto grey = std::make_unique<CDIB>(8, 4, 4, false);
    DrawRectFrame(nullptr, grey.get(), 0xFFFFFF);  // other depths are left alone
    EXPECT_EQ(grey->pixels[0], 0);
}

}  // namespace
