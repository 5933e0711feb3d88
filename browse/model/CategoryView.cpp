/*
 * Resets rows and pages; layout, order, pendingItem and shownList stay.
 */
#include "browse/model/CategoryView.h"

void CCategoryView::Clear() {
    dateRows.reset();
    rowCount = 0;
    itemList.clear();
}
