// The browse model on a large library: building its lists from a cold open (tags, places, the date tree and
// all media by month) against the floor of only reading the same rows, and place attach/detach operations
// with the model's mark kept current against the floor of the database statements alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/BrowseLibrary.h"
#include "bench/LatencySamples.h"
#include "bench/TempFolder.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/TagModel.h"
#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"

namespace {

using bench::kMedia;
using bench::kPlaces;
using bench::kTags;
constexpr int kOperations = 1'000;

class CharMeasurer : public INameMeasurer {
  public:
    int MeasureName(const char* name) override { return 7 * static_cast<int>(std::strlen(name)); }
};

using bench::TempFolder;

const std::string& LargeLibrary() {
    return bench::LargeBrowseLibrary();
}

// Ours: the four lists built from a cold open, as the program shows its first view.
void BM_BuildListsColdOpen(benchmark::State& state) {
    const std::string folder = LargeLibrary();
    bench::LatencySamples samples;
    CharMeasurer measurer;
    size_t media = 0;
    for (auto _ : state) {
        const auto start = bench::LatencySamples::Clock::now();
        MediaDb db;
        if (!db.Open(folder.c_str())) std::abort();
        CTagModel model(db);
        model.SetNameMeasurer(&measurer);
        model.SetCurrentView(kDateCategory);
        model.SetCurrentView(kTagCategory);
        const auto* tags = model.GetCategoryList(kTagCategory, true);
        const auto* places = model.GetCategoryList(kPlaceCategory, true);
        const auto* all = model.GetMediaList(kTagCategory);
        samples.Add(bench::LatencySamples::Clock::now() - start);
        if (!tags || tags->size() != kTags || !places || places->size() != kPlaces || !all) std::abort();
        media = static_cast<size_t>(all->front()->position);
        state.PauseTiming();
        model.FreeLists();
        state.ResumeTiming();
    }
    if (media != kMedia) state.SkipWithError("not every medium was listed");
    samples.Report(state, "ms");
}
BENCHMARK(BM_BuildListsColdOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

// Floor: the same rows read from a cold open, stepped through without building anything.
void BM_ReadRowsColdOpenFloor(benchmark::State& state) {
    const std::string folder = LargeLibrary();
    bench::LatencySamples samples;
    std::int64_t sum = 0;
    for (auto _ : state) {
        const auto start = bench::LatencySamples::Clock::now();
        MediaDb db;
        if (!db.Open(folder.c_str())) std::abort();
        CppSQLite3DB* sql = db.GetConnection(FALSE);
        for (const char* query :
             {"select id,name,status from tbl_event order by position desc;",
              "select id,name,longitude,latitude,zoomlevel,status from tbl_place order by position desc;",
              "select media_id,media_type,place_id,status from Tbl_Media where +place_id!=0 order by "
              "place_id,position desc;",
              "select media_id,media_type,pictureTime,place_id,status from tbl_media order by pictureTime "
              "desc,position desc;",
              "select media_id,media_type,pictureTime,place_id,status from tbl_media order by pictureTime "
              "desc,position desc;"}) {
            for (CppSQLite3Query q = sql->Query(query); !q.AtEnd(); q.Advance())
                sum += q.ColumnInt64(0);
        }
        samples.Add(bench::LatencySamples::Clock::now() - start);
    }
    benchmark::DoNotOptimize(sum);
    samples.Report(state, "ms");
}
BENCHMARK(BM_ReadRowsColdOpenFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

// Place attach and detach of single media as the grid does them: the row, then the mark in the cached lists
// (all media, the date tree). with model = 0 is the floor: the statements alone.
void BM_AttachDetach(benchmark::State& state) {
    const bool withModel = state.range(0) != 0;
    const std::string folder = LargeLibrary();
    MediaDb db;
    if (!db.Open(folder.c_str())) std::abort();
    CharMeasurer measurer;
    CTagModel model(db);
    model.SetNameMeasurer(&measurer);
    model.SetCurrentView(kDateCategory);
    model.SetCurrentView(kTagCategory);
    model.GetMediaList(kTagCategory);
    auto* media = dynamic_cast<CMediaTable*>(db.GetTable("Tbl_Media", FALSE));
    std::mt19937 random(11);
    bench::LatencySamples samples;
    for (auto _ : state) {
        for (int k = 0; k < kOperations; ++k) {
            const std::int64_t id = static_cast<std::int64_t>(random() % kMedia) + 1;
            CMedia entry(id, 0, 0);
            const CMediaTable::MediaList one = {&entry};
            const auto start = bench::LatencySamples::Clock::now();
            if (k % 2 == 0) {
                if (!media->AddListToTag(1 + k % kPlaces, CMediaTable::kPlaceTag, &one, FALSE)) std::abort();
                if (withModel) model.SetMediaMark(id, false);
            } else {
                media->RemoveFromTag(CMediaTable::kPlaceTag, 1 + k % kPlaces, id);
                if (withModel) model.SetMediaMark(id, true);
            }
            samples.Add(bench::LatencySamples::Clock::now() - start);
        }
    }
    samples.Report(state, "us");
}
BENCHMARK(BM_AttachDetach)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("model")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
