// Weighted prediction: worked values of 8-298..8-301 and agreement of the vector forms with the plain ones
// over the whole range of explicit weights, offsets and denominators.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "h264/pipeline/WeightedPrediction.h"
#include "h264/pipeline/WeightedPredictionAvx2.h"

namespace {

// Checks the weighting kernels, which change a block of samples in place, through one table of
// function pointers with the block width each handles. Two tests run fixed cases through the table
// and look at one result sample plus samples that must stay untouched. The third feeds random
// blocks and parameters to each entry and requires the same whole block as the plain entry of
// equal width, so it relies on the fixed cases to pin down the plain arithmetic.
struct WeightForms {
    const char* name;
    int width;
    WeightUniKernel uni;
    WeightBiKernel bi;
};

// The plain forms must stay in front: VectorFormsEqualPlain takes the first entry of a given width
// as its reference.
std::vector<WeightForms> Forms() {
    std::vector<WeightForms> forms = {{"Plain16", 16, WeightUniPlain<16>, WeightBiPlain<16>},
                                      {"Plain8", 8, WeightUniPlain<8>, WeightBiPlain<8>},
                                      {"Plain4", 4, WeightUniPlain<4>, WeightBiPlain<4>},
                                      {"Plain2", 2, WeightUniPlain<2>, WeightBiPlain<2>}};
#if defined(__SSE2__)
    forms.push_back({"Sse2_16", 16, WeightUniSse2<16>, WeightBiSse2<16>});
    forms.push_back({"Sse2_8", 8, WeightUniSse2<8>, WeightBiSse2<8>});
    forms.push_back({"Sse2_4", 4, WeightUniSse2<4>, WeightBiSse2<4>});
#endif
#if defined(VISTRELLE_H264_AVX2)
    // Being compiled in is not enough; on a CPU without AVX2 these kernels would stop the test
    // with an illegal instruction.
    if (__builtin_cpu_supports("avx2")) {
        forms.push_back({"Avx2_16", 16, WeightUni16Avx2, WeightBi16Avx2});
        forms.push_back({"Avx2_8", 8, WeightUni8Avx2, WeightBi8Avx2});
    }
#endif
    return forms;
}

// Wider than the largest form, so even a 16-wide kernel leaves 8 columns per row where a stray
// write shows up.
constexpr int kStride = 24;
using Block = std::array<uint8_t, kStride * 16>;

struct UniCase {
    int sample, weight, logWD, offset, expected;
};

TEST(WeightedPredictionTest, OneListWorkedValues) {
    // The result is ((sample * weight + rounding) >> logWD) + offset, clipped to 0..255. For 255,
    // 127, 7, 127: 32385 + 64 = 32449, shifted to 253, plus 127 is 380, clipped to 255.
    const UniCase cases[] = {{100, 64, 6, -10, 90}, {100, 2, 0, 0, 200},     {200, 2, 0, 0, 255},
                             {100, -128, 7, 0, 0},  {255, 127, 7, 127, 255}, {1, 1, 1, 0, 1},
                             {3, 32, 5, 0, 3}};
    for (const WeightForms& form : Forms()) {
        for (const UniCase& c : cases) {
            Block block;
            block.fill(uint8_t(c.sample));
            // The kernel takes the rounding term ready made; logWD 0 needs its own branch because
            // a shift by -1 is undefined.
            const int rounding = c.logWD ? 1 << (c.logWD - 1) : 0;
            form.uni(block.data(), kStride, c.weight, rounding, c.logWD, c.offset, 4);
            EXPECT_EQ(block[kStride * 3 + form.width - 1], c.expected) << form.name << " sample " << c.sample;
            EXPECT_EQ(block[form.width], c.sample) << form.name << " wrote beyond its width";
            EXPECT_EQ(block[kStride * 4], c.sample) << form.name << " wrote beyond its rows";
        }
    }
}

struct BiCase {
    int a, b, w0, w1, logWD, offset, expected;
};

TEST(WeightedPredictionTest, TwoListWorkedValues) {
    // Both products share one shift of logWD + 1 with rounding 1 << logWD. First case: 320 + 416 +
    // 32 = 768, and 768 >> 6 = 12.
    const BiCase cases[] = {{10, 13, 32, 32, 5, 0, 12},       // implicit equal weights: the plain average
                            {200, 200, -100, -100, 1, 0, 0},  // the sum -39998 lies outside 16 bits
                            {255, 255, 127, 127, 0, 0, 255}, {255, 255, 127, 127, 7, -128, 125},
                            {100, 50, 64, 0, 6, 5, 55},      {0, 255, -128, 127, 7, 127, 254}};
    for (const WeightForms& form : Forms()) {
        for (const BiCase& c : cases) {
            Block dst, second;
            dst.fill(uint8_t(c.a));
            second.fill(uint8_t(c.b));
            // dst is both the first prediction and the destination, hence the refill for each
            // case.
            form.bi(dst.data(), kStride, second.data(), kStride, c.w0, c.w1, c.logWD, c.offset, 2);
            EXPECT_EQ(dst[kStride + form.width - 1], c.expected) << form.name << " " << c.a << "," << c.b;
            EXPECT_EQ(dst[kStride * 2], c.a) << form.name << " wrote beyond its rows";
        }
    }
}

TEST(WeightedPredictionTest, VectorFormsEqualPlain) {
    const auto forms = Forms();
    std::mt19937 random(17);
    std::uniform_int_distribution<int> sample(0, 255), weight(-128, 127), offset(-128, 127), logWD(0, 7);
    for (int round = 0; round < 3000; ++round) {
        Block start, second;
        for (auto& s : start)
            s = uint8_t(sample(random));
        for (auto& s : second)
            s = uint8_t(sample(random));
        const int w0 = weight(random), w1 = weight(random), o = offset(random), log = logWD(random);
        for (const WeightForms& form : forms) {
            const WeightForms& plain = *std::find_if(
                forms.begin(), forms.end(), [&](const WeightForms& f) { return f.width == form.width; });
            // Both copies start equal and the comparison spans the full stride, so a write past
            // the width fails too.
            Block expected = start, actual = start;
            plain.uni(expected.data(), kStride, w0, log ? 1 << (log - 1) : 0, log, o, 16);
            form.uni(actual.data(), kStride, w0, log ? 1 << (log - 1) : 0, log, o, 16);
            ASSERT_EQ(actual, expected) << form.name << " w " << w0 << " logWD " << log << " o " << o;
            // The one-list kernels overwrote both blocks, so the two-list check needs the start
            // samples again.
            expected = start;
            actual = start;
            plain.bi(expected.data(), kStride, second.data(), kStride, w0, w1, log, o, 16);
            form.bi(actual.data(), kStride, second.data(), kStride, w0, w1, log, o, 16);
            ASSERT_EQ(actual, expected)
                << form.name << " w " << w0 << "," << w1 << " logWD " << log << " o " << o;
        }
    }
}

}  // namespace
