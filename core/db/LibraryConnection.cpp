/*
 * Opens a library's main database with its thumbnail database attached as thumbdb, and hands out
 * the table objects that work on this one connection. Open makes the media, thumbnail and scene
 * tag tables at once; the event, place and location tables and the date view wait for their first
 * request. GetTable sorts out cloud requests and leaves the rest to GetLocalTable. The tables keep
 * a raw pointer to the connection, so Close releases them before it.
 */
#include "core/db/LibraryConnection.h"

#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/db/DateTable.h"
#include "core/db/DbPath.h"
#include "core/db/EventTable.h"
#include "core/db/LocationTable.h"
#include "core/db/MediaSceneTagTable.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"
#include "core/db/ThumbTable.h"

// The paths fill the struct by position, so their order here must follow the order of its fields.
LibraryPaths LibraryPaths::InFolder(const std::string& folder) {
    return LibraryPaths{dbpath::Join(folder, "mmdb"), dbpath::Join(folder, "thumbdb"),
                        dbpath::Join(folder, "bucketdb"), dbpath::Join(folder, "webdb"),
                        dbpath::Join(folder, "webthumbdb")};
}

std::unique_ptr<CppSQLite3DB> OpenLibraryDatabase(const std::string& path, const std::string* thumbdbPath,
                                                  int thumbCacheSize) {
    if (path.empty()) return nullptr;
    auto db = std::make_unique<CppSQLite3DB>();
    db->SetBusyTimeout(CLibraryConnection::kBusyTimeoutMs);
    const bool ok = DbGuard(false, [&] {
        db->Open(path.c_str());
        // A positive size counts pages: 8000 pages of 4096 bytes allow a cache of 32,768,000
        // bytes. The setting lasts only as long as the connection.
        db->Execute("PRAGMA cache_size=8000;");
        // This shapes only a database that is still empty; an existing file keeps its page size
        // until a VACUUM.
        db->Execute("PRAGMA page_size=4096;");
        db->Execute("PRAGMA temp_store=MEMORY;");
        if (thumbdbPath) {
            CppSQLite3Format sql;
            // The path goes in as a quoted literal: a folder name may hold quotes.
            db->Execute(sql.Format("attach database %Q as thumbdb;", thumbdbPath->c_str()));
            db->Execute(sql.Format("PRAGMA thumbdb.cache_size=%d;", thumbCacheSize));
            db->Execute("PRAGMA thumbdb.page_size=4096;");
            db->Execute("PRAGMA thumbdb.temp_store=MEMORY;");
        }
        return true;
    });
    if (!ok) return nullptr;
    return db;
}

// The tables get m_owner as their library, so without an outer owner they look up other tables
// through this connection itself.
CLibraryConnection::CLibraryConnection(CLibraryContext* owner) : m_owner(owner ? owner : this) {}

CLibraryConnection::~CLibraryConnection() {
    Close();
}

// If a table cannot be made, the database and the tables made before it stay in place until the
// next Open, Close or the destructor clears them.
BOOL CLibraryConnection::Open(const LibraryPaths& paths) {
    Close();
    // SQLite makes a missing or empty thumbdb anew without a word; the media rows then point at lost rows.
    std::error_code error;
    // This has to be asked before the database is opened, because attaching can create the file.
    // If the size cannot be read, file_size gives its largest value, not 0, so the file does not
    // count as lost.
    const bool thumbdbLost = !std::filesystem::exists(paths.thumbdb, error) ||
                             std::filesystem::file_size(paths.thumbdb, error) == 0;
    m_db = OpenLibraryDatabase(paths.mmdb, &paths.thumbdb, kThumbCacheSize);
    if (!m_db) return FALSE;
    m_mediaTable = std::make_unique<CMediaTable>(m_db.get(), m_owner);
    if (!m_mediaTable->Create()) return FALSE;
    m_thumbTable = std::make_unique<CThumbTable>(m_db.get(), m_owner);
    if (!m_thumbTable->Create()) return FALSE;
    m_thumbTable->KeepIdsOfMediaRows();
    if (thumbdbLost) m_lostThumbnails = m_thumbTable->MediaWithoutThumbnails();
    m_sceneTagTable = std::make_unique<CMediaSceneTagTable>(m_db.get(), m_owner);
    if (!m_sceneTagTable->Create()) return FALSE;
    return TRUE;
}

BOOL CLibraryConnection::Close() {
    if (!m_db) {
        ReleaseTables();
        return TRUE;
    }
    bool ok = true;
    // The transaction has to end first, since SQLite refuses to detach a database in the middle of
    // one.
    if (m_db->m_bInTransaction) ok = EndTransactionOn(m_db.get(), TRUE) != FALSE;
    // The detach stands left of the &&, so it is tried even when ending the transaction failed;
    // the result still reports either failure.
    ok = DbGuard(false,
                 [&] {
                     m_db->Execute("detach database thumbdb;");
                     return true;
                 }) &&
         ok;
    // Closing releases the attachment and any transaction anyway; never keep a half-closed connection that
    // a later Open would replace without closing.
    ReleaseTables();
    m_db->Close();
    m_db.reset();
    return ok ? TRUE : FALSE;
}

// Table pointers handed out earlier are dangling after this, so callers must fetch them again
// after a Close or a new Open.
void CLibraryConnection::ReleaseTables() {
    m_lostThumbnails.clear();
    m_dateTable.reset();
    m_locationTable.Reset();
    m_eventTable.Reset();
    m_placeTable.Reset();
    m_sceneTagTable.reset();
    m_thumbTable.reset();
    m_mediaTable.reset();
}

// Names must match exactly, including the "thumbdb." prefix. The tables made on request can come
// back null when creating them fails, and a later request tries again.
CTable* CLibraryConnection::GetLocalTable(const char* name) {
    if (!name || !m_db) return nullptr;
    const std::string_view table(name);
    if (table == "Tbl_Media") return m_mediaTable.get();
    if (table == "thumbdb.Tbl_Thumb") return m_thumbTable.get();
    if (table == "Tbl_MediaScene_Tag") return m_sceneTagTable.get();
    if (table == "Tbl_Event")
        return m_eventTable.Get(m_db.get(),
                                [&] { return std::make_unique<CEventTable>(m_db.get(), m_owner); });
    if (table == "Tbl_Place")
        return m_placeTable.Get(m_db.get(),
                                [&] { return std::make_unique<CPlaceTable>(m_db.get(), m_owner); });
    if (table == "Tbl_Location") {
        // Its lookups read the places too.
        if (!GetLocalTable("Tbl_Place")) return nullptr;
        return m_locationTable.Get(m_db.get(),
                                   [&] { return std::make_unique<CLocationTable>(m_db.get(), m_owner); });
    }
    return nullptr;
}

// The date view has no table of its own to create, so making the object is enough and CLazyTable
// is not needed.
CDateTable* CLibraryConnection::GetDateTable() {
    if (!m_db) return nullptr;
    if (!m_dateTable) m_dateTable = std::make_unique<CDateTable>(m_db.get(), m_owner);
    return m_dateTable.get();
}

CTable* CLibraryConnection::GetTable(const char* name, BOOL cloud) {
    if (!name) return nullptr;
    // Of the cloud library's names, only the tables it shares with the local library live here.
    const std::string_view table(name);
    // A cloud request for a name such as "Tbl_Media" gives null here instead of the local table of
    // that name, so the two libraries' rows are not mixed up.
    if (cloud && table != "thumbdb.Tbl_Thumb" && table != "Tbl_MediaScene_Tag" && table != "Tbl_Location")
        return nullptr;
    return GetLocalTable(name);
}
