// Tbl_MediaScene_Tag: links of video scenes to events and places. Only made; nothing writes rows.
#pragma once

#include "core/db/Table.h"

class CMediaSceneTagTable : public CTable {
  public:
    CMediaSceneTagTable(CppSQLite3DB* db, CLibraryContext* library = nullptr)
        : CTable(db, "Tbl_MediaScene_Tag", library) {}

    BOOL Create() override;
};
