// The off-screen picture of a custom-drawn list pane (the navigation list, the strips): a system-memory
// surface of the window's client size in the screen's format, drawn with GDI and copied to the window.
#pragma once

#include <memory>

#include "platform/ui/Afx.h"

class CDDrawDisplay;
class CDIBSurface;

class CNavCanvas {
  public:
    CNavCanvas();
    ~CNavCanvas();
    CNavCanvas(const CNavCanvas&) = delete;
    CNavCanvas& operator=(const CNavCanvas&) = delete;

    // The display of the window; false when it cannot be made.
    bool Open(HWND window);
    // Remakes the surface when missing, lost or of another size; false when there is none afterwards.
    bool Ensure(int width, int height);
    // A DC on the surface (null without one); give it back with EndDraw.
    HDC BeginDraw();
    void EndDraw(HDC dc);
    // Copies the part of the surface (null: all) to the same place in the window; a failing copy drops the
    // surface so the next Ensure makes it again.
    void Present(const RECT* part);
    void Close();
    bool IsOpen() const { return m_display != nullptr; }

  private:
    std::unique_ptr<CDDrawDisplay> m_display;
    std::unique_ptr<CDIBSurface> m_surface;
    int m_width = 0;
    int m_height = 0;
};
