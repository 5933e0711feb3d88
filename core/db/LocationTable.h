// Tbl_Location: named positions found by the map's address search. With the places they feed the location
// lists of the place panes and the lookups between a name and a position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/db/TagTable.h"

// A location as the map panes hand it over.
struct LocationInfo {
    static constexpr size_t kMaxName = 500;
    static constexpr int kHidden = 0x8000;  // serves lookups, left out of the location list

    std::int64_t locId = 0;  // out: the row id (new or found)
    std::string name;        // at most kMaxName bytes are stored
    double longitude = 360.0;
    double latitude = 360.0;
    int accuracy = 0;
    int status = 0;
};

class CLocationTable : public CTable {
  public:
    static constexpr int kSearchLimit = 10;
    static constexpr int kPlaceEntry = 16;  // status of list entries that are places

    CLocationTable(CppSQLite3DB* db, CLibraryContext* library = nullptr)
        : CTable(db, "Tbl_Location", library) {}

    BOOL Create() override;

    // 1 when a row was added, or a hidden row was found and saved with another status; 0 when an existing
    // row was updated otherwise; -1 on failure. An empty name is replaced (in the record too) by the
    // coordinate text.
    int SaveLocation(LocationInfo* location);
    // From the place of that name, else from the location of that name; 1 when both coordinates are known.
    BOOL FindCoordinatesByName(const char* name, double* longitude, double* latitude);
    // The name of the place, else of the location, stored at exactly these coordinates (six decimals); at
    // most LocationInfo::kMaxName bytes.
    BOOL FindNameByCoordinates(double longitude, double latitude, std::string& name);
    // Appends the visible places, then the visible locations by accuracy.
    BOOL LoadAllLocations(CTagTable::NodeList* list);
    // At most kSearchLimit places, then locations, whose names contain text literally; empty when none.
    CTagTable::NodeList SearchLocations(const char* text);
};
