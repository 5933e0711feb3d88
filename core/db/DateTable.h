// The date view over a library's media: all media grouped into years, months and days. It owns no table.
#pragma once

#include <cstdint>

#include "core/db/TagTable.h"

class CDateTable : public CTable {
  public:
    enum Order { kByPictureTime = 0, kByImportTime = 1 };
    static constexpr int kYearNode = 0;
    static constexpr int kMonthNode = 1;
    static constexpr int kDayNode = 2;

    CDateTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTable(db, "", library) {}

    BOOL Create() override { return FALSE; }  // nothing to make

    // Appends every year, month and day node to flat (which owns them) in tree order and the year nodes to
    // years (which only points at them); the number of media placed. With no media (or on a database error) a
    // "No Media" node is appended to both lists and the result is 0. web: the connection is the cloud
    // library's.
    std::int64_t LoadMediaByTime(CTagTable::NodeList* flat, CTagTree::NodeList* years, int order, BOOL web);
};

class CWebDateTable : public CDateTable {
  public:
    using CDateTable::CDateTable;
};
