// A whole import, end to end: 1,000 camera-sized JPEGs (4000 x 3000, 4:2:0, quality 90, with an EXIF block)
// imported from a folder into an empty library through the import manager, its pool of 5 threads and the
// import window on a headless user-interface thread, until the window has closed (rows, thumbnails and
// folder tags committed). In the same run, libvips in the same process makes a 320 x 320 thumbnail of each of
// the same files on as many threads as our pool (VipsThumbnails.h). Prints the median and p90 of both, the
// ratio ours / libvips (aim: at most 1.2) and our peak resident memory (aim: below 500 MB).
//
// The photos are made once into <temp folder>/vistrelle-bench-import-1000 (or VISTRELLE_BENCH_CACHE) and kept
// for later runs. Not below the cache folder: an import passes over the programs' cache.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/VipsThumbnails.h"
#include "bench/bench_statistics.h"
#include "browse/model/LibraryOps.h"
#include "cloud_ui/tests/idle_transfers.h"
#include "core/db/MediaDb.h"
#include "import/entry/ImportEntry.h"
#include "import/manager/ImportManager.h"
#include "import/window/ImportHost.h"
#include "import/window/ImportProgressWnd.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Folders.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"

namespace {

constexpr int kPhotos = 1000;
constexpr int kDistinctPhotos = 20;
constexpr int kParallelJobs = 5;
const char* const kPhotoSize = "4000x3000";

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string CacheFolder() {
    if (const char* folder = std::getenv("VISTRELLE_BENCH_CACHE"); folder && *folder) return folder;
    return "/var/tmp/vistrelle-bench-import-1000";
}

// The photos: kDistinctPhotos textured pictures with their own EXIF dates, each copied under new names up
// to kPhotos files. Made once; a complete folder is marked by a stamp file.
std::string PhotoFolder() {
    const std::string folder = CacheFolder();
    const std::string stamp = folder + "/.complete";
    if (std::filesystem::exists(stamp)) return folder;
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kDistinctPhotos; ++i) {
        const std::string path = folder + "/base-" + std::to_string(i) + ".jpg";
        const std::string date =
            "2024:" + std::to_string(1 + i % 12) + ":1" + std::to_string(i % 10) + " 10:00:00";
        if (!Run(std::string("convert -size ") + kPhotoSize + " -seed " + std::to_string(i + 1) +
                 " plasma:fractal -attenuate 0.15 +noise Gaussian -sampling-factor 2x2 -quality 90 '" + path +
                 "'") ||
            !Run("exiftool -q -overwrite_original -Make=Vistrelle -Model='Bench Camera' -DateTimeOriginal='" +
                 date + "' '" + path + "'"))
            return {};
    }
    for (int i = 0; i < kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/IMG_%04d.JPG", i);
        std::filesystem::copy_file(folder + "/base-" + std::to_string(i % kDistinctPhotos) + ".jpg",
                                   folder + name, std::filesystem::copy_options::overwrite_existing);
    }
    for (int i = 0; i < kDistinctPhotos; ++i)
        std::filesystem::remove(folder + "/base-" + std::to_string(i) + ".jpg");
    std::ofstream(stamp) << "complete\n";
    return folder;
}

// The frame the import window reports to: a plain window; the end of the import is noted.
class BenchFrame : public IImportHost {
  public:
    BenchFrame() {
        window.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
    }
    ~BenchFrame() override { window.DestroyWindow(); }
    CWnd* FrameWindow() override { return &window; }
    void SetImportWindowOpen(bool open) override { ended = !open; }
    void ReturnToThumbnailGrid() override {}
    void ShowRecentImports() override {}
    void RefreshLibraryTotals() override {}
    void FocusCurrentView() override {}
    std::unique_ptr<cloud::VideoScanner> MakeVideoScanner() override { return nullptr; }
    const cloud::ui::CloudTransfers& Transfers() override { return idleTransfers.transfers; }
    // The benchmark imports pictures: no video objects.
    const MediaObjectMaker& MediaObjects() override { return mediaObjects; }
    void RunDeviceImport(std::unique_ptr<std::string>) override {}
    int RunFolderDialog(CFolderSelectionStore&) override { return IDCANCEL; }
    CWnd window;
    cloud::ui::testing::IdleTransfers idleTransfers;
    MediaObjectMaker mediaObjects = MediaObjectMaker::WithoutVideo();
    bool ended = false;
};

long PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The peak of the process while only the import had run (libvips' thumbnails come after it).
long importPeakMb = 0;

void ImportOurs(benchmark::State& state, std::string photos) {
    if (photos.empty()) {
        state.SkipWithError("ImageMagick and exiftool could not make the photos");
        return;
    }
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    SetCloudLibraryShown(false);
    platform::ui::headless::SetScreenSize(1280, 800);
    BenchFrame frame;
    MediaDb* db = MediaDb::Acquire();
    CImportManager* manager = CImportManager::Acquire();
    CLibraryOps* ops = CLibraryOps::Acquire();
    for (auto _ : state) {
        state.PauseTiming();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vistrelle-bench-library-XXXXXX").string();
        if (!mkdtemp(pattern.data()) || !db->Open(pattern.c_str())) {
            state.SkipWithError("no library");
            break;
        }
        frame.ended = false;
        state.ResumeTiming();
        auto folders = std::make_unique<CFolderSet>();
        folders->Insert({photos, 1});
        if (!StartFileImportWindow(frame, kImportFoldersCommand, nullptr, std::move(folders))) {
            state.SkipWithError("the import did not start");
            break;
        }
        MSG msg;
        while (!frame.ended && GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        state.PauseTiming();
        if (ops->ImportCount() != kPhotos) {
            state.SkipWithError(("imported " + std::to_string(ops->ImportCount()) + " photos").c_str());
            break;
        }
        db->Close();
        std::filesystem::remove_all(pattern);
        state.ResumeTiming();
    }
    manager->StopAndDeleteWorker();
    CLibraryOps::Release();
    CImportManager::Release();
    MediaDb::Release();
    importPeakMb = PeakResidentMb();
}

void VipsThumbnails(benchmark::State& state, std::string photos) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(photos))
        if (entry.path().extension() == ".JPG") files.push_back(entry.path().string());
    if (files.size() != size_t(kPhotos)) {
        state.SkipWithError("no photos");
        return;
    }
    const std::string out = (std::filesystem::temp_directory_path() / "vistrelle-bench-vips").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        state.ResumeTiming();
        if (const std::string error = bench::MakeVipsThumbnails(files, out, kParallelJobs); !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove_all(out);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!bench::StartVips(argv[0])) {
        std::fprintf(stderr, "libvips did not start\n");
        return 1;
    }
    const std::string photos = PhotoFolder();
    const auto spread = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(10)
            ->ComputeStatistics("p90", benchstats::P90)
            ->DisplayAggregatesOnly(true);
    };
    spread(benchmark::RegisterBenchmark("ImportOurs", ImportOurs, photos));
    spread(benchmark::RegisterBenchmark("VipsThumbnails", VipsThumbnails, photos));
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto* ours = reporter.Find("ImportOurs");
    const auto* vips = reporter.Find("VipsThumbnails");
    std::printf("\n%d photos of %s; libvips on %d threads in process; ratio = ours / libvips (aim <= 1.2)\n",
                kPhotos, kPhotoSize, kParallelJobs);
    if (ours && vips) benchstats::PrintRatio("import end to end", "ms", *ours, *vips);
    // The photos' maker (ImageMagick) is a process of its own, so it is not counted.
    std::printf("peak resident memory of the import: %ld MB (aim < 500 MB)\n", importPeakMb);
    benchmark::Shutdown();
    return 0;
}
