/*
 * Decides when a press becomes a drag, and turns OLE drag callbacks into calls on a view with
 * client coordinates. The source runs its own message loop under mouse capture and may pause the
 * loader until it is destroyed. The target tracks a scroll code and a tick across DragOver calls,
 * so auto-scroll advances only while those calls arrive.
 */
#include "shell/popups/MediaDrag.h"

#include "platform/base/Clock.h"
#include "shell/popups/DragState.h"

namespace {

// Right and bottom edges are outside: for a press at 100 the start square holds 95 to 104, so 105
// starts a drag.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The scroll part of one axis: line up before the inner area, line down at or past its far edge.
BYTE AxisPart(LONG value, LONG innerLow, LONG innerHigh) {
    if (value < innerLow) return SB_LINEUP;
    if (value >= innerHigh) return SB_LINEDOWN;
    return 0xFF;
}

}  // namespace

// ---- drop source ----

bool CMediaDropSource::OnBeginDrag(HWND window, POINT press) {
    m_loaderPaused = false;
    const RECT square{press.x - kStartSlop, press.y - kStartSlop, press.x + kStartSlop, press.y + kStartSlop};
    SetCapture(window);
    bool started = false;
    for (bool waiting = true; waiting;) {
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // The quit message is posted again so that the outer message loop also ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Losing the capture to another window ends the wait without a drag.
        if (GetCapture() != window) break;
        switch (msg.message) {
            case WM_MOUSEMOVE: {
                POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
                // Mouse messages carry client coordinates of their own window, while the square is
                // in screen coordinates.
                ClientToScreen(msg.hwnd, &p);
                if (!Inside(square, p)) started = true;
                waiting = !started;
                break;
            }
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_CANCELMODE:
                waiting = false;
                break;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE) waiting = false;
                break;
            default:
                DispatchMessageA(&msg);
                break;
        }
    }
    if (GetCapture() == window) ReleaseCapture();
    // The caller must set its drag flag before OnBeginDrag, or the loader keeps running.
    if (started && (shell::IsTagDragActive() || shell::IsMediaDragActive()))
        m_loaderPaused = m_loader.PauseLoaderForDrag(true);
    return started;
}

// Resumes only a loader this object paused, so the object has to live as long as the drag.
CMediaDropSource::~CMediaDropSource() {
    if (m_loaderPaused) m_loader.PauseLoaderForDrag(false);
}

// ---- drop target ----

CMediaDropTarget::~CMediaDropTarget() {
    Revoke();
}

bool CMediaDropTarget::Register(HWND window) {
    if (RegisterDragDrop(window, this) != S_OK) return false;
    // Remembered only on success, so Revoke never touches a window this target did not register.
    m_window = window;
    return true;
}

void CMediaDropTarget::Revoke() {
    if (m_window) RevokeDragDrop(m_window);
    m_window = nullptr;
}

POINT CMediaDropTarget::ClientPoint(POINTL screen) const {
    POINT p{screen.x, screen.y};
    if (m_window) ScreenToClient(m_window, &p);
    return p;
}

HRESULT CMediaDropTarget::DragEnter(IDataObject*, DWORD keyState, POINTL point, DWORD* effect) {
    m_scrollCode = kNoScroll;
    const DWORD answer = m_view.OnDragEnter(keyState, ClientPoint(point));
    if (effect) *effect = answer;
    return S_OK;
}

HRESULT CMediaDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
    const POINT client = ClientPoint(point);
    // Scrolls first, so the view judges the pointer against what lies under it after the scroll.
    OnDragScroll(client);
    const DWORD answer = m_view.OnDragOver(keyState, client);
    if (effect) *effect = answer;
    return S_OK;
}

HRESULT CMediaDropTarget::DragLeave() {
    m_scrollCode = kNoScroll;
    m_view.OnDragLeave();
    return S_OK;
}

HRESULT CMediaDropTarget::Drop(IDataObject*, DWORD keyState, POINTL point, DWORD* effect) {
    m_scrollCode = kNoScroll;
    const DWORD answer = m_view.OnDrop(keyState, ClientPoint(point), effect ? *effect : DROPEFFECT_NONE);
    if (effect) *effect = answer;
    return S_OK;
}

void CMediaDropTarget::OnDragScroll(POINT point) {
    RECT band{};
    m_view.GetDragScrollRect(&band);
    const RECT inner{band.left + kScrollInset, band.top + kScrollInset, band.right - kScrollInset,
                     band.bottom - kScrollInset};
    UINT code = kNoScroll;
    if (Inside(band, point) && !Inside(inner, point)) {
        const BYTE horizontal = AxisPart(point.x, inner.left, inner.right);
        const BYTE vertical = AxisPart(point.y, inner.top, inner.bottom);
        // At the left edge and mid-height this gives 0xFF00 (line up across, none down); in the
        // bottom right corner it gives 0x0101.
        code = static_cast<UINT>(horizontal) | (static_cast<UINT>(vertical) << 8);
        // The view is only asked here; a direction it cannot scroll counts as no scroll.
        if (!m_view.OnScroll(code, false)) code = kNoScroll;
    }
    const std::uint64_t tick = platform::GetClock()->NowMs();
    // A new direction restarts the wait: entering at tick 1000 scrolls at the first call after
    // 1050, then after each further interval.
    if (code != m_scrollCode) {
        m_lastTick = tick;
        m_delay = kScrollDelay;
    }
    if (tick - m_lastTick > m_delay) {
        if (code != kNoScroll) m_view.OnScroll(code, true);
        m_lastTick = tick;
        m_delay = m_scrollInterval;
    }
    m_scrollCode = code;
}
