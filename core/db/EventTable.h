// Tbl_Event with its links Tbl_EventMedia: the user's tags. The tag operations come with the tag lists.
#pragma once

#include "core/db/TagTable.h"

class CEventTable : public CTagTable {
  public:
    CEventTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTagTable(db, "Tbl_Event", library) {}

    // Makes Tbl_EventMedia and Tbl_Event, each when missing.
    BOOL Create() override;
};

class CWebEventTable : public CEventTable {
  public:
    using CEventTable::CEventTable;
};
