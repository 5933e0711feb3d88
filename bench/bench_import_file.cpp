// The per-file work of an import, side by side with vipsthumbnail on the same files: ours decodes a
// 4000 x 3000 JPEG at the reduced scale, encodes the 320 x 320 and 128 x 128 thumbnails and computes the
// colour signature; vipsthumbnail makes one 320 x 320 thumbnail of each file (all files in one run, so its
// start-up is shared). Prints the time per file of both and the ratio ours / vipsthumbnail.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/services/CpuLevel.h"
#include "media/files/MediaFileType.h"
#include "media/items/ImageItem.h"

namespace {

constexpr int kFiles = 4;

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Photos of 4000 x 3000 with detail everywhere (gradient plus noise), written once for the whole run.
class Fixtures {
  public:
    Fixtures() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrelle-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder = pattern;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = folder + "/photo" + std::to_string(i) + ".jpg";
            const std::string colours[] = {"orange-navy", "green-purple", "white-black", "skyblue-brown"};
            if (!Run("convert -size 4000x3000 gradient:" + colours[i % 4] + " -seed " +
                     std::to_string(i + 1) + " -attenuate 0.4 +noise Gaussian -quality 92 '" + path + "'")) {
                files.clear();
                return;
            }
            files.push_back(path);
        }
    }
    ~Fixtures() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::vector<std::string> files;
};

Fixtures& SharedFixtures() {
    static Fixtures fixtures;
    return fixtures;
}

void BM_ImportFile_Ours(benchmark::State& state) {
    const auto& files = SharedFixtures().files;
    if (files.empty()) {
        state.SkipWithError("ImageMagick could not make the fixtures");
        return;
    }
    MediaDb* db = MediaDb::Acquire();  // PrepareThumbnails reads its minimum sizes
    size_t next = 0;
    for (auto _ : state) {
        CImageItem item(files[next].c_str());
        item.fileType = kMediaTypeJpeg;
        item.PrepareThumbnails();
        if (!item.thumbnail || !item.smallThumbnail) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(item.signature[0]);
        next = (next + 1) % files.size();
    }
    (void)db;
    MediaDb::Release();
}

void BM_ImportFile_Vipsthumbnail(benchmark::State& state) {
    const Fixtures& fixtures = SharedFixtures();
    if (fixtures.files.empty()) {
        state.SkipWithError("ImageMagick could not make the fixtures");
        return;
    }
    std::string command = "vipsthumbnail -s 320x320 -o '" + fixtures.folder + "/vips-%s.jpg[Q=90]'";
    for (const std::string& file : fixtures.files)
        command += " '" + file + "'";
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError("vipsthumbnail failed (install libvips-tools)");
            break;
        }
    }
    // One iteration handles every file: report the time per file.
    state.SetItemsProcessed(state.iterations() * int64_t(fixtures.files.size()));
}

BENCHMARK(BM_ImportFile_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImportFile_Vipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_ImportFile_Ours");
    const auto vips = reporter.times.find("BM_ImportFile_Vipsthumbnail");
    if (ours != reporter.times.end() && vips != reporter.times.end() && vips->second > 0) {
        const double vipsPerFile = vips->second / kFiles;
        std::printf("\nCPU SIMD level %d; 4000 x 3000 JPEG per file:\n", CachedCpuSimdLevel());
        std::printf("ours (decode, 320 and 128 thumbnails, signature) %8.2f ms\n", ours->second);
        std::printf("vipsthumbnail (one 320 thumbnail)                %8.2f ms\n", vipsPerFile);
        std::printf("ratio ours / vipsthumbnail %.2f (at most 1.0: ours is no slower)\n",
                    ours->second / vipsPerFile);
    } else {
        std::printf("\nno ratio: a side did not run\n");
    }
    benchmark::Shutdown();
    return 0;
}
