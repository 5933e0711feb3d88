/*
 * Adds the tag model's current category to a copy of the library totals, with its entry count when
 * that is a tag or place category.
 */
#include "frame/StatusTotals.h"

#include "browse/model/CategoryView.h"
#include "browse/model/TagModel.h"

LibraryTotals WithCurrentCategory(LibraryTotals totals, CTagModel& model) {
    totals.category = model.CurrentKind();
    // Stays 0 for other kinds and when the model returns no list.
    totals.categoryCount = 0;
    if (totals.category == kTagCategory || totals.category == kPlaceCategory)
        if (const CTagModel::NodeList* list = model.GetCategoryList(totals.category, true))
            totals.categoryCount = static_cast<int>(list->size());
    return totals;
}
