#include "frame/FrameMapViewHost.h"

#include "frame/MainFrame.h"

CWnd* CFrameMapViewHost::ParkingWindow() {
    return m_frame.FrameWindow();
}
