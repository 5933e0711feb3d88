// The inverse DCT family: anchors of the plain members, the decimating members against the mean of the
// exact transform, and the SSE2 member against the plain one (they round differently by design).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "playback/mpeg/MpegIdct.h"

namespace {

using Block = std::array<std::int16_t, 64>;

struct alignas(16) AlignedBlock {
    Block values{};
};

AlignedBlock WithCoefficient(int position, int value) {
    AlignedBlock b;
    b.values[static_cast<std::size_t>(position)] = static_cast<std::int16_t>(value);
    return b;
}

// The exact 2-D inverse DCT of ISO/IEC 13818-2 Annex A in double precision.
std::array<double, 64> ExactIdct(const Block& coefficients) {
    const double pi = std::acos(-1.0);
    std::array<double, 64> out{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double cu = u ? 1 : std::sqrt(0.5), cv = v ? 1 : std::sqrt(0.5);
                    sum += cu * cv * coefficients[static_cast<std::size_t>(8 * v + u)] *
                           std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
                }
            out[static_cast<std::size_t>(8 * y + x)] = sum / 4;
        }
    return out;
}

// Sparse blocks like those of real pictures: a DC and a few low-frequency coefficients.
Block RandomBlock(std::mt19937& random) {
    Block b{};
    std::uniform_int_distribution<int> dc(-1024, 1023), ac(-200, 200), position(1, 63), count(0, 10);
    b[0] = static_cast<std::int16_t>(dc(random));
    for (int i = count(random); i > 0; --i)
        b[static_cast<std::size_t>(position(random))] = static_cast<std::int16_t>(ac(random) / (1 + i));
    return b;
}

TEST(MpegVideoIdctTest, DcAnchorsOfThePlainMembers) {
    struct Case {
        mpeg::IdctKernel kernel;
        int dc;
        int samples;
        int expected;
    };
    const Case cases[] = {{mpeg::Idct8x8, 64, 64, 8},        {mpeg::Idct8x8, 8, 64, 1},
                          {mpeg::Idct8x8, -8, 64, -1},       {mpeg::Idct8x8, 4095, 64, 255},
                          {mpeg::Idct8x8Sse2, 64, 64, 8},    {mpeg::Idct8x8Sse2, 4095, 64, 255},
                          {mpeg::IdctHalf, 64, 16, 8},       {mpeg::IdctHalfSse2, 64, 16, 8},
                          {mpeg::IdctQuarterSse2, 64, 4, 8}, {mpeg::IdctQuarter, 64, 4, 8}};
    for (const Case& c : cases) {
        AlignedBlock b = WithCoefficient(0, c.dc);
        c.kernel(b.values.data());
        for (int i = 0; i < c.samples; ++i)
            EXPECT_EQ(b.values[static_cast<std::size_t>(i)], c.expected) << "DC " << c.dc << " sample " << i;
    }
}

// Blocks no encoder makes (every coefficient at the 12-bit limits, signs alternating in the worst pattern)
// drive the sums of the plain transforms past 32 bits unless they widen; the sanitizer catches an overflow,
// and the 8x8 result stays within the clip range.
TEST(MpegVideoIdctTest, ExtremeBlocksStayWithinTheArithmetic) {
    for (int pattern = 0; pattern < 4; ++pattern) {
        AlignedBlock b8, half, quarter;
        for (int i = 0; i < 64; ++i) {
            const bool negative = ((i >> (pattern & 1 ? 3 : 0)) ^ (pattern >> 1) ^ i) & 1;
            const auto value = static_cast<std::int16_t>(negative ? -2048 : 2047);
            b8.values[static_cast<std::size_t>(i)] = half.values[static_cast<std::size_t>(i)] =
                quarter.values[static_cast<std::size_t>(i)] = value;
        }
        mpeg::Idct8x8(b8.values.data());
        mpeg::IdctHalf(half.values.data());
        mpeg::IdctQuarter(quarter.values.data());
        for (const std::int16_t v : b8.values) {
            EXPECT_GE(v, -256);
            EXPECT_LE(v, 255);
        }
    }
}

