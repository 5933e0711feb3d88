// Pixel operations: fills in every block kind, corner colours, keys, alpha, tinting, dimming and the
// coverage-mask paint, with its clipping to every plane and row.
#include <gtest/gtest.h>

#include "media/image/PixelOps.h"
#include "media/tests/image_test_util.h"

namespace {

TEST(RgbToYuvBytes, WhiteAndBlack) {
    uint8_t y, u, v;
    RgbToYuvBytes(255, 255, 255, &y, &u, &v);
    EXPECT_EQ(y, 235);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
    RgbToYuvBytes(0, 0, 0, &y, &u, &v);
    EXPECT_EQ(y, 16);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
    RgbToYuvBytes(0, 0, 255, &y, &u, &v);  // red: (26 x 255) / 100 + 16, (-15 x 255) / 100 + 128 truncating
    EXPECT_EQ(y, 66 + 16);
    EXPECT_EQ(u, 128 - 38);
    EXPECT_EQ(v, 128 + 112);
}

TEST(FillBlockRect, CutAtTheEdges) {
    CDIB dib(32, 100, 100, false);
    FillBlockRect(90, 90, 20, 20, 0x123456, &dib);
    EXPECT_EQ(GetPixelColor(&dib, 90, 90), 0x123456u);
    EXPECT_EQ(GetPixelColor(&dib, 99, 99), 0x123456u);
    EXPECT_EQ(GetPixelColor(&dib, 89, 99), 0u);
    FillBlockRect(-5, -5, 10, 7, 0xFF, &dib);  // negative corners are cut too
    EXPECT_EQ(GetPixelColor(&dib, 0, 0), 0xFFu);
    CDIB sixteen(16, 10, 10, false);
    FillBlockRect(0, 0, 10, 10, 0xFFFFFF, &sixteen);
    for (int i = 0; i < sixteen.size; ++i)
        ASSERT_EQ(sixteen.pixels[i], 0);
}

TEST(FillBlockRect, PlanarChromaAtHalfCoordinates) {
    CYUV yuv(32, 32, kFormatYuv420);
    FillBlockRect(10, 20, 8, 8, 0xFFFFFF, &yuv);
    EXPECT_EQ(yuv.yPlane[20 * 32 + 10], 235);
    EXPECT_EQ(yuv.yPlane[27 * 32 + 17], 235);
    EXPECT_EQ(yuv.yPlane[28 * 32 + 17], 0);
    EXPECT_EQ(yuv.uPlane[10 * 16 + 5], 128);
    EXPECT_EQ(yuv.uPlane[13 * 16 + 8], 128);
    EXPECT_EQ(yuv.uPlane[14 * 16 + 8], 0);
    EXPECT_EQ(yuv.uPlane[13 * 16 + 9], 0);
    CYUV yuv444(8, 8, kFormatYuv444);
    FillBlockRect(2, 2, 3, 3, 0xFF0000, &yuv444);
    EXPECT_EQ(yuv444.vPlane[4 * 8 + 4], 240);
}

TEST(FillBlockOutsideRect, FourBands) {
    CDIB dib(24, 10, 8, false);
    FillBlockOutsideRect(2, &dib, 3, 4, 3, 0xABCDEF);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            ASSERT_EQ(GetPixelColor(&dib, x, y), inside ? 0u : 0xABCDEFu) << x << "," << y;
        }
}

TEST(CornerColours, DominantCornerAndKeys) {
    CDIB dib(24, 4, 3, false);
    const uint32_t A = 0x010203, B = 0x0A0B0C, C = 0x111111, D = 0x222222;
    auto corners = [&](uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
        FillBlockRect(0, 0, 1, 1, tl, &dib);
        FillBlockRect(3, 0, 1, 1, tr, &dib);
        FillBlockRect(0, 2, 1, 1, bl, &dib);
        FillBlockRect(3, 2, 1, 1, br, &dib);
    };
    corners(A, B, A, B);
    EXPECT_EQ(GetDominantCornerColor(&dib), A);
    corners(A, B, C, D);
    EXPECT_EQ(GetDominantCornerColor(&dib), A);
    corners(B, A, A, C);
    EXPECT_EQ(GetDominantCornerColor(&dib), A);
    EXPECT_EQ(SwapRedBlue(0xFF123456), 0x563412u);

    auto mask = CreateColorKeyMask(32, &dib, -1);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->pixels[0], 0);  // top-left is B
    EXPECT_EQ(mask->pixels[4 * 3], 255);
    EXPECT_EQ(mask->pixels[2 * mask->stride], 255);
    EXPECT_EQ(mask->pixels[3], 0);

    ReplaceCornerColor(&dib, 0x00FF00);
    EXPECT_EQ(GetPixelColor(&dib, 0, 2), 0x00FF00u);
    EXPECT_EQ(GetPixelColor(&dib, 1, 1), 0u);

    CDIB dst(32, 3, 3, false);
    FillBlockRect(0, 0, 3, 3, 0x999999, &dst);
    CopyBlockTransparent(&dib, &dst, 1,
                         0);  // the dominant colour (now green) is transparent; clipped on the right
    EXPECT_EQ(GetPixelColor(&dst, 0, 0), 0x999999u);
    EXPECT_EQ(GetPixelColor(&dst, 2, 0), 0u);  // source (1, 0): black
}

