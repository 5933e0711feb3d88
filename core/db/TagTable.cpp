/*
 * Turns media rows and tag rows into the nodes and lists of a browse view, and edits the tag rows.
 * The media loaders run one ordered query, open a group node when the date changes, or one node
 * for the whole result, and append each row to the current node through AppendMedia. The row
 * methods that build their SQL from m_name serve whichever table the object stands for. Queries
 * run under DbGuard, which turns a database exception into a failure value, but nodes already
 * appended to the caller's list stay there.
 */
#include "core/db/TagTable.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/db/LibraryContext.h"
#include "core/db/MediaRecord.h"
#include "core/db/WebMediaTable.h"

namespace {

// A group node owning an empty children vector, already appended to the caller's list.
CTagTree* AppendGroup(CTagTable::NodeList& list, int kind, int index) {
    auto& node = list.emplace_back(std::make_unique<CTagTree>(TRUE));
    node->kind = kind;
    node->index = index;
    // The list holds pointers, so the node stays where it is when the vector grows.
    return node.get();
}

// A media entry from the columns id, type, status (and place_id at placeColumn >= 0, which adds the
// in-memory "has a place" bit).
void AppendMedia(CTagTree* group, const CppSQLite3Query& q, int idColumn, int typeColumn, int statusColumn,
                 int placeColumn) {
    int status = q.ColumnInt(statusColumn, 0);
    // A place_id of 0 leaves the status as stored, and a placeColumn of -1 skips the test for
    // statements that do not select the column.
    if (placeColumn >= 0 && q.ColumnInt64(placeColumn) > 0) status |= CMedia::kHasPlace;
    auto media = std::make_unique<CMedia>(q.ColumnInt64(idColumn), q.ColumnInt(typeColumn, 0), status);
    // The entry stays owned by media until push_back has returned; released earlier, it would leak
    // if the vector failed to grow.
    group->children->push_back(media.get());
    media.release();
    ++group->childCount;
}

// The rows of one picture time in a month group, read in any order: put in descending position order (stable,
// as SQLite leaves equal keys) once the run ends.
class TieRun {
  public:
    // Notes the row about to be appended to group.
    void Add(CTagTree* group, std::optional<std::int64_t> time, std::int64_t position) {
        // Has to run before AppendMedia: m_first is read from the size of children, so it must be
        // the index this row is about to get.
        if (group != m_group || time != m_time) {
            Close();
            m_group = group;
            m_time = time;
            m_first = group->children->size();
        }
        m_positions.push_back(position);
    }
    void Close() {
        // A run of one row is in order already. For rows at index 4 to 6 with positions 2, 9 and
        // 5, the entries go back into the same three slots in the order 9, 5, 2; nothing outside
        // the run moves.
        if (m_group && m_positions.size() > 1) {
            auto& children = *m_group->children;
            std::vector<std::pair<std::int64_t, CLibraryEntry*>> rows;
            rows.reserve(m_positions.size());
            for (size_t i = 0; i < m_positions.size(); ++i)
                rows.emplace_back(m_positions[i], children[m_first + i]);
            std::stable_sort(rows.begin(), rows.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t i = 0; i < rows.size(); ++i)
                children[m_first + i] = rows[i].second;
        }
        // With no group noted, a second Close does nothing and the next Add starts a fresh run.
        m_group = nullptr;
        m_positions.clear();
    }

  private:
    CTagTree* m_group = nullptr;
    std::optional<std::int64_t> m_time;
    // Index in children of the run's first row; m_positions[i] belongs to children[m_first + i].
    size_t m_first = 0;
    std::vector<std::int64_t> m_positions;
};

// A single group of kind `kind` holding every row of the statement (columns media_id, media_type and
// then place_id, status or status, place_id as given).
BOOL LoadSingleGroup(CppSQLite3DB* db, CTagTable::NodeList* list, int kind, std::int64_t id, const char* sql,
                     int statusColumn, int placeColumn) {
    if (!list) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        // The node is appended before the query runs, so an empty result still gives one node,
        // without children.
        CTagTree* group = AppendGroup(*list, kind, 0);
        group->id = id;
        group->childCount = 0;
        for (CppSQLite3Query q = db->Query(sql); !q.AtEnd(); q.Advance())
            AppendMedia(group, q, 0, 1, statusColumn, placeColumn);
        return TRUE;
    });
}

