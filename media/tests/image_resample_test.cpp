// Resampling kernels against the exact area average computed here in doubles, the nearest-neighbour rule,
// the fixed-point rule's stated error, and the order in which row sources are asked for rows.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/services/MyError.h"

#include "media/image/ImgBlock.h"
#include "media/image/kernels/Resample.h"
#include "media/tests/image_test_util.h"

namespace {

// Exact area average of one sample: the source seen as unit cells, each weighted by its overlap with the
// target cell's span, divided by the span's area.
double ExactAverage(const uint8_t* src, int stride, int channels, int c, int sw, int sh, int tw, int th,
                    int tx, int ty) {
    // The source distance covered by one target sample. Going from 3 to 2 samples gives 1.5, so
    // target 0 covers 0 to 1.5 and target 1 covers 1.5 to 3.
    const double rx = double(sw) / tw, ry = double(sh) / th;
    const double x0 = tx * rx, x1 = (tx + 1) * rx, y0 = ty * ry, y1 = (ty + 1) * ry;
    double sum = 0;
    // Starts at the cell containing y0. The test against sh is needed besides y1, because y1 can
    // come out slightly above sh through rounding and would then read a row past the end.
    for (int y = int(std::floor(y0)); y < sh && y < y1; ++y) {
        // The part of cell y that lies in the span: 1 for a cell fully inside, 0.5 for cell 1 of
        // the span 0 to 1.5. For the row 0, 90, 180 the first target sample is (0 x 1 + 90 x 0.5)
        // / 1.5 = 30.
        const double wy = std::min(y + 1.0, y1) - std::max(double(y), y0);
        for (int x = int(std::floor(x0)); x < sw && x < x1; ++x) {
            const double wx = std::min(x + 1.0, x1) - std::max(double(x), x0);
            sum += src[y * stride + x * channels + c] * wx * wy;
        }
    }
    return sum / (rx * ry);
}

void FillRandom(CImgBlock& block, uint32_t seed) {
    // A fixed seed per case makes a failure repeatable. All block.size bytes are filled, padding
    // included, so a kernel that reads past the end of a row mixes in noise.
    std::mt19937 rng(seed);
    BlockLock lock(&block);
    for (int i = 0; i < block.size; ++i)
        lock.pixels()[i] = uint8_t(rng());
}

void FillSmooth(CImgBlock& block) {
    BlockLock lock(&block);
    // Each channel gets its own slope and start value, which tells channels apart. The values wrap
    // at 256, so larger blocks still contain some sharp edges.
    const int bytes = block.bitsPerPixel / 8;
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x)
            for (int c = 0; c < bytes; ++c)
                lock.pixels()[y * block.stride + x * bytes + c] =
                    uint8_t((x * (c + 1) * 3 + y * 5 + 40 * c) % 256);
}

struct Size {
    int w, h;
};
// Pairs of source and target size. They cover reductions in one direction only, equal sizes, a
// single target sample, whole ratios and ratios just above 1 such as 29 to 28, where the spans
// straddle cell borders.
const Size kReductions[][2] = {{{4, 1}, {2, 1}},     {{3, 1}, {2, 1}},      {{17, 13}, {5, 4}},
                               {{100, 7}, {33, 7}},  {{7, 100}, {7, 9}},    {{64, 48}, {64, 48}},
                               {{33, 21}, {1, 1}},   {{1, 1}, {1, 1}},      {{640, 9}, {13, 2}},
                               {{29, 31}, {28, 30}}, {{300, 200}, {37, 23}}};

