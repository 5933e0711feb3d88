// What the panes ask of the earth pane through the frame: the pane is the centre browser's while the places
// view shows its map.
#include "browse/host/EarthPane.h"
#include "browse/host/MediaBrowserWnd.h"
#include "frame/MainFrame.h"

CEarthPane* CMyFrameWnd::GetEarthPane() {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    return browser ? dynamic_cast<CEarthPane*>(browser->EarthPane()) : nullptr;
}

namespace {

bool IsShown(CEarthPane* pane) {
    return pane && pane->GetSafeHwnd() && pane->IsWindowVisible();
}

}  // namespace

bool CMyFrameWnd::LocatePlaceOnMap(const std::string& text) {
    CEarthPane* pane = GetEarthPane();
    if (!IsShown(pane)) return false;
    pane->LocateText(text);
    return true;
}

void CMyFrameWnd::GotoPlaceOnEarth(double latitude, double longitude, int zoomLevel) {
    if (CEarthPane* pane = GetEarthPane(); IsShown(pane)) pane->GotoPlace(latitude, longitude, zoomLevel);
}

void CMyFrameWnd::RefreshEarthMarkers() {
    if (CEarthPane* pane = GetEarthPane(); IsShown(pane)) pane->RefreshMarkers(1);
}
