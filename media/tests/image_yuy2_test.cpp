// YUY2 kernels: the frame packer at every level, RGB <-> YUY2 rows against their equations, the 8-bit
// bilinear resampler, and the block-level converters.
#include <gtest/gtest.h>

#include "media/image/BlockConvert.h"
#include "media/image/kernels/Yuy2Kernels.h"
#include "media/tests/image_test_util.h"

namespace {

// Runs the YUY2 converters on small buffers and compares the bytes with equations written out in
// the tests, with the portable kernel, or with the original colours after a round trip. The kernel
// tables are indexed by SIMD level, so those tests pick a level directly; the converters without a
// level argument run either at the current level or under a ScopedSimdLevel. In the YUY2 layout
// two pixels share four bytes, Y0 U Y1 V, so odd widths end on half a pair, and many of the widths
// here are chosen for that. Bytes of 0xEE mark memory a kernel must leave alone.
TEST(PackYuv420FrameToYuy2, EveryLevelPacksPairsFromTheSharedChromaRow) {
    for (int level : kAllLevels) {
        for (int w : {1, 2, 3, 15, 16, 17, 32, 37}) {
            for (int h : {1, 2, 3, 5}) {
                for (int pad : {0, 16 - w % 16}) {
                    const int yPitch = w + pad;
                    // The chroma pitch is half the Y pitch rounded down, so an odd unpadded width
                    // needs the extra byte. With w = 3 and h = 3 the pitch is 1, and the last
                    // sample read is at 1 + 2 / 2 = 2, the third byte of 1 * 2 + 1.
                    TestBuffer y(size_t(yPitch) * h, 1), u(size_t(yPitch / 2) * ((h + 1) / 2) + 1, 2),
                        v(size_t(yPitch / 2) * ((h + 1) / 2) + 1, 3);
                    const int destPitch = 2 * w + 6;
                    std::vector<uint8_t> out(size_t(destPitch) * h, 0xEE);
                    g_packYuv420FrameToYuy2[level](y.data(), u.data(), v.data(), w, h, out.data(), destPitch,
                                                   yPitch);
                    for (int r = 0; r < h; ++r) {
                        const uint8_t* row = &out[size_t(r * destPitch)];
                        // Evaluated left to right: r / 2 comes first, so rows 2 and 3 both read
                        // chroma row 1.
                        const int c = r / 2 * (yPitch / 2);
                        for (int x = 0; x < w; ++x) {
                            ASSERT_EQ(row[2 * x], y[size_t(r * yPitch + x)]) << level << " " << w << "x" << h;
                            const uint8_t chroma = (x & 1) ? v[size_t(c + x / 2)] : u[size_t(c + x / 2)];
                            ASSERT_EQ(row[2 * x + 1], chroma) << level << " " << w << "x" << h << " x" << x;
                        }
                        // Exactly 2 x width bytes per row, whatever the Y pitch.
                        ASSERT_EQ(row[2 * w], 0xEE) << level << " " << w;
                    }
                }
            }
        }
    }
}

// Drops the fraction instead of rounding, as the portable kernel is expected to; the results
// compared here are positive, so this is a plain floor.
int Trunc(double v) {
    return int(v);
}

TEST(RgbRowToYuy2, PortableFollowsTheDoubleEquations) {
    const uint8_t white[6] = {255, 255, 255, 255, 255, 255}, black[6] = {};
    uint8_t out[4];
    g_rgbRowToYuy2[0](white, 3, 2, out);
    EXPECT_EQ(out[0], 234);  // 234.9998 truncated
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[3], 128);
    g_rgbRowToYuy2[0](black, 3, 2, out);
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[1], 128);
    // Nine pixels leave a half pair at the end. The output has room for five whole pairs, and the
    // loop checks only the four complete ones.
    TestBuffer rgb(4 * 9, 5);
    std::vector<uint8_t> yuy2(20);
    g_rgbRowToYuy2[0](rgb.data(), 4, 9, yuy2.data());
    for (int x = 0; x + 1 < 9; x += 2) {
        const uint8_t* p0 = rgb.data() + 4 * x;
        const uint8_t* p1 = p0 + 4;
        EXPECT_EQ(yuy2[size_t(2 * x)], Trunc(0.256788 * p0[2] + 0.504129 * p0[1] + 0.097906 * p0[0] + 16));
        // U and V come from the first pixel of the pair alone; the second contributes only its
        // luma.
        EXPECT_EQ(yuy2[size_t(2 * x + 1)],
                  Trunc(0.439216 * p0[0] - 0.148223 * p0[2] - 0.290993 * p0[1] + 128));
        EXPECT_EQ(yuy2[size_t(2 * x + 2)],
                  Trunc(0.256788 * p1[2] + 0.504129 * p1[1] + 0.097906 * p1[0] + 16));
        EXPECT_EQ(yuy2[size_t(2 * x + 3)],
                  Trunc(0.439216 * p0[2] - 0.367788 * p0[1] - 0.071427 * p0[0] + 128));
    }
}