TEST(ResampleYuvBlock, ExactLevelsMatchTheAreaAverage) {
    // Level 1 is left out because it is not exact; the chroma test below allows it an error of 3.
    for (int level : {0, 2}) {
        for (const auto& pair : kReductions) {
            CYUV src(pair[0].w, pair[0].h, kFormatYuv444), dst(pair[1].w, pair[1].h, kFormatYuv444);
            FillRandom(src, uint32_t(pair[0].w * 31 + pair[1].h));
            // The tables are indexed by level, take the target first, and return 1 on success and
            // 0 on refusal.
            ASSERT_EQ(g_resampleYuvBlock[level](&dst, &src), 1);
            for (int ty = 0; ty < dst.height; ++ty)
                for (int tx = 0; tx < dst.width; ++tx) {
                    const double v = ExactAverage(src.yPlane, src.yPitch, 1, 0, src.width, src.height,
                                                  dst.width, dst.height, tx, ty);
                    // An average such as 15.5 may be rounded to 15 or 16, and the doubles here
                    // cannot settle it, so such samples are skipped.
                    if (std::abs(v - std::floor(v) - 0.5) < 1e-6)
                        continue;  // a tie: either rounding is right
                    ASSERT_EQ(dst.yPlane[ty * dst.yPitch + tx], int(v + 0.5))
                        << pair[0].w << "x" << pair[0].h << " -> " << pair[1].w << "x" << pair[1].h << " at "
                        << tx << "," << ty;
                }
        }
    }
}

TEST(ResampleYuvBlock, ChromaPlanesAreAveragedOverTheirOwnSpans) {
    for (int level : kAllLevels) {
        CYUV src(16, 16, kFormatYuv420), dst(8, 8, kFormatYuv420);
        FillRandom(src, 5);
        ASSERT_EQ(g_resampleYuvBlock[level](&dst, &src), 1);
        for (int cy = 0; cy < 4; ++cy)
            for (int cx = 0; cx < 4; ++cx) {
                // The chroma planes are 8 x 8 and 4 x 4, so each target sample is the mean of 2 x
                // 2 source samples. An error of 0.5 is plain rounding; level 1 may be off by 3.
                const double v = ExactAverage(src.uPlane, src.uPitch, 1, 0, 8, 8, 4, 4, cx, cy);
                EXPECT_NEAR(dst.uPlane[cy * dst.uPitch + cx], v, level == 1 ? 3.0 : 0.5) << level;
            }
        // Same size as the other target but a different layout, so the call must return 0.
        CYUV other(8, 8, kFormatYuv444);
        EXPECT_EQ(g_resampleYuvBlock[level](&other, &src), 0);  // layouts must match
    }
}

// Fixed point rounds down at every step: the result lies within [exact - 3, exact + 1].
TEST(ResampleRgbBlock, FixedPointLevelsStayNearTheAreaAverage) {
    // Level 0 is missing because for RGB it picks the nearest sample instead of averaging; it has
    // its own test below.
    for (int level : {1, 2}) {
        for (const auto& pair : kReductions) {
            for (bool smooth : {false, true}) {
                // The target has 16-byte aligned rows and the source does not, so mixing up the
                // two strides would show.
                CDIB src(32, pair[0].w, pair[0].h, false), dst(32, pair[1].w, pair[1].h, true);
                smooth ? FillSmooth(src) : FillRandom(src, uint32_t(pair[0].h * 7 + pair[1].w));
                ASSERT_EQ(g_resampleRgbBlock[level](&dst, &src), 1);
                int worst = 0;
                for (int ty = 0; ty < dst.height; ++ty)
                    for (int tx = 0; tx < dst.width; ++tx)
                        for (int c = 0; c < 4; ++c) {
                            const double v = ExactAverage(src.pixels, src.stride, 4, c, src.width, src.height,
                                                          dst.width, dst.height, tx, ty);
                            const int got = dst.pixels[ty * dst.stride + tx * 4 + c];
                            ASSERT_GE(got, std::floor(v) - 3) << pair[0].w << "x" << pair[0].h << " c" << c;
                            ASSERT_LE(got, std::ceil(v) + 1) << pair[0].w << "x" << pair[0].h;
                            // The cast drops the fraction, so the limit of 3 below means an error
                            // of less than 4.
                            worst = std::max(worst, int(std::abs(got - v)));
                        }
                EXPECT_LE(worst, 3);
            }
        }
    }
}

