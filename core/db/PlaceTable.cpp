/*
 * Stores map places as rows of Tbl_Place and ties media to them through the place_id column of
 * Tbl_Media. The operations are free functions that take the table object, check their arguments,
 * and run their SQL inside DbGuard with the failure value as its first argument. New rows pass
 * through InsertPlaceRow, except those of ImportLocalPlace, which copies a place from the local
 * library into the cloud one. Coordinates go into the SQL as six-decimal text both when stored and
 * when looked up, and that shared rounding is what lets FindId compare them with a plain equals
 * sign.
 */
#include "core/db/PlaceTable.h"

#include <cmath>
#include <cstdio>

#include "core/db/LibraryContext.h"
#include "core/db/MediaRecord.h"
#include "core/db/Schema.h"

BOOL CPlaceTable::Create() {
    // The table comes first because the trigger and both indexes refer to Tbl_Place by that fixed
    // name.
    return CreateUnlessExists({schema::kCreatePlace, schema::kPlaceDeleteTrigger, schema::kPlaceIndexes[0],
                               schema::kPlaceIndexes[1]});
}

namespace {

// The 180th meridian is stored as +180 whichever side it came from.
double StoredLongitude(double longitude) {
    // Values other than exactly -180.0 pass through, including 360.0, the mark for no coordinate.
    return longitude == -180.0 ? 180.0 : longitude;
}

// Expects a longitude already in its stored form: -180.0 would not match a row kept as 180.0. Row
// ids are positive here, so callers read 0 as not found.
std::int64_t FindId(CppSQLite3DB* db, double longitude, double latitude) {
    CppSQLite3Format sql;
    // %f rounds to six decimals, so 13.4049541 is searched as 13.404954, the same text the insert
    // wrote. Binding the full double instead would miss the stored row.
    CppSQLite3Query q = db->Query(
        sql.Format("select id from Tbl_Place where longitude=%f and latitude=%f;", longitude, latitude));
    return q.AtEnd() ? 0 : q.ColumnInt64(0);
}

// The position after the highest one in use: a maximum of 7 gives 8. A negative maximum such as -5
// gives 0, so the result can't be -1, which InsertPlaceRow takes as a request to choose a
// position.
std::int64_t NextPosition(CppSQLite3DB* db) {
    // max() without grouping yields one row even for an empty table, so reaching the end is not
    // the sign of a table without places.
    CppSQLite3Query q = db->Query("select max(position) from Tbl_Place;");
    const std::int64_t maximum = q.AtEnd() ? 0 : q.ColumnInt64(0);
    return maximum < 0 ? 0 : maximum + 1;
}

// Outside the range of both longitude and latitude, so it can't be mistaken for a real position.
// It equals the defaults in PlaceInfo.
constexpr double kNoCoordinate = 360.0;

// Common insert for PlaceInfo records and tag nodes. position goes in and out: -1 is replaced by
// the chosen value before the insert runs. id is written after the row exists and keeps its old
// value on failure.
BOOL InsertPlaceRow(CppSQLite3DB* db, const std::string& name, std::int64_t* position, double longitude,
                    double latitude, int zoomLevel, int status, std::int64_t* id) {
    if (*position == -1) *position = NextPosition(db);
    const std::string stored = CutUtf8(name, PlaceInfo::kMaxName);
    CppSQLite3Format sql;
    // A negative zoom level leaves the column out, so it holds NULL and each reader puts in its
    // own default: 13 in GetPlaceInfo, 0 in FindPlaceByName.
    if (zoomLevel >= 0) {
        // %Q adds the quotes and doubles any apostrophe inside, so a name like O'Hare stays one
        // SQL text.
        sql.Format(
            "insert into Tbl_Place(name,position,longitude,latitude,zoomlevel,status) "
            "values(%Q,%lld,%f,%f,%d,%d);",
            stored.c_str(), *position, StoredLongitude(longitude), latitude, zoomLevel, status);
    } else {
        sql.Format("insert into Tbl_Place(name,position,longitude,latitude,status) values(%Q,%lld,%f,%f,%d);",
                   stored.c_str(), *position, StoredLongitude(longitude), latitude, status);
    }
    // The new id must be read straight after this, as another insert on the same connection would
    // replace it.
    if (db->Execute(sql) <= 0) return FALSE;
    *id = db->LastInsertId();
    return TRUE;
}

// A media entry of a place (its place bit is not added: the whole list is of places).
void AppendPlaceMedia(CTagTree* node, const CppSQLite3Query& q, int idColumn, int typeColumn,
                      int statusColumn) {
    auto media = std::make_unique<CMedia>(q.ColumnInt64(idColumn), q.ColumnInt(typeColumn, 0),
                                          q.ColumnInt(statusColumn, 0));
    // The pointer is added before release(): if the vector can't grow and throws, the unique_ptr
    // still frees the medium. The node must already have its children vector, and childCount has
    // to rise with each entry.
    node->children->push_back(media.get());
    media.release();
    ++node->childCount;
}

}  // namespace

