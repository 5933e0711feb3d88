/*
 * Carries the thumbnail grid's requests to the main frame and its panes, so that the grid needs to
 * know neither. Requests the frame answers itself pass straight through. Those meant for the
 * single browser, the tag list or the date list first ask the frame for that pane, and without one
 * they do nothing or answer false or null. The pane is fetched again at each call and no pointer
 * to it is kept, so panes may come and go between calls.
 */
#include "frame/FrameGridHost.h"

#include "browse/host/SingleBrowserWnd.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/TagNavList.h"
#include "browse/web/ServedThumbnails.h"
#include "frame/MainFrame.h"

bool CFrameGridHost::PauseLoaderForDrag(bool pause) {
    return m_frame.PauseLoaderForDrag(pause);
}

// Goes to a free function and not through the frame, so it works whatever panes exist.
void CFrameGridHost::ServedThumbnailsChanged() {
    ForgetServedThumbnails();
}

CWnd* CFrameGridHost::FrameWindow() {
    return m_frame.FrameWindow();
}

const MediaObjectMaker& CFrameGridHost::MediaObjects() {
    return m_frame.MediaObjects();
}

void CFrameGridHost::UpdateStatusText(const CMedia* media, int flags) {
    m_frame.UpdateStatusText(media, flags);
}

BOOL CFrameGridHost::UpdateLibraryTotals() {
    return m_frame.UpdateLibraryTotals();
}

void CFrameGridHost::SetThumbSizeSlider(int thumbSize) {
    m_frame.SetThumbSizeSlider(thumbSize);
}

void CFrameGridHost::SetPopupActive(BOOL active) {
    m_frame.SetPopupActive(active);
}

void CFrameGridHost::SendFrameCommand(UINT id) {
    m_frame.SendFrameCommand(id);
}

void CFrameGridHost::ImportDroppedFiles(const std::vector<std::string>& paths) {
    m_frame.ImportDroppedFiles(paths);
}

void CFrameGridHost::SwitchCategory(int kind, std::int64_t requestedItem) {
    m_frame.SwitchCategory(kind, requestedItem);
}

void CFrameGridHost::SetWebDbDirty(BOOL dirty) {
    m_frame.SetWebDbDirty(dirty);
}

bool CFrameGridHost::HasMediaBrowser() {
    return m_frame.GetMediaBrowser() != nullptr;
}

CWnd* CFrameGridHost::SingleBrowserWindow() {
    return m_frame.SingleBrowserWindow();
}

std::int64_t CFrameGridHost::SingleBrowserMediaId() {
    return m_frame.SingleBrowserMediaId();
}

BOOL CFrameGridHost::OpenSingleMediaView() {
    return m_frame.OpenSingleMediaView();
}

void CFrameGridHost::CloseSingleView() {
    m_frame.CloseSingleView();
}

// False has two meanings the caller can't tell apart: there is no single browser, or there is one
// and it answered false for this medium.
bool CFrameGridHost::RotateShownMedia(std::int64_t mediaId, bool counterClockwise) {
    CSingleBrowserWnd* single = m_frame.GetSingleBrowser();
    return single && single->RotateShownMedia(mediaId, counterClockwise);
}

void CFrameGridHost::ReopenShownMedia(std::int64_t mediaId) {
    if (CSingleBrowserWnd* single = m_frame.GetSingleBrowser()) single->ReopenShownMedia(mediaId);
}

// The window can exist without a pane, so both are tested before the medium is closed. The window
// itself stays open, unlike with CloseSingleView.
void CFrameGridHost::CloseShownMedia() {
    CSingleBrowserWnd* single = m_frame.GetSingleBrowser();
    if (single && single->Pane()) single->Pane()->CloseMedia();
}

bool CFrameGridHost::HasNavList() {
    return m_frame.GetTagNavList() != nullptr;
}

std::int64_t CFrameGridHost::NavSelectedTag() {
    return m_frame.NavSelectedTag();
}

// The node is handed on as the list gives it, with no copy made here; null also stands for a
// missing list.
const CTagTree* CFrameGridHost::NavSelectedNode() {
    CTagNavList* list = m_frame.GetTagNavList();
    return list ? list->GetSelectedNode() : nullptr;
}

void CFrameGridHost::ReloadNavSelection() {
    if (CTagNavList* list = m_frame.GetTagNavList()) list->LoadSelectionMedia();
}

// Reloads only while the kNoTagTab tab is selected, where ReloadNavSelection reloads whichever tab
// shows. True means that the reload was asked for, not that it found media.
bool CFrameGridHost::ReloadUntaggedTab() {
    CTagNavList* list = m_frame.GetTagNavList();
    if (!list || list->SelectedTab() != CTagNavList::kNoTagTab) return false;
    list->LoadSelectionMedia();
    return true;
}

const CTagTree* CFrameGridHost::NavDragNode() {
    CTagNavList* list = m_frame.GetTagNavList();
    return list ? list->DragNode() : nullptr;
}

// Without a tag list, width and height are left unwritten, so the returned pointer must be checked
// before they are read.
const droppic::DragPicture* CFrameGridHost::NavDragPicture(int* width, int* height) {
    CTagNavList* list = m_frame.GetTagNavList();
    return list ? list->BuildDragCursor(width, height) : nullptr;
}

void CFrameGridHost::ReloadDateList() {
    if (CDateListView* dates = m_frame.GetDateListView()) dates->Reload();
}

void CFrameGridHost::ShowRelatedTags(std::int64_t mediaId) {
    m_frame.ShowRelatedTags(mediaId);
}

void CFrameGridHost::RefreshRelatedTags() {
    m_frame.RefreshRelatedTags();
}

void CFrameGridHost::RefreshEarthMarkers() {
    m_frame.RefreshEarthMarkers();
}

void CFrameGridHost::ShowMediaProperties(std::int64_t mediaId) {
    m_frame.ShowMediaProperties(mediaId);
}

void CFrameGridHost::ShowGeotagWindow() {
    m_frame.ShowGeotagWindow();
}

void CFrameGridHost::ExportSelectedMedia(const std::vector<std::int64_t>& mediaIds) {
    m_frame.ExportSelectedMedia(mediaIds);
}

void CFrameGridHost::UploadSelectedMedia(const std::vector<std::int64_t>& mediaIds) {
    m_frame.UploadSelectedMedia(mediaIds);
}

const cloud::ui::CloudTransfers& CFrameGridHost::Transfers() {
    return m_frame.Transfers();
}