TEST(ResampleRgbBlock, RowOfFourToTwoAndThreeToTwo) {
    for (int level : {1, 2}) {
        CDIB src(32, 4, 1, false), dst(32, 2, 1, false);
        const uint8_t row[4] = {10, 20, 30, 40};
        // All four bytes of a pixel get the same value, so checking its first byte is enough.
        for (int x = 0; x < 4; ++x)
            std::memset(src.pixels + 4 * x, row[x], 4);
        ASSERT_EQ(g_resampleRgbBlock[level](&dst, &src), 1);
        EXPECT_EQ(dst.pixels[0], 15);
        EXPECT_EQ(dst.pixels[4], 35);
        CDIB src3(32, 3, 1, false);
        const uint8_t row3[3] = {0, 90, 180};
        for (int x = 0; x < 3; ++x)
            std::memset(src3.pixels + 4 * x, row3[x], 4);
        ASSERT_EQ(g_resampleRgbBlock[level](&dst, &src3), 1);
        // Exact: 30 and 150; the fixed-point spans round down.
        EXPECT_EQ(dst.pixels[0], 29);
        EXPECT_EQ(dst.pixels[4], 149);
    }
    // The planar kernels reach the exact means at each level here, since with a ratio of 2 each
    // target sample covers two whole source samples.
    for (int level : kAllLevels) {
        CYUV src(4, 1, kFormatYuv444), dst(2, 1, kFormatYuv444);
        const uint8_t row[4] = {10, 20, 30, 40};
        std::memcpy(src.yPlane, row, 4);
        ASSERT_EQ(g_resampleYuvBlock[level](&dst, &src), 1);
        EXPECT_EQ(dst.yPlane[0], 15);
        EXPECT_EQ(dst.yPlane[1], 35);
    }
}

TEST(ResampleRgbBlock, LinearEnlargement) {
    CDIB src(32, 2, 1, false), dst(32, 4, 1, false);
    std::memset(src.pixels + 4, 255, 4);
    ASSERT_EQ(g_resampleRgbBlock[1](&dst, &src), 1);
    // The step is 0.5, giving positions 0, 0.5, 1 and 1.5. At 0.5 the value is (255 x 32768) >> 16
    // = 127. From position 1 on there is no right neighbour, so the last sample is repeated
    // instead of blended.
    const uint8_t expected[4] = {0, 127, 255, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.pixels[4 * x], expected[x]) << x;
}

TEST(ResampleRgbBlock, LinearEnlargementFollowsItsFormulaInBothDirections) {
    // The source is 3 x 2. Width 3 exercises the path that copies rows; no target height equals 2,
    // so the vertical step always runs.
    for (const Size to : {Size{9, 7}, Size{5, 3}, Size{3, 11}, Size{16, 16}}) {
        CDIB src(32, 3, 2, false), dst(32, to.w, to.h, false);
        FillRandom(src, 12);
        ASSERT_EQ(g_resampleRgbBlock[1](&dst, &src), 1);
        auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
            // The weights add up to 65535, not 65536, and each product is cut off on its own. So
            // even f = 0 loses one: (200 x 65535) >> 16 = 199. The kernels must show the same
            // loss, as the comparison is exact.
            return ((b * f) >> 16) + ((a * (65535 - f)) >> 16);
        };
        // Horizontal first (or a copy at equal widths), then vertical between rows floor(p), floor(p) + 1.
        auto horizontal = [&](int row, int x, int c) -> uint32_t {
            const uint8_t* s = src.pixels + row * src.stride;
            if (to.w == 3) return s[x * 4 + c];
            // A 16.16 fixed-point position whose step is cut to a whole number. For 9 columns the
            // step is 196608 / 9 = 21845, and column 8 lies at 174760, which is sample 2 plus a
            // fraction.
            const uint64_t p = uint64_t(x) * ((3u << 16) / uint32_t(to.w));
            const int i = int(p >> 16);
            // The last source sample is taken unchanged, without the loss that a blend brings.
            return i <= 1 ? lerp(s[i * 4 + c], s[(i + 1) * 4 + c], uint32_t(p & 0xFFFF)) : s[2 * 4 + c];
        };
        for (int y = 0; y < to.h; ++y)
            for (int x = 0; x < to.w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const uint64_t p = uint64_t(y) * ((2u << 16) / uint32_t(to.h));
                    // Unlike the columns, the last row is blended with itself instead of copied,
                    // so it loses up to one level: 200 at half way gives 100 + 99 = 199.
                    const int i = int(p >> 16), i1 = std::min(i + 1, 1);
                    const uint32_t expected =
                        lerp(horizontal(i, x, c), horizontal(i1, x, c), uint32_t(p & 0xFFFF));
                    ASSERT_EQ(dst.pixels[y * dst.stride + x * 4 + c], expected)
                        << to.w << "x" << to.h << " " << x << "," << y;
                }
    }
}

