// The H.264 pixel kernels: each vector form against the plain form of the same entry, like for like in one
// run (the same blocks, positions and weights), so the table's choice by CPU level is shown to pay.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "bench/bench_statistics.h"
#include "h264/pipeline/Interpolation.h"
#include "h264/pipeline/InterpolationAvx2.h"
#include "h264/pipeline/InverseTransforms.h"
#include "h264/pipeline/WeightedPrediction.h"
#include "h264/pipeline/WeightedPredictionAvx2.h"

namespace {

using benchstats::MedianAndP90;

// One benchmark iteration runs a kernel over kBlocks blocks, so a reported time covers 256 blocks:
// 51.2 us would be 0.2 us a block. The stride also bounds the positions that Reference::origin may
// return.
constexpr int kStride = 128, kBlocks = 256;

// Source picture of 128 x 96 random samples. The fixed seed gives every benchmark the same
// content, so a plain form and its vector form work on equal input.
struct Reference {
    std::vector<uint8_t> samples = std::vector<uint8_t>(kStride * 96);
    Reference() {
        std::mt19937 random(1);
        for (auto& s : samples)
            s = uint8_t(random());
    }
    // Start of block i, at row 24..71 and column 24..87. For i = 10 that is row 24 + 70 % 48 = 46
    // and column 24 + 130 % 64 = 26. A 16x16 block then ends by row 86 and column 102, which
    // leaves room on all sides for the neighbours an interpolation filter reads. Larger blocks, a
    // smaller picture or wider steps need these margins checked again. The row and column pair
    // repeats after 192 blocks.
    const uint8_t* origin(int i) const {
        return samples.data() + (24 + (i * 7) % 48) * kStride + 24 + (i * 13) % 64;
    }
};

// Every quarter-sample position of a 16x16 block (8x8 for the 8-wide kernels), kBlocks blocks per iteration.
void LumaMc(benchmark::State& state, LumaMcKernel kernel, int rows) {
    const Reference ref;
    alignas(16) std::array<uint8_t, 16 * 16> dst{};
    for (auto _ : state) {
        // The low two bits of i give one fraction and the next two the other: i = 6 gives 2 and 1.
        // The 16 combinations each come up 16 times in 256 blocks, so cheap and costly positions
        // weigh equally.
        for (int i = 0; i < kBlocks; ++i)
            kernel(dst.data(), ref.origin(i), rows, 16, kStride, i & 3, (i >> 2) & 3, 0);
        // Nothing reads dst, so this marks it as used and keeps the compiler from dropping the
        // work. It stands outside the block loop to add next to nothing to the time.
        benchmark::DoNotOptimize(dst.data());
    }
}

// Every eighth-sample position of a chroma block of both planes (`rows` rows: 4 for 4x4 blocks, 8 for 8x8),
// kBlocks blocks per iteration.
void ChromaMc(benchmark::State& state, ChromaMcKernel kernel, int rows) {
    const Reference ref;
    alignas(16) std::array<uint8_t, 8 * 8> cb{}, cr{};
    for (auto _ : state) {
        // Three bits for each fraction make 64 combinations, each met four times. The last
        // argument alternates with the low bit of i, so it is 1 exactly when the first fraction is
        // odd: i = 13 gives 5, 1 and 1. The second plane reads from the next block's origin, so
        // the two sources differ.
        for (int i = 0; i < kBlocks; ++i)
            kernel(cb.data(), cr.data(), 8, ref.origin(i), ref.origin(i + 1), kStride, i & 7, (i >> 3) & 7,
                   rows, i & 1);
        benchmark::DoNotOptimize(cb.data());
        benchmark::DoNotOptimize(cr.data());
    }
}

void TransformAdd8x8(benchmark::State& state, TransformAddKernel kernel) {
    // Eight rows of mid-grey, just high enough for one line of 8x8 blocks. It is not refilled
    // between calls, so residuals pile up on the same samples.
    std::vector<uint8_t> picture(kStride * 8, 128);
    alignas(16) std::array<int16_t, 64> block{};
    std::mt19937 random(2);
    for (auto _ : state) {
        // Only coefficients 0 and 9 are set anew for each call, to 0..511 and 0..127. The two
        // random draws fall inside the timed loop for both forms alike. The 16 block positions
        // step by 8 samples, and the last, at 120, ends exactly at the stride of 128.
        for (int i = 0; i < kBlocks; ++i) {
            block[0] = int16_t(random() % 512);
            block[9] = int16_t(random() % 128);
            kernel(picture.data() + (i % 16) * 8, kStride, block.data());
        }
        benchmark::DoNotOptimize(picture.data());
    }
}

// Two-list weighting of width x width blocks.
void WeightBi(benchmark::State& state, WeightBiKernel kernel, int width) {
    const Reference ref;
    alignas(16) std::array<uint8_t, 16 * 16> dst{};
    for (auto _ : state) {
        // The weighting arguments stay constant, so only the source position changes from call to
        // call. dst is not reset between blocks.
        for (int i = 0; i < kBlocks; ++i)
            kernel(dst.data(), 16, ref.origin(i), kStride, 40, 24, 5, 3, width);
        benchmark::DoNotOptimize(dst.data());
    }
}

// The two-list average of whole-sample blocks read straight from both references (width x width; 2 for the
// chroma of 4-wide partitions is left to the plain form).
void Average(benchmark::State& state, AverageKernel kernel, int width) {
    const Reference ref;
    alignas(16) std::array<uint8_t, 16 * 16> dst{};
    for (auto _ : state) {
        // The second source is the origin three blocks on, so the two reads differ in row and
        // column: block 0 pairs row 24, column 24 with row 45, column 63.
        for (int i = 0; i < kBlocks; ++i)
            kernel(dst.data(), 16, ref.origin(i), kStride, ref.origin(i + 3), kStride, width);
        benchmark::DoNotOptimize(dst.data());
    }
}

// The wrappers bind one kernel to its block size. Their names matter: main looks results up as
// BM_, the kernel's name, then _Plain, _Sse2 or _Avx2.
void BM_LumaMc16_Plain(benchmark::State& s) {
    LumaMc(s, LumaMc16Plain, 16);
}
void BM_LumaMc8_Plain(benchmark::State& s) {
    LumaMc(s, LumaMc8Plain, 8);
}
void BM_ChromaMc8_Plain(benchmark::State& s) {
    ChromaMc(s, ChromaMc8Plain, 8);
}
void BM_ChromaMc4_Plain(benchmark::State& s) {
    ChromaMc(s, ChromaMc4Plain, 4);
}
void BM_TransformAdd8x8_Plain(benchmark::State& s) {
    TransformAdd8x8(s, InverseTransformAdd8x8Plain);
}
// The width is given twice, as template argument and as run-time argument, and the two must agree.
void BM_WeightBi16_Plain(benchmark::State& s) {
    WeightBi(s, WeightBiPlain<16>, 16);
}
void BM_WeightBi8_Plain(benchmark::State& s) {
    WeightBi(s, WeightBiPlain<8>, 8);
}
void BM_WeightBi4_Plain(benchmark::State& s) {
    WeightBi(s, WeightBiPlain<4>, 4);
}
void BM_Average16_Plain(benchmark::State& s) {
    Average(s, AverageBlockPlain<16>, 16);
}
void BM_Average8_Plain(benchmark::State& s) {
    Average(s, AverageBlockPlain<8>, 8);
}
// The unit must stay microseconds in every registration, because main prints its ratios with a
// fixed "us" label.
BENCHMARK(BM_Average16_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_Average8_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_LumaMc16_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_LumaMc8_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_ChromaMc8_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_ChromaMc4_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_TransformAdd8x8_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_WeightBi16_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_WeightBi8_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_WeightBi4_Plain)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
#if defined(__SSE2__)
// These are registered unconditionally within the guard, since a build with __SSE2__ defined
// already requires a processor that has it.
void BM_LumaMc16_Sse2(benchmark::State& s) {
    LumaMc(s, LumaMc16Sse2, 16);
}
void BM_LumaMc8_Sse2(benchmark::State& s) {
    LumaMc(s, LumaMc8Sse2, 8);
}
void BM_ChromaMc8_Sse2(benchmark::State& s) {
    ChromaMc(s, ChromaMc8Sse2, 8);
}
void BM_ChromaMc4_Sse2(benchmark::State& s) {
    ChromaMc(s, ChromaMc4Sse2, 4);
}
void BM_TransformAdd8x8_Sse2(benchmark::State& s) {
    TransformAdd8x8(s, InverseTransformAdd8x8Sse2);
}
void BM_WeightBi16_Sse2(benchmark::State& s) {
    WeightBi(s, WeightBiSse2<16>, 16);
}
void BM_WeightBi8_Sse2(benchmark::State& s) {
    WeightBi(s, WeightBiSse2<8>, 8);
}
void BM_WeightBi4_Sse2(benchmark::State& s) {
    WeightBi(s, WeightBiSse2<4>, 4);
}
void BM_Average16_Sse2(benchmark::State& s) {
    Average(s, AverageBlockSse2<16>, 16);
}
void BM_Average8_Sse2(benchmark::State& s) {
    Average(s, AverageBlockSse2<8>, 8);
}
BENCHMARK(BM_Average16_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_Average8_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_LumaMc16_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_LumaMc8_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_ChromaMc8_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_ChromaMc4_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_TransformAdd8x8_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_WeightBi16_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_WeightBi8_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
BENCHMARK(BM_WeightBi4_Sse2)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
#endif
#if defined(VISTRELLE_H264_AVX2)
void BM_LumaMc16_Avx2(benchmark::State& s) {
    LumaMc(s, LumaMc16Avx2, 16);
}
void BM_LumaMc8_Avx2(benchmark::State& s) {
    LumaMc(s, LumaMc8Avx2, 8);
}
void BM_ChromaMc8_Avx2(benchmark::State& s) {
    ChromaMc(s, ChromaMc8Avx2, 8);
}
void BM_WeightBi16_Avx2(benchmark::State& s) {
    WeightBi(s, WeightBi16Avx2, 16);
}
void BM_WeightBi8_Avx2(benchmark::State& s) {
    WeightBi(s, WeightBi8Avx2, 8);
}
// Registered only where the processor has AVX2.
const bool kAvx2Registered = [] {
    // This runs during static initialisation, before main starts the benchmarks. Being compiled in
    // does not mean the processor can execute these kernels, hence the run-time test.
    if (!__builtin_cpu_supports("avx2")) return false;
    // The names are typed by hand here and must match the pattern main searches for.
    for (const auto& [name, function] :
         {std::pair{"BM_LumaMc16_Avx2", &BM_LumaMc16_Avx2}, std::pair{"BM_LumaMc8_Avx2", &BM_LumaMc8_Avx2},
          std::pair{"BM_ChromaMc8_Avx2", &BM_ChromaMc8_Avx2},
          std::pair{"BM_WeightBi16_Avx2", &BM_WeightBi16_Avx2},
          std::pair{"BM_WeightBi8_Avx2", &BM_WeightBi8_Avx2}})
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMicrosecond)->Apply(MedianAndP90);
    // The value only gives the constant an initialiser, whose side effect is the registration.
    return true;
}();
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter outlives the run because the ratios below are taken from the results it kept.
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\n%d repetitions of %d blocks; ratio = vector form / plain form (below 1.0: the vector form is "
        "faster)\n",
        benchstats::kRepetitions, kBlocks);
    // A kernel missing from this list still runs but gets no ratio line.
    for (const char* name : {"LumaMc16", "LumaMc8", "ChromaMc8", "ChromaMc4", "TransformAdd8x8", "WeightBi16",
                             "WeightBi8", "WeightBi4", "Average16", "Average8"}) {
        const std::string base = std::string("BM_") + name;
        const auto* plain = reporter.Find(base + "_Plain");
        for (const char* form : {"_Sse2", "_Avx2"}) {
            const auto* vector = reporter.Find(base + form);
            // A pair is skipped when either side has no result, as with ChromaMc4, which has no
            // AVX2 benchmark. The vector form goes first: 20 us against 80 us is a ratio of 0.25.
            if (vector && plain)
                benchstats::PrintRatio((std::string(name) + form).c_str(), "us", *vector, *plain);
        }
    }
    benchmark::Shutdown();
    return 0;
}
