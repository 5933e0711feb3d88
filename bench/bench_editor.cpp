// The photo editor on a 24-megapixel photo (6000 x 4000 JPEG), beside ImageMagick doing the same work in the
// same run with one thread (`convert -limit thread 1`):
//  - Preview: the colour-balance filter on a screen-size copy (1500 x 1000), what a slider step costs before
//    the view repaints; the aim is under 30 ms. No ImageMagick counterpart.
//  - Apply: the edit document (its worker thread) applies colour balance to the full image: from queueing
//    the operation to the document being idle with the result.
//  - Save: the result written as a JPEG at quality 90 with the photo's EXIF block.
//  - Whole: decode + apply + save, against `convert photo.jpg <same balance> -quality 90 out.jpg`.
//    ImageMagick's decode and start-up alone (`convert photo.jpg null:`) is measured too, so its
//    apply-and-save cost can be set against ours.
// Colour balance at red 70, green 50, blue 40 scales red by 1.2 and blue by 0.9, which ImageMagick does
// with -evaluate multiply on those channels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_statistics.h"
#include "import/editor/EditDoc.h"
#include "media/edit/ColorAdjust.h"
#include "media/files/Factory.h"
#include "media/image/BlockBlit.h"
#include "media/items/ImageItem.h"
#include "media/items/MediaObjectMaker.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kPreviewWidth = 1500, kPreviewHeight = 1000;
constexpr int kQuality = 90;
const EditOperation kBalance{kEditOpColorBalance, EditLevels{{70, 50, 40}}};
const char* const kMagickBalance =
    "-channel R -evaluate multiply 1.2 -channel B -evaluate multiply 0.9 +channel";

std::string TempBase() {
    return (std::filesystem::temp_directory_path() / ("vistrelle_bench_editor_" + std::to_string(::getpid())))
        .string();
}

// A photo-like JPEG with an EXIF block, made once by ImageMagick and exiftool.
const std::string& PhotoPath() {
    static const std::string path = [] {
        const std::string jpeg = TempBase() + ".jpg";
        const std::string make = "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                 " plasma:fractal -seed 7 -blur 0x1 -quality 92 " + jpeg +
                                 " && exiftool -q -overwrite_original -Make=Bench " + jpeg;
        return std::system(make.c_str()) == 0 ? jpeg : std::string();
    }();
    return path;
}

std::unique_ptr<CDIB>& Decoded() {
    static std::unique_ptr<CDIB> photo =
        LoadStillImageFitted(PhotoPath().c_str(), nullptr, -1, -1, kMediaTypeJpeg);
    return photo;
}

void PreviewOurs(benchmark::State& state) {
    if (!Decoded()) return state.SkipWithError("no photo");
    auto screen = ResizeBlockToFit(Decoded().get(), kPreviewWidth, kPreviewHeight);
    CDIB preview(screen->bitsPerPixel, screen->width, screen->height, false);
    for (auto _ : state) {
        RunEditFilter(kBalance.code, kBalance.params, &preview, screen.get(), nullptr);
        benchmark::DoNotOptimize(preview.pixels);
    }
}

CMediaRecord PhotoRecord() {
    CMediaRecord record(PhotoPath());
    record.width = WORD(kWidth);
    record.height = WORD(kHeight);
    record.fileType = kMediaTypeJpeg;
    return record;
}

void ApplyOurs(benchmark::State& state) {
    if (PhotoPath().empty()) return state.SkipWithError("no photo");
    CEditWorker document(nullptr, MediaObjectMaker::WithoutVideo());
    CMediaRecord photo = PhotoRecord();
    document.SetMedia(&photo, kMediaTypeJpeg);
    document.Start();
    document.EnsureWorkingImage();  // the decode is not part of the apply
    int level = 70;
    for (auto _ : state) {
        // Alternating levels so every run computes; one code, so the working image stays the decoded one.
        level = level == 70 ? 71 : 70;
        document.AddOperation({kEditOpColorBalance, EditLevels{{level, 50, 40}}});
        document.WaitIdle();
    }
    if (!document.Result()) state.SkipWithError("no result");
    document.Stop();
}

