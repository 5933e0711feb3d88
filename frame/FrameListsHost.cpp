/*
 * Lets the tag, place and date lists act on the main frame and on the grid beside them. Requests
 * go to the frame, or to a pane fetched from it for that one call and skipped when absent. Along
 * the way BOOL answers become bool. Showing a list in the grid is the one operation with several
 * steps, and their order matters.
 */
#include "frame/FrameListsHost.h"

#include "browse/grid/MediaGridView.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/LibraryOps.h"
#include "frame/MainFrame.h"

bool CFrameListsHost::PauseLoaderForDrag(bool pause) {
    return m_frame.PauseLoaderForDrag(pause);
}

bool CFrameListsHost::HasMediaGrid() {
    return m_frame.GetMediaGrid() != nullptr;
}

// Without a grid nothing happens, not even the caption. With reset false only the caption changes,
// and the scroll position, the single-media view and the focus stay as they are.
void CFrameListsHost::ShowListInGrid(const std::string& caption, bool reset, bool cloud) {
    CMediaGridView* grid = m_frame.GetMediaGrid();
    if (!grid) return;
    m_frame.SetGridCaption(caption);
    if (!reset) return;
    // Comes before the test on the single view, because FocusFirstVisibleItem depends on what the
    // grid shows after the reset.
    grid->ResetAndScrollTo(0);
    // A single-media view that cannot follow the new list closes.
    CWnd* single = m_frame.SingleBrowserWindow();
    // For the cloud library the view closes without the grid being asked for an item. Otherwise it
    // stays if the grid could focus one. SendMessage returns only once the command is handled, so
    // the grid takes the focus last.
    if (single && (cloud || !grid->FocusFirstVisibleItem())) single->SendMessage(WM_COMMAND, 103, 0);
    grid->SetFocus();
}

void CFrameListsHost::SetGridCaption(const std::string& caption) {
    m_frame.SetGridCaption(caption);
}

void CFrameListsHost::ResetGridList() {
    m_frame.ResetGridList();
}

void CFrameListsHost::ScrollGridToGroup(CTagTree* node) {
    m_frame.ScrollGridToGroup(node);
}

void CFrameListsHost::SyncGridPosition() {
    if (CMediaGridView* grid = m_frame.GetMediaGrid()) grid->SyncRenderedPosition();
}

void CFrameListsHost::RedrawGrid() {
    if (CMediaGridView* grid = m_frame.GetMediaGrid()) grid->RedrawBand();
}

// Compared with FALSE so that any nonzero BOOL counts as true.
bool CFrameListsHost::AttachSelectionToCategory(std::int64_t id, int kind) {
    return m_frame.AttachSelectionToCategory(id, kind) != FALSE;
}

bool CFrameListsHost::DetachFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId) {
    return m_frame.DetachFromMedia(kind, mediaId, tagId) != FALSE;
}

void CFrameListsHost::GotoPlaceOnEarth(double latitude, double longitude, int zoomLevel) {
    m_frame.GotoPlaceOnEarth(latitude, longitude, zoomLevel);
}

void CFrameListsHost::RefreshEarthMarkers() {
    m_frame.RefreshEarthMarkers();
}

void CFrameListsHost::SelectNavTag(const CTagTree* tag) {
    if (CTagNavList* list = m_frame.GetTagNavList()) list->SelectTag(tag);
}

void CFrameListsHost::RefreshRelatedTags() {
    m_frame.RefreshRelatedTags();
}

void CFrameListsHost::SwitchCategory(int kind, std::int64_t requestedItem) {
    m_frame.SwitchCategory(kind, requestedItem);
}

// Null for the medium: the text is about the library and not one item.
void CFrameListsHost::UpdateStatusTotals() {
    m_frame.UpdateStatusText(nullptr, 1);
}

void CFrameListsHost::SetPopupActive(bool active) {
    m_frame.SetPopupActive(active ? TRUE : FALSE);
}

// Touches the frame only if its window exists and is disabled, so a repeated call changes nothing.
void CFrameListsHost::EnableFrameAgain() {
    if (m_frame.GetSafeHwnd() && !m_frame.IsWindowEnabled()) m_frame.EnableWindow(TRUE);
}

// Posted, not sent: the caller returns first, and the frame handles the change later from its
// message loop, when the list code that reported it is no longer running beneath it.
void CFrameListsHost::CloudLibraryChanged() {
    if (m_frame.GetSafeHwnd()) m_frame.PostMessage(kCloudLibraryChangedMessage, 1, 0);
}

bool CFrameListsHost::LocatePlaceOnMap(const std::string& text) {
    return m_frame.LocatePlaceOnMap(text);
}

void CFrameListsHost::CloseSingleView() {
    m_frame.CloseSingleView();
}

// The text pointer is valid only during the call, as it belongs to the caller's string.
void CFrameListsHost::SearchDates(const std::string& text) {
    if (CDateListView* dates = m_frame.GetDateListView()) dates->Search(text.c_str());
}

void CFrameListsHost::SearchTagMedia(const std::string& text) {
    m_frame.SearchTagMedia(text);
}

std::int64_t CFrameListsHost::NavSelectedTag() {
    return m_frame.NavSelectedTag();
}

bool CFrameListsHost::AttachSelectionToTag(std::int64_t tagId) {
    return m_frame.AttachSelectionToTag(tagId);
}

void CFrameListsHost::NavTagsChanged() {
    m_frame.NavTagsChanged();
}
