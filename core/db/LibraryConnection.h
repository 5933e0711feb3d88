// One connection to a local library (mmdb with thumbdb attached) and the table objects made on it. MediaDb
// keeps one for the user-interface thread; a worker thread opens one of its own
// (MediaDb::OpenWorkerConnection) so that its statements, transactions and LastInsertId never mix with
// another thread's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/db/CppSQLite3.h"
#include "core/db/LazyTable.h"
#include "core/db/LibraryContext.h"
#include "platform/base/Types.h"

class CMediaTable;
class CThumbTable;
class CMediaSceneTagTable;
class CPlaceTable;
class CEventTable;
class CLocationTable;
class CDateTable;
class CTable;

// Full paths of the five library files.
struct LibraryPaths {
    std::string mmdb;
    std::string thumbdb;
    std::string bucketdb;
    std::string webdb;
    std::string webthumbdb;

    static LibraryPaths InFolder(const std::string& folder);
};

// Opens path with the library's busy timeout and PRAGMAs; with a thumbdb path it attaches that file as
// thumbdb. Null on any database error.
std::unique_ptr<CppSQLite3DB> OpenLibraryDatabase(const std::string& path, const std::string* thumbdbPath,
                                                  int thumbCacheSize);

class CLibraryConnection : public CLibraryContext {
  public:
    static constexpr int kBusyTimeoutMs = 60000;
    static constexpr int kThumbCacheSize = 20000;

    // owner: the context the tables made here use for their sibling tables and transactions; null means
    // this connection itself.
    explicit CLibraryConnection(CLibraryContext* owner = nullptr);
    CLibraryConnection(const CLibraryConnection&) = delete;
    CLibraryConnection& operator=(const CLibraryConnection&) = delete;
    ~CLibraryConnection() override;

    // Opens mmdb with thumbdb attached and makes the media, thumbnail and scene-tag tables.
    BOOL Open(const LibraryPaths& paths);
    // Rolls back an open transaction, detaches thumbdb and closes. Everything is released even when a step
    // fails; the result then is 0.
    BOOL Close();
    bool IsOpen() const { return m_db != nullptr; }

    CppSQLite3DB* Connection() const { return m_db.get(); }
    CMediaTable* MediaTable() const { return m_mediaTable.get(); }
    CThumbTable* ThumbTable() const { return m_thumbTable.get(); }
    // The media (ids) whose thumbnails were lost because thumbdb was missing or empty at Open and was made
    // anew; empty otherwise. Their rows stay; new thumbnails never take their thumbnail ids.
    const std::vector<std::int64_t>& LostThumbnails() const { return m_lostThumbnails; }

    // The local tables by name; Tbl_Event, Tbl_Place and Tbl_Location are made (and created) on first
    // request.
    CTable* GetLocalTable(const char* name);
    // The date view over this library's media (made on first request, never created).
    CDateTable* GetDateTable();

    CppSQLite3DB* GetConnection(BOOL cloud) override { return cloud ? nullptr : m_db.get(); }
    CTable* GetTable(const char* name, BOOL cloud) override;

  private:
    void ReleaseTables();

    CLibraryContext* m_owner;
    std::unique_ptr<CppSQLite3DB> m_db;
    std::unique_ptr<CMediaTable> m_mediaTable;
    std::unique_ptr<CThumbTable> m_thumbTable;
    std::unique_ptr<CMediaSceneTagTable> m_sceneTagTable;
    CLazyTable<CEventTable> m_eventTable;
    CLazyTable<CPlaceTable> m_placeTable;
    CLazyTable<CLocationTable> m_locationTable;
    std::unique_ptr<CDateTable> m_dateTable;
    std::vector<std::int64_t> m_lostThumbnails;
};
