// CPU feature flags and the table of pixel kernels chosen from them once per decoder.
#pragma once
#include <array>
#include <cstdint>

#include "h264/pipeline/Interpolation.h"
#include "h264/pipeline/IntraPrediction.h"
#include "h264/pipeline/InverseTransforms.h"
#include "h264/pipeline/WeightedPrediction.h"

inline constexpr uint32_t kCpuMmx = 1;
inline constexpr uint32_t kCpuMmxExt = 2;
inline constexpr uint32_t kCpuSse = 4;
inline constexpr uint32_t kCpuSse2 = 8;
inline constexpr uint32_t k3DNow = 16;
inline constexpr uint32_t k3DNowExt = 32;
inline constexpr uint32_t kCpuTsc = 64;
inline constexpr uint32_t kCpuProbed = 128;  // the operating-system support test has run
inline constexpr uint32_t kCpuAvx2 = 256;

// The flags CPUID reports (0 on processors without CPUID).
uint32_t GetCpuFeatureFlags();
// The flags the program may use: the reported ones, less SSE and SSE2 when the operating system does not
// save their registers and less AVX2 when it does not save the 256-bit registers, plus kCpuProbed.
uint32_t GetUsableCpuFeatures();
// The flags a new decoder fills its kernel tables from: the usable ones, unless a test has chosen a level.
uint32_t KernelFeatureLevel();
// Tests only: the level decoders created from now on fill their tables from (kCpuProbed is added); 0 returns
// to the usable flags, and kCpuProbed alone is the plain level. The player never calls it.
void SetKernelFeatureLevelForTests(uint32_t features);

// Logical processors of the package as CPUID leaf 1 reports them (1 when unknown).
int32_t LogicalProcessorCount();

// The pixel kernels of the decoder. The reconstruction stages fill their entries as they arrive; each has a
// plain form that every vector form must equal.
struct DspKernels {
    uint32_t features = 0;  // the usable flags the table was filled for
    HadamardKernel InverseHadamard4x4LumaDc = nullptr;
    TransformAddKernel InverseTransformAdd4x4 = nullptr;
    TransformAddPairKernel InverseTransformAdd4x4Pair = nullptr;
    TransformAddKernel InverseTransformAdd8x8 = nullptr;
    TransformAddKernel DcOnlyAdd4x4 = nullptr;
    // Origins from LumaMcOrigin and ChromaMcOrigin.
    ChromaMcKernel ChromaMc8 = nullptr, ChromaMc4 = nullptr, ChromaMc2 = nullptr;
    LumaMcKernel LumaMc16 = nullptr, LumaMc8 = nullptr, LumaMc4 = nullptr;
    // Widths 16, 8, 4 and 2, indexed by WeightIndex(width).
    std::array<AverageKernel, 4> Average = {};
    // Widths 16, 8, 4 and 2 (the chroma of 4-wide partitions), indexed by WeightIndex(width).
    std::array<WeightUniKernel, 4> WeightUni = {};
    std::array<WeightBiKernel, 4> WeightBi = {};
    // Intra prediction exists in one form; the table holds it so reconstruction reaches every kernel alike.
    std::array<IntraLumaKernel, 9> Intra4x4 = {};
    std::array<IntraLumaKernel, 9> Intra8x8 = {};
    std::array<IntraChromaKernel, 11> IntraChroma = {};  // see IntraChromaKernelIndex
};

constexpr int WeightIndex(int width) {
    return width == 16 ? 0 : width == 8 ? 1 : width == 4 ? 2 : 3;
}

// The plain forms, then the vector forms the flags allow: SSE2 forms by the SSE2 flag (an SSE2 processor has
// every older extension), and over them AVX2 forms where the AVX2 flag is set as well.
void FillDspKernels(DspKernels& kernels, uint32_t features);
