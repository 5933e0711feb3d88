// The inverse DCT family: anchors of the plain members, the decimating members against the mean of the
// exact transform, and the SSE2 member against the plain one (they round differently by design).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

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

// The accuracy test of IEEE Std 1180-1990 for 8x8 inverse DCTs: random sample blocks in three ranges, each
// also negated, go through the exact forward DCT (rounded, clipped to 12 bits); the member's inverse is
// compared with the exact inverse (rounded, clipped to 9 bits) over 10,000 blocks.
class Ieee1180 {
  public:
    struct Errors {
        int peak = 0;
        double worstPixelSquared = 0, overallSquared = 0, worstPixelMean = 0, overallMean = 0;
    };

    static Errors Measure(mpeg::IdctKernel kernel, int low, int high, int sign) {
        Ieee1180 generator;
        std::array<long long, 64> errorSum{}, squaredSum{};
        Errors e;
        constexpr int kBlocks = 10000;
        for (int n = 0; n < kBlocks; ++n) {
            std::array<double, 64> samples{};
            for (double& s : samples)
                s = sign * generator.Next(low, high);
            AlignedBlock coefficients;
            const auto forward = Transform(samples, true);
            for (int i = 0; i < 64; ++i)
                coefficients.values[i] =
                    static_cast<std::int16_t>(std::clamp(std::lround(forward[i]), -2048L, 2047L));
            std::array<double, 64> asDouble{};
            std::copy(coefficients.values.begin(), coefficients.values.end(), asDouble.begin());
            const auto exact = Transform(asDouble, false);
            kernel(coefficients.values.data());
            for (int i = 0; i < 64; ++i) {
                const long reference = std::clamp(std::lround(exact[i]), -256L, 255L);
                const int error = coefficients.values[i] - static_cast<int>(reference);
                e.peak = std::max(e.peak, std::abs(error));
                errorSum[i] += error;
                squaredSum[i] += error * error;
            }
        }
        long long totalError = 0, totalSquared = 0;
        for (int i = 0; i < 64; ++i) {
            e.worstPixelMean =
                std::max(e.worstPixelMean, std::abs(static_cast<double>(errorSum[i])) / kBlocks);
            e.worstPixelSquared = std::max(e.worstPixelSquared, static_cast<double>(squaredSum[i]) / kBlocks);
            totalError += errorSum[i];
            totalSquared += squaredSum[i];
        }
        e.overallMean = std::abs(static_cast<double>(totalError)) / (64.0 * kBlocks);
        e.overallSquared = static_cast<double>(totalSquared) / (64.0 * kBlocks);
        return e;
    }

  private:
    // The standard's random generator: uniform integers in [-low, high].
    int Next(int low, int high) {
        state_ = state_ * 1103515245u + 12345u;
        const double x = static_cast<double>(state_ & 0x7FFFFFFEu) / 0x7FFFFFFF * (low + high + 1);
        return static_cast<int>(x) - low;
    }

    // The separable exact DCT (forward) or inverse DCT in double precision.
    static std::array<double, 64> Transform(const std::array<double, 64>& in, bool forward) {
        static const auto kBasis = [] {
            std::array<double, 64> c{};  // c[8 * k + x] = C(k) / 2 cos((2x + 1) k pi / 16)
            const double pi = std::acos(-1.0);
            for (int k = 0; k < 8; ++k)
                for (int x = 0; x < 8; ++x)
                    c[8 * k + x] = (k ? 0.5 : 0.5 * std::sqrt(0.5)) * std::cos((2 * x + 1) * k * pi / 16);
            return c;
        }();
        const auto basis = [&](int freq, int pos) {
            return kBasis[static_cast<std::size_t>(8 * freq + pos)];
        };
        std::array<double, 64> rows{}, out{};
        for (int r = 0; r < 8; ++r)
            for (int j = 0; j < 8; ++j) {
                double sum = 0;
                for (int i = 0; i < 8; ++i)
                    sum += in[8 * r + i] * (forward ? basis(j, i) : basis(i, j));
                rows[8 * r + j] = sum;
            }
        for (int c = 0; c < 8; ++c)
            for (int j = 0; j < 8; ++j) {
                double sum = 0;
                for (int i = 0; i < 8; ++i)
                    sum += rows[8 * i + c] * (forward ? basis(j, i) : basis(i, j));
                out[8 * j + c] = sum;
            }
        return out;
    }

    std::uint32_t state_ = 1;
};

TEST(MpegVideoIdctTest, FullMembersMeetTheIeee1180AccuracyLimits) {
    struct Member {
        const char* name;
        mpeg::IdctKernel kernel;
    };
    struct Range {
        int low, high;
    };
    for (const Member& member : {Member{"plain", mpeg::Idct8x8}, Member{"sse2", mpeg::Idct8x8Sse2}})
        for (const Range range : {Range{256, 255}, Range{5, 5}, Range{300, 300}})
            for (const int sign : {1, -1}) {
                SCOPED_TRACE(std::string(member.name) + " range " + std::to_string(range.low) + " sign " +
                             std::to_string(sign));
                const auto e = Ieee1180::Measure(member.kernel, range.low, range.high, sign);
                EXPECT_LE(e.peak, 1);
                EXPECT_LE(e.worstPixelSquared, 0.06);
                EXPECT_LE(e.overallSquared, 0.02);
                EXPECT_LE(e.worstPixelMean, 0.015);
                EXPECT_LE(e.overallMean, 0.0015);
            }
    for (const mpeg::IdctKernel kernel : {mpeg::Idct8x8, mpeg::Idct8x8Sse2}) {
        AlignedBlock zero;
        kernel(zero.values.data());
        EXPECT_EQ(zero.values, Block{}) << "a block of zeros stays zero";
    }
}