TEST(ResampleRgbBlock, NearestNeighbourTakesTheSampleUnderTheCentre) {
    for (const auto& pair : kReductions) {
        for (int bits : {24, 32}) {
            // Target width and height are swapped on purpose: the pair 100 x 7 and 33 x 7 becomes
            // a target of 7 x 33, which shrinks across and enlarges down.
            CDIB src(bits, pair[0].w, pair[0].h, false),
                dst(bits, pair[1].h, pair[1].w, false);  // enlarges too
            FillRandom(src, 3);
            ASSERT_EQ(g_resampleRgbBlock[0](&dst, &src), 1);
            const int b = bits / 8;
            for (int y = 0; y < dst.height; ++y)
                for (int x = 0; x < dst.width; ++x) {
                    // All in whole numbers: from 4 to 2 samples, (2 + 0) / 2 = 1 and (2 + 4) / 2 =
                    // 3. The result stays below src.width for each x, so no clamping is needed.
                    const int sx = (src.width / 2 + x * src.width) / dst.width;
                    const int sy = (src.height / 2 + y * src.height) / dst.height;
                    ASSERT_EQ(std::memcmp(dst.pixels + y * dst.stride + x * b,
                                          src.pixels + sy * src.stride + sx * b, size_t(b)),
                              0);
                }
        }
    }
}

TEST(ResampleRgbBlock, EqualSizesReturnTheSource) {
    for (int level : kAllLevels) {
        CDIB src(32, 13, 7, false), dst(32, 13, 7, true);
        FillRandom(src, 9);
        ASSERT_EQ(g_resampleRgbBlock[level](&dst, &src), 1);
        // 52 bytes are the 13 pixels of a row. The strides differ (52 and 64), so rows are
        // compared one at a time and the target's padding is not looked at.
        for (int y = 0; y < 7; ++y)
            ASSERT_EQ(std::memcmp(dst.pixels + y * dst.stride, src.pixels + y * src.stride, 52), 0);
    }
}

TEST(ResampleRgbBlock, TwentyFourBitTargetKeepsItsRowPadding) {
    CDIB src(24, 40, 30, false), dst(24, 7, 5, true);  // stride 32, pixels 21 bytes per row
    FillRandom(src, 4);
    // A marker in every target byte shows afterwards which ones the kernel wrote. Bytes 21 to 31
    // of each row must still hold it.
    std::memset(dst.pixels, 0xA5, size_t(dst.size));
    ASSERT_EQ(g_resampleRgbBlock[1](&dst, &src), 1);
    for (int y = 0; y < 5; ++y)
        for (int b = 21; b < 32; ++b)
            ASSERT_EQ(dst.pixels[y * 32 + b], 0xA5);
}

TEST(ResampleRgbBlock, EightBitTargetsAreResampledNotIgnored) {
    for (int level : kAllLevels) {
        CDIB src(8, 4, 1, false), dst(8, 2, 1, false);
        const uint8_t row[4] = {10, 20, 30, 40};
        std::memcpy(src.pixels, row, 4);
        ASSERT_EQ(g_resampleRgbBlock[level](&dst, &src), 1) << level;
        // Level 0 takes sample (2 + 0) / 2 = 1, which is 20; the other levels average 10 and 20.
        EXPECT_EQ(dst.pixels[0], level == 0 ? 20 : 15);
        CDIB src24(24, 4, 1, false);
        EXPECT_EQ(g_resampleRgbBlock[level](&dst, &src24), level == 0 ? 0 : 0) << "no conversion into 8 bits";
    }
}

TEST(ResampleRgbBlock, BlocksWithoutPixelsFail) {
    // Too large to allocate, so its pixels are null. The kernels must return 0 instead of reading
    // through that pointer.
    CDIB none(32, 100000, 100000, false);
    CDIB dst(32, 4, 4, false);
    for (int level : kAllLevels)
        EXPECT_EQ(g_resampleRgbBlock[level](&dst, &none), 0);
}