void SaveOurs(benchmark::State& state) {
    if (!Decoded()) return state.SkipWithError("no photo");
    CDIB result(32, kWidth, kHeight, false);
    AdjustColorBalance(&result, Decoded().get(), 70, 50, 40, nullptr);
    const std::string out = TempBase() + "-ours.jpg";
    for (auto _ : state) {
        CImageItem item(PhotoPath().c_str());
        if (!item.SaveAsJpeg(&result, out.c_str(), kQuality)) return state.SkipWithError("save failed");
    }
}

// Decode, apply and save, as one editing session of one adjustment does.
void WholeOurs(benchmark::State& state) {
    if (PhotoPath().empty()) return state.SkipWithError("no photo");
    const std::string out = TempBase() + "-ours.jpg";
    for (auto _ : state) {
        auto photo = LoadStillImageFitted(PhotoPath().c_str(), nullptr, -1, -1, kMediaTypeJpeg);
        CDIB result(32, photo->width, photo->height, false);
        RunEditFilter(kBalance.code, kBalance.params, &result, photo.get(), nullptr);
        CImageItem item(PhotoPath().c_str());
        if (!item.SaveAsJpeg(&result, out.c_str(), kQuality)) return state.SkipWithError("save failed");
    }
}

void Magick(benchmark::State& state, const std::string& work) {
    if (PhotoPath().empty()) return state.SkipWithError("ImageMagick or exiftool is not available");
    const std::string command = "convert -limit thread 1 " + PhotoPath() + " " + work;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) return state.SkipWithError(("failed: " + command).c_str());
    }
}

BENCHMARK(PreviewOurs)
    ->Name("Preview_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(benchstats::MedianAndP90);
BENCHMARK(ApplyOurs)
    ->Name("Apply_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Apply(benchstats::MedianAndP90);
BENCHMARK(SaveOurs)
    ->Name("Save_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Apply(benchstats::MedianAndP90);
BENCHMARK(WholeOurs)
    ->Name("Whole_Ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Apply(benchstats::MedianAndP90);
BENCHMARK_CAPTURE(Magick, DecodeOnly, std::string("null:"))
    ->Name("DecodeOnly_Magick")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Apply(benchstats::MedianAndP90);
BENCHMARK_CAPTURE(Magick, Whole, std::string(kMagickBalance) + " -quality 90 " + TempBase() + "-magick.jpg")
    ->Name("Whole_Magick")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Apply(benchstats::MedianAndP90);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchstats::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* suffix : {".jpg", "-ours.jpg", "-magick.jpg"})
        std::filesystem::remove(TempBase() + suffix);

    std::printf("\n%d x %d JPEG, quality %d; ImageMagick one thread. ratio = ours / ImageMagick\n", kWidth,
                kHeight, kQuality);
    const benchstats::Spread* preview = reporter.Find("Preview_Ours");
    const benchstats::Spread* apply = reporter.Find("Apply_Ours");
    const benchstats::Spread* save = reporter.Find("Save_Ours");
    const benchstats::Spread* whole = reporter.Find("Whole_Ours");
    const benchstats::Spread* decode = reporter.Find("DecodeOnly_Magick");
    const benchstats::Spread* magick = reporter.Find("Whole_Magick");
    if (preview)
        std::printf("%-30s median %8.3f p90 %8.3f ms (aim: below 30 ms)\n", "preview 1500x1000",
                    preview->median, preview->p90);
    if (whole && magick) benchstats::PrintRatio("decode + apply + save", "ms", *whole, *magick);
    if (apply && save && decode && magick) {
        // ImageMagick's apply and save: its whole run less its start-up and decode.
        const benchstats::Spread theirs{magick->median - decode->median, magick->p90 - decode->p90};
        const benchstats::Spread ours{apply->median + save->median, apply->p90 + save->p90};
        benchstats::PrintRatio("apply + save (net of decode)", "ms", ours, theirs);
    }
    benchmark::Shutdown();
    return 0;
}