// A null table or a failed query also gives 0, so 0 does not prove that the coordinates are free.
std::int64_t FindIdByCoordinates(CPlaceTable* table, double longitude, double latitude) {
    if (!table) return 0;
    return DbGuard<std::int64_t>(0, [&] { return FindId(table->GetConnection(), longitude, latitude); });
}

// When a place already lies at the coordinates only id changes: the record's name, zoom level and
// status are not written to the found row, and a position of -1 stays -1.
BOOL GetOrInsertPlace(PlaceInfo* place, CPlaceTable* table) {
    if (!place || !table) return FALSE;
    CppSQLite3DB* db = table->GetConnection();
    return DbGuard<BOOL>(FALSE, [&] {
        // Look up the value that is stored, so a second photo on the -180 meridian finds the first's place.
        const double longitude = StoredLongitude(place->longitude);
        if (const std::int64_t id = FindId(db, longitude, place->latitude); id > 0) {
            place->id = id;
            return TRUE;
        }
        return InsertPlaceRow(db, place->name, &place->position, longitude, place->latitude, place->zoomLevel,
                              place->status, &place->id);
    });
}

// Inserts without looking for a place at the same coordinates, so two calls make two rows.
// GetOrInsertPlace is the one that reuses a row.
BOOL InsertPlace(CTagTree* node, CPlaceTable* table) {
    if (!node || !table) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        // A null name is stored as an empty text, since building a std::string from a null pointer
        // is undefined.
        return InsertPlaceRow(table->GetConnection(), node->name ? node->name : "", &node->position,
                              node->longitude, node->latitude, node->zoomLevel, node->status, &node->id);
    });
}

// position and status are not read and keep the caller's values. With an unknown id the whole
// record stays as it was.
BOOL GetPlaceInfo(PlaceInfo* place, CPlaceTable* table, std::int64_t id) {
    if (!place || !table || id <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = table->GetConnection()->Query(
            sql.Format("select name,longitude,latitude,zoomlevel from Tbl_Place where id=%lld;", id));
        if (q.AtEnd()) return FALSE;
        place->id = id;
        const char* name = q.ColumnText(0);
        place->name = CutUtf8(name ? name : "", PlaceInfo::kMaxName);
        place->longitude = q.ColumnDouble(1, kNoCoordinate);
        place->latitude = q.ColumnDouble(2, kNoCoordinate);
        place->zoomLevel = q.ColumnInt(3, 13);
        return TRUE;
    });
}

// The name is compared with SQLite's default collation, so "paris" does not find "Paris". Missing
// coordinates arrive as 0.0 here, not as the 360.0 of GetPlaceInfo.
std::unique_ptr<CTagTree> FindPlaceByName(CPlaceTable* table, const char* name) {
    if (!table || !name) return nullptr;
    // The return type is spelled out because the body returns both nullptr and a unique_ptr, from
    // which none can be deduced.
    return DbGuard<std::unique_ptr<CTagTree>>(nullptr, [&]() -> std::unique_ptr<CTagTree> {
        CppSQLite3Format sql;
        CppSQLite3Query q = table->GetConnection()->Query(
            sql.Format("select id,longitude,latitude,zoomlevel from Tbl_Place where name=%Q;", name));
        if (q.AtEnd()) return nullptr;
        auto node = std::make_unique<CTagTree>(TRUE);
        node->SetName(name);
        node->id = q.ColumnInt64(0);
        node->longitude = q.ColumnDouble(1, 0.0);
        node->latitude = q.ColumnDouble(2, 0.0);
        node->zoomLevel = q.ColumnInt(3, 0);
        return node;
    });
}

