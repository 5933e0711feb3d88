/*
 * Answers the edit pane and its image edit view by calling the main frame, holding no state but
 * the frame reference. Much of it is plain forwarding. The rest converts bool to the frame's BOOL
 * or fills in fixed arguments, so that the pane need not know the frame's own codes.
 */
#include "frame/FrameEditPaneHost.h"

#include "frame/MainFrame.h"

CWnd* CFrameEditPaneHost::FrameWindow() {
    return m_frame.FrameWindow();
}

const MediaObjectMaker& CFrameEditPaneHost::MediaObjects() {
    return m_frame.MediaObjects();
}

CWnd* CFrameEditPaneHost::SingleBrowserWindow() {
    return m_frame.SingleBrowserWindow();
}

CMediaGridView* CFrameEditPaneHost::GetMediaGrid() {
    return m_frame.GetMediaGrid();
}

CSingleBrowserWnd* CFrameEditPaneHost::GetSingleBrowser() {
    return m_frame.GetSingleBrowser();
}

CDateListView* CFrameEditPaneHost::GetDateListView() {
    return m_frame.GetDateListView();
}

CTagNavList* CFrameEditPaneHost::GetTagNavList() {
    return m_frame.GetTagNavList();
}

void CFrameEditPaneHost::EnableSizeSlider(bool enable) {
    m_frame.EnableSizeSlider(enable ? TRUE : FALSE);
}

// Shares the frame's SetZoomSlider, always with 0 as the first argument; the position is set
// through a separate call.
void CFrameEditPaneHost::SetZoomSliderRange(bool recompute) {
    m_frame.SetZoomSlider(0, recompute ? TRUE : FALSE);
}

void CFrameEditPaneHost::SetZoomSliderPosition(int percent) {
    m_frame.SetZoomSliderPosition(percent);
}

void CFrameEditPaneHost::ShowMediumStatus(const CMedia& medium) {
    m_frame.UpdateStatusText(&medium, 2);
}

// The totals are updated before the status text is asked for; that call passes null because no
// single medium is meant.
void CFrameEditPaneHost::RefreshLibraryTotals() {
    m_frame.UpdateLibraryTotals();
    m_frame.UpdateStatusText(nullptr, 1);
}

void CFrameEditPaneHost::PauseGridThumbLoading(bool pause) {
    m_frame.PauseGridThumbLoading(pause ? TRUE : FALSE);
}

void CFrameEditPaneHost::ForwardMediaCommand(UINT commandId) {
    m_frame.ForwardMediaCommand(commandId);
}

const cloud::ui::CloudTransfers& CFrameEditPaneHost::Transfers() {
    return m_frame.Transfers();
}
