/*
 * Turns a search text into one result group. BuildMediaSearchSql picks the cloud or local
 * statement and fills in the escaped pattern, and SearchMedia runs it and turns each row into a
 * medium. Both statements return id, type, place and status in that order, because one loop reads
 * them by column number.
 */
#include "browse/lists/NavSearch.h"

#include <memory>

#include "core/db/CppSQLite3.h"
#include "core/db/Table.h"

namespace navlist {
namespace {

// The IN subqueries keep a medium with several matching tags to a single row, where a join would
// repeat it.
constexpr const char* kCloudSearch =
    "select media_id,media_type,place_id,status from tbl_media where (media_id in (select media_id from "
    "tbl_eventmedia where id in (select id from tbl_event where name like %Q escape '#'))) or (place_id in "
    "(select id from Tbl_Place where name like %Q escape '#')) or (title like %Q escape '#') order by "
    "position desc;";

// The inner join leaves out media without a tbl_attrib row. This text has four %Q and the cloud
// one three; the arguments passed to Format must match, as nothing checks them.
constexpr const char* kLocalSearch =
    "select a.media_id,media_type,place_id,a.status from tbl_media a,tbl_attrib b where "
    "a.media_id=b.media_id and ((a.media_id in (select media_id from tbl_eventmedia where id in (select id "
    "from tbl_event where name like %Q escape '#'))) or (place_id in (select id from Tbl_Place where name "
    "like %Q escape '#')) or (path_id in (select path_id from tbl_path where path_name like %Q escape "
    "'#')) or (file_name like %Q escape '#')) order by position desc;";

}  // namespace

std::string BuildMediaSearchSql(const char* text, bool cloud) {
    if (!text) return {};
    const std::unique_ptr<char[]> pattern(MakeLikePattern(text));
    CppSQLite3Format sql;
    if (cloud) return sql.Format(kCloudSearch, pattern.get(), pattern.get(), pattern.get());
    return sql.Format(kLocalSearch, pattern.get(), pattern.get(), pattern.get(), pattern.get());
}

bool SearchMedia(CppSQLite3DB& db, const char* text, bool cloud, CTagTable::NodeList& list) {
    const std::string sql = BuildMediaSearchSql(text, cloud);
    if (sql.empty()) return false;
    return DbGuard<bool>(false, [&] {
        auto group = std::make_unique<CTagTree>(TRUE);
        group->kind = kSearchGroupKind;
        // Taken before the append, so it is the position the group will have in the list.
        group->index = static_cast<int>(list.size());
        for (CppSQLite3Query q = db.Query(sql.c_str()); !q.AtEnd(); q.Advance()) {
            int status = q.ColumnInt(3, 0);
            if (q.ColumnInt64(2) > 0) status |= CMedia::kHasPlace;
            auto media = std::make_unique<CMedia>(q.ColumnInt64(0), q.ColumnInt(1, 0), status);
            group->children->push_back(media.release());
            ++group->childCount;
        }
        // Appended only after the last row, so an error halfway leaves the caller's list
        // untouched.
        list.push_back(std::move(group));
        return true;
    });
}

}  // namespace navlist
