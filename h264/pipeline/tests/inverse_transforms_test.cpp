// The inverse transforms: worked values of the standard's equations, saturation, the clearing of consumed
// coefficients, and agreement of every vector form with the plain one on random blocks of the full range.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "h264/pipeline/InverseTransforms.h"
#include "h264/pipeline/tests/KernelForms.h"

namespace {

// Runs interchangeable kernels over small pictures and checks both what they add to the samples
// and what they leave in the coefficients. Forms() builds one kernel table per form, and the
// parameterised fixture hands each table in turn to the tests with hand-worked values. The later
// tests use ForRandomBlocks instead, giving every form a copy of the same input and comparing
// whole pictures and whole coefficient arrays. The kernels change samples and coefficients in
// place, so each call needs a fresh Picture and Block64. The plain form has to stay first in
// Forms(), because the comparison takes its reference from there.
struct TransformKernels {
    HadamardKernel hadamard;
    // These share one signature (samples, stride, coefficients), which lets a test loop over them
    // as values of one type.
    TransformAddKernel add4x4, add8x8, dcOnly;
};

std::vector<KernelForm<TransformKernels>> Forms() {
    std::vector<KernelForm<TransformKernels>> forms = {
        {"Plain",
         {InverseHadamard4x4LumaDcPlain, InverseTransformAdd4x4Plain, InverseTransformAdd8x8Plain,
          DcOnlyAdd4x4Plain}}};
#if defined(VISTRELLE_H264_SSE2)
    // Added after the plain entry, and only where SSE2 is built in; elsewhere the parameterised
    // tests run for the plain form alone.
    forms.push_back({"Sse2",
                     {InverseHadamard4x4LumaDcSse2, InverseTransformAdd4x4Sse2, InverseTransformAdd8x8Sse2,
                      DcOnlyAdd4x4Sse2}});
#endif
    return forms;
}

constexpr int kStride = 16;

// Sixteen samples by eight rows: an 8x8 block at the origin fills the height and leaves eight
// columns to its right, where a stray write shows. at() does no range check, so x must stay below
// 16 and y below 8.
struct Picture {
    std::array<uint8_t, kStride * 8> samples;
    explicit Picture(uint8_t fill) { samples.fill(fill); }
    uint8_t at(int x, int y) const { return samples[y * kStride + x]; }
};

// The alignment puts c, the first member, on a 16-byte boundary, the width of an SSE2 register.
// The coefficients start at zero, so a test sets only those it is about; 64 of them serve an 8x8
// block or four 4x4 blocks.
struct alignas(16) Block64 {
    std::array<int16_t, 64> c = {};
};

class InverseTransformsTest : public testing::TestWithParam<KernelForm<TransformKernels>> {
  protected:
    const TransformKernels& k = GetParam().kernels;
};

struct DcCase {
    int16_t dc;
    // The change expected in every sample, (dc + 32) >> 6 with a shift that rounds down: 31 gives
    // 63 >> 6 = 0, 32 gives 64 >> 6 = 1, and -33 gives -1 >> 6 = -1.
    int added;
};

TEST_P(InverseTransformsTest, DcAloneAddsRoundedSixtyFourth) {
    for (const DcCase c : {DcCase{64, 1}, DcCase{32, 1}, DcCase{31, 0}, DcCase{-33, -1}, DcCase{640, 10}}) {
        SCOPED_TRACE(c.dc);
        for (const TransformAddKernel kernel : {k.add4x4, k.dcOnly}) {
            Picture picture(100);
            Block64 block;
            block.c[0] = c.dc;
            kernel(picture.samples.data(), kStride, block.c.data());
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(picture.at(x, y), 100 + c.added);
            EXPECT_EQ(picture.at(4, 0), 100);  // nothing beyond the block
            EXPECT_EQ(block.c[0], 0);
        }
        // The 8x8 form is checked apart from the loop above because it also changes the sample at
        // (4, 0), which the 4x4 forms must leave alone.
        Picture picture(100);
        Block64 block;
        block.c[0] = c.dc;
        k.add8x8(picture.samples.data(), kStride, block.c.data());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(picture.at(x, y), 100 + c.added);
        EXPECT_EQ(picture.at(8, 0), 100);
    }
}

TEST_P(InverseTransformsTest, FirstHorizontalFrequencyGivesTheStandardsBasis) {
    Picture picture(100);
    Block64 block;
    // Coefficients are stored column by column, element (x, y) at 4 * x + y. The row pass turns 64
    // into 64, 32, -32, -64; after adding 32 and shifting by 6 these become 1, 1, 0, -1, the same
    // in every row.
    block.c[4] = 64;  // element (1, 0)
    k.add4x4(picture.samples.data(), kStride, block.c.data());
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(picture.at(0, y), 101);
        EXPECT_EQ(picture.at(1, y), 101);
        EXPECT_EQ(picture.at(2, y), 100);
        EXPECT_EQ(picture.at(3, y), 99);
    }
    EXPECT_EQ(block.c[4], 0);
}