BOOL GetPlaceIdsInBounds(const PlaceBounds& bounds, CPlaceTable* table, CTagTable::IdList* ids) {
    if (!table || !ids) return FALSE;
    constexpr double kFullTurn = 6.283185307179586;
    // With west at pi and east at -pi both edges lie on the 180th meridian. That counts as an
    // empty rectangle: success, with nothing added to ids.
    if (bounds.west > bounds.east && bounds.west - bounds.east == kFullTurn) return TRUE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // Bounds go in as radians and are turned into degrees by the statement.
        if (bounds.west <= bounds.east) {
            // Both longitude limits must hold here: 0.1 to 0.2 radians selects about 5.73 to 11.46
            // degrees.
            sql.Format(
                "select id from Tbl_Place where ((latitude>=%f*180.0/3.14159265358979323846) and "
                "(latitude<=%f*180.0/3.14159265358979323846)) and "
                "((longitude>=%f*180.0/3.14159265358979323846) "
                "and (longitude<=%f*180.0/3.14159265358979323846));",
                bounds.south, bounds.north, bounds.west, bounds.east);
        } else {
            // Across the 180th meridian the longitude limits are joined by "or". West 3.0 and east
            // -3.0 become about 171.9 and -171.9 degrees, so 175 and -175 both match; with "and"
            // no longitude could.
            sql.Format(
                "select id from Tbl_Place where ((latitude>=%f*180.0/3.14159265358979323846) and "
                "(latitude<=%f*180.0/3.14159265358979323846)) and "
                "((longitude>=%f*180.0/3.14159265358979323846) "
                "or (longitude<=%f*180.0/3.14159265358979323846));",
                bounds.south, bounds.north, bounds.west, bounds.east);
        }
        for (CppSQLite3Query q = table->GetConnection()->Query(sql); !q.AtEnd(); q.Advance())
            ids->push_back(q.ColumnInt64(0));
        return TRUE;
    });
}

// Either output may be null when the caller needs one value. A missing coordinate reads as 0.0,
// which is also a real position; GetPlaceInfo keeps the two apart.
BOOL GetPlaceCoordinates(CPlaceTable* table, std::int64_t id, double* longitude, double* latitude) {
    if (!table || id <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = table->GetConnection()->Query(
            sql.Format("select longitude,latitude from Tbl_Place where id=%lld;", id));
        if (q.AtEnd()) return FALSE;
        if (longitude) *longitude = q.ColumnDouble(0, 0.0);
        if (latitude) *latitude = q.ColumnDouble(1, 0.0);
        return TRUE;
    });
}

BOOL LoadPlaceMedia(CPlaceTable* table, CTagTree* node) {
    if (!table || !node) return FALSE;
    // The old children go before the query runs, so after a failed read the node does not get its
    // earlier list back.
    CTagTree::DeleteChildren(node);
    node->children = new CTagTree::EntryList();
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        for (CppSQLite3Query q =
                 table->GetConnection()->Query(sql.Format("select media_id,media_type,status from Tbl_Media "
                                                          "where place_id=%lld order by position desc;",
                                                          node->id));
             !q.AtEnd(); q.Advance())
            AppendPlaceMedia(node, q, 0, 1, 2);
        return TRUE;
    });
}

// Media that already have a place keep it, because the update is limited to place_id=0. The result
// is TRUE even when no medium qualified.
BOOL AssignPlaceToTagMedia(CPlaceTable* table, std::int64_t placeId, std::int64_t eventId) {
    if (!table || placeId <= 0 || eventId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        table->GetConnection()->Execute(
            sql.Format("update tbl_media set place_id=%lld where place_id=0 and media_id in (select media_id "
                       "from tbl_eventmedia where id=%lld);",
                       placeId, eventId));
        return TRUE;
    });
}