TEST(MpegVideoIdctTest, HalfKernelIgnoresFrequencyFour) {
    for (int position : {4, 32}) {
        AlignedBlock b = WithCoefficient(position, 300);
        mpeg::IdctHalf(b.values.data());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(b.values[static_cast<std::size_t>(i)], 0) << position;
    }
}

// Each decimated sample is the mean of the samples of the exact transform it covers. Both passes shift
// without a rounding bias, so a sample may lie up to about one and a half below the mean, never above it by
// more than rounding noise.
TEST(MpegVideoIdctTest, DecimatingKernelsGiveTheMeansOfTheFullTransform) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 300; ++trial) {
        const Block coefficients = RandomBlock(random);
        const auto exact = ExactIdct(coefficients);
        for (const int n : {4, 2}) {
            AlignedBlock b{coefficients};
            (n == 4 ? mpeg::IdctHalf : mpeg::IdctQuarter)(b.values.data());
            const int span = 8 / n;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    double mean = 0;
                    for (int dy = 0; dy < span; ++dy)
                        for (int dx = 0; dx < span; ++dx)
                            mean += exact[static_cast<std::size_t>(8 * (y * span + dy) + x * span + dx)];
                    mean /= span * span;
                    const double value = b.values[static_cast<std::size_t>(n * y + x)];
                    EXPECT_LE(value, mean + 0.1) << "n " << n << " trial " << trial;
                    EXPECT_GE(value, mean - 1.5) << "n " << n << " trial " << trial;
                }
        }
    }
}

// The SSE2 decimating members use the plain members' constants and shifts and differ from them only where
// a 16-bit intermediate saturates, which the coefficients of pictures do not reach.
TEST(MpegVideoIdctTest, DecimatingSse2MembersMatchThePlainOnes) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 2000; ++trial) {
        const Block coefficients = RandomBlock(random);
        AlignedBlock plainHalf{coefficients}, sse2Half{coefficients}, plainQuarter{coefficients},
            sse2Quarter{coefficients};
        mpeg::IdctHalf(plainHalf.values.data());
        mpeg::IdctHalfSse2(sse2Half.values.data());
        mpeg::IdctQuarter(plainQuarter.values.data());
        mpeg::IdctQuarterSse2(sse2Quarter.values.data());
        ASSERT_TRUE(
            std::equal(plainHalf.values.begin(), plainHalf.values.begin() + 16, sse2Half.values.begin()))
            << "trial " << trial;
        ASSERT_TRUE(std::equal(plainQuarter.values.begin(), plainQuarter.values.begin() + 4,
                               sse2Quarter.values.begin()))
            << "trial " << trial;
    }
}

// The plain member follows its own rounding at every stage and the SSE2 member computes the transform with
// 14-bit constants: they need not agree bit for bit, but stay within one of each other and of the exact
// transform (clipped to -256..255 like the plain member).
TEST(MpegVideoIdctTest, PlainAndSse2MembersAgreeWithinOne) {
    std::mt19937 random(11);
    int differing = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const Block coefficients = RandomBlock(random);
        AlignedBlock plain{coefficients}, sse2{coefficients};
        mpeg::Idct8x8(plain.values.data());
        mpeg::Idct8x8Sse2(sse2.values.data());
        const auto exact = ExactIdct(coefficients);
        for (std::size_t i = 0; i < 64; ++i) {
            ASSERT_LE(std::abs(plain.values[i] - sse2.values[i]), 1) << "trial " << trial << " sample " << i;
            const double clipped = std::clamp(exact[i], -256.0, 255.0);
            ASSERT_LE(std::abs(sse2.values[i] - clipped), 1.0) << "trial " << trial << " sample " << i;
            differing += plain.values[i] != sse2.values[i];
        }
    }
    RecordProperty("differing_samples", differing);
}

}  // namespace
