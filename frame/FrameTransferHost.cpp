/*
 * Hands the transfer side's requests to the main frame, which does the work on its grid and
 * library. It owns nothing, so the frame must outlive it.
 */
#include "frame/FrameTransferHost.h"

#include "browse/grid/GridThumbCache.h"
#include "frame/MainFrame.h"

CWnd* CFrameTransferHost::FrameWindow() {
    return m_frame.FrameWindow();
}

void CFrameTransferHost::PauseGridThumbLoading(BOOL pause) {
    m_frame.PauseGridThumbLoading(pause);
}

void CFrameTransferHost::CancelGridThumbDownloads() {
    // The cache is looked up at each call; without one there is nothing to cancel.
    if (CGridThumbCache* cache = m_frame.GetGridThumbCache()) cache->CancelDownloads();
}

void CFrameTransferHost::UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) {
    m_frame.UpdateShownThumbnail(mediaId, jpeg, size);
}

void CFrameTransferHost::SetWebDbDirty(BOOL dirty) {
    m_frame.SetWebDbDirty(dirty);
}

void CFrameTransferHost::ReloadShownLibrary() {
    m_frame.ReloadShownLibrary();
}
