// Tbl_Attrib: per medium its folder id, file name and the file's attributes.
#pragma once

#include <string>

#include "core/db/MediaRecord.h"
#include "core/db/Table.h"

class CAttribTable : public CTable {
  public:
    CAttribTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTable(db, "Tbl_Attrib", library) {}

    BOOL Create() override;

    // The medium with this file name (exact, case included) in this folder; media whose status is exactly 2
    // are passed over. 0 when none.
    std::int64_t FindMediaId(int folderId, const char* fileName);
    // The folder's path joined with the file name; empties the output first.
    BOOL JoinFolderPath(std::string& outPath, int folderId, const char* fileName);
    BOOL GetFilePath(std::int64_t mediaId, std::string& outPath);
    BOOL LoadAttrib(CMediaRecord* record);
    // Stamps the record's import time with now (local time) and writes its row.
    BOOL InsertAttrib(CMediaRecord* record, int folderId);
    BOOL UpdateAttrib(CMediaRecord* record, int folderId);
    BOOL UpdateAttribSizes(CMediaRecord* record);
};

// Now as a FILETIME in local time.
std::int64_t CurrentLocalFileTime();
