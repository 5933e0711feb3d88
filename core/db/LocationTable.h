// Tbl_Location: named positions found by the map's address search. Its lookups come with the map panes.
#pragma once

#include "core/db/Table.h"

class CLocationTable : public CTable {
  public:
    CLocationTable(CppSQLite3DB* db, CLibraryContext* library = nullptr)
        : CTable(db, "Tbl_Location", library) {}

    BOOL Create() override;
};
