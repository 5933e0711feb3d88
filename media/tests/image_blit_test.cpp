// Fitting geometry, copies at a position and the dispatch of StretchBltBlock, as tables of cases.
#include <gtest/gtest.h>

#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"
#include "media/image/kernels/Resample.h"
#include "media/tests/image_test_util.h"

// Found by argument-dependent lookup, so at global scope like RECT.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest prints values through this operator, so a failed comparison shows the four edges
// instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// The result is centred and never larger than the source: 400 x 200 becomes 100 x 50 with its top
// at (100 - 50) / 2 = 25, while 50 x 20 keeps its size. A side that would shrink to nothing stays
// 1 pixel, as for 1000 x 1. Halves are dropped: 25 columns in a box of 100 start at 37.
TEST(Geometry, ShrinkToBox) {
    struct Case {
        int boxW, boxH, srcW, srcH;
        RECT expected;
    };
    for (const Case& c :
         {Case{100, 100, 400, 200, {0, 25, 100, 75}}, Case{100, 100, 50, 20, {25, 40, 75, 60}},
          Case{100, 100, 1000, 1, {0, 49, 100, 50}}, Case{100, 100, 200, 200, {0, 0, 100, 100}},
          Case{100, 50, 100, 200, {37, 0, 62, 50}}, Case{10, 10, 10, 10, {0, 0, 10, 10}},
          Case{100, 100, 1, 1000, {49, 0, 50, 100}}}) {
        RECT r;
        // The box goes in height first, the source width first. Only the 100 x 50 case would
        // reveal a swapped box.
        EXPECT_EQ(ShrinkToBox(c.boxH, c.boxW, c.srcW, c.srcH, &r), c.expected.right);
        EXPECT_EQ(r, c.expected) << c.srcW << "x" << c.srcH << " in " << c.boxW << "x" << c.boxH;
    }
}

// Unlike ShrinkToBox, small pictures grow: 50 x 20 is doubled to 100 x 40 and starts at row 30. A
// 4:3 picture in 160 x 90 is limited by the height, giving 120 x 90 with 20 columns free on either
// side.
TEST(Geometry, FitToBoxScalesBothWays) {
    struct Case {
        int boxW, boxH, srcW, srcH;
        RECT expected;
    };
    for (const Case& c :
         {Case{100, 100, 50, 20, {0, 30, 100, 70}}, Case{100, 100, 400, 200, {0, 25, 100, 75}},
          Case{40, 30, 4, 3, {0, 0, 40, 30}}, Case{160, 90, 4, 3, {20, 0, 140, 90}}}) {
        RECT r;
        FitToBox(c.boxH, c.boxW, c.srcW, c.srcH, &r);
        EXPECT_EQ(r, c.expected) << c.srcW << "x" << c.srcH;
    }
}

// The code is a power of two to divide by, and the longer side must not fall below the target. For
// 4000 x 3000 and 320, code 3 gives 4000 / 8 = 500; for 1000 x 10 and 300, code 1 gives 500, as a
// quarter would be only 250. Sides are rounded up: 4001 / 8 becomes 501.
TEST(Geometry, ChooseDecodeScale) {
    struct Case {
        int srcW, srcH, tw, th, code, outW, outH;
    };
    for (const Case& c :
         {Case{4000, 3000, 320, 320, 3, 500, 375}, Case{4000, 3000, 4000, 3000, 0, 4000, 3000},
          Case{4000, 3000, 1000, 1000, 2, 1000, 750}, Case{4000, 3000, 2000, 2000, 1, 2000, 1500},
          Case{4001, 3001, 320, 320, 3, 501, 376}, Case{640, 480, 5000, 5000, 0, 640, 480},
          Case{1000, 10, 300, 300, 1, 500, 5}}) {
        // Target size on the way in, reduced size on the way out.
        int w = c.tw, h = c.th;
        EXPECT_EQ(ChooseDecodeScale(c.srcW, c.srcH, &w, &h), c.code)
            << c.srcW << "x" << c.srcH << " to " << c.tw;
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
}

// Five 24-bit pixels take 15 bytes, padded to 16. For YUV 4:2:0 the answer covers the luma row
// alone, and formats the function does not handle, grey among them, give 0.
TEST(Geometry, RowBytesForFormat) {
    EXPECT_EQ(GetRowBytesForFormat(kFormatRgb32, 5), 20);
    EXPECT_EQ(GetRowBytesForFormat(kFormatRgb24, 5), 16);
    EXPECT_EQ(GetRowBytesForFormat(kFormatGrey, 5), 0);
    EXPECT_EQ(GetRowBytesForFormat(kFormatYuv420, 5), 5);
    EXPECT_EQ(GetRowBytesForFormat(kFormatYuy2, 5), 10);
    EXPECT_EQ(GetRowBytesForFormat(42, 5), 0);
}

// Makes misplaced copies show: a shift by one row changes a byte by 17, a shift by one 24-bit
// pixel by 9, both modulo 256. Padding after rowBytes is not written.
void Pattern(CImgBlock& block, int seed) {
    BlockLock lock(&block);
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.rowBytes; ++x)
            lock.pixels()[y * block.stride + x] = uint8_t(x * 3 + y * 17 + seed);
}

