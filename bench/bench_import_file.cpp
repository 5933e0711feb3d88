// The per-file work of an import on camera-like photos (4:2:0 JPEGs of 4000 x 3000 and 6000 x 4000 at
// quality 90, textured throughout), side by side with libvips on the same files:
//  - ours: decode at the reduced scale, encode the 320 x 320 and 128 x 128 thumbnails, colour signature;
//  - libvips in this process: the JPEG loaded at the same reduced scale (shrink on load), resized into the
//    320 and then the 128 box, both saved as quality-90 JPEG in memory; operation cache off and one worker
//    thread, like ours;
//  - vipsthumbnail as a whole process making one 320 thumbnail per file, one invocation over many files so
//    its start-up is shared out (also one worker thread).
// Prints the median and p90 per file of each side and the ratios ours / libvips and ours / vipsthumbnail.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_statistics.h"
#include "core/db/MediaDb.h"
#include "core/services/CpuLevel.h"
#include "media/files/MediaFileType.h"
#include "media/items/ImageItem.h"

namespace {

constexpr int kFilesPerSize = 2;
// Each file appears this many times in one vipsthumbnail invocation.
constexpr int kInvocationRepeats = 8;
constexpr int kThumbnailBox = 320, kSmallBox = 128, kQuality = 90;

struct PhotoSize {
    int width, height;
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
const PhotoSize kSizes[] = {{4000, 3000}, {6000, 4000}};

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Textured photos (fractal plasma with a little sensor-like noise), 2 x 2 chroma subsampling, quality 90;
// written once for the whole run.
class Fixtures {
  public:
    Fixtures() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrelle-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder = pattern;
        for (const PhotoSize& size : kSizes) {
            std::vector<std::string>& paths = files[size.Name()];
            for (int i = 0; i < kFilesPerSize; ++i) {
                const std::string path = folder + "/photo-" + size.Name() + "-" + std::to_string(i) + ".jpg";
                if (!Run("convert -size " + size.Name() + " -seed " + std::to_string(i + 1) +
                         " plasma:fractal -attenuate 0.15 +noise Gaussian -sampling-factor 2x2 -quality " +
                         std::to_string(kQuality) + " '" + path + "'")) {
                    files.clear();
                    return;
                }
                paths.push_back(path);
            }
        }
    }
    ~Fixtures() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    const std::vector<std::string>* Of(const PhotoSize& size) const {
        const auto it = files.find(size.Name());
        return it == files.end() || it->second.empty() ? nullptr : &it->second;
    }
    std::string folder;
    std::map<std::string, std::vector<std::string>> files;
};

Fixtures& SharedFixtures() {
    static Fixtures fixtures;
    return fixtures;
}

// The photos of a size, or null with the benchmark marked skipped.
const std::vector<std::string>* FixturesOrSkip(benchmark::State& state, const PhotoSize& size) {
    const auto* files = SharedFixtures().Of(size);
    if (!files) state.SkipWithError("ImageMagick could not make the fixtures");
    return files;
}

void ImportOurs(benchmark::State& state, PhotoSize size) {
    const auto* files = FixturesOrSkip(state, size);
    if (!files) return;
    MediaDb* db = MediaDb::Acquire();  // PrepareThumbnails reads its minimum sizes
    size_t next = 0;
    for (auto _ : state) {
        CImageItem item((*files)[next].c_str());
        item.fileType = kMediaTypeJpeg;
        item.PrepareThumbnails();
        if (!item.thumbnail || !item.smallThumbnail) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(item.signature[0]);
        next = (next + 1) % files->size();
    }
    (void)db;
    MediaDb::Release();
}

// The reduction our JPEG reader decodes a picture at for a thumbnail of the given size: the largest of
// 1/8, 1/4 and 1/2 that still covers it.
int DecodeShrink(const PhotoSize& photo, int width, int height) {
    for (int k : {8, 4, 2}) {
        if (width <= (photo.width + k - 1) / k && height <= (photo.height + k - 1) / k) return k;
    }
    return 1;
}

struct VipsUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

// Resized into a box x box square (aspect kept) and saved as JPEG in memory; null on failure.
VipsPtr FitAndSave(VipsImage* in, int box) {
    const double scale = std::min(double(box) / in->Xsize, double(box) / in->Ysize);
    VipsImage* fitted = nullptr;
    if (vips_resize(in, &fitted, scale, nullptr)) return nullptr;
    VipsPtr out(fitted);
    void* bytes = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(out.get(), &bytes, &length, "Q", kQuality, nullptr)) return nullptr;
    g_free(bytes);
    return out;
}

