// A user's day, step by step, on a library of 10,000 photos with 200 tags and 50 places, each step timed
// through the functions the program runs for it (no display needed) and labelled with its aim:
//  1. start: the library opened and the first view's lists built (tags, places, dates, all media);
//  2. import: ten 2-megapixel JPEGs imported with their thumbnails, beside `vipsthumbnail` making a
//     thumbnail of each of the same files in the same run (the import's floor);
//  3. tag: two media attached to a tag, the model's marks kept current;
//  4. search: the suggestions for a typed name, and the search's result groups for Enter;
//  5. geotag: two media attached to a place;
//  6. edit: a brightness step on the editor's screen-size preview of a 12-megapixel photo;
// 10. quit: the lists freed and the library closed.
// The steps' figures are median and p90 (counters median_ms, p90_ms); the label names the aim.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/LatencySamples.h"
#include "bench/LibraryGenerator.h"
#include "bench/TempFolder.h"
#include "browse/lists/DateSearch.h"
#include "browse/lists/TagNameLookup.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "import/editor/EditOperation.h"
#include "media/files/Factory.h"
#include "media/image/BlockBlit.h"
#include "media/items/MediaObject.h"

namespace {

namespace fs = std::filesystem;
using Clock = bench::LatencySamples::Clock;

constexpr int kMedia = 10'000, kTags = 200, kPlaces = 50, kImported = 10;

class CharMeasurer : public INameMeasurer {
  public:
    int MeasureName(const char* name) override { return 7 * static_cast<int>(std::strlen(name)); }
};

// The library: the generator's photos, then the tags and places with their media.
const std::string& Library() {
    static bench::TempFolder folder("bench-journey");
    static const bool made = [] {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) return false;
        bench_library::InsertLibrary(db, kMedia, 16 * 1024, 2 * 1024);
        db.GetTable("Tbl_Event", FALSE);
        db.GetTable("Tbl_Place", FALSE);
        CppSQLite3DB* sql = db.GetConnection(FALSE);
        std::mt19937 random(5);
        CppSQLite3Format text;
        db.BeginTransaction(nullptr, FALSE);
        for (int t = 1; t <= kTags; ++t)
            sql->Execute(text.Format("insert into Tbl_Event(name,position) values('tag %d',%d);", t, t));
        for (int p = 1; p <= kPlaces; ++p)
            sql->Execute(
                text.Format("insert into Tbl_Place(name,position,longitude,latitude,zoomlevel) "
                            "values('place %d',%d,%f,%f,13);",
                            p, p, 2.0 + p * 0.1, 48.0 + p * 0.05));
        for (int m = 1; m <= kMedia; ++m)
            sql->Execute(text.Format("insert into Tbl_EventMedia values(%d,%d);",
                                     static_cast<int>(random() % kTags) + 1, m));
        db.EndTransaction(nullptr, FALSE, FALSE);
        db.Close();
        return true;
    }();
    if (!made) std::abort();
    return folder.Path();
}

// The model as the program's first view builds it.
void BuildLists(CTagModel& model) {
    model.SetCurrentView(kDateCategory);
    model.SetCurrentView(kTagCategory);
    if (!model.GetCategoryList(kTagCategory, true) || !model.GetCategoryList(kPlaceCategory, true) ||
        !model.GetMediaList(kTagCategory))
        std::abort();
}

struct OpenLibrary {
    OpenLibrary() {
        if (!db.Open(Library().c_str())) std::abort();
        model.SetNameMeasurer(&measurer);
        BuildLists(model);
    }
    MediaDb db;
    CharMeasurer measurer;
    CTagModel model{db};
};

void BM_1_StartLists(benchmark::State& state) {
    Library();
    bench::LatencySamples samples;
    CharMeasurer measurer;
    for (auto _ : state) {
        const auto start = Clock::now();
        MediaDb db;
        if (!db.Open(Library().c_str())) std::abort();
        CTagModel model(db);
        model.SetNameMeasurer(&measurer);
        BuildLists(model);
        samples.Add(Clock::now() - start);
        state.PauseTiming();
        model.FreeLists();
        db.Close();
        state.ResumeTiming();
    }
    samples.Report(state, "ms");
    state.SetLabel("aim: lists under 150 ms (tag model); whole start under 1.0 s (bench_cold_start)");
}
BENCHMARK(BM_1_StartLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The photos to import, made once by ImageMagick and exiftool.
const std::vector<std::string>& Photos() {
    static bench::TempFolder folder("bench-journey-photos");
    static const std::vector<std::string> photos = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kImported; ++i) {
            const std::string path = folder.Path() + "/photo" + std::to_string(i) + ".jpg";
            const std::string make = "convert -size 1600x1200 plasma:fractal -seed " + std::to_string(i) +
                                     " -quality 90 " + path +
                                     " && exiftool -q -overwrite_original -DateTimeOriginal='2023:05:14 "
                                     "10:00:00' " +
                                     path;
            if (std::system(make.c_str()) != 0) std::abort();
            made.push_back(path);
        }
        return made;
    }();
    return photos;
}

