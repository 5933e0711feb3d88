/*
 * Gives one thread its own pair of library connections and routes each table request to the local
 * tables or the webdb ones, which must be released before the web connection they use is closed.
 */
#include "core/db/CloudWorkerConnection.h"

#include <string_view>

CCloudWorkerConnection::CCloudWorkerConnection() = default;

CCloudWorkerConnection::~CCloudWorkerConnection() {
    m_webTables.Reset();
    if (m_web) {
        // Must come before Close, which clears the transaction flag and the connection.
        if (m_web->m_bInTransaction) EndTransactionOn(m_web.get(), TRUE);
        m_web->Close();
    }
    m_local.Close();
}

BOOL CCloudWorkerConnection::Open(const LibraryPaths& paths) {
    if (!m_local.Open(paths)) return FALSE;
    m_web = OpenLibraryDatabase(paths.webdb, nullptr, 0);
    if (!m_web || !m_webTables.Open(m_web.get(), paths.mmdb, this)) return FALSE;
    return TRUE;
}

CppSQLite3DB* CCloudWorkerConnection::GetConnection(BOOL cloud) {
    return cloud ? m_web.get() : m_local.Connection();
}

CTable* CCloudWorkerConnection::GetTable(const char* name, BOOL cloud) {
    if (!name) return nullptr;
    if (!cloud) return m_local.GetLocalTable(name);
    const std::string_view table(name);
    // Other names go to the local connection even for cloud requests.
    if (table == "Tbl_Media" || table == "Tbl_Event" || table == "Tbl_Place") return m_webTables.Get(name);
    return m_local.GetTable(name, TRUE);
}
