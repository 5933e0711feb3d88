// The thumbnail grid on a 100,000-media library with real JPEG thumbnails in thumbdb, in a 1920 x 1080
// window of the headless screen at cell size 132: one frame of a smooth scroll step with every thumbnail
// cached, a page jump into thumbnails not yet decoded (the frame itself, and until the worker's decodes have
// all been drawn; also with the decodes on the UI thread), and the resident memory after paging from one end
// of the library to the other. The floor is an empty present of the same window. Medians and p90 of the
// iterations are the median_ms and p90_ms counters.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "bench/LatencySamples.h"
#include "bench/LibraryGenerator.h"
#include "bench/TempFolder.h"
#include "browse/grid/GridThumbCache.h"
#include "browse/grid/LibraryThumbLoader.h"
#include "browse/grid/MediaGridView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/model/TagModel.h"
#include "browse/tests/grid_host_fake.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/PixelOps.h"
#include "platform/ui/Headless.h"
#include "shell/app/LibraryMode.h"

// Reaches the grid's continuous-scrolling step, one frame of the scrolling the media scroll bar drives.
class GridViewTestAccess {
  public:
    static void Step(CMediaGridView& grid, bool down, int step) {
        grid.m_scrolling = true;
        grid.m_scrollDown = down;
        grid.m_scrollStep = step;
        grid.ContinuousTick();
    }
};

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kMediaCount = 100'000;

using bench::TimeEach;

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

std::vector<BYTE> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Eight real thumbnails (large 160 x 120, small 128 x 96, photo-like noise) made by ImageMagick.
struct RealThumbnails {
    std::vector<std::vector<BYTE>> large, small;
    explicit RealThumbnails(const std::string& folder) {
        for (int k = 0; k < 8; ++k) {
            const std::string base = folder + "/t" + std::to_string(k);
            const std::string command = "convert -seed " + std::to_string(k + 1) +
                                        " -size 160x120 plasma:fractal -blur 0x1 -quality 85 " + base +
                                        "l.jpg && convert " + base + "l.jpg -resize 128x96 " + base + "s.jpg";
            if (std::system(command.c_str()) != 0) std::abort();
            large.push_back(ReadFile(base + "l.jpg"));
            small.push_back(ReadFile(base + "s.jpg"));
        }
    }
};

struct Scene {
    bench::TempFolder folder{"bench-grid"};
    MediaDb db;
    std::unique_ptr<CTagModel> model;
    CWnd parent;
    browsetest::FakeGridHost host;
    CMediaGridView grid{host};
    long residentBeforeKiB = 0;

