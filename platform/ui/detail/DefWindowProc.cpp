// The default window procedure: what a window does with a message its own procedure passes on.
#include <algorithm>
#include <cstring>

#include "platform/ui/WinGdi.h"
#include "platform/ui/detail/Internal.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace {

// Moves the window under the pointer while the left button is held, as dragging a caption does: a loop of its
// own that follows the pointer until the button is released, Escape puts the window back, or the capture is
// taken away. Other input waits; everything else (timers, painting, posted work) goes on.
// `anchor` is the screen point the drag started at.
void RunMoveLoop(HWND hwnd, POINT anchor) {
    // The top-level ancestor is what moves, so a drag that starts in a child window carries the
    // whole frame; the capture below still belongs to `hwnd` itself.
    const HWND window = GetAncestor(hwnd, GA_ROOT);
    RECT start{};
    if (!window || !GetWindowRect(window, &start)) return;
    const auto moveTo = [&](int x, int y) {
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Capture keeps mouse messages coming once the pointer leaves the window. The loop also treats
    // losing it as cancellation: as soon as another window takes the capture, the condition fails
    // and the window stays where it is.
    SetCapture(hwnd);
    MSG msg{};
    while (IsWindow(window) && GetCapture() == hwnd) {
        // A WM_QUIT taken here is posted again, because the outer message loop has to see it too
        // in order to end.
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Each position is worked out from the starting rectangle, not from the previous step, so
        // errors cannot add up: with start.left 100, anchor.x 130 and the pointer at 150, the
        // window goes to 120.
        if (msg.message == WM_MOUSEMOVE) {
            // The pointer's screen place when the move happened (client coordinates shift with the window).
            moveTo(start.left + msg.pt.x - anchor.x, start.top + msg.pt.y - anchor.y);
            continue;
        }
        if (msg.message == WM_LBUTTONUP) break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            moveTo(start.left, start.top);
            break;
        }
        // This range test must stay below the move, button-up and Escape tests, since those
        // messages lie in the same ranges and would be swallowed first.
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // After a lost capture another window may hold it, and that one must not be released.
    if (GetCapture() == hwnd) ReleaseCapture();
}

}  // namespace

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Messages without a case yield 0. Several cases send a further message to the same window, which
// passes through its own procedure first and comes here only if that procedure hands it on.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty paint cycle validates the update region; without it WM_PAINT would keep
            // being generated.
            if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = nullptr;
            {
                // The lock covers only the lookup; the brush handle is copied out and the drawing
                // runs after the lock is released.
                std::lock_guard lock(S().mutex);
                if (Window* w = FindLocked(hwnd)) brush = w->cls->wc.hbrBackground;
            }
            if (!brush) return 0;
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
            return 1;
        }
        case WM_SETTEXT: {
            std::lock_guard lock(S().mutex);
            Window* w = FindLocked(hwnd);
            if (!w) return FALSE;
            // A null pointer clears the text instead of being read as a string.
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard lock(S().mutex);
            Window* w = FindLocked(hwnd);
            if (!w || wParam == 0 || !lParam) return 0;
            auto* out = reinterpret_cast<char*>(lParam);
            // One byte stays reserved for the terminator. For the bytes 61 C3 A9 and a buffer of
            // 3, n starts at 2; byte 2 is a continuation byte, so n drops to 1 and only the first
            // letter is copied.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            // Never end inside a UTF-8 sequence.
            while (n > 0 && n < w->text.size() && (static_cast<unsigned char>(w->text[n]) & 0xC0) == 0x80)
                --n;
            std::memcpy(out, w->text.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(S().mutex);
            Window* w = FindLocked(hwnd);
            // This counts bytes without the terminator, so WM_GETTEXT needs a buffer one byte
            // larger to return the whole text.
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_NCHITTEST: {
            RECT r;
            GetWindowRect(hwnd, &r);
            // The macros sign-extend, which keeps points left of or above the primary monitor
            // negative.
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            return PtInRect(&r, p) ? HTCLIENT : HTNOWHERE;
        }
        case WM_SETCURSOR: {
            // The parent decides first; otherwise the class cursor shows over the client area.
            HWND parent = nullptr;
            HCURSOR cursor = nullptr;
            {
                // Parent and cursor are copied so that the lock is free before SendMessageA runs
                // the parent's procedure.
                std::lock_guard lock(S().mutex);
                Window* w = FindLocked(hwnd);
                if (!w) return FALSE;
                parent = w->parent;
                cursor = w->cls->wc.hCursor;
            }
            // A parent that passes the message on arrives here again and asks its own parent, so
            // the outermost window gets the first say.
            if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
            if (LOWORD(lParam) == HTCLIENT && cursor) {
                SetCursor(cursor);
                return TRUE;
            }
            return FALSE;
        }
        case WM_MOUSEACTIVATE: {
            HWND parent = GetAncestor(hwnd, GA_PARENT);
            if (parent) {
                const LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
            return MA_ACTIVATE;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) {
                const HWND focus = GetFocus();
                // Focus that already sits in this window or in one of its descendants is kept, so
                // activation does not pull it away from a child control.
                if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
            }
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
        case WM_CONTEXTMENU:
            // A parent that does not handle the message passes it here as well, so it climbs until
            // some procedure takes it or no parent is left.
            if (HWND parent = GetAncestor(hwnd, GA_PARENT))
                return SendMessageA(parent, message, wParam, lParam);
            return 0;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            // WM_MOVE and WM_SIZE are produced only here in this procedure: a window that handles
            // WM_WINDOWPOSCHANGED without passing it on must not rely on them. Coordinates travel
            // as 16 bits, so -8 becomes 0xFFF8 and has to be read back signed.
            if (!(pos->flags & SWP_NOMOVE))
                SendMessageA(hwnd, WM_MOVE, 0,
                             MAKELPARAM(static_cast<WORD>(pos->x), static_cast<WORD>(pos->y)));
            if (!(pos->flags & SWP_NOSIZE)) {
                WPARAM type = SIZE_RESTORED;
                // The minimized test comes second so that it wins if both states are reported.
                if (IsZoomed(hwnd)) type = SIZE_MAXIMIZED;
                if (IsIconic(hwnd)) type = SIZE_MINIMIZED;
                SendMessageA(hwnd, WM_SIZE, type,
                             MAKELPARAM(static_cast<WORD>(pos->cx), static_cast<WORD>(pos->cy)));
            }
            return 0;
        }
        case WM_NCLBUTTONDOWN:
            if (wParam == HTCAPTION) SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are masked off because they can carry extra data: the caption
            // press above sends 0xF010 | 2 = 0xF012, which must still match SC_MOVE.
            switch (wParam & 0xFFF0) {
                case SC_MOVE:
                    RunMoveLoop(
                        hwnd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
                    break;
                case SC_CLOSE:
                    // Closing goes through WM_CLOSE so that the window's own procedure can still
                    // refuse or ask first.
                    SendMessageA(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    break;
            }
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
            // The text background colour has to match the returned brush, or text would stand in
            // boxes of another colour. The brush belongs to the system and must not be deleted by
            // the receiver.
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_NCACTIVATE:
            return TRUE;
    }
    return 0;
}
