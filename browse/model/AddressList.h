// The address list the map page posts after an address search ("/postaddress"): records of four fields
// "name;;longitude;;latitude;;accuracy", each field ended by ";;" except that the last field of the text may
// end at its end. The first record is the searched text with the best result's position; it is stored
// hidden (status 0x8000) so that name look-ups find it while the location lists leave it out.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/LocationTable.h"

class CLibraryContext;

// The complete records of the text; a record whose latitude is not followed by ";;" ends the parsing and is
// left out. Names are kept whole (the table stores at most LocationInfo::kMaxName bytes of them).
std::vector<LocationInfo> ParseAddressList(std::string_view text);

// Stores the records with CLocationTable::SaveLocation under one transaction; the number stored, -1 when
// the transaction failed (nothing is kept then). With `listed`, the records after the first that the table
// reports as new to the location lists (a new row, or a hidden one made visible) are appended to it with
// their row ids, in order.
int StoreAddressList(std::string_view text, CLocationTable* table,
                     std::vector<LocationInfo>* listed = nullptr);
