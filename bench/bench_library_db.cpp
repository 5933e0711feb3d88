// Library database speed: writing media the way a folder import does, and loading the media list of a
// large library the way the grid does at start-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/LibraryGenerator.h"
#include "bench/TempFolder.h"
#include "core/db/BlobText.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaTable.h"
#include "core/db/TagTable.h"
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

constexpr int kLoadedMedia = 100'000;

// A library of kLoadedMedia media in a new temporary folder.
std::unique_ptr<TempFolder> MakeLoadedLibrary() {
    auto folder = std::make_unique<TempFolder>();
    MediaDb db;
    if (!db.Open(folder->Path().c_str())) std::abort();
    InsertLibrary(db, kLoadedMedia, 600, 200);
    return folder;
}

// A library of 100,000 media opened anew and its whole media list loaded.
void BM_LoadLibrary(benchmark::State& state) {
    constexpr int kMedia = kLoadedMedia;
    const auto library = MakeLoadedLibrary();
    const TempFolder& folder = *library;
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

// The same list as the program loads it for the grid at start (CTagTable::LoadMediaByPictureTime).
void BM_LoadLibraryProductList(benchmark::State& state) {
    constexpr int kMedia = kLoadedMedia;
    const auto library = MakeLoadedLibrary();
    const TempFolder& folder = *library;
    std::int64_t loaded = 0;
    for (auto _ : state) {
        MediaDb db;
        if (!db.Open(folder.Path().c_str())) std::abort();
        auto* events = dynamic_cast<CTagTable*>(db.GetTable("Tbl_Event", FALSE));
        CTagTable::NodeList groups;
        if (!events || !events->LoadMediaByPictureTime(&groups)) std::abort();
        loaded = groups.empty() ? 0 : groups.front()->position;
        state.PauseTiming();
        groups.clear();
        state.ResumeTiming();
    }
    if (loaded != kMedia) state.SkipWithError("not every medium was loaded");
}
BENCHMARK(BM_LoadLibraryProductList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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

// The highest row ids of the tables an import writes: what a batch added lies above them.
struct RowMarks {
    std::int64_t media = 0, thumb = 0, path = 0, place = 0;

    explicit RowMarks(CppSQLite3DB* db)
        : media(db->QueryInt64("select ifnull(max(media_id),0) from Tbl_Media;")),
          thumb(db->QueryInt64("select ifnull(max(Thumb_id),0) from thumbdb.Tbl_Thumb;")),
          path(db->QueryInt64("select ifnull(max(path_id),0) from Tbl_Path;")),
          place(db->QueryInt64("select ifnull(max(id),0) from Tbl_Place;")) {}
};

// Takes a committed batch out again (and brings back a dropped index), so every repetition meets the same
// library of 1,000,000. Not timed.
void RemoveBatch(MediaDb& db, const RowMarks& before) {
    CppSQLite3DB* connection = db.GetConnection(FALSE);
    db.GetTable("Tbl_Event", FALSE);  // makes Tbl_EventMedia, which the delete trigger names
    if (!db.BeginTransaction(nullptr, FALSE)) std::abort();
    CppSQLite3Format sql;
    connection->Execute(sql.Format("delete from Tbl_Media where media_id>%lld;", before.media));
    connection->Execute(sql.Format("delete from thumbdb.Tbl_Thumb where Thumb_id>%lld;", before.thumb));
    connection->Execute(sql.Format("delete from Tbl_Path where path_id>%lld;", before.path));
    connection->Execute(sql.Format("delete from Tbl_Place where id>%lld;", before.place));
    connection->Execute("create index if not exists idx_path_name on Tbl_Path(path_name);");
    if (!db.EndTransaction(nullptr, FALSE, FALSE)) std::abort();
}

// The same rows written by plain SQLite with bound statements prepared once: the floor the library's own
// insert is measured against. No savepoint per medium, no lookups beyond what the rows need.
class PlainSqliteImport {
  public:
    explicit PlainSqliteImport(sqlite3* db) : m_db(db) {
        for (const char* sql : {
                 "select path_id from Tbl_Path where path_name=?1;",
                 "insert into Tbl_Path(path_name) values(?1);",
                 "select a.media_id from Tbl_Attrib a,tbl_media b where a.path_id=?1 and a.file_name=?2 and "
                 "b.status!=2 and a.media_id=b.media_id;",
                 "insert into thumbdb.Tbl_Thumb(Thumbnail,big_thumbnail,Avgl) values(?1,?2,?3);",
                 "select id from Tbl_Place where longitude=?1 and latitude=?2;",
                 "insert into Tbl_Place(name,position,longitude,latitude,zoomlevel,status) values(?1,(select "
                 "ifnull(max(position),0)+1 from Tbl_Place),?2,?3,13,0);",
                 "insert into Tbl_Media(media_type,file_type,place_id,thumb_id,picturetime) "
                 "values(0,?1,?2,?3,?4);",
                 "insert into "
                 "Tbl_Attrib(media_id,path_id,title,file_name,file_size,width,height,depth,importtime,"
                 "createTime,modifyTime) values(?1,?2,NULL,?3,?4,?5,?6,?7,?8,?9,?10);",
             }) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) std::abort();
            m_statements.push_back(stmt);
        }
    }
    ~PlainSqliteImport() {
        for (sqlite3_stmt* stmt : m_statements)
            sqlite3_finalize(stmt);
    }
    PlainSqliteImport(const PlainSqliteImport&) = delete;
    PlainSqliteImport& operator=(const PlainSqliteImport&) = delete;

    void Insert(const CMediaRecord& record, const std::vector<BYTE>& large, const std::vector<BYTE>& small,
                double signature) {
        const size_t slash = record.path.rfind('/');
        const std::string folder = record.path.substr(0, slash), name = record.path.substr(slash + 1);
        sqlite3_stmt* findPath = Reset(kFindPath);
        sqlite3_bind_text(findPath, 1, folder.c_str(), -1, SQLITE_STATIC);
        std::int64_t pathId = 0;
        if (sqlite3_step(findPath) == SQLITE_ROW) {
            pathId = sqlite3_column_int64(findPath, 0);
            sqlite3_stmt* findMedia = Reset(kFindMedia);
            sqlite3_bind_int64(findMedia, 1, pathId);
            sqlite3_bind_text(findMedia, 2, name.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(findMedia) == SQLITE_ROW) return;
        } else {
            sqlite3_stmt* insertPath = Reset(kInsertPath);
            sqlite3_bind_text(insertPath, 1, folder.c_str(), -1, SQLITE_STATIC);
            Done(insertPath);
            pathId = sqlite3_last_insert_rowid(m_db);
        }
        sqlite3_stmt* thumb = Reset(kInsertThumb);
        BindEncoded(thumb, 1, small.data(), small.size());
        BindEncoded(thumb, 2, large.data(), large.size());
        BYTE signatureBytes[24] = {};
        std::memcpy(signatureBytes, &signature, sizeof signature);
        BindEncoded(thumb, 3, signatureBytes, sizeof signatureBytes);
        Done(thumb);
        const std::int64_t thumbId = sqlite3_last_insert_rowid(m_db);
        std::int64_t placeId = 0;
        if (record.latitude != 0.0 || record.longitude != 0.0) {
            sqlite3_stmt* findPlace = Reset(kFindPlace);
            sqlite3_bind_double(findPlace, 1, record.longitude);
            sqlite3_bind_double(findPlace, 2, record.latitude);
            if (sqlite3_step(findPlace) == SQLITE_ROW) {
                placeId = sqlite3_column_int64(findPlace, 0);
            } else {
                sqlite3_stmt* insertPlace = Reset(kInsertPlace);
                sqlite3_bind_text(insertPlace, 1, "place", -1, SQLITE_STATIC);
                sqlite3_bind_double(insertPlace, 2, record.longitude);
                sqlite3_bind_double(insertPlace, 3, record.latitude);
                Done(insertPlace);
                placeId = sqlite3_last_insert_rowid(m_db);
            }
        }
        sqlite3_stmt* media = Reset(kInsertMedia);
        sqlite3_bind_int(media, 1, record.fileType);
        sqlite3_bind_int64(media, 2, placeId);
        sqlite3_bind_int64(media, 3, thumbId);
        sqlite3_bind_int64(media, 4, record.pictureTime);
        Done(media);
        const std::int64_t mediaId = sqlite3_last_insert_rowid(m_db);
        sqlite3_stmt* attrib = Reset(kInsertAttrib);
        sqlite3_bind_int64(attrib, 1, mediaId);
        sqlite3_bind_int64(attrib, 2, pathId);
        sqlite3_bind_text(attrib, 3, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(attrib, 4, record.fileSize);
        sqlite3_bind_int(attrib, 5, record.width);
        sqlite3_bind_int(attrib, 6, record.height);
        sqlite3_bind_int(attrib, 7, record.depth);
        sqlite3_bind_int64(attrib, 8, record.pictureTime);
        sqlite3_bind_int64(attrib, 9, record.createTime);
        sqlite3_bind_int64(attrib, 10, record.modifyTime);
        Done(attrib);
    }

  private:
    enum {
        kFindPath,
        kInsertPath,
        kFindMedia,
        kInsertThumb,
        kFindPlace,
        kInsertPlace,
        kInsertMedia,
        kInsertAttrib
    };

    sqlite3_stmt* Reset(int which) {
        sqlite3_stmt* stmt = m_statements[static_cast<size_t>(which)];
        sqlite3_reset(stmt);
        return stmt;
    }
    static void Done(sqlite3_stmt* stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
    }
    void BindEncoded(sqlite3_stmt* stmt, int parameter, const BYTE* bytes, size_t size) {
        m_text[parameter].resize(static_cast<size_t>(BlobTextCapacity(static_cast<long long>(size))));
        const int length = EncodeBlobText(bytes, static_cast<int>(size), m_text[parameter].data());
        sqlite3_bind_text(stmt, parameter, reinterpret_cast<const char*>(m_text[parameter].data()), length,
                          SQLITE_STATIC);
    }

    sqlite3* m_db;
    std::vector<sqlite3_stmt*> m_statements;
    std::vector<unsigned char> m_text[4];
};

// 5,000 new photos in 20 new folders into the library of 1,000,000, in one transaction as a folder import
// does, timed with its commit. The batch is taken out again afterwards (not timed), so every repetition meets
// the same library. Argument 0 measures the library as files made before the folder name index have it (the
// index is dropped inside the transaction and made again afterwards); 1 as it is now. The second argument is
// the size of the new thumbnails: 0 the library's own small ones, 1 those of a real import (about 20 KB and
// 5 KB, whose encoding and writing cost the same in a library of any size). The third: 0 the library's own
// insert (CMediaTable::InsertMedia), 1 plain SQLite writing the same rows with bound statements. Each
// repetition is one batch. The time aggregates median and p90 give the typical and the slow batch; of the
// rate media_per_s, the slow batch is the p10 aggregate (the rate 90% of batches reach). Aim: at least 5,000
// media a second for the library's insert at path_index 1, import_thumbs 1.
void BM_InsertIntoLargeLibrary(benchmark::State& state) {
    MediaDb* db = LargeLibrary();
    CppSQLite3DB* connection = db->GetConnection(FALSE);
    const bool withIndex = state.range(0) != 0;
    static const ThumbnailSet smallSet(600, 200);
    static const ThumbnailSet importSet(20 * 1024, 5 * 1024);
    const ThumbnailSet& set = state.range(1) != 0 ? importSet : smallSet;
    const bool plain = state.range(2) != 0;
    double commitSeconds = 0;  // of the time, what the commit took
    for (auto _ : state) {
        state.PauseTiming();
        const RowMarks before(connection);
        state.ResumeTiming();
        if (!db->BeginTransaction(nullptr, FALSE)) std::abort();
        if (!withIndex) connection->Execute("drop index idx_path_name;");
        if (plain) {
            PlainSqliteImport import(connection->Handle());
            for (int i = kLargeLibrary; i < kLargeLibrary + kBatch; ++i)
                import.Insert(bench_library::MakePhoto(i), set.large[i % 8], set.small[i % 8], i * 0.5);
        } else {
            InsertPhotos(*db, kLargeLibrary, kBatch, set);
        }
        const auto commitStart = std::chrono::steady_clock::now();
        if (!db->EndTransaction(nullptr, FALSE, FALSE)) std::abort();
        commitSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - commitStart).count();
        state.PauseTiming();
        RemoveBatch(*db, before);
        state.ResumeTiming();
    }
    state.counters["media_per_s"] =
        benchmark::Counter(static_cast<double>(kBatch) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["commit_ms"] = 1000 * commitSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InsertIntoLargeLibrary)
    ->ArgNames({"path_index", "import_thumbs", "plain_sqlite"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ComputeStatistics("p90", [](const std::vector<double>& v) { return Percentile(v, 0.9); })
    ->ComputeStatistics("p10", [](const std::vector<double>& v) { return Percentile(v, 0.1); });

}  // namespace

BENCHMARK_MAIN();