// Succeeds when the statement ran, whether or not it changed a row. Callers guard against exceptions (the
// formatting of the statement may throw too).
BOOL Executed(CppSQLite3DB* db, const char* sql) {
    db->Execute(sql);
    return TRUE;
}

// Unlike Executed, gives FALSE also when the statement ran but changed no row.
BOOL Changed(CppSQLite3DB* db, const char* sql) {
    return db->Execute(sql) > 0 ? TRUE : FALSE;
}

}  // namespace

bool CTagTable::IsEventTable() const {
    // Compared without regard to case, as SQLite compares table names.
    return strcasecmp(m_name, "Tbl_Event") == 0;
}

// ---- media queries ----

BOOL CTagTable::LoadMediaByPictureTime(NodeList* list) {
    if (!list) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        // Newest first, and of media with the same picture time the higher position first. The index on
        // picture time gives the first order; the few runs of equal times are put in position order here,
        // which costs far less than the temporary B-tree SQLite would sort every row through for it.
        CppSQLite3Query q = m_db->Query(
            "select media_id,media_type,pictureTime,place_id,status,position from tbl_media order by "
            "pictureTime desc;");
        CTagTree* group = nullptr;
        int groups = 0;
        std::int64_t total = 0;
        WORD year = 0, month = 0;
        TieRun run;
        for (; !q.AtEnd(); q.Advance()) {
            // A NULL time is dated like 0 and falls in the same month, but stays a different key
            // for TieRun, as it is for the order of the query.
            const std::optional<std::int64_t> time =
                q.ColumnIsNull(2) ? std::nullopt : std::optional<std::int64_t>(q.ColumnInt64(2));
            const SYSTEMTIME date = CalendarOfFileTime(time.value_or(0));
            // Rows come in descending time, so those of a month follow each other and comparing
            // with the previous row's month is enough. A finished group is added to total here,
            // the last one after the loop: months of 3 and 2 media give 3, then 5.
            if (!group || date.wYear != year || date.wMonth != month) {
                run.Close();
                if (group) total += group->childCount;
                group = AppendGroup(*list, 3, groups++);
                group->date = date;
                year = date.wYear;
                month = date.wMonth;
            }
            run.Add(group, time, q.ColumnInt64(5));
            AppendMedia(group, q, 0, 1, 4, 3);
        }
        // No further Add comes to close the last run, so it is put in order here.
        run.Close();
        if (group) {
            total += group->childCount;
            list->front()->position = total;  // "All Media (%lld)"
        }
        return TRUE;
    });
}

BOOL CTagTable::LoadMediaByImportTime(NodeList* list, BOOL cloud, int maxGroups) {
    if (!list) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        // The cloud table holds importtime itself. The local one takes it from Tbl_Attrib, and the
        // join leaves out media without a row there.
        CppSQLite3Query q = m_db->Query(
            cloud
                ? "select media_id,media_type,importtime,place_id,status from tbl_media order by importtime "
                  "desc,position desc;"
                : "select a.media_id,a.media_type,b.importtime,a.place_id,a.status from tbl_media a, "
                  "Tbl_Attrib b where a.media_id=b.media_id order by b.importtime desc,position desc;");
        CTagTree* group = nullptr;
        WORD year = 0, month = 0, day = 0;
        for (; !q.AtEnd(); q.Advance()) {
            const SYSTEMTIME date = CalendarOfFileTime(q.ColumnInt64(2));
            if (!group || date.wYear != year || date.wMonth != month || date.wDay != day) {
                // The limit also counts nodes the list held on entry. With maxGroups 2 and an
                // empty list, the first row of the third day ends the loop; as the newest come
                // first, it is the older days that are left out.
                if (static_cast<int>(list->size()) >= maxGroups) break;
                // The index is the node's place in the list, so it goes on from nodes that were
                // there before the call.
                group = AppendGroup(*list, 0, static_cast<int>(list->size()));
                group->date = date;
                year = date.wYear;
                month = date.wMonth;
                day = date.wDay;
            }
            AppendMedia(group, q, 0, 1, 4, 3);
        }
        return TRUE;
    });
}

BOOL CTagTable::LoadTopMedia(NodeList* list, int count) {
    CppSQLite3Format sql;
    // SQLite reads a negative limit as none, so a negative count loads the whole table.
    sql.Format("select media_id,media_type,place_id,status from tbl_media order by position desc limit %d;",
               count);
    return LoadSingleGroup(m_db, list, 1, 0, sql, 3, 2);
}

