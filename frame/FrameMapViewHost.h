// The main frame's side of the map page views: they are made and parked under the frame.
#pragma once

#include "browse/web/MapViewHost.h"

class CMyFrameWnd;

class CFrameMapViewHost : public IMapViewHost {
  public:
    explicit CFrameMapViewHost(CMyFrameWnd& frame) : m_frame(frame) {}

    CWnd* ParkingWindow() override;
    WebThumbnailSource MapThumbnails() override;

  private:
    CMyFrameWnd& m_frame;
};
