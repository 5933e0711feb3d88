/*
 * Answers the map page views from the frame; the thumbnail source gets lookups, not pane pointers
 * that could go stale.
 */
#include "frame/FrameMapViewHost.h"

#include "browse/host/EarthPane.h"
#include "frame/MainFrame.h"

CWnd* CFrameMapViewHost::ParkingWindow() {
    return m_frame.FrameWindow();
}

WebThumbnailSource CFrameMapViewHost::MapThumbnails() {
    return MapThumbnailSource([this] { return m_frame.GetMediaGrid(); },
                              [this] { return m_frame.GetEarthPane(); });
}
