// The residual areas: the unclipped inverse transforms against the add-and-clip kernels, and the layouts and
// sizes of the intra and motion streams.
#include <gtest/gtest.h>

#include <random>

#include "h264/hw/mb/ResidualData.h"
#include "h264/hw/mb/tests/RecordBytes.h"
#include "h264/pipeline/InverseTransforms.h"
#include "h264/pipeline/PixelArithmetic.h"

using namespace h264_hw;
using h264_hw_test::Contents;
using h264_hw_test::S16;
using h264_hw_test::Stream;

namespace {

using Coefficients = std::array<int16_t, 384>;

// Both kernels get the same coefficients: one adds and clips into the prediction, the other only
// writes the residual. Clip1(prediction + residual) must then match sample by sample, so a
// residual that was clipped or rounded differently would show.
TEST(ResidualTransforms, ResidualPlusPredictionIsWhatTheAddKernelsReconstruct) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coefficient(-2000, 2000), sample(0, 255);
    for (int n : {4, 8})
        for (int round = 0; round < 200; ++round) {
            alignas(16) std::array<int16_t, 64> block{}, copy{};
            // The shift steps the amplitude with the round: round 0 keeps the full -2000..2000,
            // round 7 leaves about -16..15. Strong clipping and small residuals are thus both
            // covered.
            for (int i = 0; i < n * n; ++i)
                block[static_cast<std::size_t>(i)] = static_cast<int16_t>(coefficient(random) >> (round % 8));
            // The copy has to be taken before either kernel runs, because the transforms clear
            // their input.
            copy = block;
            std::array<uint8_t, 64> prediction{}, added{};
            for (auto& p : prediction)
                p = static_cast<uint8_t>(sample(random));
            added = prediction;
            std::array<int16_t, 64> residual{};
            if (n == 4) {
                InverseTransformAdd4x4Plain(added.data(), 8, block.data());
                InverseTransformResidual4x4Plain(residual.data(), 8, copy.data());
            } else {
                InverseTransformAdd8x8Plain(added.data(), 8, block.data());
                InverseTransformResidual8x8Plain(residual.data(), 8, copy.data());
            }
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // The stride is 8 for both sizes, so a 4x4 block fills only the first four
                    // columns of four rows.
                    const auto i = static_cast<std::size_t>(8 * y + x);
                    ASSERT_EQ(added[i], Clip1(prediction[i] + residual[i])) << n << " " << round;
                }
            EXPECT_EQ(copy, (std::array<int16_t, 64>{}));  // consumed like the add kernels' input
        }
}

// Builds an inter macroblock with the given coded block pattern. codedBlocks is left alone, so a
// test that expects luma residual sets those bits itself.
HwMacroblock Motion(uint32_t cbp, bool transform8x8 = false) {
    HwMacroblock mb;
    mb.flags = kFlag16x16 | 0xF000 | (transform8x8 ? kFlagTransform8x8 : 0);
    mb.codedPattern = cbp;
    return mb;
}

// A DC-only coefficient block at 4x4 block blkIdx (or 8x8 block q when eight is true).
void Dc(Coefficients& c, int index, int16_t value, bool eight = false) {
    // Coefficients lie block after block, 16 or 64 to a block, so 4x4 block 8 and 8x8 block 2 both
    // start at 128. A DC of 64 * v comes out as v in every sample: (192 + 32) >> 6 = 3, and (-320
    // + 32) >> 6 = -5.
    c[static_cast<std::size_t>((eight ? 64 : 16) * index)] = value;
}

