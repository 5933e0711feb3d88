/*
 * Passes the media browser's requests to the main frame, in most cases as one call with the same
 * arguments and result. Two requests bypass the frame: changed thumbnails are handled by a free
 * function, and relocating a place runs with the geotag host. Nothing is cached here, so each
 * answer is the frame's current one.
 */
#include "frame/FrameBrowserHost.h"

#include "browse/geo/MiniGeotagPane.h"
#include "browse/web/ServedThumbnails.h"
#include "frame/MainFrame.h"

void CFrameBrowserHost::ServedThumbnailsChanged() {
    ForgetServedThumbnails();
}

CWnd* CFrameBrowserHost::FrameWindow() {
    return m_frame.FrameWindow();
}

const MediaObjectMaker& CFrameBrowserHost::MediaObjects() {
    return m_frame.MediaObjects();
}

void CFrameBrowserHost::UpdateStatusText(const CMedia* media, int flags) {
    m_frame.UpdateStatusText(media, flags);
}

void CFrameBrowserHost::SetPopupActive(BOOL active) {
    m_frame.SetPopupActive(active);
}

void CFrameBrowserHost::SetWebDbDirty(BOOL dirty) {
    m_frame.SetWebDbDirty(dirty);
}

BOOL CFrameBrowserHost::IsSplashShown() {
    return m_frame.IsSplashShown();
}

void CFrameBrowserHost::EnableFrameControl(int id, BOOL enable) {
    m_frame.EnableFrameControl(id, enable);
}

void CFrameBrowserHost::UpdateSearchCue() {
    m_frame.UpdateSearchCue();
}

void CFrameBrowserHost::SetThumbSizeSlider(int thumbSize) {
    m_frame.SetThumbSizeSlider(thumbSize);
}

void CFrameBrowserHost::EnableSizeSlider(BOOL enable) {
    m_frame.EnableSizeSlider(enable);
}

std::unique_ptr<ISingleMediaPane> CFrameBrowserHost::MakeMediaPane(int mediaType, CWnd* parent,
                                                                   const RECT& rect) {
    return m_frame.MakeMediaPane(mediaType, parent, rect);
}

// The relocation gets the geotag popup host in place of the frame, and its result goes back to the
// browser unchanged.
int CFrameBrowserHost::RelocatePlace(CTagTree* node) {
    return RunMiniGeotagRelocation(m_geotagHost, node);
}
