// Search as the user types, over 2,000 tags and 100,000 media: from a keystroke in the search edit to the
// suggestions shown (the lookup, the list filled, sized, placed and painted) against the floor of the
// lookup's own SQL read through SQLite; and from Enter to the dates view's result groups with their
// caption against the floor of the same query's rows read without grouping.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BrowseLibrary.h"
#include "bench/LatencySamples.h"
#include "browse/AutoCompleteEdit.h"
#include "browse/lists/DateSearch.h"
#include "browse/lists/TagNameLookup.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/TagModel.h"
#include "core/db/CppSQLite3.h"
#include "core/db/MediaDb.h"
#include "platform/base/Clock.h"
#include "platform/ui/Afx.h"

namespace {

// The typed texts: "tag 1" to "tag 9" in turn, so every keystroke asks for a new lookup.
std::string TextOf(int i) {
    return "tag " + std::to_string(i % 9 + 1);
}

void OpenLargeLibrary(MediaDb& db) {
    if (!db.Open(bench::LargeBrowseLibrary().c_str())) std::abort();
}

// Ours: a character typed into the edit until its suggestion list has painted.
void BM_KeystrokeToSuggestions(benchmark::State& state) {
    MediaDb db;
    OpenLargeLibrary(db);
    CTagModel model(db);
    auto clock = std::make_shared<platform::FakeClock>();
    platform::SetClock(clock);
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 100), nullptr, 0);
    CAutoCompleteEdit edit;
    edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 30), &parent, 1);
    edit.SetLookup([&model](const std::string& text) { return SearchTagNames(model, text); });
    ::SetActiveWindow(parent.m_hWnd);
    edit.SetFocus();
    bench::LatencySamples samples;
    int i = 0;
    for (auto _ : state) {
        const std::string text = TextOf(i++);
        const std::string typed = text.substr(0, text.size() - 1);
        edit.SetWindowText(typed.c_str());
        edit.SetSel(static_cast<int>(typed.size()), static_cast<int>(typed.size()));
        clock->Advance(1000);  // the last lookup was long ago: this keystroke runs one at once
        const auto start = bench::LatencySamples::Clock::now();
        edit.SendMessage(WM_CHAR, static_cast<WPARAM>(text.back()), 1);
        if (!edit.ListShown()) {
            state.SkipWithError(("no suggestions for \"" + edit.GetWindowText() + "\" after " +
                                 std::to_string(edit.LookupCount()) + " lookups")
                                    .c_str());
            break;
        }
        edit.List()->UpdateWindow();
        samples.Add(bench::LatencySamples::Clock::now() - start);
    }
    samples.Report(state, "ms");
    edit.DestroyWindow();
    parent.DestroyWindow();
    platform::SetClock(nullptr);
}
BENCHMARK(BM_KeystrokeToSuggestions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// Floor: the lookup's statement alone, its ten rows read.
void BM_SuggestionQueryFloor(benchmark::State& state) {
    MediaDb db;
    OpenLargeLibrary(db);
    CppSQLite3DB* sql = db.GetConnection(FALSE);
    bench::LatencySamples samples;
    int i = 0;
    for (auto _ : state) {
        const std::unique_ptr<char[]> pattern(MakeLikePattern(TextOf(i++).c_str()));
        const auto start = bench::LatencySamples::Clock::now();
        CppSQLite3Format text;
        int rows = 0;
        for (CppSQLite3Query q = sql->Query(text.Format(
                 "select id,name from %Q where name like %Q escape '#' order by position desc limit %d;",
                 "Tbl_Event", pattern.get(), kSuggestionLimit));
             !q.AtEnd(); q.Advance()) {
            benchmark::DoNotOptimize(q.ColumnText(1));
            ++rows;
        }
        samples.Add(bench::LatencySamples::Clock::now() - start);
        if (rows == 0) state.SkipWithError("no rows");
    }
    samples.Report(state, "ms");
}
BENCHMARK(BM_SuggestionQueryFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// Ours: Enter in the dates view: the query, the month groups and the grid's caption.
void BM_EnterToDateResults(benchmark::State& state) {
    MediaDb db;
    OpenLargeLibrary(db);
    bench::LatencySamples samples;
    int i = 0;
    for (auto _ : state) {
        const std::string text = TextOf(i++) + "7";
        const auto start = bench::LatencySamples::Clock::now();
        CTagTable::NodeList groups;
        if (!datesearch::Run(*db.GetConnection(FALSE), datesearch::BuildSql(false, 0, text.c_str()), groups))
            state.SkipWithError("the search failed");
        benchmark::DoNotOptimize(datesearch::ResultCaption(text, groups));
        samples.Add(bench::LatencySamples::Clock::now() - start);
        if (groups.empty()) state.SkipWithError("nothing found");
    }
    samples.Report(state, "ms");
}
BENCHMARK(BM_EnterToDateResults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Floor: the same statement, its rows read without grouping.
void BM_DateSearchQueryFloor(benchmark::State& state) {
    MediaDb db;
    OpenLargeLibrary(db);
    CppSQLite3DB* sql = db.GetConnection(FALSE);
    bench::LatencySamples samples;
    int i = 0;
    for (auto _ : state) {
        const std::string query = datesearch::BuildSql(false, 0, (TextOf(i++) + "7").c_str());
        const auto start = bench::LatencySamples::Clock::now();
        std::int64_t sum = 0;
        for (CppSQLite3Query q = sql->Query(query.c_str()); !q.AtEnd(); q.Advance())
            sum += q.ColumnInt64(0) + q.ColumnInt64(2);
        benchmark::DoNotOptimize(sum);
        samples.Add(bench::LatencySamples::Clock::now() - start);
    }
    samples.Report(state, "ms");
}
BENCHMARK(BM_DateSearchQueryFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