// Pattern 0x5 codes 8x8 blocks 0 and 2, giving 2 x 64 samples x 2 bytes = 256. Block 2 starts at
// byte 128, directly after block 0, with no gap for the uncoded block 1.
TEST(ResidualLayout, MotionLumaCarriesOnlyCodedEightByEightBlocksInOrder) {
    for (bool eight : {false, true}) {
        HwMacroblock mb = Motion(0x5, eight);
        Coefficients c{};
        if (eight) {
            // An 8x8 block sets all four of its raster bits: 0, 1, 4, 5 for block 0 and 8, 9, 12,
            // 13 for block 2.
            mb.codedBlocks = 0x33 | (0x33u << 8);
            Dc(c, 0, 64 * 3, true);
            Dc(c, 2, 64 * -5, true);
        } else {
            mb.codedBlocks = (1u << 0) | (1u << 8);  // raster bits: blocks (0,0) and (0,2)
            Dc(c, 0, 64 * 3);
            Dc(c, 8, 64 * -5);
        }
        HwHostStream luma = Stream(4096), chroma = Stream(4096);
        ASSERT_EQ(WriteResidual(mb, ResidualOf(mb, c), luma, chroma), 0);
        const auto l = Contents(luma);
        ASSERT_EQ(l.size(), 256u) << eight;
        EXPECT_TRUE(Contents(chroma).empty());
        // Block 0 first: 8 rows of 8; in the 4x4 case only its top-left 4x4 area is coded.
        EXPECT_EQ(S16(l, 0), 3);
        EXPECT_EQ(S16(l, 2 * (8 * 3 + 3)), 3);
        // The last sample of the 8x8 block belongs to its fourth 4x4 block. That one is not coded
        // in the 4x4 case, yet its place is still written, as zeros.
        EXPECT_EQ(S16(l, 2 * (8 * 7 + 7)), eight ? 3 : 0);
        EXPECT_EQ(S16(l, 128), -5);
        EXPECT_EQ(S16(l, 128 + 2 * (8 * 7 + 7)), eight ? -5 : 0);
    }
}

// Unlike motion residual, an intra macroblock takes its full luma and chroma areas even with an
// empty pattern, and the luma area checked here is zero filled.
TEST(ResidualLayout, IntraAreasAreWholeEvenWhenNothingIsCoded) {
    HwMacroblock mb;
    mb.flags = kFlagIntraNxN;
    HwHostStream luma = Stream(4096), chroma = Stream(4096);
    ASSERT_EQ(WriteResidual(mb, ResidualOf(mb, Coefficients{}), luma, chroma), 0);
    EXPECT_EQ(Contents(luma).size(), kIntraLumaResidualSize);
    EXPECT_EQ(Contents(chroma).size(), kChromaResidualSize);
    for (uint8_t byte : Contents(luma))
        ASSERT_EQ(byte, 0);
}

TEST(ResidualLayout, Intra16x16DcOnlyFillsEveryAreaWithItsConstant) {
    HwMacroblock mb;
    mb.flags = kFlagIntra16x16;
    Coefficients c{};
    // Block k gets the residual k - 8, from -8 to 7, so a block put in the wrong place shows up by
    // its value.
    for (int k = 0; k < 16; ++k)
        Dc(c, k, static_cast<int16_t>(64 * (k - 8)));  // DC values after the Hadamard stage
    HwHostStream luma = Stream(4096), chroma = Stream(4096);
    ASSERT_EQ(WriteResidual(mb, ResidualOf(mb, c), luma, chroma), 0);
    const auto l = Contents(luma);
    // blkIdx 5 lies at block column 3, row 0; blkIdx 10 at column 0, row 3.
    EXPECT_EQ(S16(l, 2 * (16 * 0 + 12)), 5 - 8);
    // Row 3, column 15 is the last sample of blkIdx 5, so the constant reaches the block's far
    // corner.
    EXPECT_EQ(S16(l, 2 * (16 * 3 + 15)), 5 - 8);
    EXPECT_EQ(S16(l, 2 * (16 * 12 + 0)), 10 - 8);
    // No coded bit is set, yet the constants above were written: for Intra16x16 a DC value alone
    // must be enough to produce residual.
    EXPECT_EQ(mb.codedBlocks, 0u);
}

