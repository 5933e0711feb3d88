// The image kernels side by side with libswscale on the same inputs, at the machine's CPU level:
// YUV 4:2:0 to BGRX at 1920 x 1080 (video and full range), a 4000 x 3000 BGRX picture shrunk to 320 x 320 by
// area average, YUV 4:2:0 packed to YUY2 at 1920 x 1080, and YUY2 to BGRX at 1920 x 1080 (every video frame
// shown on a window). Prints the median and p90 over the repetitions of both sides and their ratios
// ours / libswscale.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_statistics.h"
#include "core/services/AlignedAlloc.h"
#include "core/services/CpuLevel.h"
#include "media/image/ImgBlock.h"
#include "media/image/kernels/Resample.h"
#include "media/image/kernels/YuvConvert.h"
#include "media/image/kernels/Yuy2Kernels.h"

namespace {

// Owns one block from AlignedAlloc and gives it back through AlignedFree, so there must be one
// owner per block. The generator starts from the same seed in each constructor, so two buffers of
// equal size hold identical bytes, which gives both sides of a comparison the same input. Output
// buffers are filled too, so their memory has been written to before the timing starts.
struct AlignedBytes {
    explicit AlignedBytes(size_t n) : data(static_cast<uint8_t*>(AlignedAlloc(n))), size(n) {
        std::mt19937 rng(42);
        // The generator yields 32-bit numbers; the shift by 24 keeps the top eight bits, a value
        // from 0 to 255.
        for (size_t i = 0; i < n; ++i)
            data[i] = uint8_t(rng() >> 24);
    }
    ~AlignedBytes() { AlignedFree(data); }
    uint8_t* data;
    size_t size;
};

// A smooth picture is closer to real frames than noise; both codes do the same work either way.
struct Frame420 {
    // The luma plane takes 1920 * 1080 = 2,073,600 bytes. Chroma is halved both ways, so u and v
    // take 960 * 540 = 518,400 bytes each. The halving is exact only while width and height are
    // even.
    static constexpr int kWidth = 1920, kHeight = 1080;
    AlignedBytes y{size_t(kWidth) * kHeight}, u{size_t(kWidth / 2) * (kHeight / 2)},
        v{size_t(kWidth / 2) * (kHeight / 2)};
};

// Ties the context to the scope of a benchmark function, so it is freed after the timed loop has
// ended.
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// Video frames are in the video range; pictures decoded from JPEG files in the full range.
void Yuv420ToBgrx32Ours(benchmark::State& state, YuvRange range) {
    Frame420 f;
    AlignedBytes out(size_t(Frame420::kWidth) * 4 * Frame420::kHeight);
    // The table is indexed by CPU level once, before the loop, so neither the level query nor the
    // choice of kernel counts in the time.
    const auto kernel = g_yuv420ToBgrx32[CachedCpuSimdLevel()];
    for (auto _ : state) {
        kernel(f.y.data, f.u.data, f.v.data, Frame420::kWidth, Frame420::kHeight, out.data,
               Frame420::kWidth * 4, Frame420::kWidth, range);
        // Makes the compiler treat the output as read by someone else; without it, writes that
        // nothing here reads could be optimised away.
        benchmark::ClobberMemory();
    }
}

// The pixel format carries the range: AV_PIX_FMT_YUV420P for video range, AV_PIX_FMT_YUVJ420P for
// full. Both have the same three-plane layout, so the pointers and strides below serve either one.
void Yuv420ToBgrx32Swscale(benchmark::State& state, AVPixelFormat format) {
    Frame420 f;
    AlignedBytes out(size_t(Frame420::kWidth) * 4 * Frame420::kHeight);
    // Built outside the loop because setting up a context is costly and would distort the time per
    // frame. Source and target sizes are equal, so this measures format conversion rather than a
    // resize of the picture.
    SwsPtr ctx(sws_getContext(Frame420::kWidth, Frame420::kHeight, format, Frame420::kWidth,
                              Frame420::kHeight, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // Plane order must be Y, U, V, matched by the strides 1920, 960 and 960 below.
    const uint8_t* src[3] = {f.y.data, f.u.data, f.v.data};
    const int srcStride[3] = {Frame420::kWidth, Frame420::kWidth / 2, Frame420::kWidth / 2};
    uint8_t* dst[1] = {out.data};
    const int dstStride[1] = {Frame420::kWidth * 4};
    for (auto _ : state) {
        // The whole picture goes in as a single slice: starting at row 0, kHeight rows high.
        sws_scale(ctx.get(), src, srcStride, 0, Frame420::kHeight, dst, dstStride);
        benchmark::ClobberMemory();
    }
}

void BM_PackYuv420ToYuy2_Ours(benchmark::State& state) {
    Frame420 f;
    // YUY2 stores two pixels in four bytes, so a row takes 1920 * 2 = 3840 bytes.
    AlignedBytes out(size_t(Frame420::kWidth) * 2 * Frame420::kHeight);
    const auto kernel = g_packYuv420FrameToYuy2[CachedCpuSimdLevel()];
    for (auto _ : state) {
        kernel(f.y.data, f.u.data, f.v.data, Frame420::kWidth, Frame420::kHeight, out.data,
               Frame420::kWidth * 2, Frame420::kWidth);
        benchmark::ClobberMemory();
    }
}

void BM_PackYuv420ToYuy2_Swscale(benchmark::State& state) {
    Frame420 f;
    AlignedBytes out(size_t(Frame420::kWidth) * 2 * Frame420::kHeight);
    // AV_PIX_FMT_YUYV422 is libswscale's name for the YUY2 byte order Y0, U, Y1, V, so both sides
    // write the same layout.
    SwsPtr ctx(sws_getContext(Frame420::kWidth, Frame420::kHeight, AV_PIX_FMT_YUV420P, Frame420::kWidth,
                              Frame420::kHeight, AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr,
                              nullptr));
    const uint8_t* src[3] = {f.y.data, f.u.data, f.v.data};
    const int srcStride[3] = {Frame420::kWidth, Frame420::kWidth / 2, Frame420::kWidth / 2};
    uint8_t* dst[1] = {out.data};
    const int dstStride[1] = {Frame420::kWidth * 2};
    for (auto _ : state) {
        sws_scale(ctx.get(), src, srcStride, 0, Frame420::kHeight, dst, dstStride);
        benchmark::ClobberMemory();
    }
}

// The aspect ratio is not kept: the picture shrinks 4000 / 320 = 12.5 times across and 3000 / 320
// = 9.375 times down. A target pixel therefore covers about 117 source pixels, with fractions of
// pixels at its edges.
constexpr int kBigWidth = 4000, kBigHeight = 3000, kThumb = 320;

void BM_AreaShrink4000x3000To320_Ours(benchmark::State& state) {
    CDIB source(32, kBigWidth, kBigHeight, true);
    CDIB target(32, kThumb, kThumb, true);
    std::mt19937 rng(7);
    for (int i = 0; i < source.size; ++i)
        source.pixels[i] = uint8_t(rng() >> 24);
    const auto kernel = g_resampleRgbBlock[CachedCpuSimdLevel()];
    for (auto _ : state) {
        // The kernel takes the target first and the source second. Its return value is kept alive
        // here, and the pixels it writes by the clobber that follows.
        benchmark::DoNotOptimize(kernel(&target, &source));
        benchmark::ClobberMemory();
    }
}

void BM_AreaShrink4000x3000To320_Swscale(benchmark::State& state) {
    AlignedBytes source(size_t(kBigWidth) * 4 * kBigHeight);
    AlignedBytes target(size_t(kThumb) * 4 * kThumb);
    // SWS_AREA selects area averaging, to match the method of the kernel it is compared with.
    SwsPtr ctx(sws_getContext(kBigWidth, kBigHeight, AV_PIX_FMT_BGR0, kThumb, kThumb, AV_PIX_FMT_BGR0,
                              SWS_AREA, nullptr, nullptr, nullptr));
    const uint8_t* src[1] = {source.data};
    const int srcStride[1] = {kBigWidth * 4};
    uint8_t* dst[1] = {target.data};
    const int dstStride[1] = {kThumb * 4};
    for (auto _ : state) {
        // The slice height counts source rows, hence kBigHeight and not kThumb.
        sws_scale(ctx.get(), src, srcStride, 0, kBigHeight, dst, dstStride);
        benchmark::ClobberMemory();
    }
}

void BM_Yuv420ToBgrx32Video_Ours(benchmark::State& state) {
    Yuv420ToBgrx32Ours(state, YuvRange::Video);
}
void BM_Yuv420ToBgrx32Video_Swscale(benchmark::State& state) {
    Yuv420ToBgrx32Swscale(state, AV_PIX_FMT_YUV420P);
}
void BM_Yuv420ToBgrx32Full_Ours(benchmark::State& state) {
    Yuv420ToBgrx32Ours(state, YuvRange::Full);
}
void BM_Yuv420ToBgrx32Full_Swscale(benchmark::State& state) {
    Yuv420ToBgrx32Swscale(state, AV_PIX_FMT_YUVJ420P);
}

// A YUY2 frame as a video surface holds it: rows of Y0, U, Y1, V pairs.
struct FrameYuy2 {
    // Rows are packed without padding, so the pitch is 3840 bytes.
    static constexpr int kWidth = 1920, kHeight = 1080, kPitch = 2 * kWidth;
    AlignedBytes pixels{size_t(kPitch) * kHeight};
};

// Row by row through the level's kernel, as the video surfaces are converted for the window.
void BM_Yuy2ToBgrx32_Ours(benchmark::State& state) {
    FrameYuy2 f;
    AlignedBytes out(size_t(FrameYuy2::kWidth) * 4 * FrameYuy2::kHeight);
    const auto kernel = g_yuy2RowToRgb[CachedCpuSimdLevel()];
    for (auto _ : state) {
        // This kernel converts one row per call, so the row loop belongs inside the timed part:
        // one iteration is 1080 calls, the same work as one whole-frame sws_scale call.
        for (int row = 0; row < FrameYuy2::kHeight; ++row) {
            // Source rows advance by 3840 bytes and target rows by 7680; row 2, for example, reads
            // from offset 7680 and writes at 15,360.
            kernel(f.pixels.data + ptrdiff_t(row) * FrameYuy2::kPitch, FrameYuy2::kWidth,
                   out.data + ptrdiff_t(row) * FrameYuy2::kWidth * 4, 4);
        }
        benchmark::ClobberMemory();
    }
}

void BM_Yuy2ToBgrx32_Swscale(benchmark::State& state) {
    FrameYuy2 f;
    AlignedBytes out(size_t(FrameYuy2::kWidth) * 4 * FrameYuy2::kHeight);
    SwsPtr ctx(sws_getContext(FrameYuy2::kWidth, FrameYuy2::kHeight, AV_PIX_FMT_YUYV422, FrameYuy2::kWidth,
                              FrameYuy2::kHeight, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr));
    const uint8_t* src[1] = {f.pixels.data};
    const int srcStride[1] = {FrameYuy2::kPitch};
    uint8_t* dst[1] = {out.data};
    const int dstStride[1] = {FrameYuy2::kWidth * 4};
    for (auto _ : state) {
        sws_scale(ctx.get(), src, srcStride, 0, FrameYuy2::kHeight, dst, dstStride);
        benchmark::ClobberMemory();
    }
}

using benchstats::MedianAndP90;
// The registered name is the function's own name, and main looks results up by it. Renaming a
// function, or dropping its _Ours or _Swscale ending, means changing the list in main as well. The
// unit must also agree with the "ms" label printed there.
BENCHMARK(BM_Yuv420ToBgrx32Video_Ours)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_Yuv420ToBgrx32Video_Swscale)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_Yuv420ToBgrx32Full_Ours)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_Yuv420ToBgrx32Full_Swscale)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_AreaShrink4000x3000To320_Ours)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_AreaShrink4000x3000To320_Swscale)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_PackYuv420ToYuy2_Ours)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_PackYuv420ToYuy2_Swscale)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_Yuy2ToBgrx32_Ours)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);
BENCHMARK(BM_Yuy2ToBgrx32_Swscale)->Unit(benchmark::kMillisecond)->Apply(MedianAndP90);

}  // namespace

// Initialize comes first because it takes the benchmark flags out of argv. The run then passes its
// results to the reporter, which must outlive the lookups below, since the ratios are printed from
// what it collected.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nCPU SIMD level %d; %d repetitions; ratio = ours / libswscale (below 1.0: ours is faster)\n",
        CachedCpuSimdLevel(), benchstats::kRepetitions);
    for (const char* name : {"Yuv420ToBgrx32Video", "Yuv420ToBgrx32Full", "AreaShrink4000x3000To320",
                             "PackYuv420ToYuy2", "Yuy2ToBgrx32"}) {
        const std::string base = std::string("BM_") + name;
        const auto* ours = reporter.Find(base + "_Ours");
        const auto* theirs = reporter.Find(base + "_Swscale");
        // A benchmark filter on the command line can leave one side out; Find then has no result
        // for it and the pair is passed over.
        if (ours && theirs) benchstats::PrintRatio(name, "ms", *ours, *theirs);
    }
    benchmark::Shutdown();
    return 0;
}
