#include "core/db/PlaceTable.h"

#include <cmath>
#include <cstdio>

#include "core/db/MediaRecord.h"
#include "core/db/Schema.h"

BOOL CPlaceTable::Create() {
    return CreateUnlessExists({schema::kCreatePlace, schema::kPlaceDeleteTrigger, schema::kPlaceIndexes[0],
                               schema::kPlaceIndexes[1]});
}

namespace {

// The 180th meridian is stored as +180 whichever side it came from.
double StoredLongitude(double longitude) {
    return longitude == -180.0 ? 180.0 : longitude;
}

std::int64_t FindId(CppSQLite3DB* db, double longitude, double latitude) {
    CppSQLite3Format sql;
    CppSQLite3Query q = db->Query(
        sql.Format("select id from Tbl_Place where longitude=%f and latitude=%f;", longitude, latitude));
    return q.AtEnd() ? 0 : q.ColumnInt64(0);
}

std::int64_t NextPosition(CppSQLite3DB* db) {
    CppSQLite3Query q = db->Query("select max(position) from Tbl_Place;");
    const std::int64_t maximum = q.AtEnd() ? 0 : q.ColumnInt64(0);
    return maximum < 0 ? 0 : maximum + 1;
}

}  // namespace

std::int64_t FindIdByCoordinates(CPlaceTable* table, double longitude, double latitude) {
    if (!table) return 0;
    return DbGuard<std::int64_t>(0, [&] { return FindId(table->GetConnection(), longitude, latitude); });
}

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
        if (place->position == -1) place->position = NextPosition(db);
        const std::string name = CutUtf8(place->name, PlaceInfo::kMaxName);
        CppSQLite3Format sql;
        if (place->zoomLevel >= 0) {
            sql.Format(
                "insert into Tbl_Place(name,position,longitude,latitude,zoomlevel,status) "
                "values(%Q,%lld,%f,%f,%d,%d);",
                name.c_str(), place->position, longitude, place->latitude, place->zoomLevel, place->status);
        } else {
            sql.Format(
                "insert into Tbl_Place(name,position,longitude,latitude,status) values(%Q,%lld,%f,%f,%d);",
                name.c_str(), place->position, longitude, place->latitude, place->status);
        }
        if (db->Execute(sql) <= 0) return FALSE;
        place->id = db->LastInsertId();
        return TRUE;
    });
}

std::string FormatPlaceCoordinates(double longitude, double latitude) {
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)) return {};
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f%c, %.3f%c", std::fabs(latitude), latitude < 0 ? 'S' : 'N',
                  std::fabs(longitude), longitude < 0 ? 'W' : 'E');
    return text;
}
