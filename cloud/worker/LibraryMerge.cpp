/*
 * Merges three library databases with SQL on a single connection: theirs is opened as main, the
 * base is attached as b and this program's copy as m. Inside one transaction the missing tables
 * are made, then the keyed tables and last the event links have the differences between b and m
 * applied to main. The steps add the changes they could not keep to one shared count, which is
 * returned after the commit. A failing step ends the merge with a rollback.
 */
#include "cloud/worker/LibraryMerge.h"

#include <sqlite3.h>

#include <memory>
#include <string_view>
#include <vector>

#include "core/db/Schema.h"

namespace cloud {
namespace {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// One table merged by a key column of its own; `columns` are the ones merged column by column.
struct KeyedTable {
    const char* name;
    const char* key;
    std::vector<const char*> columns;
};

// The name is the key, so a place renamed here is merged as the old name deleted and the new one
// added.
const KeyedTable kPlaces{"Tbl_Place", "name", {"position", "longitude", "latitude", "zoomlevel", "status"}};
const KeyedTable kEvents{"Tbl_Event", "name", {"position", "status"}};
// place_id is left out because its numbers differ between copies; MergeKeyedTable carries the
// place over by name when withPlace is set.
const KeyedTable kMedia{"Tbl_Media",
                        "key",
                        {"media_type", "file_type", "numb", "position", "title", "size", "picturetime",
                         "importtime", "meta1", "meta2", "metanumb", "status"}};

bool Exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The library's tables are made when first used, so any of the copies may lack some: a missing one is made
// as the library makes it (with its delete trigger in the copy that is written back), empty.
struct TableText {
    const char* name;
    const char* create;
    const char* trigger;
};
constexpr TableText kTableTexts[] = {
    {"Tbl_Place", schema::kCreatePlace, schema::kPlaceDeleteTrigger},
    {"Tbl_Event", schema::kCreateEvent, schema::kEventDeleteTrigger},
    {"Tbl_EventMedia", schema::kCreateEventMedia, nullptr},
    {"Tbl_Media", schema::kCreateWebMedia, schema::kWebMediaDeleteTrigger},
};

// Reuses each create text from its first parenthesis on, so that a name with its schema can stand
// before it: for Tbl_Place in b the statement begins "create table if not exists b.Tbl_Place(".
// The text must therefore contain a parenthesis, or substr throws. A table missing from b or m is
// created in that file as well.
bool EnsureTables(sqlite3* db, const std::string& schemaName) {
    for (const TableText& table : kTableTexts) {
        const std::string_view create = table.create;
        if (!Exec(db, "create table if not exists " + schemaName + "." + table.name +
                          std::string(create.substr(create.find('(')))))
            return false;
        // The merge only reads rows from b and m, so they need no triggers.
        if (schemaName != "main" || !table.trigger) continue;
        const std::string_view trigger = table.trigger;
        constexpr std::string_view kStart = "create trigger ";
        // Cuts the prefix by its length alone, so each trigger text has to begin with exactly
        // kStart.
        if (!Exec(db, "create trigger if not exists main." + std::string(trigger.substr(kStart.size()))))
            return false;
    }
    return true;
}

// Nothing means the query failed, which callers treat as a failed merge and not as a count of
// zero.
std::optional<int> Count(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
    std::optional<int> count;
    if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

// For kEvents and the prefix "mm." this gives "mm.position,mm.status".
std::string Columns(const KeyedTable& table, const std::string& prefix) {
    std::string list;
    for (const char* column : table.columns)
        list += (list.empty() ? "" : ",") + prefix + column;
    return list;
}

// The place name a media row of schema `schema` points at (null without a place).
std::string PlaceNameOf(const std::string& schema, const std::string& row) {
    // Comparing names makes place 7 in one copy equal to place 3 in another when both are called
    // the same.
    return "(select p.name from " + schema + ".Tbl_Place p where p.id=" + row + ".place_id)";
}

// The condition "row mm of mine differs from row bb of the base" over the merged columns (and the place).
std::string Differs(const KeyedTable& table, bool withPlace) {
    std::string condition;
    // "is not" treats null as a value: null against null is equal and null against 5 differs. With
    // "<>" either comparison would yield null, and a change to or from null would go unnoticed.
    for (const char* column : table.columns)
        condition += std::string(condition.empty() ? "" : " or ") + "mm." + column + " is not bb." + column;
    if (withPlace) condition += " or " + PlaceNameOf("m", "mm") + " is not " + PlaceNameOf("b", "bb");
    return condition;
}

// Changes of one keyed table: deleted, added, changed columns. The changes to rows the other program
// deleted are counted into `lost`.
bool MergeKeyedTable(sqlite3* db, const KeyedTable& table, bool withPlace, int& lost) {
    const std::string t = table.name, k = table.key;
    // The join keeps only keys found in both the base and mine; added and deleted rows are handled
    // by their own statements.
    const std::string changed = "select mm." + k + " from m." + t + " mm join b." + t + " bb on bb." + k +
                                "=mm." + k + " where " + Differs(table, withPlace);
    // Counts rows, not columns: a row with three changed columns that main lacks adds one. The "is
    // not null" filter matters because "not in" over a list holding a null is never true, so a
    // single null key would bring the count to zero.
    const std::optional<int> gone =
        Count(db, "select count(*) from (" + changed + ") c where c." + k + " not in (select " + k +
                      " from main." + t + " where " + k + " is not null)");
    if (!gone) return false;
    lost += *gone;
    std::string placeColumn, placeValue;
    if (withPlace) {
        placeColumn = ",place_id";
        // Finds the id main uses for the place of that name, or 0 without one. Places were merged
        // before media, so a place added here already has its row in main.
        placeValue =
            ",coalesce((select tp.id from main.Tbl_Place tp where tp.name=" + PlaceNameOf("m", "mm") + "),0)";
    }
    // A key in the base but not in mine was deleted here and goes from main, even if the other
    // program changed that row. A key in mine but not in the base was added here; if main has it
    // too, the other program's row stays, and this is not counted as lost.
    if (!Exec(db, "delete from main." + t + " where " + k + " in (select " + k + " from b." + t +
                      " except select " + k + " from m." + t + ");") ||
        !Exec(db, "insert into main." + t + "(" + k + "," + Columns(table, "") + placeColumn +
                      ") select mm." + k + "," + Columns(table, "mm.") + placeValue + " from m." + t +
                      " mm where mm." + k + " not in (select " + k + " from b." + t + " where " + k +
                      " is not null) and mm." + k + " not in (select " + k + " from main." + t + " where " +
                      k + " is not null);"))
        return false;
    // Each column is set only where mine differs from the base. With base (position 3, status 0),
    // mine (3, 1) and theirs (5, 0), position is left alone and status is set, giving (5, 1). If
    // both sides changed the same column, mine wins; a row gone from main is simply not matched.
    for (const char* column : table.columns) {
        const std::string c = column;
        if (!Exec(db, "update main." + t + " set " + c + "=(select mm." + c + " from m." + t +
                          " mm where mm." + k + "=main." + t + "." + k + ") where " + k + " in (select mm." +
                          k + " from m." + t + " mm join b." + t + " bb on bb." + k + "=mm." + k +
                          " where mm." + c + " is not bb." + c + ");"))
            return false;
    }
    // Only rows whose place name changed here are touched, so a place set by the other program
    // stays otherwise. A place taken away here, or one main does not have, becomes 0.
    if (withPlace &&
        !Exec(db, "update main." + t + " set place_id=coalesce((select tp.id from main.Tbl_Place tp join m." +
                      t + " mm on tp.name=" + PlaceNameOf("m", "mm") + " where mm." + k + "=main." + t + "." +
                      k + "),0) where " + k + " in (select mm." + k + " from m." + t + " mm join b." + t +
                      " bb on bb." + k + "=mm." + k + " where " + PlaceNameOf("m", "mm") + " is not " +
                      PlaceNameOf("b", "bb") + ");"))
        return false;
    return true;
}

// An event's media as (event name, media key) pairs of one schema.
std::string EventPairs(const std::string& schema) {
    // Inner joins leave out links whose event or medium has no row in that schema.
    return "select e.name as ev, x.key as k from " + schema + ".Tbl_EventMedia em join " + schema +
           ".Tbl_Event e on e.id=em.id join " + schema + ".Tbl_Media x on x.media_id=em.media_id";
}

bool MergeEventMedia(sqlite3* db, int& lost) {
    // The pairs hold names and keys instead of ids, so they can be looked up in main later. The
    // temp tables last as long as the connection, so this can run once on each;
    // MergeLibraryChanges opens a new one for every merge.
    if (!Exec(db,
              "create temp table added_pairs as " + EventPairs("m") + " except " + EventPairs("b") + ";") ||
        !Exec(db,
              "create temp table removed_pairs as " + EventPairs("b") + " except " + EventPairs("m") + ";"))
        return false;
    // A pair is lost if main lacks its event, its medium or both. This has to follow the keyed
    // merges, or events and media added here would be counted as gone.
    const std::optional<int> gone =
        Count(db,
              "select count(*) from added_pairs a where not exists (select 1 from "
              "main.Tbl_Event te join main.Tbl_Media tm where te.name=a.ev and "
              "tm.key=a.k)");
    if (!gone) return false;
    lost += *gone;
    // Both statements translate the pairs into main's own ids, and a pair without its event or
    // medium there matches nothing. "or ignore" lets the merge go on when a uniqueness rule of the
    // table rejects a link that is already there.
    return Exec(db,
                "delete from main.Tbl_EventMedia where exists (select 1 from removed_pairs r join "
                "main.Tbl_Event "
                "te on te.name=r.ev join main.Tbl_Media tm on tm.key=r.k where te.id=main.Tbl_EventMedia.id "
                "and "
                "tm.media_id=main.Tbl_EventMedia.media_id);") &&
           Exec(db,
                "insert or ignore into main.Tbl_EventMedia(id, media_id) select te.id, tm.media_id from "
                "added_pairs a join main.Tbl_Event te on te.name=a.ev join main.Tbl_Media tm on tm.key=a.k;");
}

}  // namespace

std::optional<int> MergeLibraryChanges(const std::string& basePath, const std::string& minePath,
                                       const std::string& theirsPath) {
    sqlite3* opened = nullptr;
    // Without the create flag a missing file is an error and does not become an empty library.
    const int result = sqlite3_open_v2(theirsPath.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    // Takes the handle before the result is checked, so that a failed open is closed too.
    Connection db(opened);
    if (result != SQLITE_OK) return std::nullopt;
    sqlite3_stmt* attach = nullptr;
    for (const auto& [path, name] : {std::pair{&basePath, "b"}, std::pair{&minePath, "m"}}) {
        if (sqlite3_prepare_v2(db.get(), "attach database ?1 as ?2;", -1, &attach, nullptr) != SQLITE_OK)
            return std::nullopt;
        // The path is bound as a value, so quote marks in it need no escaping.
        sqlite3_bind_text(attach, 1, path->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(attach, 2, name, -1, SQLITE_STATIC);
        const int stepped = sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (stepped != SQLITE_DONE) return std::nullopt;
    }
    // Begun before EnsureTables, so that a rollback also takes back the tables and triggers it
    // made.
    if (!Exec(db.get(), "begin;")) return std::nullopt;
    int lost = 0;
    if (!EnsureTables(db.get(), "main") || !EnsureTables(db.get(), "b") || !EnsureTables(db.get(), "m")) {
        Exec(db.get(), "rollback;");
        return std::nullopt;
    }
    // Places and events first: media rows and event links find them by name.
    const bool merged = MergeKeyedTable(db.get(), kPlaces, false, lost) &&
                        MergeKeyedTable(db.get(), kEvents, false, lost) &&
                        MergeKeyedTable(db.get(), kMedia, true, lost) && MergeEventMedia(db.get(), lost);
    // A commit that fails, for instance on a busy database, can leave the transaction open, so it
    // is rolled back as well.
    if (!merged || !Exec(db.get(), "commit;")) {
        Exec(db.get(), "rollback;");
        return std::nullopt;
    }
    return lost;
}

}  // namespace cloud