BOOL CTagTable::LoadUntaggedMedia(NodeList* list) {
    // Untagged means without a row in tbl_eventmedia. A place does not count as a tag here, so
    // these media can still carry kHasPlace.
    return LoadSingleGroup(m_db, list, 2, 0,
                           "select media_id,media_type,place_id,status from tbl_media where media_id not in "
                           "(select media_id from tbl_eventmedia) order by position desc;",
                           3, 2);
}

BOOL CTagTable::LoadTagMedia(std::int64_t tagId, NodeList* list) {
    if (tagId <= 0) return FALSE;
    CppSQLite3Format sql;
    if (IsEventTable()) {
        sql.Format(
            "select a.media_id,media_type,a.status,place_id from tbl_media a,tbl_eventmedia b where "
            "b.id=%lld "
            "and a.media_id=b.media_id order by position desc;",
            tagId);
        // The column numbers must follow the select list: status is 2 and place_id 3 here, the
        // reverse of the two loaders above.
        return LoadSingleGroup(m_db, list, 4, tagId, sql, 2, 3);
    }
    sql.Format("select media_id,media_type,status from tbl_media where place_id=%lld order by position desc;",
               tagId);
    // The statement does not select place_id, so -1 is passed and these entries do not get
    // kHasPlace from it.
    return LoadSingleGroup(m_db, list, 4, tagId, sql, 2, -1);
}

// ---- rows ----

std::int64_t CTagTable::GetIdByName(const char* name) {
    if (!name) return 0;
    // A result of 0 stands for an unknown name and for a failed query alike.
    return DbGuard<std::int64_t>(0, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format("select id from %Q where name=%Q;", m_name, name));
        return q.AtEnd() ? 0 : q.ColumnInt64(0);
    });
}

BOOL CTagTable::GetNameById(std::int64_t id, std::string& name, size_t capacity) {
    name.clear();
    if (id <= 0 || capacity == 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format("select name from %Q where id=%lld;", m_name, id));
        if (q.AtEnd()) return FALSE;
        const char* stored = q.ColumnText(0);
        // The capacity counts a terminating zero: 10 leaves 9 bytes of text. A NULL name comes
        // back empty but with TRUE, since the row exists.
        name = CutUtf8(stored ? stored : "", capacity - 1);
        return TRUE;
    });
}

BOOL CTagTable::LoadTagName(CTag* tag) {
    if (!tag || tag->id <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format("select name from %Q where id=%lld;", m_name, tag->id));
        // Without a row the tag keeps the name it came with.
        if (q.AtEnd()) return FALSE;
        const char* stored = q.ColumnText(0);
        tag->SetName(stored ? stored : "");
        return TRUE;
    });
}

BOOL CTagTable::GetIdsByPosition(IdList* ids) {
    if (!ids) return FALSE;
    // Appends to ids; those read before a failure stay in it.
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        for (CppSQLite3Query q = m_db->Query(sql.Format("select id from %Q order by position desc;", m_name));
             !q.AtEnd(); q.Advance())
            ids->push_back(q.ColumnInt64(0));
        return TRUE;
    });
}

BOOL CTagTable::Delete(std::int64_t id) {
    if (id <= 0) return FALSE;
    CppSQLite3Format sql;
    // TRUE also when no row had the id.
    return DbGuard<BOOL>(
        FALSE, [&] { return Executed(m_db, sql.Format("delete from %Q where id=%lld;", m_name, id)); });
}

BOOL CTagTable::DeleteEmptyTags() {
    // The statement names Tbl_Event itself, so it removes events without media whatever table the
    // object stands for.
    return DbGuard<BOOL>(FALSE, [&] {
        return Executed(m_db,
                        "delete from Tbl_Event where id not in (select distinct id from Tbl_EventMedia);");
    });
}

// The media go first and the tag row last, so a failure among the media leaves the tag in place.
// An empty list, given or found, needs no media table. Otherwise a missing library, or a Tbl_Media
// object that is not a CWebMediaTable, gives FALSE before anything is deleted.
BOOL CTagTable::DeleteWithMedia(std::int64_t id, const IdList* mediaIds) {
    if (id <= 0) return FALSE;
    IdList found;
    if (!mediaIds) {
        // Without the full list the tag would go while some of its media stay.
        if (!GetMediaIds(this, id, &found)) return FALSE;
        mediaIds = &found;
    }
    if (!mediaIds->empty()) {
        auto* webMedia =
            m_library ? dynamic_cast<CWebMediaTable*>(m_library->GetTable("Tbl_Media", TRUE)) : nullptr;
        if (!webMedia || !webMedia->DeleteMediaList(mediaIds, nullptr)) return FALSE;
    }
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        return Executed(m_db, sql.Format("delete from %Q where id=%lld;", m_name, id));
    });
}