TEST(Blending, AlphaBlendAtFlattenTintDim) {
    CDIB dst(32, 4, 4, false), src(32, 3, 3, false);
    FillBlockRect(0, 0, 4, 4, 0x000000, &dst);
    for (int i = 0; i < 9; ++i)
        src.pixels[4 * i] = 200, src.pixels[4 * i + 3] = 128;
    AlphaBlendAt(-10, &dst, 5, &src);  // y beyond the height: nothing
    EXPECT_EQ(dst.pixels[0], 0);
    AlphaBlendAt(-10, &dst, 1, &src);  // x counts as 0, not cut on the left
    EXPECT_EQ(dst.pixels[dst.stride], 100);
    EXPECT_EQ(dst.pixels[dst.stride + 8], 100);
    EXPECT_EQ(dst.pixels[0], 0);

    CDIB alpha(32, 1, 1, false);
    alpha.pixels[0] = 255, alpha.pixels[3] = 0;
    FlattenAlpha(&alpha, 0x000010);
    EXPECT_EQ(alpha.pixels[0], 255);  // no hasAlpha: nothing
    alpha.hasAlpha = 1;
    FlattenAlpha(&alpha, 0x000010);
    EXPECT_EQ(alpha.pixels[0], 16 + (((255 - 16) * 0) >> 8));
    EXPECT_EQ(alpha.hasAlpha, 1);

    CDIB tint(24, 2, 1, false);
    TintRect(0xFFFFFF, 128, &tint, 1, 0, 5, 5);
    EXPECT_EQ(tint.pixels[0], 0);
    EXPECT_EQ(tint.pixels[3], 127);

    CDIB dim(24, 4, 2, false);
    FillBlockRect(0, 0, 4, 1, 0xFFFFFF, &dim);
    DimOutsideRect(&dim, 1, 0, 2, 1);
    EXPECT_EQ(dim.pixels[0], 165);          // outside
    EXPECT_EQ(dim.pixels[3], 255);          // (left, top) is inside
    EXPECT_EQ(dim.pixels[9], 165);          // (left + width, top) is outside
    EXPECT_EQ(dim.pixels[dim.stride], 90);  // 0 becomes 90
}

// A 32-bit coverage mask, as the text renderer makes: the first byte of each pixel is the coverage.
std::unique_ptr<CDIB> FullMask(int w, int h) {
    auto mask = std::make_unique<CDIB>(32, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask->pixels[y * mask->stride + 4 * x] = 255;
    return mask;
}

TEST(FillColorThroughMask, RgbPaintsWeightedAndStaysInsideTheRows) {
    CDIB dst(24, 8, 6, false);
    auto mask = FullMask(5, 5);
    mask->pixels[0] = 128;
    FillColorThroughMask(0xFF0000, &dst, 1, 1, mask.get(), 0x10000);
    EXPECT_EQ(GetPixelColor(&dst, 1, 1), uint32_t((255 * 128 * 0x10000LL) >> 24) << 16);
    EXPECT_EQ(GetPixelColor(&dst, 2, 1), 0xFE0000u);  // 255 x 255 x 0x10000 >> 24
    EXPECT_EQ(GetPixelColor(&dst, 0, 0), 0u);
    // Reaching past the right and bottom edges (and from negative positions): ASan checks nothing outside
    // the rows is touched.
    FillColorThroughMask(0x00FF00, &dst, 5, 3, mask.get(), 0x8000);
    FillColorThroughMask(0x00FF00, &dst, -3, -4, mask.get(), 0x10000);
    EXPECT_EQ(GetPixelColor(&dst, 0, 0) & 0xFF00, 0xFE00u);
}

TEST(FillColorThroughMask, PlanarPaintsEveryPlaneInsideItsBounds) {
    for (int layout : {kFormatYuv420, kFormatYuv422, kFormatYuv444, kFormatGrey}) {
        CYUV yuv(9, 7, layout);  // odd sizes: chroma planes of 4 x 3
        auto mask = FullMask(6, 6);
        FillColorThroughMask(0xFFFFFF, &yuv, 5, 3, mask.get(), 0x10000);
        EXPECT_EQ(yuv.yPlane[3 * 9 + 5], (235 * 255) >> 8) << layout;
        EXPECT_EQ(yuv.yPlane[6 * 9 + 8], (235 * 255) >> 8);
        EXPECT_EQ(yuv.yPlane[2 * 9 + 5], 0);
        if (layout == kFormatYuv420) {
            // Sample (2, 1) covers luma (4..5, 2..3), of which only (5, 3) is under the mask: a quarter.
            EXPECT_EQ(yuv.uPlane[1 * 4 + 2], (128 * (255 / 4)) >> 8);
            EXPECT_EQ(yuv.uPlane[2 * 4 + 3], (128 * 255) >> 8);
            EXPECT_EQ(yuv.uPlane[0], 0);
        }
        FillColorThroughMask(0xFFFFFF, &yuv, -2, -2, mask.get(), 0x10000);
        FillColorThroughMask(0xFFFFFF, &yuv, 100, 100, mask.get(), 0x10000);
    }
}

}  // namespace
