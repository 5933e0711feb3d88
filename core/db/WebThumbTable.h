// Tbl_WebThumb of webthumbdb: the cache of cloud thumbnails while the cloud library is open. Its thumbnail
// operations come with the cloud library.
#pragma once

#include "core/db/Table.h"

class CWebThumbTable : public CTable {
  public:
    CWebThumbTable(CppSQLite3DB* db, CLibraryContext* library = nullptr)
        : CTable(db, "Tbl_WebThumb", library) {}

    BOOL Create() override;
};
