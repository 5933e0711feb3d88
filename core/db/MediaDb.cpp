/*
 * Opens and closes the local library, the cloud library and the cache of cloud thumbnails, and
 * hands out their connections and tables. Open comes first: it fills in the paths that the other
 * openings use. Opening the cloud library also opens the cache, and closing it deletes the cache
 * file. Table objects hold the connection they were made on, so they are released before it
 * closes.
 */
#include "core/db/MediaDb.h"

#include <filesystem>
#include <mutex>
#include <string_view>

#include "core/db/CloudWorkerConnection.h"
#include "core/db/DateTable.h"
#include "core/db/EventTable.h"
#include "core/db/PlaceTable.h"
#include "core/db/SuperJournals.h"
#include "core/db/WebMediaTable.h"
#include "core/db/WebThumbTable.h"

namespace {

// Guards the instance pointer and its count only; work done through the instance is not covered.
std::mutex g_instanceLock;
MediaDb* g_instance = nullptr;
int g_useCount = 0;

bool FileExists(const std::string& path) {
    // With an error code the check does not throw on a file system error; such a path counts as
    // missing.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// Removes a database file together with a journal it may have left: a stale journal next to a new file
// of the same name would be played back into it.
bool RemoveDatabaseFile(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path + "-journal", error);
    // The result speaks for the database file alone: false when it was not there or could not be
    // removed, whatever happened to the journal.
    return !path.empty() && std::filesystem::remove(path, error);
}

// Rolls back what is open and closes; the connection is gone afterwards whatever happens.
bool CloseConnection(std::unique_ptr<CppSQLite3DB>& db) {
    bool ok = true;
    // The pointer must not be null. Only a failed rollback makes the result false.
    if (db->m_bInTransaction) ok = EndTransactionOn(db.get(), TRUE) != FALSE;
    db->Close();
    db.reset();
    return ok;
}

}  // namespace

MediaDb* MediaDb::Acquire() {
    std::lock_guard lock(g_instanceLock);
    if (!g_instance) g_instance = new MediaDb();
    ++g_useCount;
    return g_instance;
}