// Gives only the three colour bytes, so blocks of 24 and 32 bits can be compared directly.
uint32_t Pixel(CImgBlock& block, int x, int y) {
    return GetPixelColor(&block, x, y);
}

// A 5 x 4 source at (2, 1) covers columns 2 to 6 and rows 1 to 4. The check at (1, 1) relies on a
// new block starting out as zeros.
TEST(CopyBlockAt, CopiesAndClipsToTheDestination) {
    CDIB src(24, 5, 4, false), dst(24, 8, 6, true);
    Pattern(src, 1);
    ASSERT_EQ(CopyBlockAt(&src, &dst, 2, 1, nullptr), 1);
    EXPECT_EQ(Pixel(dst, 2, 1), Pixel(src, 0, 0));
    EXPECT_EQ(Pixel(dst, 6, 4), Pixel(src, 4, 3));
    EXPECT_EQ(Pixel(dst, 1, 1), 0u);
    // Partly outside: only what lands inside is written (ASan checks the rest).
    ASSERT_EQ(CopyBlockAt(&src, &dst, 6, 4, nullptr), 1);
    EXPECT_EQ(Pixel(dst, 7, 5), Pixel(src, 1, 1));
    // With a negative position the first visible source pixel is (3, 2), which must land in the
    // corner.
    ASSERT_EQ(CopyBlockAt(&src, &dst, -3, -2, nullptr), 1);
    EXPECT_EQ(Pixel(dst, 0, 0), Pixel(src, 3, 2));
    const RECT part{1, 1, 3, 3};
    // The corner of the rectangle, not of the source, goes to the given position: source (1, 1)
    // lands on (0, 0), so (2, 2) lands on (1, 1).
    ASSERT_EQ(CopyBlockAt(&src, &dst, 0, 0, &part), 1);
    EXPECT_EQ(Pixel(dst, 1, 1), Pixel(src, 2, 2));
    // Different depths: three colour bytes per pixel.
    CDIB dst32(32, 8, 6, false);
    ASSERT_EQ(CopyBlockAt(&src, &dst32, 1, 1, nullptr), 1);
    EXPECT_EQ(Pixel(dst32, 1, 1), Pixel(src, 0, 0));
}

// Chroma planes have half the width and height, so (10, 20) becomes (5, 10) in rows of 16 bytes.
// The last checks on the copy hit the far corner of the 2 x 2 chroma area and the untouched byte
// to its left.
TEST(CopyPlanesAt, ChromaLandsAtHalfThePosition) {
    CYUV src(4, 4, kFormatYuv420), dst(32, 32, kFormatYuv420);
    std::memset(src.yPlane, 200, size_t(src.ySize));
    std::memset(src.uPlane, 11, size_t(src.uSize));
    std::memset(src.vPlane, 22, size_t(src.vSize));
    ASSERT_EQ(CopyBlockAt(&src, &dst, 10, 20, nullptr), 1);
    EXPECT_EQ(dst.yPlane[20 * 32 + 10], 200);
    EXPECT_EQ(dst.yPlane[23 * 32 + 13], 200);
    EXPECT_EQ(dst.uPlane[10 * 16 + 5], 11);
    EXPECT_EQ(dst.vPlane[11 * 16 + 6], 22);
    EXPECT_EQ(dst.uPlane[10 * 16 + 4], 0);
    // Cropping has to halve the position in the same way, or the chroma value 11 would not come
    // back.
    auto crop = CropBlock(&dst, 10, 20, 4, 4);
    ASSERT_TRUE(crop);
    auto* c = dynamic_cast<CYUV*>(crop.get());
    EXPECT_EQ(c->yPlane[0], 200);
    EXPECT_EQ(c->uPlane[0], 11);
}

