// The main frame's side of the geotag window and the mini geotag pane, forwarded to the frame's own
// operations.
#pragma once

#include "browse/geo/GeotagHost.h"

class CMyFrameWnd;

class CFrameGeotagHost : public IGeotagHost {
  public:
    explicit CFrameGeotagHost(CMyFrameWnd& frame) : m_frame(frame) {}

    CWnd* FrameWindow() override;
    void SetPopupActive(BOOL active) override;
    int GridSelectionCount() override;
    bool AttachSelectionToPlace(std::int64_t placeId) override;
    void RefreshNavList() override;
    void RefreshEarthMarkers() override;

  private:
    CMyFrameWnd& m_frame;
};