TEST_P(InverseTransformsTest, SumsSaturate) {
    // A DC of 640 adds 10, so 250 would reach 260 and is held at 255; -640 adds (-640 + 32) >> 6 =
    // -10, so 3 would reach -7 and is held at 0.
    for (const auto& [prediction, dc, expected] : {std::array<int, 3>{250, 640, 255}, {3, -640, 0}}) {
        for (const TransformAddKernel kernel : {k.add4x4, k.add8x8, k.dcOnly}) {
            Picture picture(static_cast<uint8_t>(prediction));
            Block64 block;
            block.c[0] = static_cast<int16_t>(dc);
            kernel(picture.samples.data(), kStride, block.c.data());
            // The last sample of a 4x4 block also lies inside an 8x8 one, so one position serves
            // all three kernels.
            EXPECT_EQ(picture.at(3, 3), expected);
        }
    }
}

TEST_P(InverseTransformsTest, DcOnlyLeavesTheOtherCoefficients) {
    Picture picture(100);
    Block64 block;
    block.c[0] = 64;
    // A nonzero neighbour shows that this kernel clears just the DC it consumes; a form that wiped
    // the whole block would fail here.
    block.c[5] = 7;
    k.dcOnly(picture.samples.data(), kStride, block.c.data());
    EXPECT_EQ(block.c[0], 0);
    EXPECT_EQ(block.c[5], 7);
}

