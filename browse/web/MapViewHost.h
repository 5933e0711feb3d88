// What the map page views ask of the main frame: the window they are made and parked under while no map pane
// shows them, so that the shared views outlive the panes that borrow them.
#pragma once

class CWnd;

class IMapViewHost {
  public:
    virtual ~IMapViewHost() = default;
    virtual CWnd* ParkingWindow() = 0;
};
