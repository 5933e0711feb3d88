// Tbl_Media of the cloud library (webdb). Its cloud operations come with the cloud library.
#pragma once

#include "core/db/MediaTable.h"

class CWebMediaTable : public CMediaTable {
  public:
    CWebMediaTable(CppSQLite3DB* db, CLibraryContext* library) : CMediaTable(db, library, "Tbl_Media") {}

    // The cloud Tbl_Media has no side tables of its own.
    BOOL Create() override;
};