BOOL CTagTable::Rename(std::int64_t id, const char* name) {
    if (id <= 0 || !name || !*name) return FALSE;
    // Duplicates are not looked for here; a name that must be unique comes from MakeUniqueName.
    const std::string stored = CutUtf8(name, kMaxName);
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        return Executed(m_db, sql.Format("update %Q set name=%Q where id=%lld;", m_name, stored.c_str(), id));
    });
}

// List order is descending position, so directly in front of the target means one higher. With A
// 7, B 6, C 5 and D 3, moving D before C gives D 6 and pushes B to 7 and A to 8. Had B been 9 and
// A 10, B would already be high enough and only D would be written.
BOOL CTagTable::MoveToPosition(std::int64_t moved, std::int64_t target, BOOL cloud) {
    if (moved <= 0 || target <= 0) return FALSE;
    struct Row {
        std::int64_t id;
        std::int64_t position;
    };
    std::vector<Row> above;  // rows in front of the target, in list order
    std::int64_t newPosition = 0;
    const bool read = DbGuard(false, [&] {
        CppSQLite3Format sql;
        for (CppSQLite3Query q =
                 m_db->Query(sql.Format("select id,position from %Q order by position desc;", m_name));
             !q.AtEnd(); q.Advance()) {
            const std::int64_t id = q.ColumnInt64(0);
            if (id == target) {
                newPosition = q.ColumnInt64(1) + 1;
                break;
            }
            // The moved row is left out because it gets newPosition at the end. Rows that share
            // the target's position but were read before it are included, and so end up above the
            // moved row.
            if (id != moved) above.push_back({id, q.ColumnInt64(1)});
        }
        return true;
    });
    if (!read) return FALSE;

    // The rows are renumbered on this table's connection, so that is where the transaction must be.
    std::unique_ptr<CTransactionScope> transaction;
    // With no row above the target, a single update is left, which SQLite applies whole or not at
    // all without a transaction of its own.
    if (!above.empty()) {
        transaction = std::make_unique<CTransactionScope>(m_library, m_db, cloud);
        if (!transaction->Ok()) return FALSE;
    }
    // Once the transaction is open, success and failure both have to leave through here, so that
    // Finish learns the outcome.
    const auto finish = [&](bool success) -> BOOL {
        if (transaction) return transaction->Finish(success);
        return success ? TRUE : FALSE;
    };
    const bool moveDone = DbGuard(false, [&] {
        // From the row just above the target upwards: each distinct position gets the next number, until a
        // row is already high enough. Rows that shared a position keep sharing one.
        std::int64_t counter = newPosition;
        std::int64_t previous = -1;
        CppSQLite3Format sql;
        for (auto row = above.rbegin(); row != above.rend(); ++row) {
            if (row->position != previous) {
                ++counter;
                previous = row->position;
            }
            // The walk goes upwards, so the remaining rows are at least as high as this one and
            // their order holds without writing them.
            if (row->position >= counter) break;
            // An update that changes no row fails the whole move, because the list read above no
            // longer matches the table.
            if (m_db->Execute(
                    sql.Format("update %Q set position=%lld where id=%lld;", m_name, counter, row->id)) <= 0)
                return false;
        }
        return m_db->Execute(
                   sql.Format("update %Q set position=%lld where id=%lld;", m_name, newPosition, moved)) > 0;
    });
    return finish(moveDone);
}

BOOL CTagTable::ShiftPosition(std::int64_t id, int delta) {
    if (id <= 0) return FALSE;
    CppSQLite3Format sql;
    return DbGuard<BOOL>(FALSE, [&] {
        // The sum is made inside the statement, so it starts from the stored position and not from
        // one read earlier. Neighbours are not renumbered, and two rows may end up sharing a
        // position.
        return Changed(m_db,
                       sql.Format("update %Q set position=position+%d where id=%lld;", m_name, delta, id));
    });
}

