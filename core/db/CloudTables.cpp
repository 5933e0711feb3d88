/*
 * Attaches the local library to a webdb connection, then hands out the cloud tables by name; the
 * connection is borrowed, so Reset must run before its owner closes it.
 */
#include "core/db/CloudTables.h"

#include <string_view>

#include "core/db/EventTable.h"
#include "core/db/PlaceTable.h"
#include "core/db/Table.h"
#include "core/db/WebMediaTable.h"

CCloudTables::CCloudTables() = default;
CCloudTables::~CCloudTables() = default;

bool CCloudTables::Open(CppSQLite3DB* web, const std::string& mmdbPath, CLibraryContext* owner) {
    Reset();
    if (!web) return false;
    const bool attached = DbGuard(false, [&] {
        CppSQLite3Format sql;
        web->Execute(sql.Format("attach database %Q as mmdb;", mmdbPath.c_str()));
        return true;
    });
    if (!attached) return false;
    auto media = std::make_unique<CWebMediaTable>(web, owner);
    if (!media->Create()) return false;
    // Stored only after the attach and the table creation both succeeded, so Get keeps answering
    // null after a failed Open.
    m_db = web;
    m_owner = owner;
    m_media = std::move(media);
    return true;
}

CTable* CCloudTables::Get(const char* name) {
    if (!name || !m_db) return nullptr;
    const std::string_view table(name);
    if (table == "Tbl_Media") return m_media.get();
    if (table == "Tbl_Event")
        return m_events.Get(m_db, [&] { return std::make_unique<CWebEventTable>(m_db, m_owner); });
    if (table == "Tbl_Place")
        return m_places.Get(m_db, [&] { return std::make_unique<CWebPlaceTable>(m_db, m_owner); });
    return nullptr;
}

// Pointers handed out by Get must not be used afterwards, as the table objects belong to this set.
void CCloudTables::Reset() {
    m_events.Reset();
    m_places.Reset();
    m_media.reset();
    m_db = nullptr;
    m_owner = nullptr;
}