BOOL UpdateLocation(CTagTree* node, CPlaceTable* table) {
    if (!node || !table) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // A negative zoom level keeps the stored one. Name, position and status are left alone in
        // both statements.
        if (node->zoomLevel >= 0) {
            sql.Format("update Tbl_Place set longitude=%f,latitude=%f,zoomlevel=%d where id=%lld;",
                       StoredLongitude(node->longitude), node->latitude, node->zoomLevel, node->id);
        } else {
            sql.Format("update Tbl_Place set longitude=%f,latitude=%f where id=%lld;",
                       StoredLongitude(node->longitude), node->latitude, node->id);
        }
        // SQLite counts a matched row as changed even when its values stay the same, so moving a
        // place to where it already is still gives TRUE; an unknown id gives FALSE.
        return table->GetConnection()->Execute(sql) > 0 ? TRUE : FALSE;
    });
}

// total lives outside the guarded block, so media attached before a failure are still counted in
// the result.
std::int64_t LoadAllPlaceMedia(CPlaceTable* table, const PlaceMediaMap* map, CTagTable::NodeList* places) {
    if (!table || !map || !places) return 0;
    std::int64_t total = 0;
    DbGuard(false, [&] {
        // The unary plus keeps SQLite from serving the comparison with the place index: the whole table is
        // read in place order anyway.
        CppSQLite3Query q = table->GetConnection()->Query(
            "select media_id,media_type,place_id,status from Tbl_Media where +place_id!=0 order by "
            "place_id,position desc;");
        CTagTree* current = nullptr;
        std::int64_t currentId = 0;
        bool looked = false;
        for (; !q.AtEnd(); q.Advance()) {
            const std::int64_t placeId = q.ColumnInt64(2);
            // Rows arrive grouped by place, so the map is searched once per group: place ids 3, 3,
            // 3, 7 need two searches.
            if (!looked || placeId != currentId) {
                const auto found = map->find(placeId);
                current = found == map->end() ? nullptr : found->second;
                currentId = placeId;
                looked = true;
            }
            // Media of a place that is not in the map are skipped and not counted.
            if (!current) continue;
            // An existing list is extended, not replaced, so nodes have to come in without media
            // or a second call lists them twice.
            if (!current->children) current->children = new CTagTree::EntryList();
            AppendPlaceMedia(current, q, 0, 1, 3);
            ++total;
        }
        return true;
    });
    if (total > 0 && !places->empty()) places->front()->position = total;
    return total;
}

// On failure placeId still holds the local id, so it may be used as a cloud id only after TRUE.
BOOL ImportLocalPlace(CWebPlaceTable* table, std::int64_t* placeId) {
    if (!table || !placeId) return FALSE;
    CLibraryContext* library = table->GetLibrary();
    // The cast gives null when the library has no such table or it is of another class; both end
    // in FALSE below.
    auto* local = library ? dynamic_cast<CPlaceTable*>(library->GetTable("Tbl_Place", FALSE)) : nullptr;
    PlaceInfo place;
    if (!local || !GetPlaceInfo(&place, local, *placeId)) return FALSE;
    CppSQLite3DB* db = table->GetConnection();
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Query q = db->Query("select max(position) from Tbl_Place;");
        const std::int64_t position = (q.AtEnd() ? 0 : q.ColumnInt64(0)) + 1;
        // Ends the select before the lookup and insert run on the same connection.
        q.Finish();
        if (const std::int64_t id = FindId(db, place.longitude, place.latitude); id > 0) {
            *placeId = id;
            return TRUE;
        }
        CppSQLite3Format sql;
        // status is not copied, so the new row takes the column default 0. A local place without a
        // zoom level arrives with the 13 that GetPlaceInfo put in.
        if (db->Execute(sql.Format(
                "insert into Tbl_Place(name,position,longitude,latitude,zoomlevel) values(%Q,%lld,%f,%f,%d);",
                place.name.c_str(), position, place.longitude, place.latitude, place.zoomLevel)) <= 0)
            return FALSE;
        *placeId = db->LastInsertId();
        return TRUE;
    });
}
