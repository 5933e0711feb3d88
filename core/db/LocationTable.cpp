/*
 * Keeps named positions in Tbl_Location and reads Tbl_Place beside it, so that both serve one set
 * of lookups and lists. A lookup asks the places first and turns to the locations only when no
 * place matches; the lists put the places in front. The list queries pass their rows through one
 * helper that builds the entry. Each method that queries hands DbGuard the value to return when
 * the database fails.
 */
#include "core/db/LocationTable.h"

#include "core/db/MediaRecord.h"
#include "core/db/Schema.h"
#include "core/services/TextFormat.h"

namespace {

// Lies outside the range of both longitude and latitude, so it cannot be mistaken for a real
// position. It matches the defaults in LocationInfo.
constexpr double kNoCoordinate = 360.0;

// A list entry without a children vector.
std::unique_ptr<CTagTree> LocationNode(const CppSQLite3Query& q) {
    auto node = std::make_unique<CTagTree>(FALSE);
    // Columns are read by number: each query that feeds this helper must select id, name,
    // longitude, latitude in that order.
    node->id = q.ColumnInt64(0);
    const char* name = q.ColumnText(1);
    node->SetName(name ? name : "");
    node->longitude = q.ColumnDouble(2, kNoCoordinate);
    node->latitude = q.ColumnDouble(3, kNoCoordinate);
    return node;
}

}  // namespace

BOOL CLocationTable::Create() {
    return CreateUnlessExists(
        {schema::kCreateLocation, schema::kLocationIndexes[0], schema::kLocationIndexes[1]});
}

// The name decides which row is meant: saving a known name again overwrites its coordinates,
// accuracy and status and keeps its id.
int CLocationTable::SaveLocation(LocationInfo* location) {
    if (!location) return -1;
    LocationInfo& r = *location;
    return DbGuard(-1, [&] {
        CppSQLite3Format sql;
        // Cut before the lookup, so that the text searched for is the text stored. Otherwise a
        // 600-byte name would never match its own 500-byte row and would be inserted again.
        r.name = CutUtf8(r.name, LocationInfo::kMaxName);
        CppSQLite3Query q = m_db->Query(
            sql.Format("select loc_id,status from Tbl_Location where loc_name=%Q;", r.name.c_str()));
        if (q.AtEnd()) {
            q.Finish();
            // Cleared first, so a failed insert leaves no old id in the record.
            r.locId = 0;
            if (r.name.empty()) r.name = FormatCoordinatesText(r.longitude, r.latitude);
            if (m_db->Execute(
                    sql.Format("insert into Tbl_Location(loc_name,longitude,latitude,accuracy,status) "
                               "values(%Q,%f,%f,%d,%d);",
                               r.name.c_str(), r.longitude, r.latitude, r.accuracy, r.status)) <= 0)
                return -1;
            r.locId = m_db->LastInsertId();
            return 1;
        }
        r.locId = q.ColumnInt64(0);
        // Both columns are copied out before Finish, which ends the query ahead of the update of
        // the same table.
        const int storedStatus = q.ColumnInt(1, 0);
        q.Finish();
        if (m_db->Execute(sql.Format(
                "update Tbl_Location set longitude=%f,latitude=%f,accuracy=%d,status=%d where loc_id=%lld;",
                r.longitude, r.latitude, r.accuracy, r.status, r.locId)) <= 0)
            return -1;
        // Stored 0x8000 and new 0 gives 1, as the location now becomes visible; stored 0 and new 0
        // gives 0.
        return storedStatus == LocationInfo::kHidden && r.status != storedStatus ? 1 : 0;
    });
}

// Either output pointer may be null. Without a matching row the outputs stay untouched; with a row
// that lacks a coordinate they are still written, with 360 for the missing one, and the result is
// FALSE.
BOOL CLocationTable::FindCoordinatesByName(const char* name, double* longitude, double* latitude) {
    if (!name) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select longitude,latitude from Tbl_Place where name=%Q;", name));
        if (q.AtEnd())
            q = m_db->Query(
                sql.Format("select longitude,latitude from Tbl_Location where loc_name=%Q;", name));
        if (q.AtEnd()) return FALSE;
        const double x = q.ColumnDouble(0, kNoCoordinate);
        const double y = q.ColumnDouble(1, kNoCoordinate);
        if (longitude) *longitude = x;
        if (latitude) *latitude = y;
        return x != kNoCoordinate && y != kNoCoordinate ? TRUE : FALSE;
    });
}

