/*
 * Passes the play pane's requests on to the main frame, so that the pane depends on its host
 * interface and not on the frame class. It keeps no state besides the frame reference, so the
 * frame must outlive it.
 */
#include "frame/FramePlayPaneHost.h"

#include "browse/host/SingleBrowserWnd.h"
#include "frame/MainFrame.h"

void CFramePlayPaneHost::EnableSizeSlider(BOOL enable) {
    m_frame.EnableSizeSlider(enable);
}

void CFramePlayPaneHost::UpdateStatusText(const CMedia* media, int flags) {
    m_frame.UpdateStatusText(media, flags);
}

void CFramePlayPaneHost::SizeViewerToVideo(int width) {
    m_frame.SizeViewerToVideo(width);
}

void CFramePlayPaneHost::UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) {
    m_frame.UpdateShownThumbnail(mediaId, jpeg, size);
}

void CFramePlayPaneHost::MarkViewedMediaMissing() {
    // The single browser is looked up at each call; without one the request is dropped.
    if (CSingleBrowserWnd* single = m_frame.GetSingleBrowser()) single->MarkViewedMediaMissing();
}

void CFramePlayPaneHost::ForwardMediaCommand(UINT commandId) {
    m_frame.ForwardMediaCommand(commandId);
}

void CFramePlayPaneHost::PauseGridThumbLoading(BOOL pause) {
    m_frame.PauseGridThumbLoading(pause);
}
