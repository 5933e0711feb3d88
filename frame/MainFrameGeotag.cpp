// The frame's side of geotagging: command 107 (and the grid's 6001) opens the geotag window over the frame.
#include "browse/geo/GeotagWnd.h"
#include "frame/MainFrame.h"

void CMyFrameWnd::ShowGeotagWindow() {
    ::ShowGeotagWindow(m_geotagHost);
}
