// The navigation list's media search on a library of 100,000 media and 2,000 tags: the time from Enter to
// the result list ready for the grid (the statement run and every row made an entry of the result group),
// beside the sqlite3 tool's own time (".timer on") for the very same statement on the same file, its rows
// written to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/LatencySamples.h"
#include "bench/TempFolder.h"
#include "browse/lists/NavSearch.h"
#include "core/db/MediaDb.h"

namespace {

constexpr int kMedia = 100'000;
constexpr int kTags = 2'000;
constexpr int kPlaces = 500;
constexpr int kFolders = 400;
constexpr int kRuns = 10;

// The searched texts: many tags, one place, file names, and a literal percent sign that matches nothing.
const char* const kTexts[] = {"tag 1", "place 42", "IMG_0123", "50%"};

const std::string& SearchLibrary() {
    static bench::TempFolder folder("bench-nav-search");
    static const bool made = [] {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) return false;
        for (const char* table : {"Tbl_Event", "Tbl_Place", "Tbl_Media", "Tbl_Attrib", "Tbl_Path"})
            db.GetTable(table, FALSE);
        CppSQLite3DB* sql = db.GetConnection(FALSE);
        std::mt19937 random(11);
        db.BeginTransaction(nullptr, FALSE);
        CppSQLite3Format text;
        for (int t = 1; t <= kTags; ++t)
            sql->Execute(text.Format("insert into Tbl_Event(name,position) values('tag %d',%d);", t, t));
        for (int p = 1; p <= kPlaces; ++p)
            sql->Execute(text.Format("insert into Tbl_Place(name,position) values('place %d',%d);", p, p));
        for (int f = 1; f <= kFolders; ++f)
            sql->Execute(
                text.Format("insert into Tbl_Path(path_id,path_name) values(%d,'/photos/trip %d/');", f, f));
        for (int m = 1; m <= kMedia; ++m) {
            const int place = random() % 5 == 0 ? static_cast<int>(random() % kPlaces) + 1 : 0;
            sql->Execute(
                text.Format("insert into Tbl_Media(media_id,media_type,file_type,position,place_id) "
                            "values(%d,0,1,%d,%d);",
                            m, m, place));
            sql->Execute(text.Format(
                "insert into Tbl_Attrib(media_id,path_id,file_name) values(%d,%d,'IMG_%06d.jpg');", m,
                static_cast<int>(random() % kFolders) + 1, m));
            sql->Execute(text.Format("insert into Tbl_EventMedia values(%d,%d);",
                                     static_cast<int>(random() % kTags) + 1, m));
        }
        db.EndTransaction(nullptr, FALSE, FALSE);
        return true;
    }();
    if (!made) std::abort();
    return folder.Path();
}

// Ours: Enter to the result list, on an open library.
void BM_SearchMedia(benchmark::State& state) {
    const char* text = kTexts[state.range(0)];
    MediaDb db;
    if (!db.Open(SearchLibrary().c_str())) std::abort();
    CppSQLite3DB* sql = db.GetConnection(FALSE);
    bench::LatencySamples samples;
    int found = 0;
    for (auto _ : state) {
        const auto start = bench::LatencySamples::Clock::now();
        CTagTable::NodeList list;
        if (!navlist::SearchMedia(*sql, text, false, list)) std::abort();
        samples.Add(bench::LatencySamples::Clock::now() - start);
        found = list.front()->childCount;
    }
    state.SetLabel(std::string("\"") + text + "\": " + std::to_string(found) + " media");
    samples.Report(state, "ms");
}
BENCHMARK(BM_SearchMedia)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

// Peer: the sqlite3 tool's own time for the same statement, run kRuns times in one process.
void BM_SqliteToolSameStatement(benchmark::State& state) {
    const char* text = kTexts[state.range(0)];
    const std::string statement = navlist::BuildMediaSearchSql(text, false);
    const std::string script = SearchLibrary() + "/search.sql";
    {
        std::FILE* file = std::fopen(script.c_str(), "w");
        if (!file) std::abort();
        std::fputs(".timer on\n.output /dev/null\n", file);
        for (int i = 0; i < kRuns; ++i)
            std::fprintf(file, "%s\n", statement.c_str());
        std::fclose(file);
    }
    bench::LatencySamples samples;
    for (auto _ : state) {
        const std::string command = "sqlite3 '" + SearchLibrary() + "/mmdb' < '" + script + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) std::abort();
        char line[256];
        int runs = 0;
        while (std::fgets(line, sizeof line, pipe)) {
            double real = 0;
            if (std::sscanf(line, "Run Time: real %lf", &real) == 1) {
                samples.Add(std::chrono::duration_cast<bench::LatencySamples::Clock::duration>(
                    std::chrono::duration<double>(real)));
                ++runs;
            }
        }
        if (pclose(pipe) != 0 || runs != kRuns)
            state.SkipWithError("the sqlite3 tool did not time every run");
    }
    state.SetLabel(std::string("\"") + text + "\"");
    samples.Report(state, "ms");
}
BENCHMARK(BM_SqliteToolSameStatement)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