// A row source that records what it was asked for and serves a gradient.
struct Recorder {
    int width;
    // Row numbers in the order of the calls, repeats included.
    std::vector<int> asked;
    static void Rgb(void* context, RgbRowRecord* record, int row) {
        // The callbacks are static and receive their object through the context pointer, which
        // lets them be passed as plain functions. The context must therefore be a Recorder.
        auto* self = static_cast<Recorder*>(context);
        self->asked.push_back(row);
        for (int x = 0; x < self->width * 4; ++x)
            record->row[x] = uint8_t(row + x);
    }
    static void Yuv(void* context, YuvRowRecord* record, int row) {
        auto* self = static_cast<Recorder*>(context);
        self->asked.push_back(row);
        for (int x = 0; x < self->width; ++x) {
            // Luma grows by 2 per row and 1 per column, U equals the row number and V mirrors it.
            // The mean over a span of rows can thus be read off directly. U and V are served at
            // full width, one sample per luma column.
            record->y[x] = uint8_t(row * 2 + x);
            record->u[x] = uint8_t(row);
            record->v[x] = uint8_t(255 - row);
        }
    }
};

TEST(ResampleRows, RowsAreAskedInOrderAndOnceMoreAtTheEnd) {
    std::vector<int> every;
    for (int i = 0; i < 100; ++i)
        every.push_back(i);
    // The last row is requested a second time when the kernel finishes. A row source must accept
    // that and cannot assume strictly rising row numbers.
    every.push_back(99);
    for (int level : kAllLevels) {
        Recorder rec{8, {}};
        CDIB target(32, 8, 10, false);
        ASSERT_EQ(g_resampleRgbRows[level](8, 100, &target, Recorder::Rgb, &rec), 1);
        if (level == 0) {
            // Nearest neighbour asks only for the rows it uses: (50 + 10 rows x 100) / 10 style
            // steps start at 5 and rise by 10 up to 95, followed by the closing request for 99.
            EXPECT_EQ(rec.asked, (std::vector<int>{5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 99}));
        } else {
            EXPECT_EQ(rec.asked, every) << level;
        }
        Recorder yuvRec{8, {}};
        CYUV yuv(8, 10, kFormatYuv420);
        ASSERT_EQ(g_resampleYuvRows[level](8, 100, &yuv, Recorder::Yuv, &yuvRec), 1);
        // Planar targets are averaged at level 0 too, so here each level needs all the rows.
        EXPECT_EQ(yuvRec.asked, every) << level;
    }
}

TEST(ResampleRows, YuvChromaOfOddRowsComesFromTheirOwnSpan) {
    for (int level : kAllLevels) {
        Recorder rec{16, {}};
        CYUV yuv(8, 4, kFormatYuv420);
        ASSERT_EQ(g_resampleYuvRows[level](16, 8, &yuv, Recorder::Yuv, &rec), 1);
        // Target row 1 spans source rows 2 and 3 (U = 2, 3): chroma row 0 is their mean 2.5.
        EXPECT_NEAR(yuv.uPlane[0], 2.5, 1.0) << level;
        // Chroma row 1 belongs to target row 3, which spans source rows 6 and 7, so U averages
        // 6.5.
        EXPECT_NEAR(yuv.uPlane[yuv.uPitch], 6.5, 1.0) << level;
        // V is 255 minus the row number: 255 - 2.5 = 252.5 for source rows 2 and 3.
        EXPECT_NEAR(yuv.vPlane[0], 252.5, 1.5) << level;
        // Luma: 2 x 2 means of row * 2 + x.
        EXPECT_NEAR(yuv.yPlane[0], (0 + 1 + 2 + 3) / 4.0 + 0.5, 1.6) << level;
    }
}

TEST(ResampleRows, FixedLevelTurnsRowSourceFailuresIntoInternalErrors) {
    CDIB target(32, 4, 4, false);
    // The source throws on its first call, whatever the row. The exception must not leave the
    // kernel as a std::runtime_error: at this level callers get EMyInternalError. The context can
    // be null because the lambda ignores it.
    auto throwing = [](void*, RgbRowRecord*, int) { throw std::runtime_error("decoder failed"); };
    EXPECT_THROW(g_resampleRgbRows[1](8, 8, &target, throwing, nullptr), EMyInternalError);
}

}  // namespace