// These levels round where the portable form truncates, and take chroma from the sum of both
// pixels. White therefore gives luma 235 here, against 234 at level 0.
TEST(RgbRowToYuy2, FixedPointUsesBothPixelsOfAPair) {
    for (int level : {1, 2}) {
        for (int bytes : {3, 4}) {
            TestBuffer rgb(size_t(bytes) * 10, 6);
            std::vector<uint8_t> out(20);
            g_rgbRowToYuy2[level](rgb.data(), bytes, 10, out.data());
            for (int x = 0; x < 10; x += 2) {
                const uint8_t* p0 = rgb.data() + bytes * x;
                const uint8_t* p1 = p0 + bytes;
                auto luma = [](const uint8_t* p) {
                    // The constant 540672 is 16.5 * 32768: the offset of 16 plus one half for
                    // rounding. White gives 7716627 >> 15 = 235.
                    return (8414 * p[2] + 16519 * p[1] + 3208 * p[0] + 540672) >> 15;
                };
                const int y0 = luma(p0), y1 = luma(p1);
                // Both lumas are summed, so 32 removes the offset of 16 twice, and 19077 / 16384
                // stretches 219 luma steps to 255. The colour sums below use the same scale.
                const int l = (y0 + y1 - 32) * 19077;
                // For a pure blue pair both lumas are 41, so du = (510 * 16384 - 50 * 19077) >> 9
                // = 14457, which fits 16 bits, and U becomes 240. For white the difference shifts
                // down to 0 and U is 128.
                const int du = int16_t(((p0[0] + p1[0]) * 16384 - l) >> 9);
                const int dv = int16_t(((p0[2] + p1[2]) * 16384 - l) >> 9);
                ASSERT_EQ(out[size_t(2 * x)], y0);
                ASSERT_EQ(out[size_t(2 * x + 1)], (du * 507 + 8421376) >> 16);
                ASSERT_EQ(out[size_t(2 * x + 2)], y1);
                ASSERT_EQ(out[size_t(2 * x + 3)], (dv * 642 + 8421376) >> 16);
            }
        }
    }
}

TEST(ConvertYuy2RowToRgb, FixedPointsAndChromaOfTheSecondPixel) {
    struct Case {
        uint8_t y;
        uint8_t expected;
    };
    // Neutral chroma leaves only the luma term: 16 gives 8192 >> 14 = 0, 235 gives 255, and 255
    // gives 278, which must be clamped to 255.
    for (const Case& c : {Case{16, 0}, Case{235, 255}, Case{255, 255}}) {
        const uint8_t q[4] = {c.y, 128, c.y, 128};
        uint8_t out[8];
        ConvertYuy2RowToRgb(q, 2, out, 4);
        // Indexes 3 and 7 are the fourth bytes of the 32-bit pixels, and their value is not tested
        // here.
        for (int i : {0, 1, 2, 4, 5, 6})
            EXPECT_EQ(out[i], c.expected) << int(c.y);
    }
    const uint8_t two[8] = {100, 60, 110, 200, 120, 90, 130, 40};
    uint8_t out[12];
    ConvertYuy2RowToRgb(two, 4, out, 3);
    // Second pixel: the mean of this pair's and the next pair's chroma.
    const int c = (110 - 16) * 19077 + 8192, us = 60 + 90 - 256, vs = 200 + 40 - 256;
    // us is the sum of two U values less 256, twice the mean, so the factor is half of the 33050
    // used for a single U. Here us = -106 and blue is (1801430 - 1751650) >> 14 = 3.
    EXPECT_EQ(out[3], TestClamp((c + 16525 * us) >> 14));
    EXPECT_EQ(out[4], TestClamp((c - 3209 * us - 6660 * vs) >> 14));
    EXPECT_EQ(out[5], TestClamp((c + 13075 * vs) >> 14));
    // The last pair of the row has no next pair: its own chroma.
    const int c3 = (130 - 16) * 19077 + 8192;
    EXPECT_EQ(out[9], TestClamp((c3 + 33050 * (90 - 128)) >> 14));
}

