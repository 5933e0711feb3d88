// The kernel table by CPU level: plain forms without flags, vector forms with SSE2 and AVX2, every entry
// filled.
#include <gtest/gtest.h>

#include "h264/front/CpuFeatures.h"
#include "h264/front/H264Decoder.h"
#include "h264/pipeline/InterpolationAvx2.h"
#include "h264/pipeline/WeightedPredictionAvx2.h"

namespace {

// The selection tests hand FillDspKernels a fixed mask of CPU flags and compare pointers in the
// filled DspKernels with the expected functions, so they run no kernel. Filled adds a null check
// over the table, since the pointer comparisons only sample it. The last test goes through
// H264Decoder instead and reads the features its table was filled for, which depend on a level
// that outlives each decoder and has to be put back.
template <class... Entries>
bool AllFilled(Entries... entries) {
    return ((entries != nullptr) && ...);
}

// Single entries are listed by hand and arrays are walked, so a new field of DspKernels has to be
// added here or a null in it goes unnoticed.
bool Filled(const DspKernels& k) {
    bool filled = AllFilled(k.InverseHadamard4x4LumaDc, k.InverseTransformAdd4x4,
                            k.InverseTransformAdd4x4Pair, k.InverseTransformAdd8x8, k.DcOnlyAdd4x4,
                            k.ChromaMc8, k.ChromaMc4, k.ChromaMc2, k.LumaMc16, k.LumaMc8, k.LumaMc4);
    for (auto e : k.WeightUni)
        filled = filled && e;
    for (auto e : k.WeightBi)
        filled = filled && e;
    for (auto e : k.Average)
        filled = filled && e;
    for (auto e : k.Intra4x4)
        filled = filled && e;
    for (auto e : k.Intra8x8)
        filled = filled && e;
    for (auto e : k.IntraChroma)
        filled = filled && e;
    return filled;
}

TEST(KernelTableTest, NoFlagsMeansPlainForms) {
    DspKernels k;
    FillDspKernels(k, 0);
    EXPECT_TRUE(Filled(k));
    EXPECT_EQ(k.InverseTransformAdd4x4, &InverseTransformAdd4x4Plain);
    EXPECT_EQ(k.InverseTransformAdd8x8, &InverseTransformAdd8x8Plain);
    EXPECT_EQ(k.LumaMc16, &LumaMc16Plain);
    EXPECT_EQ(k.ChromaMc8, &ChromaMc8Plain);
    // WeightIndex turns a block width into an array slot, so the expectations don't depend on slot
    // order.
    EXPECT_EQ(k.WeightBi[WeightIndex(16)], &WeightBiPlain<16>);
    EXPECT_EQ(k.Average[WeightIndex(8)], &AverageBlockPlain<8>);
}

TEST(KernelTableTest, SseWithoutSse2KeepsPlainForms) {
    DspKernels k;
    FillDspKernels(k, kCpuMmx | kCpuMmxExt | kCpuSse);
    EXPECT_EQ(k.LumaMc8, &LumaMc8Plain);
    EXPECT_EQ(k.InverseHadamard4x4LumaDc, &InverseHadamard4x4LumaDcPlain);
}

#if defined(__SSE2__)
TEST(KernelTableTest, Sse2SelectsVectorForms) {
    DspKernels k;
    FillDspKernels(k, kCpuMmx | kCpuMmxExt | kCpuSse | kCpuSse2);
    EXPECT_TRUE(Filled(k));
    EXPECT_EQ(k.InverseTransformAdd8x8, &InverseTransformAdd8x8Sse2);
    EXPECT_EQ(k.InverseTransformAdd4x4Pair, &InverseTransformAdd4x4PairSse2);
    EXPECT_EQ(k.LumaMc16, &LumaMc16Sse2);
    EXPECT_EQ(k.LumaMc4, &LumaMc4Plain);  // no vector form
    EXPECT_EQ(k.ChromaMc2, &ChromaMc2Plain);
    EXPECT_EQ(k.WeightUni[WeightIndex(8)], &WeightUniSse2<8>);
    EXPECT_EQ(k.WeightBi[WeightIndex(4)], &WeightBiSse2<4>);
    // One array can mix kinds: the slot for width 8 is a vector form while width 2 stays plain.
    EXPECT_EQ(k.WeightUni[WeightIndex(2)], &WeightUniPlain<2>);
    EXPECT_EQ(k.Average[WeightIndex(16)], &AverageBlockSse2<16>);
    EXPECT_EQ(k.Average[WeightIndex(2)], &AverageBlockPlain<2>);
}
#endif

#if defined(VISTRELLE_H264_AVX2)
// AVX2 forms stand over the SSE2 forms where they exist, and only with SSE2 as well.
TEST(KernelTableTest, Avx2SelectsItsFormsOverSse2) {
    DspKernels k;
    FillDspKernels(k, kCpuMmx | kCpuMmxExt | kCpuSse | kCpuSse2 | kCpuAvx2);
    EXPECT_TRUE(Filled(k));
    EXPECT_EQ(k.LumaMc16, &LumaMc16Avx2);
    EXPECT_EQ(k.LumaMc8, &LumaMc8Avx2);
    EXPECT_EQ(k.ChromaMc8, &ChromaMc8Avx2);
    EXPECT_EQ(k.WeightUni[WeightIndex(16)], &WeightUni16Avx2);
    EXPECT_EQ(k.WeightBi[WeightIndex(16)], &WeightBi16Avx2);
    EXPECT_EQ(k.WeightUni[WeightIndex(8)], &WeightUni8Avx2);
    EXPECT_EQ(k.WeightBi[WeightIndex(8)], &WeightBi8Avx2);
    EXPECT_EQ(k.WeightBi[WeightIndex(4)], &WeightBiSse2<4>);
    EXPECT_EQ(k.ChromaMc4, &ChromaMc4Sse2);
    EXPECT_EQ(k.InverseTransformAdd8x8, &InverseTransformAdd8x8Sse2);
    // The same table is filled again, so the AVX2 pointers left from above must be overwritten,
    // not just left alone.
    FillDspKernels(k, kCpuAvx2);
    EXPECT_EQ(k.LumaMc16, &LumaMc16Plain);
    EXPECT_EQ(k.ChromaMc8, &ChromaMc8Plain);
}
#endif

// A level chosen for tests fills the tables of the decoders created after it; 0 returns to the usable flags.
TEST(KernelTableTest, ChosenLevelReachesNewDecoders) {
    // The destructor resets the level however the test ends; otherwise later tests in this process
    // would create decoders with it.
    struct LevelGuard {
        ~LevelGuard() { SetKernelFeatureLevelForTests(0); }
    } guard;
    // EXPECT is used because ASSERT returns void and can't stand in a lambda that returns a value.
    // A failed creation yields 0 instead of dereferencing null.
    const auto featuresOfNewDecoder = [] {
        std::unique_ptr<H264Decoder> decoder;
        EXPECT_EQ(H264Decoder::CreateSoftwareDecoder({}, decoder), 0);
        return decoder ? decoder->Kernels().features : 0u;
    };
    // The probed flag alone requests no instruction set yet is nonzero, so it isn't taken as the
    // reset value 0.
    SetKernelFeatureLevelForTests(kCpuProbed);
    EXPECT_EQ(featuresOfNewDecoder(), kCpuProbed);
    SetKernelFeatureLevelForTests(kCpuMmx | kCpuSse2);
    // The probed flag appears in the result although the chosen level left it out.
    EXPECT_EQ(featuresOfNewDecoder(), kCpuMmx | kCpuSse2 | kCpuProbed);
    SetKernelFeatureLevelForTests(0);
    EXPECT_EQ(featuresOfNewDecoder(), GetUsableCpuFeatures());
}

}  // namespace
