/*
 * Gives the geotag popup its access to the main frame, the grid selection and the place list.
 */
#include "frame/FrameGeotagHost.h"

#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "frame/MainFrame.h"

CWnd* CFrameGeotagHost::FrameWindow() {
    return m_frame.FrameWindow();
}

void CFrameGeotagHost::SetPopupActive(BOOL active) {
    m_frame.SetPopupActive(active);
}

int CFrameGeotagHost::GridSelectionCount() {
    return m_frame.GridSelectionCount();
}

// Fixes the category to places, so the id must be a place's.
bool CFrameGeotagHost::AttachSelectionToPlace(std::int64_t placeId) {
    return m_frame.AttachSelectionToCategory(placeId, kPlaceCategory) != FALSE;
}

void CFrameGeotagHost::RefreshNavList() {
    // The list may be absent, in which case there is nothing to refresh.
    if (CTagNavList* list = m_frame.GetTagNavList()) list->Refresh(-1);
}

void CFrameGeotagHost::RefreshEarthMarkers() {
    m_frame.RefreshEarthMarkers();
}
