// The suggestion lookups of the name edits: the tags (or places) of the shown library whose names contain
// the text literally, by list position, at most ten.
#pragma once

#include <string>

#include "core/db/TagTable.h"

class CTagModel;

inline constexpr int kSuggestionLimit = 10;

CTagTable::TagList SearchTagNames(CTagModel& model, const std::string& text);
CTagTable::TagList SearchPlaceNames(CTagModel& model, const std::string& text);
