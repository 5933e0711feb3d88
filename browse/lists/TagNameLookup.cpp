/*
 * Finds name suggestions for typed text: both lookups go through one helper that takes the named
 * table from the library shown, cloud or local, and answers an empty list for empty text or no
 * such tag table.
 */
#include "browse/lists/TagNameLookup.h"

#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"

namespace {

CTagTable::TagList SearchNames(CTagModel& model, const char* table, const std::string& text) {
    if (text.empty()) return {};
    auto* tags = dynamic_cast<CTagTable*>(model.Library().GetTable(table, model.CloudShown()));
    return tags ? tags->SearchByName(text.c_str(), kSuggestionLimit) : CTagTable::TagList();
}

}  // namespace

CTagTable::TagList SearchTagNames(CTagModel& model, const std::string& text) {
    return SearchNames(model, "Tbl_Event", text);
}

CTagTable::TagList SearchPlaceNames(CTagModel& model, const std::string& text) {
    return SearchNames(model, "Tbl_Place", text);
}
