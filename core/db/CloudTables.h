// The cloud library's own table objects on one webdb connection (with mmdb attached): the media table made
// when the connection opens, the event and place tables on first request. MediaDb keeps one set for its
// cloud connection and a cloud worker connection keeps its own.
#pragma once

#include <memory>
#include <string>

#include "core/db/CppSQLite3.h"
#include "core/db/LazyTable.h"

class CLibraryContext;
class CTable;
class CWebEventTable;
class CWebMediaTable;
class CWebPlaceTable;

class CCloudTables {
  public:
    CCloudTables();
    CCloudTables(const CCloudTables&) = delete;
    CCloudTables& operator=(const CCloudTables&) = delete;
    ~CCloudTables();

    // Attaches the local library's mmdb to the webdb connection and makes the media table; false on failure.
    bool Open(CppSQLite3DB* web, const std::string& mmdbPath, CLibraryContext* owner);
    // Tbl_Media, Tbl_Event or Tbl_Place of the cloud library; null for other names or while not open.
    CTable* Get(const char* name);
    void Reset();

  private:
    CppSQLite3DB* m_db = nullptr;
    CLibraryContext* m_owner = nullptr;
    std::unique_ptr<CWebMediaTable> m_media;
    CLazyTable<CWebEventTable> m_events;
    CLazyTable<CWebPlaceTable> m_places;
};
