/*
 * Makes the event tables, inserts events and links media to them. Both ways of inserting an event
 * go through InsertEventRow, which picks a position when asked and hands the new id back through a
 * pointer. The cloud table's Insert reads names from the local library and finds or adds the same
 * names on its own connection.
 */
#include "core/db/EventTable.h"

#include "core/db/LibraryContext.h"
#include "core/db/MediaRecord.h"
#include "core/db/Schema.h"

BOOL CEventTable::Create() {
    if (!CreateUnlessExists("Tbl_EventMedia", {schema::kCreateEventMedia})) return FALSE;
    return CreateUnlessExists({schema::kCreateEvent, schema::kEventDeleteTrigger, schema::kEventIndex});
}

namespace {

// The largest position + 1; an empty table counts as 0, a negative maximum gives 0.
std::int64_t NextEventPosition(CppSQLite3DB* db) {
    // On an empty table max() still gives one row, holding NULL, which SQLite reads as 0; the
    // first event therefore gets position 1. A maximum of 7 gives 8, and -5 gives 0.
    CppSQLite3Query q = db->Query("select max(position) from Tbl_Event;");
    const std::int64_t maximum = q.AtEnd() ? 0 : q.ColumnInt64(0);
    return maximum < 0 ? 0 : maximum + 1;
}

BOOL InsertEventRow(CppSQLite3DB* db, const char* name, std::int64_t* position, int status,
                    std::int64_t* id) {
    return DbGuard<BOOL>(FALSE, [&] {
        // The chosen position is written back before the insert runs, so the caller's value is
        // changed even if the insert then fails.
        if (*position == -1) *position = NextEventPosition(db);
        const std::string stored = CutUtf8(name ? name : "", CTagTable::kMaxName);
        CppSQLite3Format sql;
        if (db->Execute(sql.Format("insert into Tbl_Event(name,position,status) values(%Q,%lld,%d);",
                                   stored.c_str(), *position, status)) <= 0)
            return FALSE;
        *id = db->LastInsertId();
        return TRUE;
    });
}

}  // namespace

BOOL InsertEvent(CTag* tag, CEventTable* table, std::int64_t position) {
    if (!tag || !table) return FALSE;
    // position is this function's own copy, so a position picked for -1 does not reach the caller,
    // unlike in InsertEventByName.
    return InsertEventRow(table->GetConnection(), tag->name, &position, tag->status, &tag->id);
}

BOOL InsertEventByName(EventInfo* event, CEventTable* table) {
    if (!event || !table) return FALSE;
    return InsertEventRow(table->GetConnection(), event->name.c_str(), &event->position, event->status,
                          &event->id);
}

BOOL AddMediaToEvent(CEventTable* table, std::int64_t eventId, std::int64_t mediaId) {
    if (!table || eventId == 0 || mediaId == 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        table->GetConnection()->Execute(
            sql.Format("insert into Tbl_EventMedia values(%lld,%lld);", eventId, mediaId));
        // The number of changed rows is not looked at: TRUE says only that the statement ran
        // without an error.
        return TRUE;
    });
}

BOOL CWebEventTable::Insert(IdList* ids) {
    if (!ids) return FALSE;
    if (ids->empty()) return TRUE;
    auto* local = m_library ? dynamic_cast<CEventTable*>(m_library->GetTable("Tbl_Event", FALSE)) : nullptr;
    if (!local) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        // Every event brought in by one call gets the same position.
        CppSQLite3Query q = m_db->Query("select max(position) from Tbl_Event;");
        const std::int64_t position = (q.AtEnd() ? 0 : q.ColumnInt64(0)) + 1;
        q.Finish();
        // Collected apart and handed over after the loop, so a database error leaves ids with its
        // local ids. The result need not line up with the input: of three ids, one without a local
        // name is skipped and two come out.
        IdList cloudIds;
        std::string name;
        CppSQLite3Format sql;
        for (const std::int64_t localId : *ids) {
            if (!local->GetNameById(localId, name)) continue;
            if (const std::int64_t found = GetIdByName(name.c_str()); found > 0) {
                cloudIds.push_back(found);
                continue;
            }
            if (m_db->Execute(sql.Format("insert into Tbl_Event(name,position) values(%Q,%lld);",
                                         name.c_str(), position)) > 0)
                cloudIds.push_back(m_db->LastInsertId());
        }
        *ids = std::move(cloudIds);
        return TRUE;
    });
}
