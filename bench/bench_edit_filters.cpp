// The editor's sharpen, blur and red-eye removal on a 4000 x 3000 picture, with ImageMagick's -sharpen and
// -blur on the same picture in the same run. ImageMagick runs as a subprocess, one thread
// (`convert -limit thread 1`), reading a PPM copy of the picture from /tmp and writing to null:. Its
// start-up and reading cost is measured on its own (the same command without the filter: a PPM is decoded
// in full, unlike a memory-mapped .mpc, which a no-op never touches) and subtracted; both the raw and the
// net times are printed. The kernels of the two sides match in support:
// our 3 x 3 sharpen against -sharpen 1x1 (radius 1), the 3-tap blur against -blur 1x1, the 5-tap blur
// against -blur 2x1. Our times include making the new block, as the editor does. Red-eye removal has no
// ImageMagick counterpart; its times are printed alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/edit/RedEye.h"
#include "media/edit/SharpenBlur.h"
#include "media/image/ImgBlock.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
// The eye the red-eye runs look for, and the selection a user would draw around it.
constexpr int kEyeX = 2500, kEyeY = 1200, kEyeRadius = 30;
constexpr RECT kEyeSelection{kEyeX - 150, kEyeY - 150, kEyeX + 150, kEyeY + 150};

// A photo-like picture: smooth colour gradients, some grain, and one red eye on skin.
std::unique_ptr<CDIB> MakePhoto() {
    auto dib = std::make_unique<CDIB>(32, kWidth, kHeight, true);
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = dib->pixels + ptrdiff_t(y) * dib->stride;
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const int grain = int(rng() % 9) - 4;
            int r = 120 + int(80 * std::sin(x * 0.002)) + grain;
            int g = 110 + int(60 * std::cos(y * 0.003)) + grain;
            int b = 90 + int(50 * std::sin((x + y) * 0.001)) + grain;
            const int dx = x - kEyeX, dy = y - kEyeY;
            const int d2 = dx * dx + dy * dy;
            if (d2 <= kEyeRadius * kEyeRadius) {
                r = 230 + grain, g = 30 + grain, b = 35 + grain;
            } else if (d2 <= 4 * kEyeRadius * kEyeRadius) {
                r = 224 + grain, g = 172 + grain, b = 140 + grain;
            }
            p[0] = uint8_t(std::clamp(b, 0, 255));
            p[1] = uint8_t(std::clamp(g, 0, 255));
            p[2] = uint8_t(std::clamp(r, 0, 255));
            p[3] = 255;
        }
    }
    return dib;
}

CDIB& Photo() {
    static const std::unique_ptr<CDIB> photo = MakePhoto();
    return *photo;
}

// ---- ours ----

void SharpenOurs(benchmark::State& state) {
    for (auto _ : state) {
        CDIB target(32, kWidth, kHeight, true);
        SharpenBlock(&Photo(), &target, 100);
        benchmark::DoNotOptimize(target.pixels);
    }
}

void BlurOurs(benchmark::State& state, bool strong) {
    for (auto _ : state) {
        CDIB target(32, kWidth, kHeight, true);
        BlurBlock(&Photo(), &target, strong);
        benchmark::DoNotOptimize(target.pixels);
    }
}

// Red-eye works in place: each run gets a fresh copy of the selection's rows (not timed).
void RedEyeOurs(benchmark::State& state, RECT selection) {
    CDIB& photo = Photo();
    CDIB work(32, kWidth, kHeight, true);
    const size_t firstRow = size_t(selection.top), rows = size_t(selection.bottom - selection.top);
    std::memcpy(work.pixels, photo.pixels, size_t(photo.size));
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.pixels + firstRow * work.stride, photo.pixels + firstRow * photo.stride,
                    rows * work.stride);
        state.ResumeTiming();
        found = RemoveRedEye(selection, &work);
    }
    if (found != 1) state.SkipWithError("no eye found");
}

// ---- ImageMagick ----

std::string TempBase() {
    return (std::filesystem::temp_directory_path() / ("vistrelle_bench_edit_" + std::to_string(::getpid())))
        .string();
}

// The picture as a PPM, written once.
const std::string& MagickInput() {
    static const std::string path = [] {
        const std::string ppm = TempBase() + ".ppm";
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        std::vector<char> row(size_t(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* p = Photo().pixels + ptrdiff_t(y) * Photo().stride;
            for (int x = 0; x < kWidth; ++x) {
                row[size_t(x) * 3] = char(p[x * 4 + 2]);
                row[size_t(x) * 3 + 1] = char(p[x * 4 + 1]);
                row[size_t(x) * 3 + 2] = char(p[x * 4]);
            }
            out.write(row.data(), std::streamsize(row.size()));
        }
        return out ? ppm : std::string();
    }();
    return path;
}

void RemoveMagickFiles() {
    std::filesystem::remove(TempBase() + ".ppm");
}

void Magick(benchmark::State& state, const std::string& operation) {
    if (std::system("convert -version > /dev/null 2>&1") != 0 || MagickInput().empty()) {
        state.SkipWithError("ImageMagick's convert is not available");
        return;
    }
    const std::string command = "convert -limit thread 1 " + MagickInput() + " " + operation + " null:";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
}

BENCHMARK_CAPTURE(Magick, StartUp, std::string(""))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(SharpenOurs)->Name("Sharpen_Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Magick, Sharpen, std::string("-sharpen 1x1"))
    ->Name("Sharpen_Magick")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BlurOurs, Normal, false)->Name("Blur3_Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Magick, Blur3, std::string("-blur 1x1"))
    ->Name("Blur3_Magick")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BlurOurs, Strong, true)->Name("Blur5_Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Magick, Blur5, std::string("-blur 2x1"))
    ->Name("Blur5_Magick")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(RedEyeOurs, EyeSelection, kEyeSelection)
    ->Name("RedEye300x300_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RedEyeOurs, WholePicture, (RECT{0, 0, kWidth, kHeight}))
    ->Name("RedEyeWholePicture_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Console output plus the time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    RemoveMagickFiles();

    const auto& t = reporter.times;
    const auto startUp = t.find("Magick/StartUp/iterations:5/real_time");
    std::printf("\n%d x %d, 32-bit; CPU SIMD level %d; ImageMagick one thread.\n", kWidth, kHeight,
                CachedCpuSimdLevel());
    if (startUp != t.end()) {
        std::printf("ImageMagick start-up and PPM read (null: output), subtracted below: %.1f ms\n",
                    startUp->second);
    }
    std::printf("ratio = ours / ImageMagick net (below 1.0: ours is faster)\n");
    for (const char* name : {"Sharpen", "Blur3", "Blur5"}) {
        const auto ours = t.find(std::string(name) + "_Ours/real_time");
        const auto theirs = t.find(std::string(name) + "_Magick/iterations:3/real_time");
        if (ours == t.end() || theirs == t.end() || startUp == t.end()) continue;
        const double net = theirs->second - startUp->second;
        std::printf("%-8s ours %8.2f ms   ImageMagick raw %8.1f ms, net %8.1f ms   ratio %.3f (raw %.3f)\n",
                    name, ours->second, theirs->second, net, net > 0 ? ours->second / net : 0.0,
                    ours->second / theirs->second);
    }
    for (const char* name : {"RedEye300x300_Ours/real_time", "RedEyeWholePicture_Ours/real_time"}) {
        if (const auto run = t.find(name); run != t.end()) {
            std::printf("%-34s %8.2f ms (no ImageMagick counterpart)\n", name, run->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