void ImportVips(benchmark::State& state, PhotoSize size) {
    const auto* files = FixturesOrSkip(state, size);
    if (!files) return;
    // The thumbnail our side makes: the photo fitted into the 320 box.
    const double fit = std::min(double(kThumbnailBox) / size.width, double(kThumbnailBox) / size.height);
    const int shrink = DecodeShrink(size, int(size.width * fit), int(size.height * fit));
    size_t next = 0;
    for (auto _ : state) {
        VipsImage* loaded = nullptr;
        if (vips_jpegload((*files)[next].c_str(), &loaded, "shrink", shrink, nullptr)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        VipsPtr decoded(loaded);
        VipsPtr thumbnail = FitAndSave(decoded.get(), kThumbnailBox);
        if (!thumbnail || !FitAndSave(thumbnail.get(), kSmallBox)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        next = (next + 1) % files->size();
    }
}

// One iteration is one vipsthumbnail process over every file of the size, each kInvocationRepeats times.
void ImportVipsthumbnail(benchmark::State& state, PhotoSize size) {
    const Fixtures& fixtures = SharedFixtures();
    const auto* files = FixturesOrSkip(state, size);
    if (!files) return;
    std::string command = "VIPS_CONCURRENCY=1 vipsthumbnail -s " + std::to_string(kThumbnailBox) + "x" +
                          std::to_string(kThumbnailBox) + " -o '" + fixtures.folder +
                          "/vips-%s.jpg[Q=" + std::to_string(kQuality) + "]'";
    for (int repeat = 0; repeat < kInvocationRepeats; ++repeat)
        for (const std::string& file : *files)
            command += " '" + file + "'";
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError("vipsthumbnail failed (install libvips-tools)");
            break;
        }
    }
}

std::string BenchName(const char* side, const PhotoSize& size) {
    return std::string(side) + "/" + size.Name();
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) {
        std::fprintf(stderr, "libvips did not start: %s\n", vips_error_buffer());
        return 1;
    }
    // Every iteration decodes again rather than finding the previous result, on one thread like ours.
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    benchmark::Initialize(&argc, argv);
    for (const PhotoSize& size : kSizes) {
        using Side = void (*)(benchmark::State&, PhotoSize);
        const std::pair<const char*, Side> sides[] = {
            {"Ours", ImportOurs}, {"Libvips", ImportVips}, {"Vipsthumbnail", ImportVipsthumbnail}};
        for (const auto& [side, function] : sides) {
            benchmark::RegisterBenchmark(BenchName(side, size).c_str(), function, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Apply(benchstats::MedianAndP90);
        }
    }
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nCPU SIMD level %d; %d repetitions; time per file; ratio = ours / reference (at most 1.0: "
        "ours is no slower)\n",
        CachedCpuSimdLevel(), benchstats::kRepetitions);
    for (const PhotoSize& size : kSizes) {
        const auto* ours = reporter.Find(BenchName("Ours", size));
        const auto* vips = reporter.Find(BenchName("Libvips", size));
        const auto* process = reporter.Find(BenchName("Vipsthumbnail", size));
        if (!ours) continue;
        if (vips) benchstats::PrintRatio((size.Name() + " vs libvips").c_str(), "ms", *ours, *vips);
        if (process) {
            benchstats::PrintRatio((size.Name() + " vs vipsthumbnail").c_str(), "ms", *ours,
                                   benchstats::PerItem(*process, kFilesPerSize * kInvocationRepeats));
        }
    }
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
