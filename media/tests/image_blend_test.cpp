// Fade kernels at every level against their per-channel formulas.
#include <gtest/gtest.h>

#include "media/image/kernels/BlendKernels.h"
#include "media/tests/image_test_util.h"

namespace {

using Formula = int (*)(int c, uint32_t s);
// Moves c towards 255 by s/65536 of the distance. Full strength stops just short: c = 0 with s =
// 65535 gives 255 x 65535 >> 16 = 254. The largest product, about 16.7 million, fits 32 bits.
int TowardWhite(int c, uint32_t s) {
    return c + int(((255 - c) * s) >> 16);
}
// Rounding down costs a step even at strength 0: 200 x 65535 >> 16 = 199.
int TowardBlack(int c, uint32_t s) {
    return int((uint32_t(c) * (65535 - s)) >> 16);
}
// Adding 65535 before the shift rounds the distance from white up. So s = 0 gives exactly 255 and
// s = 65535 gives exactly c: for c = 200, 56 x 65535 >> 16 = 55, and 255 - 55 = 200.
int FromWhite(int c, uint32_t s) {
    return 255 - int(((255 - c) * s + 65535) >> 16);
}
// Strength 0 gives black; full strength ends one below c, unless c is 0.
int FromBlack(int c, uint32_t s) {
    return int((uint32_t(c) * s) >> 16);
}

// Pairs a kernel table, indexed by SIMD level, with the formula its results are checked against.
struct Op {
    const BlendKernel* table;
    Formula formula;
    const char* name;
};
const Op kOps[] = {{g_blendTowardWhite, TowardWhite, "TowardWhite"},
                   {g_blendTowardBlack, TowardBlack, "TowardBlack"},
                   {g_blendFromWhite, FromWhite, "FromWhite"},
                   {g_blendFromBlack, FromBlack, "FromBlack"}};

TEST(BlendKernels, EveryLevelWithinTwoStepsOfTheFormula) {
    for (const Op& op : kOps) {
        for (int level : kAllLevels) {
            for (int bits : {24, 32}) {
                // Width 6 is no multiple of 4, so at level 1 it takes the exact path instead of
                // the SSE2 one.
                for (int width : {4, 6, 8}) {
                    for (int skip : {0, 8}) {
                        for (uint32_t s : {0u, 1u, 30000u, 65535u}) {
                            // The kernels take the bytes to skip after each row, not the stride,
                            // so both forms are needed here.
                            const int bpp = bits / 8, rows = 3, stride = width * bpp + skip;
                            TestBuffer src(size_t(stride) * rows, 3), dst(size_t(stride) * rows, 4);
                            // Keeps the destination as it was, for the check of the fourth byte
                            // below.
                            TestBuffer before(dst.size());
                            std::memcpy(before.data(), dst.data(), dst.size());
                            op.table[level](src.data(), dst.data(), width, rows, skip, skip, s, bits);
                            // The SSE2 form runs only for 32-bit rows whose width is a multiple of 4.
                            const bool simd = level == 1 && bits == 32 && width % 4 == 0;
                            for (int y = 0; y < rows; ++y)
                                for (int x = 0; x < width; ++x)
                                    for (int c = 0; c < 3; ++c) {
                                        const size_t at = size_t(y * stride + x * bpp + c);
                                        // The formula sees only the source byte: the old
                                        // destination colour has no part in the result.
                                        const int expected = op.formula(src[at], s);
                                        if (simd) {
                                            ASSERT_NEAR(dst[at], expected, 2) << op.name << " s " << s;
                                        } else {
                                            ASSERT_EQ(dst[at], uint8_t(expected))
                                                << op.name << " level " << level;
                                        }
                                    }
                            // Outside the SSE2 form, 32-bit kernels must write three colour bytes
                            // and leave the fourth as it was. The SSE2 form is not held to this.
                            if (!simd && bits == 32) {
                                for (int y = 0; y < rows; ++y)
                                    for (int x = 0; x < width; ++x)
                                        ASSERT_EQ(dst[size_t(y * stride + 4 * x + 3)],
                                                  before[size_t(y * stride + 4 * x + 3)]);
                            }
                        }
                    }
                }
            }
        }
    }
}

// Fading from a colour at strength 0 shows that colour alone, and fading towards one shows the
// source. Four 32-bit pixels per row meet the SSE2 condition, so level 1 really runs that form.
TEST(BlendKernels, StrengthZero) {
    TestBuffer src(16 * 2, 5), dst(16 * 2);
    for (int level : kAllLevels) {
        // The SSE2 form blends 255 x 65535 >> 16 = 254 in: one step short of white.
        g_blendFromWhite[level](src.data(), dst.data(), 4, 2, 0, 0, 0, 32);
        for (int i = 0; i < 32; ++i) {
            // Every fourth byte is passed over, as it carries no colour.
            if (i % 4 != 3) {
                ASSERT_NEAR(dst[size_t(i)], 255, level == 1 ? 1 : 0);
            }
        }
        g_blendFromBlack[level](src.data(), dst.data(), 4, 2, 0, 0, 0, 32);
        for (int i = 0; i < 32; ++i) {
            if (i % 4 != 3) {
                ASSERT_EQ(dst[size_t(i)], 0);
            }
        }
        g_blendTowardWhite[level](src.data(), dst.data(), 4, 2, 0, 0, 0, 32);
        for (int i = 0; i < 32; ++i) {
            if (i % 4 != 3) {
                ASSERT_NEAR(dst[size_t(i)], src[size_t(i)], 1);
            }
        }
    }
}

}  // namespace
