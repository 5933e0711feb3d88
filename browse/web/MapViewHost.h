// What the map page views ask of the main frame: the window they are made and parked under while no map pane
// shows them, so that the shared views outlive the panes that borrow them.
#pragma once

#include "browse/web/WebServer.h"

class CWnd;

class IMapViewHost {
  public:
    virtual ~IMapViewHost() = default;
    virtual CWnd* ParkingWindow() = 0;
    // What the pages' pictures come from until a map pane sets its own: the frame's grid and earth pane.
    virtual WebThumbnailSource MapThumbnails() = 0;
};
