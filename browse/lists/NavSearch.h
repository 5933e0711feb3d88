// The navigation list's media search: every medium whose tag, place, folder or file name (in the cloud
// library: tag, place or title) contains the text literally, newest position first, as one result group.
#pragma once

#include <string>

#include "core/db/TagTable.h"

class CppSQLite3DB;

namespace navlist {

inline constexpr int kSearchGroupKind = 5;

// The statement for the text: the text goes only through a quoted LIKE pattern escaped with '#', so '%',
// '_' and '#' in it match themselves. Empty for a null text.
std::string BuildMediaSearchSql(const char* text, bool cloud);

// Appends one group of kind 5 with a medium per row (the has-place bit set for rows with a place) and the
// row count. False on a database error (the list is left as it was).
bool SearchMedia(CppSQLite3DB& db, const char* text, bool cloud, CTagTable::NodeList& list);

}  // namespace navlist