// The region is given as position and size, not as edges: 4 x 5 from (3, 2) ends at source pixel
// (6, 6).
TEST(CropBlock, RgbRegion) {
    CDIB src(32, 10, 10, true);
    Pattern(src, 4);
    auto crop = CropBlock(&src, 3, 2, 4, 5);
    ASSERT_TRUE(crop);
    EXPECT_EQ(Pixel(*crop, 0, 0), Pixel(src, 3, 2));
    EXPECT_EQ(Pixel(*crop, 3, 4), Pixel(src, 6, 6));
}

TEST(StretchBltBlock, Dispatch) {
    for (int level : kAllLevels) {
        // Holds for one round of the loop, so each case below runs once per level.
        ScopedSimdLevel forced(level);
        // Equal 24-bit blocks without rectangles: a row copy.
        CDIB a(24, 7, 5, false), b(24, 7, 5, true);
        Pattern(a, 2);
        a.hasAlpha = 1;
        ASSERT_EQ(StretchBltBlock(&b, nullptr, &a, nullptr), 1);
        EXPECT_EQ(Pixel(b, 6, 4), Pixel(a, 6, 4));
        // The alpha flag travels with the pixels.
        EXPECT_EQ(b.hasAlpha, 1);
        // 32-bit source into a 24-bit destination of the same size: a depth conversion.
        CDIB c32(32, 7, 5, false);
        Pattern(c32, 3);
        ASSERT_EQ(StretchBltBlock(&b, nullptr, &c32, nullptr), 1);
        EXPECT_EQ(Pixel(b, 3, 2), Pixel(c32, 3, 2));
        // An empty source rectangle does nothing and succeeds.
        const RECT empty{2, 2, 2, 4};
        CDIB untouched(24, 7, 5, false);
        EXPECT_EQ(StretchBltBlock(&untouched, nullptr, &a, &empty), 1);
        EXPECT_EQ(Pixel(untouched, 0, 0), 0u);
        // A destination rectangle of the source's size: a copy at its corner.
        CDIB big(24, 20, 20, false);
        // Right and bottom lie outside the rectangle: 12 - 5 by 11 - 6 is the 7 x 5 of the source,
        // and its last pixel lands on (11, 10).
        const RECT at{5, 6, 12, 11};
        ASSERT_EQ(StretchBltBlock(&big, &at, &a, nullptr), 1);
        EXPECT_EQ(Pixel(big, 5, 6), Pixel(a, 0, 0));
        EXPECT_EQ(Pixel(big, 11, 10), Pixel(a, 6, 4));
        // Sizes differ: the resampler of the level.
        CDIB small(32, 3, 2, false), expected(32, 3, 2, false);
        ASSERT_EQ(StretchBltBlock(&small, nullptr, &c32, nullptr), 1);
        ASSERT_EQ(g_resampleRgbBlock[level](&expected, &c32), 1);
        // Comparing with a direct call of the level's resampler shows that the dispatch chose that
        // table entry and changed nothing else.
        EXPECT_EQ(std::memcmp(small.pixels, expected.pixels, size_t(small.size)), 0);
        // Rectangles on both sides through aliases, sizes differ.
        const RECT from{0, 0, 4, 4}, to{1, 1, 3, 3};
        CDIB dst(32, 4, 4, false);
        ASSERT_EQ(StretchBltBlock(&dst, &to, &c32, &from), 1);
        // Only the inner 2 x 2 pixels belong to the target rectangle; the border must stay zero.
        EXPECT_EQ(Pixel(dst, 0, 0), 0u);
        EXPECT_NE(Pixel(dst, 1, 1), 0u);
        // Rectangles reaching outside are kept inside their blocks.
        const RECT outside{-5, -5, 50, 50};
        EXPECT_EQ(StretchBltBlock(&dst, &outside, &c32, &outside), 1);
        // 8-bit destinations: bilinear from an 8-bit source; other sources are refused.
        CDIB g8(8, 3, 3, false), g8big(8, 5, 5, false);
        g8.pixels[0] = 10, g8.pixels[2] = 30;
        EXPECT_EQ(StretchBltBlock(&g8big, nullptr, &g8, nullptr), 1);
        // The last of the 5 columns falls on the last of the 3 source columns, so its 30 arrives
        // without a share of the 0 beside it.
        EXPECT_EQ(g8big.pixels[4], 30);
        EXPECT_EQ(StretchBltBlock(&g8big, nullptr, &c32, nullptr), 0);
    }
}

