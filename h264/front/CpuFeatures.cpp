/*
 * Reads CPUID to find which vector extensions the processor has, drops those whose registers the
 * operating system does not save, and fills the kernel table from the remaining flags. Control
 * runs from the raw flags through the usable flags to the kernel level, which a test may override
 * through one atomic; the table filler acts only on the flags it is handed. Without x86 CPUID the
 * raw flags are 0 and the processor count is 1.
 */
#include "h264/front/CpuFeatures.h"

#include "h264/pipeline/InterpolationAvx2.h"
#include "h264/pipeline/WeightedPredictionAvx2.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VISTRELLE_HAS_CPUID 1
#endif

namespace {

#ifdef VISTRELLE_HAS_CPUID
// CPUID leaf 0 returns the vendor name in EBX, EDX, ECX order, hence the copy order below; the
// thirteenth byte stays zero and ends the string.
bool VendorIs(const char* vendor) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return false;
    char name[13] = {};
    std::memcpy(name, &ebx, 4);
    std::memcpy(name + 4, &edx, 4);
    std::memcpy(name + 8, &ecx, 4);
    return std::strcmp(name, vendor) == 0;
}

// Whether the operating system saves the SSE and AVX register state (OSXSAVE, then XCR0 bits 1 and 2).
bool SystemSavesAvxState() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    // Both bits must be tested before xgetbv, which raises an invalid-opcode fault when OSXSAVE is
    // clear.
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // Both state bits are needed: a low word of 7 passes, while 3 (x87 and SSE only) fails.
    return (low & 6u) == 6u;
}
#endif

}  // namespace

uint32_t GetCpuFeatureFlags() {
    uint32_t flags = 0;
#ifdef VISTRELLE_HAS_CPUID
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    if (edx & (1u << 23)) flags |= kCpuMmx;
    // SSE includes the integer additions of extended MMX, so one bit sets both flags.
    if (edx & (1u << 25)) flags |= kCpuSse | kCpuMmxExt;
    if (edx & (1u << 26)) flags |= kCpuSse2;
    if (edx & (1u << 4)) flags |= kCpuTsc;
    // This call overwrites edx, so every leaf 1 test has to come before it.
    if (VendorIs("AuthenticAMD") && __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) {
        if (edx & (1u << 22)) flags |= kCpuMmxExt;
        if (edx & (1u << 31)) flags |= k3DNow;
        if (edx & (1u << 30)) flags |= k3DNowExt;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & (1u << 5))) flags |= kCpuAvx2;
#endif
    return flags;
}

uint32_t GetUsableCpuFeatures() {
    // The SSE registers are usable when the kernel saves them with the task state (CR4.OSFXSR). Every x86-64
    // Linux kernel does, and the x86-64 ABI passes floating-point values in them, so a program running here
    // already relies on it: the flags CPUID reports stand. A 32-bit build keeps them only with FXSR present.
    uint32_t flags = GetCpuFeatureFlags();
#if defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A failed CPUID query also clears both flags.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(edx & (1u << 24))) flags &= ~(kCpuSse | kCpuSse2);
#endif
#ifdef VISTRELLE_HAS_CPUID
    if ((flags & kCpuAvx2) && !SystemSavesAvxState()) flags &= ~kCpuAvx2;
#endif
    // The added flag keeps the result nonzero even when no extension is usable.
    return flags | kCpuProbed;
}

namespace {
// 0 means no override.
std::atomic<uint32_t> testKernelLevel{0};
}  // namespace

uint32_t KernelFeatureLevel() {
    // Relaxed order is enough because no other data is published through this value.
    const uint32_t chosen = testKernelLevel.load(std::memory_order_relaxed);
    return chosen ? chosen : GetUsableCpuFeatures();
}

void SetKernelFeatureLevelForTests(uint32_t features) {
    // A request of 8 is stored as 136, and kCpuProbed alone stays 128, so a plain level remains
    // distinct from the 0 that removes the override.
    testKernelLevel.store(features ? features | kCpuProbed : 0, std::memory_order_relaxed);
}

int32_t LogicalProcessorCount() {
#ifdef VISTRELLE_HAS_CPUID
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // EBX bits 16 to 23 hold a count only when EDX bit 28 is set.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 28))) {
        const int32_t count = static_cast<int32_t>((ebx >> 16) & 0xff);
        return count > 0 ? count : 1;
    }
