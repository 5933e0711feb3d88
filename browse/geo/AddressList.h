// The answer of the map page's address search: records "name;;longitude;;latitude;;accuracy;;", the first
// one the searched text at the best result's position. The map panes store every record as a location; the
// first is stored hidden (it serves name look-ups only) and the others become entries of the location lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/db/LocationTable.h"

class CLibraryContext;

struct AddressRecord {
    std::string name;
    double longitude = 360.0;
    double latitude = 360.0;
    int accuracy = 0;
};

// The complete records of the text in order. Every field ends with ";;"; only the accuracy of the last
// record may end at the end of the text. A record that lacks a separator before its accuracy ends the list
// and is left out. Numbers are read as atof and atoi read them, whatever the user's locale.
std::vector<AddressRecord> ParseAddressList(std::string_view text);

// Stores the records of the text in the local library's location table, in one transaction: the first with
// the hidden status, the others visible. The records after the first that the table reports as new to the
// lists (a new row, or a hidden one made visible), with their row ids, in order. Nothing is stored when the
// transaction cannot be begun.
std::vector<LocationInfo> StoreAddressList(CLibraryContext& library, std::string_view text);
