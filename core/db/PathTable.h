// Tbl_Path: each folder that holds library media, once.
#pragma once

#include "core/db/Table.h"

class CPathTable : public CTable {
  public:
    CPathTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTable(db, "Tbl_Path", library) {}

    BOOL Create() override;

    // The id of the folder of path (removeFileName: path names a file) or of path itself; with insert a
    // new folder gets a row. Folders compare exactly. 0 when there is none.
    int GetFolderId(const char* path, BOOL removeFileName, BOOL insert);
};