// An alias has no pixels of its own: what is drawn into it appears in the parent at the alias's
// corner. Pixel (6, 6) is already outside, since the right and bottom edges are exclusive. The
// parent is declared first and so outlives the alias.
TEST(StretchBltBlock, AliasesWorkOnTheirParent) {
    CDIB parent(32, 10, 10, false), src(32, 2, 2, false);
    std::memset(src.pixels, 0x77, size_t(src.size));
    const RECT r{4, 4, 6, 6};
    auto alias = CreateAlias(&r, &parent);
    ASSERT_EQ(StretchBltBlock(alias.get(), nullptr, &src, nullptr), 1);
    EXPECT_EQ(Pixel(parent, 4, 4), 0x777777u);
    EXPECT_EQ(Pixel(parent, 5, 5), 0x777777u);
    EXPECT_EQ(Pixel(parent, 6, 6), 0u);
}

// 400 x 300 shrinks to 100 x 75. Of the 25 free rows 12 go above, half a row being dropped, so the
// picture fills rows 12 to 86 and row 87 is background again.
TEST(DrawBlockFitted, PictureCentredWithBackgroundBands) {
    CDIB picture(32, 400, 300, false);
    std::memset(picture.pixels, 0x40, size_t(picture.size));
    CDIB dst(32, 100, 100, false);
    const RECT box{0, 0, 100, 100};
    ASSERT_EQ(DrawBlockFitted(&box, &dst, &picture, 0x00FF00), 1);
    EXPECT_EQ(Pixel(dst, 50, 11), 0x00FF00u);
    EXPECT_EQ(Pixel(dst, 50, 12), 0x404040u);
    EXPECT_EQ(Pixel(dst, 0, 86), 0x404040u);
    EXPECT_EQ(Pixel(dst, 99, 87), 0x00FF00u);
}

// Within a large box the copy keeps its 40 x 20, as nothing is enlarged. A YUV block stays YUV and
// keeps its proportions: 64 x 32 becomes 16 x 8.
TEST(ResizeBlockToFit, ShrinksOrClones) {
    CDIB src(24, 40, 20, false);
    Pattern(src, 5);
    auto small = ResizeBlockToFit(&src, 10, 10);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 10);
    EXPECT_EQ(small->height, 5);
    auto same = ResizeBlockToFit(&src, 100, 100);
    EXPECT_EQ(same->width, 40);
    CYUV yuv(64, 32, kFormatYuv420);
    auto yuvSmall = ResizeBlockToFit(&yuv, 16, 16);
    ASSERT_TRUE(yuvSmall);
    EXPECT_EQ(yuvSmall->kind, kBlockYuv);
    EXPECT_EQ(yuvSmall->height, 8);
}

// At 16:9 a width of 160 needs 90 rows, which leaves 15 above and 15 below; row 5 is in the band,
// row 60 in the picture. An aspect of 0:0 means no bands, so even the corners show the picture.
TEST(StretchBlockToAspect, BandsAroundTheAspect) {
    CDIB frame(32, 40, 30, false);
    std::memset(frame.pixels, 0x80, size_t(frame.size));
    CDIB dst(32, 160, 120, false);
    // Filled with white so that the black band must be drawn and cannot be left over from a fresh
    // block.
    std::memset(dst.pixels, 0xFF, size_t(dst.size));
    StretchBlockToAspect(16, 9, &dst, &frame);
    EXPECT_EQ(Pixel(dst, 80, 5), 0u);  // black band above
    // The picture; linear enlargement weighs with 65535 - f and so ends a step or two low.
    EXPECT_NEAR(int(Pixel(dst, 80, 60) & 0xFF), 0x80, 2);
    CDIB whole(32, 160, 120, false);
    StretchBlockToAspect(0, 0, &whole, &frame);
    EXPECT_NEAR(int(Pixel(whole, 0, 0) & 0xFF), 0x80, 2);
    EXPECT_NEAR(int(Pixel(whole, 159, 119) & 0xFF), 0x80, 2);
}

}  // namespace