#endif
    return 1;
}

// Later blocks overwrite earlier entries, so the order plain, SSE2, AVX2 must stay. The plain pass
// sets every kernel, which leaves no null pointer where a vector form is absent.
void FillDspKernels(DspKernels& kernels, uint32_t features) {
    kernels.features = features;
    kernels.InverseHadamard4x4LumaDc = InverseHadamard4x4LumaDcPlain;
    kernels.InverseTransformAdd4x4 = InverseTransformAdd4x4Plain;
    kernels.InverseTransformAdd4x4Pair = InverseTransformAdd4x4PairPlain;
    kernels.InverseTransformAdd8x8 = InverseTransformAdd8x8Plain;
    kernels.DcOnlyAdd4x4 = DcOnlyAdd4x4Plain;
    kernels.ChromaMc8 = ChromaMc8Plain;
    kernels.ChromaMc4 = ChromaMc4Plain;
    kernels.ChromaMc2 = ChromaMc2Plain;
    kernels.LumaMc16 = LumaMc16Plain;
    kernels.LumaMc8 = LumaMc8Plain;
    kernels.LumaMc4 = LumaMc4Plain;
    kernels.Average = {AverageBlockPlain<16>, AverageBlockPlain<8>, AverageBlockPlain<4>,
                       AverageBlockPlain<2>};
    kernels.WeightUni = {WeightUniPlain<16>, WeightUniPlain<8>, WeightUniPlain<4>, WeightUniPlain<2>};
    kernels.WeightBi = {WeightBiPlain<16>, WeightBiPlain<8>, WeightBiPlain<4>, WeightBiPlain<2>};
    kernels.Intra4x4 = kIntra4x4Kernels;
    kernels.Intra8x8 = kIntra8x8Kernels;
    kernels.IntraChroma = kIntraChromaKernels;
#if defined(VISTRELLE_H264_SSE2)
    // ChromaMc2, LumaMc4, the width 2 entries at index 3 and the intra tables keep their plain
    // forms.
    if (features & kCpuSse2) {
        kernels.InverseHadamard4x4LumaDc = InverseHadamard4x4LumaDcSse2;
        kernels.InverseTransformAdd4x4 = InverseTransformAdd4x4Sse2;
        kernels.InverseTransformAdd4x4Pair = InverseTransformAdd4x4PairSse2;
        kernels.InverseTransformAdd8x8 = InverseTransformAdd8x8Sse2;
        kernels.DcOnlyAdd4x4 = DcOnlyAdd4x4Sse2;
        kernels.ChromaMc8 = ChromaMc8Sse2;
        kernels.ChromaMc4 = ChromaMc4Sse2;
        kernels.LumaMc16 = LumaMc16Sse2;
        kernels.LumaMc8 = LumaMc8Sse2;
        kernels.Average[0] = AverageBlockSse2<16>;
        kernels.Average[1] = AverageBlockSse2<8>;
        kernels.Average[2] = AverageBlockSse2<4>;
        kernels.WeightUni[0] = WeightUniSse2<16>;
        kernels.WeightUni[1] = WeightUniSse2<8>;
        kernels.WeightUni[2] = WeightUniSse2<4>;
        kernels.WeightBi[0] = WeightBiSse2<16>;
        kernels.WeightBi[1] = WeightBiSse2<8>;
        kernels.WeightBi[2] = WeightBiSse2<4>;
    }
#endif
#if defined(VISTRELLE_H264_AVX2)
    // A level with AVX2 but no SSE2 gets no vector kernels at all. Entries not replaced here, such
    // as Average and the width 4 weights, keep the form chosen above.
    if ((features & kCpuSse2) && (features & kCpuAvx2)) {
        kernels.LumaMc16 = LumaMc16Avx2;
        kernels.LumaMc8 = LumaMc8Avx2;
        kernels.ChromaMc8 = ChromaMc8Avx2;
        kernels.WeightUni[0] = WeightUni16Avx2;
        kernels.WeightBi[0] = WeightBi16Avx2;
        kernels.WeightUni[1] = WeightUni8Avx2;
        kernels.WeightBi[1] = WeightBi8Avx2;
    }
#endif
}