TEST(ResampleGrey8Bilinear, CornersStayAndOnePixelTargets) {
    const uint8_t src[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    uint8_t dst[25];
    // Corners map onto corners, so the step is (3 - 1) / (5 - 1) = 0.5 source pixels. Target
    // column 1 falls at 0.5, giving 15, and target pixel 12 falls exactly on the source's middle
    // pixel.
    ResampleGrey8Bilinear(5, dst, 5, 5, src, 3, 3, 3);
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[4], 30);
    EXPECT_EQ(dst[20], 70);
    EXPECT_EQ(dst[24], 90);
    EXPECT_EQ(dst[12], 50);  // the centre
    EXPECT_EQ(dst[1], 15);   // half way between 10 and 20
    uint8_t one = 0;
    // With one target pixel the divisor of that step would be zero; the expected result is the top
    // left source pixel.
    ResampleGrey8Bilinear(1, &one, 1, 1, src, 3, 3, 3);
    EXPECT_EQ(one, 10);
}

TEST(Yuy2Blocks, RgbRoundTripStaysClose) {
    for (int level : kAllLevels) {
        // The block converters take no level argument, so the level is forced for the scope of
        // each pass.
        ScopedSimdLevel forced(level);
        CDIB rgb(32, 6, 2, false), back(32, 6, 2, false);
        CDIB yuy2(16, 6, 2, false);
        yuy2.kind = kBlockYuy2Offscreen;
        // Pairs of equal pixels, so the chroma rules of the forms agree.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.pixels[y * rgb.stride + 4 * x + c] = uint8_t(40 + 30 * c + 20 * (x / 2));
        ASSERT_EQ(ConvertRgbBlockToYuy2(&yuy2, &rgb), 1);
        ASSERT_EQ(ConvertYuy2BlockToRgb(&back, &yuy2), 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)  // the last pair has no neighbour to average with
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(back.pixels[y * back.stride + 4 * x + c],
                                rgb.pixels[y * rgb.stride + 4 * x + c], 5)
                        << level << " x" << x << " c" << c;
    }
}

// Rows of one colour each, at widths that end on a half pair: the last pixel keeps its chroma, V included,
// through RGB -> YUY2 -> RGB at every level and both depths.
TEST(Yuy2Blocks, OddWidthsKeepTheChromaOfTheLastPixel) {
    // Each row has its own colour, so chroma taken from another row would show, while averaging
    // with a neighbour in the same row changes nothing.
    const uint8_t colours[][3] = {{40, 60, 200}, {200, 90, 30}, {30, 200, 60}};  // B, G, R
    for (int level : kAllLevels) {
        ScopedSimdLevel forced(level);
        for (int width : {1, 3, 5, 7}) {
            for (int bits : {24, 32}) {
                const int rows = 3, bytes = bits / 8;
                CDIB rgb(bits, width, rows, false), back(bits, width, rows, false);
                CDIB yuy2(16, width, rows, false);
                yuy2.kind = kBlockYuy2Offscreen;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < width; ++x)
                        std::memcpy(rgb.pixels + y * rgb.stride + bytes * x, colours[y], 3);
                ASSERT_EQ(ConvertRgbBlockToYuy2(&yuy2, &rgb), 1);
                ASSERT_EQ(ConvertYuy2BlockToRgb(&back, &yuy2), 1);
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_NEAR(back.pixels[y * back.stride + bytes * x + c], colours[y][c], 5)
                                << "level " << level << " width " << width << " " << bits << "-bit row " << y
                                << " x" << x << " c" << c;
            }
        }
    }
}