TEST_P(InverseTransformsTest, LumaDcHadamardWritesRowByRow) {
    std::array<int16_t, 16> block = {};
    // The input is indexed by columns but the result by rows, so the sign change of H's second
    // column (1, 1, -1, -1) appears between indices 7 and 8. A result left in column order would
    // alternate in pairs instead.
    block[1] = 1;  // element (0, 1)
    k.hadamard(block.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[i], i < 8 ? 1 : -1) << i;
    // A single value at element (2, 0) spreads along the columns: result (x, y) = H[x][2].
    block = {};
    block[8] = 3;
    k.hadamard(block.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(block[4 * y + x], (x == 0 || x == 3) ? 3 : -3) << x << y;
}

// A DC that dequantises near the top of the 16-bit range still brightens the block in every form.
TEST_P(InverseTransformsTest, LargeDcStaysPositive) {
    Picture picture(0);
    Block64 block;
    // Adding the rounding 32 gives 32772, past the int16_t maximum of 32767. Wrapped to 16 bits it
    // would turn negative and leave the sample at 0, whereas 32772 >> 6 = 512 saturates to 255.
    block.c[0] = 32740;
    k.add4x4(picture.samples.data(), kStride, block.c.data());
    EXPECT_EQ(picture.at(2, 2), 255);
}

INSTANTIATE_TEST_SUITE_P(Forms, InverseTransformsTest, testing::ValuesIn(Forms()),
                         FormName<TransformKernels>);

// Calls check(input, start) on random coefficient blocks and pictures: small coefficients (conforming
// streams), then blocks spanning the whole 16-bit range (where the stages wrap), a third of them sparse.
template <class Check>
void ForRandomBlocks(uint32_t seed, Check check) {
    // The fixed seed makes a failing round repeatable with the same build.
    std::mt19937 random(seed);
    for (const int range : {64, 2048, 32768}) {
        std::uniform_int_distribution<int> coefficient(-range, range - 1);
        std::uniform_int_distribution<int> sample(0, 255);
        for (int round = 0; round < 2000; ++round) {
            Block64 input;
            // In every third round one draw zeroes a coefficient about three times in four, and a
            // second draw supplies the value of those kept.
            for (auto& c : input.c)
                c = static_cast<int16_t>(round % 3 == 0 && coefficient(random) % 4 ? 0 : coefficient(random));
            Picture start(0);
            for (auto& s : start.samples)
                s = static_cast<uint8_t>(sample(random));
            check(input, start);
            // A failed ASSERT inside check returns from that callable alone, so the loop has to
            // look for the failure itself to stop.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Every vector form equals the plain form on random blocks.
TEST(InverseTransformFormsTest, VectorFormsEqualPlain) {
    const auto forms = Forms();
    ForRandomBlocks(7, [&](const Block64& input, const Picture& start) {
        for (int which = 0; which < 4; ++which) {
            Picture expected = start;
            Block64 expectedBlock = input;
            for (const auto& form : forms) {
                Picture picture = start;
                Block64 block = input;
                const TransformKernels& k = form.kernels;
                switch (which) {
                    case 0:
                        k.add4x4(picture.samples.data(), kStride, block.c.data());
                        break;
                    case 1:
                        k.add8x8(picture.samples.data(), kStride, block.c.data());
                        break;
                    case 2:
                        k.dcOnly(picture.samples.data(), kStride, block.c.data());
                        break;
                    default:
                        k.hadamard(block.c.data());
                        break;
                }
                // The first form sets the reference, so its own comparison holds trivially. The
                // address test works because form is a reference into forms, not a copy.
                if (&form == &forms.front()) {
                    expected = picture;
                    expectedBlock = block;
                }
                ASSERT_EQ(picture.samples, expected.samples) << form.name << " kernel " << which;
                // Comparing all 64 coefficients also catches a kernel that touches values outside
                // its own block.
                ASSERT_EQ(block.c, expectedBlock.c) << form.name << " kernel " << which;
            }
        }
    });
}

// Two blocks side by side in one call equal two calls of the plain 4x4 form: the samples of both and the
// cleared coefficients.
TEST(InverseTransformFormsTest, PairsEqualTwoPlainBlocks) {
    std::vector<std::pair<const char*, TransformAddPairKernel>> pairs = {
        {"Plain", InverseTransformAdd4x4PairPlain}};
#if defined(VISTRELLE_H264_SSE2)
    pairs.push_back({"Sse2", InverseTransformAdd4x4PairSse2});
#endif
    ForRandomBlocks(13, [&](const Block64& input, const Picture& start) {
        Picture expected = start;
        Block64 expectedBlock = input;
        // The blocks cover columns 2 to 5 and 6 to 9, adjacent but off any 4-sample boundary.
        // Their coefficients start at 0 and 32, so the pair kernel must follow both pointers
        // rather than assume one run.
        InverseTransformAdd4x4Plain(expected.samples.data() + 2, kStride, expectedBlock.c.data());
        InverseTransformAdd4x4Plain(expected.samples.data() + 6, kStride, expectedBlock.c.data() + 32);
        for (const auto& [name, kernel] : pairs) {
            Picture picture = start;
            Block64 block = input;
            kernel(picture.samples.data() + 2, kStride, block.c.data(), block.c.data() + 32);
            ASSERT_EQ(picture.samples, expected.samples) << name;
            ASSERT_EQ(block.c, expectedBlock.c) << name;
        }
    });
}

}  // namespace
