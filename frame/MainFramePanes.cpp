// What the panes ask of the frame about one another: the grid's caption, list, groups and selection, the
// single view, the search bar's cue and the focus. The frame finds the pane through its accessors and does
// nothing when the pane is missing.
#include "browse/grid/MediaGridView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/lists/LeftViewWnd.h"
#include "browse/lists/SearchBar.h"
#include "browse/lists/TagNavList.h"
#include "frame/DragLoaderPause.h"
#include "frame/MainFrame.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/GraphSplitWnd.h"

void CMyFrameWnd::SetGridCaption(const std::string& caption) {
    // An empty caption reaches the grid as a null pointer, not as an empty string.
    if (CMediaGridView* grid = GetMediaGrid()) grid->SetCaption(caption.empty() ? nullptr : caption.c_str());
}

void CMyFrameWnd::ResetGridList() {
    CMediaGridView* grid = GetMediaGrid();
    if (!grid) return;
    // The grid is reset before it gets the focus, so keyboard input starts from the new list.
    grid->ResetAndScrollTo(0);
    grid->SetFocus();
}

void CMyFrameWnd::ScrollGridToGroup(CTagTree* node) {
    CMediaGridView* grid = GetMediaGrid();
    if (!grid) return;
    grid->ScrollToGroup(node, true);
    grid->SetFocus();
}

void CMyFrameWnd::CloseSingleView() {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    // Does nothing unless a single view exists, so callers need not check first. The position it
    // shows is handed to the browser as part of closing.
    if (!browser || !browser->SingleBrowser()) return;
    browser->CloseSingleView(browser->SingleBrowser()->ShownPosition());
}

void CMyFrameWnd::ReturnToThumbnailGrid() {
    CloseSingleView();
}

int CMyFrameWnd::GridSelectionCount() {
    CMediaGridView* grid = GetMediaGrid();
    std::vector<CMedia*> selected;
    // A missing grid and a failed query both count as no selection, which makes OnTagging beep and
    // stop. The whole selection is collected just to be counted.
    if (!grid || !grid->GetSelectedItems(&selected)) return 0;
    return static_cast<int>(selected.size());
}

void CMyFrameWnd::FocusCurrentView() {
    // A hidden grid is left alone, and the focus then stays where it was.
    if (CMediaGridView* grid = GetMediaGrid(); grid && grid->IsWindowVisible()) grid->SetFocus();
}

void CMyFrameWnd::SendFrameCommand(UINT id) {
    SendMessage(WM_COMMAND, id);
}

void CMyFrameWnd::UpdateSearchCue() {
    if (CSearchBar* bar = GetSearchBar()) bar->UpdateCueText();
}

CTagNavList* CMyFrameWnd::GetTagNavList() {
    auto* left = dynamic_cast<CLeftViewWnd*>(m_leftView.get());
    return left ? left->NavList() : nullptr;
}

void CMyFrameWnd::SearchTagMedia(const std::string& text) {
    if (CTagNavList* list = GetTagNavList()) list->SearchMedia(text.c_str());
}

std::int64_t CMyFrameWnd::NavSelectedTag() {
    CTagNavList* list = GetTagNavList();
    // 0 stands for no navigation list.
    return list ? list->SelectedId() : 0;
}

void CMyFrameWnd::NavTagsChanged() {
    if (CTagNavList* list = GetTagNavList()) list->Refresh(-1);
}

void CMyFrameWnd::ShowRecentImports() {
    if (CTagNavList* list = GetTagNavList()) list->OnImportFinished();
}

bool CMyFrameWnd::PauseThumbWorker(bool pause) {
    CGridThumbCache* cache = GetGridThumbCache();
    CThumbWorker* worker = cache ? cache->Worker() : nullptr;
    // False tells the caller that nothing was paused or resumed, because the cache or its worker
    // does not exist.
    if (!worker) return false;
    worker->Pause(pause);
    return true;
}

bool CMyFrameWnd::PauseLoaderForDrag(bool pause) {
    // The leading :: picks the free function; without it the method would call itself. That
    // function gets the cloud state and a callback, through which it can reach this frame's
    // thumbnail worker.
    return ::PauseLoaderForDrag(pause, IsCloudLibraryShown(), [this](bool p) { return PauseThumbWorker(p); });
}

void CMyFrameWnd::PauseGridThumbLoading(BOOL pause) {
    PauseThumbWorker(pause != FALSE);
}

void CMyFrameWnd::SizeViewerToVideo(int width) {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    // A width of 0 or less is ignored, so the pane keeps its size until a usable width is known.
    if (!browser || !browser->SingleBrowser() || width <= 0) return;
    // The media pane is the single-media view's first pane.
    if (CGraphSplitWnd* splitter = browser->Splitter()) splitter->SetPaneSize(TRUE, width);
}

void CMyFrameWnd::UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) {
    CMediaGridView* grid = GetMediaGrid();
    GridPosition position;
    // The picture is replaced only if the grid currently lists the medium. FindItemById has to run
    // first because it fills in the position used by the update.
    if (grid && jpeg && size > 0 && grid->FindItemById(mediaId, &position))
        grid->UpdateItemThumbnail(position, jpeg, size);
}
