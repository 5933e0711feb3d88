// Tbl_Place: named map positions to which media are attached through Tbl_Media.place_id.
#pragma once

#include <cstdint>
#include <string>

#include "core/db/TagTable.h"

// A place as the import and cloud paths hand it over.
struct PlaceInfo {
    static constexpr size_t kMaxName = 200;

    std::int64_t id = 0;
    std::string name;           // at most kMaxName bytes
    std::int64_t position = 0;  // -1: after the current maximum
    double longitude = 360.0;   // 360.0 = none
    double latitude = 360.0;
    int zoomLevel = -1;  // -1: stored without a zoom level
    int status = 0;
};

class CPlaceTable : public CTagTable {
  public:
    CPlaceTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTagTable(db, "Tbl_Place", library) {}

    BOOL Create() override;
};

class CWebPlaceTable : public CPlaceTable {
  public:
    using CPlaceTable::CPlaceTable;
};

// The first place stored at these coordinates (compared as six-decimal texts); 0 when none.
std::int64_t FindIdByCoordinates(CPlaceTable* table, double longitude, double latitude);

// Sets place->id to the place at the record's coordinates, inserting the record when there is none.
BOOL GetOrInsertPlace(PlaceInfo* place, CPlaceTable* table);

// The text a place made from a photo's position is named with: "%.3f%c, %.3f%c" of latitude and
// longitude; empty outside -90..90 / -180..180.
std::string FormatPlaceCoordinates(double longitude, double latitude);