void MediaDb::Release() {
    std::lock_guard lock(g_instanceLock);
    // A surplus Release is ignored. The last one deletes the instance under the lock, so a
    // concurrent Acquire waits until the files are closed and then makes a new one.
    if (g_useCount <= 0) return;
    if (--g_useCount == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

MediaDb::MediaDb() = default;

MediaDb::~MediaDb() {
    Close();
    CloseWebDatabase();
    // Still needed after the line above, which returns early when no cloud library is open
    // although the cache may have been opened by itself.
    CloseWebThumbDatabase();
}

// ---- local library ----

BOOL MediaDb::Open(const char* folder) {
    std::error_code error;
    // A bad folder is refused before anything changes, so the library already open stays open. A
    // failure further down comes after it was closed.
    if (!folder || !std::filesystem::is_directory(folder, error)) return FALSE;
    m_paths = LibraryPaths::InFolder(folder);
    Close();
    if (!m_local.Open(m_paths)) return FALSE;
    RemoveStaleSuperJournals(m_local.Connection(), m_paths.mmdb);
    return TRUE;
}

BOOL MediaDb::Close() {
    return m_local.Close();
}

std::unique_ptr<CCloudWorkerConnection> MediaDb::OpenCloudWorkerConnection() const {
    if (!m_web || !m_local.IsOpen()) return nullptr;
    auto connection = std::make_unique<CCloudWorkerConnection>();
    if (!connection->Open(m_paths)) return nullptr;
    return connection;
}

std::unique_ptr<CLibraryConnection> MediaDb::OpenWorkerConnection() const {
    if (!m_local.IsOpen()) return nullptr;
    // Made without an owner, so its tables use this connection as their context, while those of
    // m_local use the MediaDb.
    auto connection = std::make_unique<CLibraryConnection>();
    if (!connection->Open(m_paths)) return nullptr;
    return connection;
}

// ---- cloud library ----

CppSQLite3DB* MediaDb::OpenWebThumbDatabase() {
    // An open cache is kept with its contents; only a file left over from earlier is deleted
    // below.
    if (m_webThumb) return m_webThumb.get();
    const std::string& path = m_paths.webthumbdb;
    if (path.empty()) return nullptr;
    if (FileExists(path)) {
        CloseWebThumbDatabase();
        RemoveDatabaseFile(path);
    }
    auto db = std::make_unique<CppSQLite3DB>();
    db->SetBusyTimeout(CLibraryConnection::kBusyTimeoutMs);
    const bool ok = DbGuard(false, [&] {
        db->Open(path.c_str());
        db->Execute("PRAGMA cache_size=20000;");
        // SQLite applies a page size only before the database is first written, which holds here
        // because the file is new.
        db->Execute("PRAGMA page_size=4096;");
        db->Execute("PRAGMA temp_store=MEMORY;");
        return true;
    });
    if (!ok) {
        // The connection goes before its file, since an open file may refuse to be deleted.
        db.reset();
        if (FileExists(path)) RemoveDatabaseFile(path);
        return nullptr;
    }
    m_webThumb = std::move(db);
    return m_webThumb.get();
}

// FALSE also means that no cache was open.
BOOL MediaDb::CloseWebThumbDatabase() {
    if (!m_webThumb) return FALSE;
    m_webThumbTable.Reset();
    return CloseConnection(m_webThumb) ? TRUE : FALSE;
}

BOOL MediaDb::DeleteWebThumbDatabase() {
    CloseWebThumbDatabase();
    return RemoveDatabaseFile(m_paths.webthumbdb) ? TRUE : FALSE;
}

BOOL MediaDb::OpenWebDatabase() {
    if (m_web) return TRUE;
    if (m_paths.webdb.empty()) return FALSE;
    if (!OpenWebThumbDatabase()) return FALSE;
    m_web = OpenLibraryDatabase(m_paths.webdb, nullptr, 0);
    if (!m_web) {
        // With m_web null this only removes the webdb file; the cache stays open and the next
        // attempt uses it again.
        DeleteWebDatabase();
        return FALSE;
    }
    if (m_webTables.Open(m_web.get(), m_paths.mmdb, this)) {
        RemoveStaleSuperJournals(m_web.get(), m_paths.webdb);
        return TRUE;
    }
    // A copy that cannot be used is dropped, so the next opening does not report a library without tables.
    DeleteWebDatabase();
    return FALSE;
}

// Pointers handed out by GetTable and GetDateTable for these cloud tables are invalid from here
// on.
void MediaDb::ReleaseWebTables() {
    m_webTables.Reset();
    m_webDateTable.reset();
}

BOOL MediaDb::CloseWebDatabase() {
    if (!m_web) return FALSE;
    ReleaseWebTables();
    const bool ok = CloseConnection(m_web);
    if (FileExists(m_paths.webthumbdb)) {
        CloseWebThumbDatabase();
        RemoveDatabaseFile(m_paths.webthumbdb);
    }
    return ok ? TRUE : FALSE;
}

BOOL MediaDb::DeleteWebDatabase() {
    CloseWebDatabase();
    // Reports whether the file was removed, not whether closing went well.
    return RemoveDatabaseFile(m_paths.webdb) ? TRUE : FALSE;
}

// ---- tables ----

CppSQLite3DB* MediaDb::GetConnection(BOOL cloud) {
    return cloud ? m_web.get() : m_local.Connection();
}

CTable* MediaDb::GetTable(const char* name, BOOL cloud) {
    if (!name) return nullptr;
    // Compares the text; comparing the plain pointers would compare addresses.
    const std::string_view table(name);
    if (!cloud) return m_local.GetLocalTable(name);
    // In cloud mode Tbl_Event comes from the cloud tables and Tbl_Location from the local ones; an
    // unknown name gives null.
    if (table == "Tbl_Media" || table == "Tbl_Event" || table == "Tbl_Place") return m_webTables.Get(name);
    // These are the local library's tables in either mode.
    if (table == "thumbdb.Tbl_Thumb" || table == "Tbl_Location" || table == "Tbl_MediaScene_Tag")
        return m_local.GetLocalTable(name);
    return nullptr;
}

CDateTable* MediaDb::GetDateTable(BOOL cloud) {
    if (!cloud) return m_local.GetDateTable();
    if (!m_web) return nullptr;
    if (!m_webDateTable) m_webDateTable = std::make_unique<CWebDateTable>(m_web.get(), this);
    return m_webDateTable.get();
}

CWebThumbTable* MediaDb::GetWebThumbTable() {
    if (!m_webThumb) return nullptr;
    // The table lives until CloseWebThumbDatabase resets it, so callers should not keep the
    // pointer beyond that.
    return m_webThumbTable.Get(m_webThumb.get(),
                               [&] { return std::make_unique<CWebThumbTable>(m_webThumb.get(), this); });
}