void BM_2_Import(benchmark::State& state) {
    OpenLibrary open;
    bench::TempFolder copies("bench-journey-import");
    bench::LatencySamples samples;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New files each round: an imported path is not imported twice.
        std::vector<std::string> files;
        for (const std::string& photo : Photos()) {
            files.push_back(copies.Path() + "/r" + std::to_string(round) + "_" +
                            fs::path(photo).filename().string());
            fs::copy_file(photo, files.back());
        }
        ++round;
        state.ResumeTiming();
        const auto start = Clock::now();
        open.db.BeginTransaction(nullptr, FALSE);
        for (const std::string& file : files)
            if (!open.db.ImportMediaFile(file.c_str())) std::abort();
        open.db.EndTransaction(nullptr, FALSE, FALSE);
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
    state.SetLabel("aim: within 1.2x of vipsthumbnail (next line)");
}
BENCHMARK(BM_2_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Floor: vipsthumbnail making a 320x320 thumbnail of each of the same files.
void BM_2_ImportFloorVipsthumbnail(benchmark::State& state) {
    bench::TempFolder out("bench-journey-vips");
    std::string command = "vipsthumbnail --size 320x320 -o " + out.Path() + "/%s.jpg";
    for (const std::string& photo : Photos())
        command += " " + photo;
    bench::TimeEach(state, [&] {
        if (std::system(command.c_str()) != 0) std::abort();
    });
}
BENCHMARK(BM_2_ImportFloorVipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Two media attached to a tag or place as the grid's command does: the rows, then the model's marks.
void AttachTwo(benchmark::State& state, int kind, int count) {
    OpenLibrary open;
    auto* media = dynamic_cast<CMediaTable*>(open.db.GetTable("Tbl_Media", FALSE));
    std::mt19937 random(3);
    bench::LatencySamples samples;
    for (auto _ : state) {
        CMedia first(static_cast<std::int64_t>(random() % kMedia) + 1, 0, 0);
        CMedia second(static_cast<std::int64_t>(random() % kMedia) + 1, 0, 0);
        const CMediaTable::MediaList two = {&first, &second};
        const int tag = static_cast<int>(random() % count) + 1;
        const auto start = Clock::now();
        if (!media->AddListToTag(tag, kind, &two, FALSE)) std::abort();
        open.model.SetMediaMark(first.mediaId, false);
        open.model.SetMediaMark(second.mediaId, false);
        samples.Add(Clock::now() - start);
    }
    samples.Report(state, "ms");
    state.SetLabel("aim: under 2 ms an operation (library operations)");
}

void BM_3_AttachTag(benchmark::State& state) {
    AttachTwo(state, CMediaTable::kEventTag, kTags);
}
BENCHMARK(BM_3_AttachTag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_4_SearchSuggestions(benchmark::State& state) {
    OpenLibrary open;
    int i = 0;
    bench::TimeEach(state, [&] {
        if (SearchTagNames(open.model, "tag " + std::to_string(i++ % 9 + 1)).empty()) std::abort();
    });
    state.SetLabel("aim: keystroke to suggestions under 30 ms (search bar)");
}
BENCHMARK(BM_4_SearchSuggestions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

void BM_4_SearchResults(benchmark::State& state) {
    OpenLibrary open;
    int i = 0;
    bench::TimeEach(state, [&] {
        const std::string text = "tag " + std::to_string(i++ % 9 + 1);
        CTagTable::NodeList groups;
        if (!datesearch::Run(*open.db.GetConnection(FALSE), datesearch::BuildSql(false, 0, text.c_str()),
                             groups))
            std::abort();
        benchmark::DoNotOptimize(datesearch::ResultCaption(text, groups));
    });
    state.SetLabel("aim: Enter to results under 100 ms (search bar)");
}
BENCHMARK(BM_4_SearchResults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_5_Geotag(benchmark::State& state) {
    AttachTwo(state, CMediaTable::kPlaceTag, kPlaces);
}
BENCHMARK(BM_5_Geotag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The editor's preview: a brightness curve step over the screen-size copy of a 12-megapixel photo.
void BM_6_EditPreview(benchmark::State& state) {
    bench::TempFolder folder("bench-journey-edit");
    const std::string photo = folder.Path() + "/photo.jpg";
    if (std::system(("convert -size 4000x3000 plasma:fractal -seed 9 -quality 92 " + photo).c_str()) != 0)
        std::abort();
    const std::unique_ptr<CDIB> decoded =
        LoadStillImageFitted(photo.c_str(), nullptr, -1, -1, kMediaTypeJpeg);
    if (!decoded) std::abort();
    const auto screen = ResizeBlockToFit(decoded.get(), 1500, 1000);
    CDIB preview(screen->bitsPerPixel, screen->width, screen->height, false);
    EditCurves curves;
    curves.brightness.fill(2.0);
    const EditParams params = curves;
    bench::TimeEach(state, [&] {
        if (!RunEditFilter(kEditOpBrightness, params, &preview, screen.get(), nullptr)) std::abort();
        benchmark::DoNotOptimize(preview.pixels);
    });
    state.SetLabel("aim: slider change to preview under 30 ms (editor)");
}
BENCHMARK(BM_6_EditPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_10_Quit(benchmark::State& state) {
    bench::LatencySamples samples;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenLibrary>();
        state.ResumeTiming();
        const auto start = Clock::now();
        open->model.FreeLists();
        open->db.Close();
        samples.Add(Clock::now() - start);
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    samples.Report(state, "ms");
    state.SetLabel("no aim of its own; part of a clean exit");
}
BENCHMARK(BM_10_Quit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
