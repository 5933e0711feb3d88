/*
 * Keeps a back buffer for a pane. The display is opened once for a window, and each paint then
 * goes through Ensure, BeginDraw, EndDraw and Present in that order. Exceptions from opening,
 * restoring or copying end here as a dropped object, which the next Open or Ensure can make again.
 */
#include "browse/lists/NavCanvas.h"

#include "media/display/DDrawDisplay.h"

CNavCanvas::CNavCanvas() = default;

CNavCanvas::~CNavCanvas() {
    Close();
}

bool CNavCanvas::Open(HWND window) {
    try {
        m_display = std::make_unique<CDDrawDisplay>(window);
    } catch (...) {
        m_display.reset();
    }
    return m_display != nullptr;
}

void CNavCanvas::Close() {
    // The surface was created by the display, so it goes first.
    m_surface.reset();
    m_display.reset();
}

bool CNavCanvas::Ensure(int width, int height) {
    if (!m_display || width <= 0 || height <= 0) return false;
    if (m_surface) {
        try {
            m_surface->RestoreSurfaceIfLost();
        } catch (...) {
            m_surface.reset();
        }
    }
    if (m_surface && m_width == width && m_height == height) return true;
    m_surface.reset();
    std::unique_ptr<CImgBlock> block = m_display->CreateSurface(0, width, height, true, kBlockDibSurface);
    if (auto* surface = dynamic_cast<CDIBSurface*>(block.get())) {
        // Ownership moves only once the cast has succeeded. A block of another type stays with its
        // own pointer, is freed on return, and Ensure reports false.
        block.release();
        m_surface.reset(surface);
        m_width = width;
        m_height = height;
    }
    return m_surface != nullptr;
}

HDC CNavCanvas::BeginDraw() {
    return m_surface ? m_surface->GetDC() : nullptr;
}

void CNavCanvas::EndDraw(HDC dc) {
    if (m_surface) m_surface->ReleaseDC(dc);
}

void CNavCanvas::Present(const RECT* part) {
    if (!m_display || !m_surface) return;
    const RECT all{0, 0, m_width, m_height};
    const RECT source = part ? *part : all;
    try {
        m_display->BltToWindow(m_surface.get(), source.left, source.top, &source, 0, 0);
    } catch (...) {
        m_surface.reset();
    }
}
