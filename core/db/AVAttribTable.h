// Tbl_AVAttrib: the stream facts of each video.
#pragma once

#include "core/db/MediaRecord.h"
#include "core/db/Table.h"

// The methods take the row's key from record->mediaId and exchange the rest through record->av; a
// null record gives FALSE.
class CAVAttribTable : public CTable {
  public:
    CAVAttribTable(CppSQLite3DB* db, CLibraryContext* library = nullptr)
        : CTable(db, "Tbl_AVAttrib", library) {}

    BOOL Create() override;
    BOOL InsertAVAttrib(const CMediaRecord* record);
    BOOL LoadAVAttrib(CMediaRecord* record);
};