// A half pair at the end of a row is stored whole (Y0, U, Y1, V): the converter takes that pair's own V,
// not the V of the pair before it.
TEST(ConvertYuy2RowToRgb, OddLastPixelUsesItsOwnPairsChroma) {
    // The pairs differ strongly in V, so a mix-up is visible: with its own V of 200 the third
    // pixel's red clamps to 255, but with the first pair's 128 it would be 156.
    const uint8_t row[8] = {100, 128, 100, 128, 150, 90, 150, 200};
    for (int level : kAllLevels) {
        ScopedSimdLevel forced(level);
        uint8_t out[12] = {};
        ConvertYuy2RowToRgb(row, 3, out, 4);
        const int c = (150 - 16) * 19077 + 8192, u = 90 - 128, v = 200 - 128;
        EXPECT_EQ(out[8], TestClamp((c + 33050 * u) >> 14)) << level;
        EXPECT_EQ(out[9], TestClamp((c - 6418 * u - 13320 * v) >> 14)) << level;
        EXPECT_EQ(out[10], TestClamp((c + 26150 * v) >> 14)) << level;
    }
}

// Every level gives the portable form's bytes. Exhaustive over the first pixel of a pair (all Y, U and V),
// then random rows of every width up to 40 and of video widths, at unaligned input and output addresses.
TEST(Yuy2RowToRgb, EveryLevelGivesThePortableBytes) {
    // One row holds each combination of Y and U once, and the outer loop repeats it for each V.
    const int pairs = 256 * 256, width = 2 * pairs;
    std::vector<uint8_t> row(size_t(pairs) * 4), want(size_t(width) * 4), got(want.size());
    for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < pairs; ++k) {
            uint8_t* q = &row[size_t(4 * k)];
            q[0] = uint8_t(k);
            q[1] = uint8_t(k >> 8);
            // The second luma varies too, but V is constant along the row, so averaging V between
            // different pairs is left to the random rows below.
            q[2] = uint8_t(k * 7 + v);
            q[3] = uint8_t(v);
        }
        yuy2kernels::Yuy2RowToRgbPortable(row.data(), width, want.data(), 4);
        for (int level : kAllLevels) {
            g_yuy2RowToRgb[level](row.data(), width, got.data(), 4);
            // Whole buffers are compared, so at four bytes per pixel the fourth byte must agree as
            // well.
            ASSERT_EQ(got, want) << "level " << level << " V " << v;
        }
    }
    std::vector<int> widths;
    for (int w = 0; w <= 40; ++w)
        widths.push_back(w);
    for (int w : {639, 640, 1919, 1920, 1921})
        widths.push_back(w);
    for (int w : widths) {
        for (int offset : {0, 1, 3}) {
            for (int bytes : {3, 4}) {
                // Rounded up to whole pairs: width 5 needs 12 source bytes, width 0 none.
                const size_t rowBytes = size_t(w + 1) / 2 * 4;
                TestBuffer source(rowBytes, uint32_t(w * 4 + offset), offset);
                // The eight spare bytes leave at least five after the row even at offset 3. Since
                // the whole vector is compared, a write before or after the row fails the test.
                std::vector<uint8_t> expected(size_t(w) * bytes + 8, 0xEE);
                yuy2kernels::Yuy2RowToRgbPortable(source.data(), w, expected.data() + offset, bytes);
                for (int level : kAllLevels) {
                    std::vector<uint8_t> out(expected.size(), 0xEE);
                    g_yuy2RowToRgb[level](source.data(), w, out.data() + offset, bytes);
                    ASSERT_EQ(out, expected) << "level " << level << " width " << w << " offset " << offset
                                             << " " << bytes << " bytes";
                }
            }
        }
    }
}

}  // namespace
