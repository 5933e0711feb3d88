// The date view over a library's media. It owns no table of its own; its grouping comes with the date lists.
#pragma once

#include "core/db/Table.h"

class CDateTable : public CTable {
  public:
    CDateTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTable(db, "", library) {}

    BOOL Create() override { return FALSE; }  // nothing to make
};

class CWebDateTable : public CDateTable {
  public:
    using CDateTable::CDateTable;
};
