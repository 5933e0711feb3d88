// The editor's live preview on a 24 MP photo (6000 x 4000 JPEG that ImageMagick writes): from a change of
// a brightness slider to the preview drawn in a 1280 x 800 view (PreviewOperation and the paint, through the
// headless window layer). Beside it in the same run: the floor, the same filter alone on a block of the
// display copy's size, and what the preview avoids, the filter on the full photo (the edit document's work,
// off the UI thread). The photo is imported into a library in a temporary folder once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "import/editor/EditOperation.h"
#include "import/editor/ImageEditView.h"
#include "import/tests/fake_edit_pane_host.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/app/LibraryMode.h"

namespace {

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;
constexpr int kViewWidth = 1280, kViewHeight = 800;

class BenchView : public CImageEditView {
  public:
    BenchView(MediaDb& db, IEditPaneHost& host) : CImageEditView(host), m_db(db) {}

  protected:
    CMediaTable* MediaTable() override {
        return dynamic_cast<CMediaTable*>(m_db.GetTable("Tbl_Media", FALSE));
    }

  private:
    MediaDb& m_db;
};

// The library with the photo and the view showing it, made once.
struct PreviewScene {
    PreviewScene() {
        folder =
            std::filesystem::temp_directory_path() / ("vistrelle-bench-preview-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "library");
        photo = (folder / "photo.jpg").string();
        const std::string make = "convert -size " + std::to_string(kPhotoWidth) + "x" +
                                 std::to_string(kPhotoHeight) + " plasma:fractal -seed 7 -quality 90 '" +
                                 photo + "'";
        if (std::system(make.c_str()) != 0) return;
        SetCloudLibraryShown(false);
        platform::ui::headless::SetScreenSize(1600, 1200);
        if (!db.Open((folder / "library").c_str())) return;
        db.BeginTransaction(nullptr, FALSE);
        auto imported = db.ImportMediaFile(photo.c_str(), MediaObjectMaker::WithoutVideo());
        db.EndTransaction(nullptr, FALSE, FALSE);
        if (!imported) return;
        parent.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE,
                        CRect(0, 0, kViewWidth, kViewHeight), nullptr, 0);
        view = std::make_unique<BenchView>(db, host);
        if (!view->Create(&parent, CRect(0, 0, kViewWidth, kViewHeight)) ||
            !view->OpenMediaById(imported->mediaId))
            view.reset();
    }
    ~PreviewScene() {
        view.reset();
        parent.DestroyWindow();
        db.Close();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string photo;
    MediaDb db;
    CWnd parent;
    FakeEditPaneHost host;
    std::unique_ptr<BenchView> view;
};

PreviewScene& Scene() {
    static PreviewScene scene;
    return scene;
}

// A slider position of the brightness curve's middle column, alternating so each step changes the preview.
void MoveSlider(CImageEditView& view, int step) {
    view.brightnessCurve[4] = (step % 2) ? -3.0 : -2.5;
}

void BM_SliderToPreviewDrawn(benchmark::State& state) {
    PreviewScene& scene = Scene();
    if (!scene.view) {
        state.SkipWithError("no photo in the view");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        MoveSlider(*scene.view, ++step);
        scene.view->PreviewOperation(kEditOpBrightness);
        scene.view->UpdateWindow();
    }
    state.counters["display_w"] = scene.view->DisplayCopy()->width;
    state.counters["display_h"] = scene.view->DisplayCopy()->height;
}

void BM_FilterOnDisplaySizeOnly(benchmark::State& state) {
    PreviewScene& scene = Scene();
    if (!scene.view) {
        state.SkipWithError("no photo in the view");
        return;
    }
    CImgBlock* display = scene.view->DisplayCopy();
    CDIB target(display->bitsPerPixel, display->width, display->height, false);
    EditCurves curves;
    int step = 0;
    for (auto _ : state) {
        curves.brightness[4] = (++step % 2) ? -3.0 : -2.5;
        benchmark::DoNotOptimize(AdjustBrightnessWhiteness(&target, display, curves.brightness.data(),
                                                           curves.whiteness.data(), nullptr));
    }
}

void BM_FilterOnFullPhoto(benchmark::State& state) {
    PreviewScene& scene = Scene();
    if (!scene.view) {
        state.SkipWithError("no photo in the view");
        return;
    }
    CImgBlock* full = scene.view->Document()->GetImage(-1, -1);
    CDIB target(full->bitsPerPixel, full->width, full->height, false);
    EditCurves curves;
    int step = 0;
    for (auto _ : state) {
        curves.brightness[4] = (++step % 2) ? -3.0 : -2.5;
        benchmark::DoNotOptimize(AdjustBrightnessWhiteness(&target, full, curves.brightness.data(),
                                                           curves.whiteness.data(), nullptr));
    }
}

}  // namespace

BENCHMARK(BM_SliderToPreviewDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterOnDisplaySizeOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterOnFullPhoto)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