    Scene() {
        SetCloudLibraryShown(false);
        platform::ui::headless::SetScreenSize(kWidth, kHeight);
        if (!db.Open(folder.Path().c_str())) std::abort();
        const RealThumbnails thumbs(folder.Path());
        auto* media = static_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
        db.BeginTransaction(nullptr, FALSE);
        for (int i = 0; i < kMediaCount; ++i) {
            CMediaRecord record = bench_library::MakePhoto(i);
            MediaThumbnails thumbnails;
            thumbnails.large = thumbs.large[i % 8];
            thumbnails.small = thumbs.small[i % 8];
            if (media->InsertMedia(&record, thumbnails) <= 0) std::abort();
        }
        db.EndTransaction(nullptr, FALSE, FALSE);
        model = std::make_unique<CTagModel>(db);
        model->SetCurrentView(kTagCategory);
        parent.CreateEx(0, AfxRegisterWndClass(0), "bench grid", WS_POPUP | WS_VISIBLE,
                        CRect(0, 0, kWidth, kHeight), nullptr, 0);
        grid.Create(&parent, CRect(0, 0, kWidth, kHeight), 1);
        grid.SetTagModel(model.get(), true);
        grid.SetMediaList(model->GetMediaList(kTagCategory));
        residentBeforeKiB = ResidentKiB();
        grid.SetThumbSize(132);
        WaitForThumbnails();
    }
    static Scene& Get() {
        static Scene scene;
        return scene;
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Until every laid-out cell has its decoded thumbnail drawn.
    void WaitForThumbnails() {
        CGridThumbCache& cache = *grid.GetThumbCache();
        for (;;) {
            Pump();
            size_t waiting = 0;
            for (const auto& cell : cache.Cells())
                waiting += !cell.entry || !cell.entry->image;
            if (waiting == 0 && cache.Worker()->Pending() == 0) break;
            std::this_thread::yield();
        }
        Pump();
    }
};

void BM_EmptyPresent(benchmark::State& state) {
    Scene& scene = Scene::Get();
    auto display = std::make_unique<CDDrawDisplay>(scene.parent.m_hWnd);
    auto surface = display->CreateSurface(0, kWidth, kHeight, true, kBlockDibSurface);
    FillBlockRect(0, 0, kWidth, kHeight, 0xE6E6E6, surface.get());
    TimeEach(state, [&] { display->BltToWindow(surface.get(), 0, 0, nullptr, kWidth, kHeight); });
}
BENCHMARK(BM_EmptyPresent)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ScrollStepCached(benchmark::State& state) {
    Scene& scene = Scene::Get();
    scene.grid.ResetAndScrollTo(50'000);
    scene.WaitForThumbnails();
    // Back and forth over three rows: every thumbnail stays in the cache.
    int frame = 0;
    const int step = scene.grid.Layout().Pitch() / 20;
    TimeEach(state, [&] {
        const bool down = (frame++ / 60) % 2 == 0;
        GridViewTestAccess::Step(scene.grid, down, step);
    });
    state.counters["decoded"] = static_cast<double>(scene.grid.GetThumbCache()->DecodedCount());
}
BENCHMARK(BM_ScrollStepCached)->Unit(benchmark::kMillisecond)->Iterations(600);

// A page down into rows never shown: the frame (placeholders; the worker is asked for the thumbnails).
void BM_PageJumpFrame(benchmark::State& state) {
    Scene& scene = Scene::Get();
    scene.grid.ResetAndScrollTo(200'000);
    scene.WaitForThumbnails();
    TimeEach(state, [&] { scene.grid.ScrollByPage(true); });
    scene.WaitForThumbnails();
}
BENCHMARK(BM_PageJumpFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same until every thumbnail of the new page is decoded from thumbdb and drawn.
void BM_PageJumpComplete(benchmark::State& state) {
    Scene& scene = Scene::Get();
    scene.grid.ResetAndScrollTo(400'000);
    scene.WaitForThumbnails();
    TimeEach(state, [&] {
        scene.grid.ScrollByPage(true);
        scene.WaitForThumbnails();
    });
}
BENCHMARK(BM_PageJumpComplete)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same with the thumbnails decoded on the UI thread inside the frame.
void BM_PageJumpDecodedInFrame(benchmark::State& state) {
    Scene& scene = Scene::Get();
    scene.grid.SetThumbSource(std::make_unique<CLibraryThumbLoader>(&scene.db), nullptr);
    scene.grid.ResetAndScrollTo(600'000);
    TimeEach(state, [&] { scene.grid.ScrollByPage(true); });
    scene.grid.SetTagModel(scene.model.get(), true);
}
BENCHMARK(BM_PageJumpDecodedInFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

// Page Down as a user holds it: 50 pages in a row, each until its thumbnails are drawn. The minor page
// faults and the processor time of the whole process per page: a paint path that makes new buffers every
// frame faults in fresh pages each time.
void BM_PageDownFaults(benchmark::State& state) {
    Scene& scene = Scene::Get();
    constexpr int kPages = 50;
    long faults = 0;
    double cpuSeconds = 0;
    const auto cpu = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state) {
        state.PauseTiming();
        scene.grid.ResetAndScrollTo(800'000);
        scene.WaitForThumbnails();
        state.ResumeTiming();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        for (int page = 0; page < kPages; ++page) {
            scene.grid.ScrollByPage(true);
            scene.WaitForThumbnails();
        }
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        cpuSeconds += cpu(after) - cpu(before);
    }
    const double pages = static_cast<double>(kPages) * static_cast<double>(state.iterations());
    state.counters["minor_faults_per_page"] = static_cast<double>(faults) / pages;
    state.counters["cpu_ms_per_page"] = 1e3 * cpuSeconds / pages;
}
BENCHMARK(BM_PageDownFaults)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pages from the top to the bottom of the library; the resident memory a quarter, half way and at the end
// (it must level off: the decoded thumbnails are bounded by the cache, the rest by the connections' page
// caches), and the most decoded thumbnails held at once.
void BM_PageEndToEndMemory(benchmark::State& state) {
    Scene& scene = Scene::Get();
    size_t maxDecoded = 0;
    long quarter = 0, half = 0;
    for (auto _ : state) {
        scene.grid.ResetAndScrollTo(0);
        scene.WaitForThumbnails();
        const int total = scene.grid.Layout().TotalHeight();
        while (scene.grid.ScrollByPage(true)) {
            scene.WaitForThumbnails();
            maxDecoded = std::max(maxDecoded, scene.grid.GetThumbCache()->DecodedCount());
            const int position = scene.grid.ScrollBar().Position();
            if (!quarter && position >= total / 4) quarter = ResidentKiB();
            if (!half && position >= total / 2) half = ResidentKiB();
        }
    }
    const auto mib = [&](long kib) { return static_cast<double>(kib - scene.residentBeforeKiB) / 1024.0; };
    state.counters["growth_quarter_MiB"] = mib(quarter);
    state.counters["growth_half_MiB"] = mib(half);
    state.counters["growth_end_MiB"] = mib(ResidentKiB());
    state.counters["max_decoded"] = static_cast<double>(maxDecoded);
    state.counters["content_px"] = scene.grid.Layout().TotalHeight();
}
BENCHMARK(BM_PageEndToEndMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
