// Until the grid's commands attach media to tags and places, a tag dropped on the grid attaches nothing.
#include "browse/grid/MediaGridView.h"

BOOL CMediaGridView::AttachSelectionToCategory(const CPoint*, std::int64_t, int) {
    return 0;
}
