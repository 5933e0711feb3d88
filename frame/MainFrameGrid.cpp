// What the left view, the attach-tag popup and the strips ask of the grid through the frame: attaching the
// grid's selection to a tag or place and detaching one from a medium; and the related-tags pane the grid's
// commands refresh.
#include "browse/grid/MediaGridView.h"
#include "browse/lists/LeftViewWnd.h"
#include "browse/model/CategoryView.h"
#include "frame/MainFrame.h"

BOOL CMyFrameWnd::AttachSelectionToCategory(std::int64_t id, int kind) {
    CMediaGridView* grid = GetMediaGrid();
    return grid ? grid->AttachSelectionToCategory(nullptr, id, kind) : 0;
}

bool CMyFrameWnd::AttachSelectionToTag(std::int64_t tagId) {
    CMediaGridView* grid = GetMediaGrid();
    return grid && grid->AttachSelectionToCategory(nullptr, tagId, kTagCategory);
}

BOOL CMyFrameWnd::DetachFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId) {
    CMediaGridView* grid = GetMediaGrid();
    return grid ? grid->DetachTagFromMedia(kind, mediaId, tagId) : 0;
}

void CMyFrameWnd::ShowRelatedTags(std::int64_t mediaId) {
    if (auto* left = dynamic_cast<CLeftViewWnd*>(m_leftView.get())) left->ShowRelatedTags(mediaId);
}

void CMyFrameWnd::RefreshRelatedTags() {
    if (auto* left = dynamic_cast<CLeftViewWnd*>(m_leftView.get())) left->RefreshRelatedTags();
}