TEST(ResidualLayout, ChromaOfMotionIsCbThenCrAndOfIntraInterleaved) {
    Coefficients c{};
    // Blocks 16..19 are Cb and get 1..4, blocks 20..23 are Cr and get 5..8.
    for (int b = 0; b < 8; ++b)
        Dc(c, 16 + b, static_cast<int16_t>(64 * (b + 1)));  // chroma blocks follow the 16 luma blocks
    HwMacroblock motion = Motion(0x10);                     // CodedBlockPatternChroma 1
    HwHostStream luma = Stream(4096), chroma = Stream(4096);
    ASSERT_EQ(WriteResidual(motion, ResidualOf(motion, c), luma, chroma), 0);
    EXPECT_TRUE(Contents(luma).empty());
    const auto m = Contents(chroma);
    // Two planes of 64 samples at 2 bytes each; Cr therefore starts at byte 128.
    ASSERT_EQ(m.size(), 256u);
    EXPECT_EQ(S16(m, 0), 1);                  // Cb block 0
    EXPECT_EQ(S16(m, 2 * (8 * 0 + 4)), 2);    // Cb block 1
    EXPECT_EQ(S16(m, 2 * (8 * 7 + 7)), 4);    // Cb block 3
    EXPECT_EQ(S16(m, 128 + 2 * (8 * 4)), 7);  // Cr block 2
    HwMacroblock intra;
    intra.flags = kFlagIntra16x16;
    intra.codedPattern = 0x10;
    HwHostStream il = Stream(4096), ic = Stream(4096);
    ASSERT_EQ(WriteResidual(intra, ResidualOf(intra, c), il, ic), 0);
    const auto i = Contents(ic);
    EXPECT_EQ(S16(i, 0), 1);
    EXPECT_EQ(S16(i, 2), 5);                    // Cr follows Cb value by value
    // A Cb and Cr pair takes 4 bytes, so this is row 4, column 4, with the 2 selecting Cr.
    EXPECT_EQ(S16(i, 4 * (8 * 4 + 4) + 2), 8);  // Cr block 3
}

TEST(ResidualLayout, PcmAreasHoldTheSamples) {
    Coefficients c{};
    // PCM samples pass through untransformed. Values above 127 also show that they are widened
    // without a sign.
    for (int i = 0; i < 256; ++i)
        c[static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
    // The chroma input has rows of 16 values, Cb in the left eight and Cr in the right eight. Cb
    // rises from 100 and Cr falls from 200, so swapped planes or rows give different numbers.
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) {
            c[static_cast<std::size_t>(256 + 16 * r + x)] = static_cast<int16_t>(100 + 8 * r + x);
            c[static_cast<std::size_t>(264 + 16 * r + x)] = static_cast<int16_t>(200 - 8 * r - x);
        }
    HwMacroblock mb;
    mb.flags = kFlagIpcm;
    HwHostStream luma = Stream(4096), chroma = Stream(4096);
    ASSERT_EQ(WriteResidual(mb, ResidualOf(mb, c), luma, chroma), 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(S16(Contents(luma), static_cast<std::size_t>(2 * i)), i);
    // Sample (1, 1) is index 8 + 1 = 9 in the interleaved output: Cb 100 + 8 + 1 = 109, Cr 200 - 8
    // - 1 = 191.
    EXPECT_EQ(S16(Contents(chroma), 4 * 9), 109);      // Cb (1, 1)
    EXPECT_EQ(S16(Contents(chroma), 4 * 9 + 2), 191);  // Cr (1, 1)
}

TEST(ResidualLayout, StreamsThatCannotTakeTheAreasAreLeftUntouched) {
    HwMacroblock mb;
    mb.flags = kFlagIntraNxN;
    // Luma fits exactly while chroma is one value short. Room in both streams has to be checked
    // before the first write, or luma would already hold an area when the call fails.
    HwHostStream luma = Stream(kIntraLumaResidualSize), chroma = Stream(kChromaResidualSize - 2);
    EXPECT_EQ(WriteResidual(mb, MbResidual{}, luma, chroma), -1);
    EXPECT_TRUE(Contents(luma).empty());
}

}  // namespace
