// Library database speed: writing media the way a folder import does, and loading the media list of a
// large library the way the grid does at start-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/LibraryGenerator.h"
#include "bench/TempFolder.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"
#include "platform/base/FileTime.h"

namespace {

using bench::TempFolder;
using bench_library::InsertLibrary;
using bench_library::InsertPhotos;
using bench_library::ThumbnailSet;

// 10,000 photos with a 320 x 320 (about 20 KB) and a 128 x 128 (about 5 KB) thumbnail in one transaction.
void BM_InsertMedia(benchmark::State& state) {
    constexpr int kMedia = 10'000;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<TempFolder>();
        auto db = std::make_unique<MediaDb>();
        if (!db->Open(folder->Path().c_str())) std::abort();
        state.ResumeTiming();
        InsertLibrary(*db, kMedia, 20 * 1024, 5 * 1024);
        state.PauseTiming();
        db.reset();
        folder.reset();  // removing the files is not part of the import
        state.ResumeTiming();
    }
    state.counters["media_per_s"] =
        benchmark::Counter(static_cast<double>(kMedia) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertMedia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reads the grid's media list: every medium as an entry, grouped by month of picture time.
size_t LoadGridList(CppSQLite3DB* connection, std::vector<CTagTree*>& groups) {
    size_t total = 0;
    CppSQLite3Query q = connection->Query(
        "select media_id,media_type,pictureTime,place_id,status from tbl_media order by pictureTime "
        "desc,position "
        "desc;");
    int year = 0, month = 0;
    CTagTree* group = nullptr;
    for (; !q.AtEnd(); q.Advance()) {
        const std::int64_t time = q.ColumnInt64(2);
        SYSTEMTIME date{};
        const FILETIME ft = platform::TicksToFileTime(static_cast<std::uint64_t>(time));
        FileTimeToSystemTime(&ft, &date);
        if (!group || date.wYear != year || date.wMonth != month) {
            if (group) group->childCount = static_cast<int>(group->children->size());
            group = new CTagTree(TRUE);
            group->kind = 3;
            group->date = date;
            group->index = static_cast<int>(groups.size());
            groups.push_back(group);
            year = date.wYear;
            month = date.wMonth;
        }
        int status = q.ColumnInt(4, 0);
        if (q.ColumnInt64(3) > 0) status |= CMedia::kHasPlace;
        group->children->push_back(new CMedia(q.ColumnInt64(0), q.ColumnInt(1, 0), status));
        ++total;
    }
    if (group) group->childCount = static_cast<int>(group->children->size());
    if (!groups.empty()) groups.front()->position = static_cast<std::int64_t>(total);
    return total;
}

// A library of 100,000 media opened anew and its whole media list loaded.
void BM_LoadLibrary(benchmark::State& state) {
    constexpr int kMedia = 100'000;
    TempFolder folder;
    {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) std::abort();
        InsertLibrary(db, kMedia, 600, 200);
    }
    size_t loaded = 0;
    for (auto _ : state) {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) std::abort();
        std::vector<CTagTree*> groups;
        loaded = LoadGridList(db.GetConnection(FALSE), groups);
        state.PauseTiming();
        for (CTagTree* group : groups)
            delete group;
        state.ResumeTiming();
    }
    if (loaded != kMedia) state.SkipWithError("not every medium was loaded");
    state.counters["media"] = static_cast<double>(loaded);
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// ---- inserting into a library of 1,000,000 media ----

constexpr int kLargeLibrary = 1'000'000;
constexpr int kBatch = 5'000;

// The library is built once (some minutes) and kept for later runs: in VISTRELLE_BENCH_LIBRARY, else in the
// temporary folder. Small thumbnails keep it near 1.5 GB; their size does not change the cost of the lookups
// and index updates measured here.
std::string LargeLibraryFolder() {
    const char* folder = std::getenv("VISTRELLE_BENCH_LIBRARY");
    return folder ? folder : (std::filesystem::temp_directory_path() / "vistrelle-bench-library-1m").string();
}

int MediaCount(MediaDb& db) {
    try {
        return db.GetConnection(FALSE)->QueryInt("select count(*) from Tbl_Media;");
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

MediaDb* LargeLibrary() {
    static std::unique_ptr<MediaDb> db = [] {
        const std::string folder = LargeLibraryFolder();
        std::filesystem::create_directories(folder);
        auto library = std::make_unique<MediaDb>();
        if (!library->Open(folder.c_str())) std::abort();
        if (MediaCount(*library) == kLargeLibrary) return library;
        library->Close();
        for (const char* file : {"mmdb", "thumbdb", "mmdb-journal"})
            std::filesystem::remove(folder + "/" + file);
        if (!library->Open(folder.c_str())) std::abort();
        const ThumbnailSet set(600, 200);
        constexpr int kBuildBatch = 100'000;
        for (int first = 0; first < kLargeLibrary; first += kBuildBatch) {
            library->BeginTransaction(nullptr, FALSE);
            InsertPhotos(*library, first, kBuildBatch, set);
            if (!library->EndTransaction(nullptr, FALSE, FALSE)) std::abort();
        }
        return library;
    }();
    return db.get();
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const double rank = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<size_t>(rank);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

// 5,000 new photos in 20 new folders into the library of 1,000,000, in one transaction as a folder import
// does. The transaction is rolled back afterwards, so every repetition meets the same library. Argument 0
// measures the library as files made before the folder name index have it (the index is dropped inside
// the transaction, and comes back with the rollback); 1 as it is now. The second argument is the size of
// the new thumbnails: 0 the library's own small ones, 1 those of a real import (about 20 KB and 5 KB, whose
// encoding and writing cost the same in a library of any size). Each repetition is one batch. The
// time aggregates median and p90 give the typical and the slow batch; of the rate media_per_s, the slow
// batch is the p10 aggregate (the rate 90% of batches reach).
void BM_InsertIntoLargeLibrary(benchmark::State& state) {
    MediaDb* db = LargeLibrary();
    CppSQLite3DB* connection = db->GetConnection(FALSE);
    const bool withIndex = state.range(0) != 0;
    static const ThumbnailSet smallSet(600, 200);
    static const ThumbnailSet importSet(20 * 1024, 5 * 1024);
    const ThumbnailSet& set = state.range(1) != 0 ? importSet : smallSet;
    for (auto _ : state) {
        state.PauseTiming();
        if (!db->BeginTransaction(nullptr, FALSE)) std::abort();
        if (!withIndex) connection->Execute("drop index idx_path_name;");
        state.ResumeTiming();
        InsertPhotos(*db, kLargeLibrary, kBatch, set);
        state.PauseTiming();
        if (!db->EndTransaction(nullptr, TRUE, FALSE)) std::abort();
        state.ResumeTiming();
    }
    state.counters["media_per_s"] =
        benchmark::Counter(static_cast<double>(kBatch) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertIntoLargeLibrary)
    ->ArgNames({"path_index", "import_thumbs"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ComputeStatistics("p90", [](const std::vector<double>& v) { return Percentile(v, 0.9); })
    ->ComputeStatistics("p10", [](const std::vector<double>& v) { return Percentile(v, 0.1); });

}  // namespace

BENCHMARK_MAIN();