CTagTable::TagList CTagTable::SearchByName(const char* text, int limit) {
    TagList found;
    if (!text) return found;
    // The pattern has to escape with the same '#' that the statement names.
    const std::unique_ptr<char[]> pattern(MakeLikePattern(text));
    const bool ok = DbGuard(false, [&] {
        CppSQLite3Format sql;
        for (CppSQLite3Query q = m_db->Query(sql.Format(
                 "select id,name from %Q where name like %Q escape '#' order by position desc limit %d;",
                 m_name, pattern.get(), limit));
             !q.AtEnd(); q.Advance()) {
            auto tag = std::make_unique<CTag>();
            tag->id = q.ColumnInt64(0);
            const char* name = q.ColumnText(1);
            tag->SetName(name ? name : "");
            found.push_back(std::move(tag));
        }
        return true;
    });
    // A failure midway gives an empty list, not a partial one.
    if (!ok) found.clear();
    return found;
}

std::optional<CTagTable::NodeList> CTagTable::LoadAll() {
    NodeList list;
    list.reserve(100);
    const bool ok = DbGuard(false, [&] {
        CppSQLite3Format sql;
        for (CppSQLite3Query q = m_db->Query(
                 sql.Format("select id,name,position,status from %Q order by position desc;", m_name));
             !q.AtEnd(); q.Advance()) {
            auto node = std::make_unique<CTagTree>(TRUE);
            node->id = q.ColumnInt64(0);
            const char* name = q.ColumnText(1);
            node->SetName(name ? name : "");
            node->position = q.ColumnInt64(2);
            node->status = q.ColumnInt(3, 0);
            list.push_back(std::move(node));
        }
        return true;
    });
    // Keeps a failed read apart from a table without rows, which gives an empty list.
    if (!ok) return std::nullopt;
    return list;
}

BOOL CTagTable::SetStatusBits(std::int64_t id, BOOL expanded) {
    if (id <= 0) return FALSE;
    CppSQLite3Format sql;
    return DbGuard<BOOL>(FALSE, [&] {
        // The bit is changed inside the statement, so the other status bits are kept: 5|8 gives
        // 13, and 13&~8 gives 5 again.
        return Executed(
            m_db, expanded
                      ? sql.Format("update %Q set status=status|%d where id=%lld;", m_name, kExpanded, id)
                      : sql.Format("update %Q set status=status&%d where id=%lld;", m_name, ~kExpanded, id));
    });
}

// ---- plain functions ----

BOOL MakeUniqueName(CTagTable* table, CTag* tag) {
    if (!table || !tag || !tag->name) return FALSE;
    const std::string own = tag->name;
    // The name checked is the name stored: a long name makes room for its number instead of losing it to
    // the length limit (which would give back a name that is taken).
    std::string candidate = CutUtf8(own, CTagTable::kMaxName);
    CppSQLite3DB* db = table->GetConnection();
    const bool found = DbGuard(false, [&] {
        CppSQLite3Format sql;
        // The plain name is tried first, and the loop ends at the first candidate no row has. A
        // taken name of 200 bytes is cut to 198 before " 2" and to 197 before " 10", so no
        // candidate exceeds kMaxName.
        for (int n = 2;; ++n) {
            CppSQLite3Query q = db->Query(
                sql.Format("select id from %Q where name=%Q;", table->GetName(), candidate.c_str()));
            if (q.AtEnd()) return true;
            // Appended rather than " " + text, which GCC 12 wrongly warns about in optimised builds.
            std::string number = " ";
            number += std::to_string(n);
            candidate = CutUtf8(own, CTagTable::kMaxName - number.size()) + number;
        }
    });
    // After a database error the tag keeps its name.
    if (!found) return FALSE;
    tag->SetName(candidate.c_str());
    return TRUE;
}

BOOL GetMediaIds(CTagTable* table, std::int64_t id, CTagTable::IdList* ids) {
    if (!table || id <= 0 || !ids) return FALSE;
    CppSQLite3Format sql;
    // A table that is neither of the two gives TRUE with nothing appended, and DeleteWithMedia
    // then removes just the tag row.
    if (strcasecmp(table->GetName(), "Tbl_Event") == 0)
        sql.Format("select media_id from Tbl_EventMedia where id=%lld;", id);
    else if (strcasecmp(table->GetName(), "Tbl_Place") == 0)
        sql.Format("select media_id from tbl_media where place_id=%lld;", id);
    else
        return TRUE;
    // On FALSE, ids may hold part of the media, which is why DeleteWithMedia stops there and does
    // not use them.
    return DbGuard<BOOL>(FALSE, [&] {
        for (CppSQLite3Query q = table->GetConnection()->Query(sql); !q.AtEnd(); q.Advance())
            ids->push_back(q.ColumnInt64(0));
        return TRUE;
    });
}