// The %f rounds to six decimals, so 12.3456789 is looked up as 12.345679. SaveLocation writes with
// the same format, which is why exact comparison finds its rows.
BOOL CLocationTable::FindNameByCoordinates(double longitude, double latitude, std::string& name) {
    name.clear();
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format(
            "select name from Tbl_Place where longitude=%f and latitude=%f limit 1;", longitude, latitude));
        if (q.AtEnd())
            q = m_db->Query(
                sql.Format("select loc_name from Tbl_Location where longitude=%f and latitude=%f limit 1;",
                           longitude, latitude));
        if (q.AtEnd()) return FALSE;
        const char* stored = q.ColumnText(0);
        name = CutUtf8(stored ? stored : "", LocationInfo::kMaxName);
        return TRUE;
    });
}

// The list is not cleared first, and entries appended before a database error stay in it. The
// filter tests one bit: status 1 is listed, 32769 (0x8000 + 1) is not.
BOOL CLocationTable::LoadAllLocations(CTagTable::NodeList* list) {
    if (!list) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        for (CppSQLite3Query q = m_db->Query(sql.Format(
                 "select id,name,longitude,latitude from Tbl_Place where status&%d=0 order by position desc;",
                 LocationInfo::kHidden));
             !q.AtEnd(); q.Advance()) {
            // A missing longitude reads as 360 and so fails the range test below.
            auto node = LocationNode(q);
            // Places without a usable position cannot be shown on the map.
            if (q.ColumnIsNull(3) || node->latitude < -90.0 || node->latitude > 90.0 ||
                node->longitude < -180.0 || node->longitude > 180.0)
                continue;
            // Marks the entry as a place, because ids come from two tables and a place and a
            // location may share one.
            node->status = kPlaceEntry;
            node->shown = TRUE;
            list->push_back(std::move(node));
        }
        for (CppSQLite3Query q =
                 m_db->Query(sql.Format("select loc_id,loc_name,longitude,latitude from Tbl_Location where "
                                        "status&%d=0 order by accuracy DESC;",
                                        LocationInfo::kHidden));
             !q.AtEnd(); q.Advance()) {
            auto node = LocationNode(q);
            node->shown = TRUE;
            list->push_back(std::move(node));
        }
        return TRUE;
    });
}

CTagTable::NodeList CLocationTable::SearchLocations(const char* text) {
    CTagTable::NodeList found;
    if (!text) return found;
    const std::unique_ptr<char[]> pattern(MakeLikePattern(text));
    const bool ok = DbGuard(false, [&] {
        CppSQLite3Format sql;
        int places = 0;
        for (CppSQLite3Query q = m_db->Query(sql.Format(
                 "select id,name,longitude,latitude from Tbl_Place where status&%d=0 and (name like %Q "
                 "escape '#') order by position limit %d;",
                 LocationInfo::kHidden, pattern.get(), kSearchLimit));
             !q.AtEnd(); q.Advance()) {
            auto node = LocationNode(q);
            node->status = kPlaceEntry;
            found.push_back(std::move(node));
            ++places;
        }
        // Places use up the limit first: 4 places leave room for 6 locations, 10 leave none.
        if (places >= kSearchLimit) return true;
        // No status filter here, so hidden locations are found too.
        for (CppSQLite3Query q = m_db->Query(
                 sql.Format("select loc_id,loc_name,longitude,latitude from Tbl_Location where loc_name "
                            "like %Q escape '#' order by accuracy DESC limit %d;",
                            pattern.get(), kSearchLimit - places));
             !q.AtEnd(); q.Advance())
            found.push_back(LocationNode(q));
        return true;
    });
    // A search that fails halfway returns nothing rather than part of the matches.
    if (!ok) found.clear();
    return found;
}
