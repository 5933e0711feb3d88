// The dates view's search: media whose tag, place, folder or file name (in the cloud library: title)
// contains the text, grouped by month of the view's date order, newest first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/db/TagTable.h"

class CppSQLite3DB;

namespace datesearch {

// The caption buffer of the grid holds this many bytes with its terminator.
inline constexpr size_t kCaptionBytes = 200;

// The query for the text (its '#', '%' and '_' taken literally); empty for an order other than 0 (picture
// time) or 1 (import time), or without text.
std::string BuildSql(bool cloud, int dateOrder, const char* text);

// Runs the query: one group (node kind 2) per calendar month of consecutive rows, dated by its first (newest)
// medium; the first group's position holds the number found. False on a database error (the groups read so
// far stay in `groups`).
bool Run(CppSQLite3DB& db, const std::string& sql, CTagTable::NodeList& groups);

// The grid's caption for a search's groups, at most kCaptionBytes - 1 bytes: a long search text is cut on a
// UTF-8 boundary and marked with "...", so the counts always show.
std::string ResultCaption(const std::string& text, const CTagTable::NodeList& groups);
// "All Media (n)" for a list's first node total; empty for an empty list.
std::string AllMediaCaption(const CTagTable::NodeList* list);

}  // namespace datesearch
