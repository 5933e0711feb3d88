// Focus, activation, capture, the cursor, mouse-leave tracking, hit testing and the routing of input.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/base/Errors.h"
#include "platform/base/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/detail/Internal.h"

namespace platform::ui::detail {
namespace {

// The right and bottom edges are exclusive, and a window region, held relative to the window's
// corner, can cut the area down further.
bool ContainsLocked(const Window* w, POINT screen) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    const POINT o = ScreenOriginLocked(w);
    const int x = screen.x - o.x, y = screen.y - o.y;
    if (x < 0 || y < 0 || x >= w->Width() || y >= w->Height()) return false;
    return !w->windowRegion || w->windowRegion->Contains(x, y);
}

// Both styles are needed: a window with only one of them still takes the mouse.
bool ClickThrough(const Window* w) {
    return (w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
}

// The window the pointer is over: the deepest visible child; a disabled child hands the point to its parent.
HWND HitTestLocked(POINT screen) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    // Top-level windows are listed front to back, so the first hit wins. A disabled one still
    // counts and hides those behind it; RouteMouse then drops the input.
    for (HWND h : S().topLevels) {
        Window* w = FindLocked(h);
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || ClickThrough(w) ||
            !ContainsLocked(w, screen))
            continue;
        // Each turn steps into the first child that holds the point, and the loop ends when no
        // child does.
        for (bool descended = true; descended;) {
            descended = false;
            for (HWND c : w->children) {
                Window* cw = FindLocked(c);
                if (!(cw->style & WS_VISIBLE) || ClickThrough(cw) || !ContainsLocked(cw, screen)) continue;
                // Stops the search instead of trying the next child, so a disabled child also
                // shields the siblings listed after it.
                if (cw->style & WS_DISABLED) break;
                w = cw;
                descended = true;
                break;
            }
        }
        return w->handle;
    }
    return nullptr;
}

// Queues a message on the window's own thread and wakes it, stamped with the current time and
// pointer position. The input flag separates real mouse and key input from notices such as
// WM_MOUSELEAVE, and the two follow flags mark input whose target depends on a press not yet
// handled.
void PostLocked(Window* w, UINT message, WPARAM wParam, LPARAM lParam, bool input,
                bool followsCapture = false, bool followsFocus = false) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    w->queue->posted.push_back(
        QueuedMessage{MSG{w->handle, message, wParam, lParam, static_cast<DWORD>(NowMs()), S().cursor},
                      NoPayload(), input, followsCapture, followsFocus});
    w->queue->Wake();
}

// Climbs from h through its parents. A window counts as inside itself, and a handle that names no
// window is inside nothing.
bool InSubtreeLocked(HWND root, HWND h) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    for (Window* w = FindLocked(h); w; w = w->parent ? FindLocked(w->parent) : nullptr)
        if (w->handle == root) return true;
    return false;
}

WPARAM MouseKeyStateLocked() VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    const BYTE* k = S().keys;
    WPARAM state = 0;
    if (k[VK_LBUTTON] & 0x80) state |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) state |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) state |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) state |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) state |= MK_CONTROL;
    return state;
}

// A press is waiting in the queue, or input that waits for one to be handled.
bool PressQueuedLocked(const ThreadQueue& q) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    // Marked input counts as well as presses. Once a press is taken off the queue, a move marked
    // behind it may still wait there, and newer input must be marked too.
    return std::any_of(q.posted.begin(), q.posted.end(), [](const QueuedMessage& m) {
        return m.input && (IsButtonPress(m.msg.message) || m.followsCapture || m.followsFocus);
    });
}

// Returns 0 for anything but a press or release, which RouteMouse uses as its test for button
// messages. Double clicks need no case, as they are only made later, by DoubleClickLocked.
int ButtonKey(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            return VK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            return VK_RBUTTON;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return VK_MBUTTON;
    }
    return 0;
}

// A second press of the same button on the same window of a CS_DBLCLKS class, soon and near enough, is a
// double click; the press after a double click starts counting again.
// The press's time is the display server's when it stamped it, else now.
UINT DoubleClickLocked(Window* w, UINT down, POINT at, std::optional<std::uint32_t> serverTimeMs)
    VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    auto& last = S().lastClick;
    const bool serverTime = serverTimeMs.has_value();
    const std::uint64_t now = serverTime ? *serverTimeMs : NowMs();
    // The server's clock wraps at 32 bits; a time of either clock is only compared with one of its own.
    const std::uint64_t elapsed = serverTime ? std::uint32_t(now - last.time) : now - last.time;
    const bool wanted = w->cls->wc.style & CS_DBLCLKS;
    // Near enough means at most 2 pixels on each axis, and soon enough at most the 500 ms of
    // GetDoubleClickTime.
    if (wanted && last.hwnd == w->handle && last.message == down && last.serverTime == serverTime &&
        elapsed <= GetDoubleClickTime() && std::abs(at.x - last.at.x) <= 2 &&
        std::abs(at.y - last.at.y) <= 2) {
        last = State::Click{};
        // The three buttons' messages are spaced alike, so one offset of 2 serves all:
        // WM_RBUTTONDOWN, 0x204, becomes WM_RBUTTONDBLCLK, 0x206.
        return down + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
    }
    last = State::Click{w->handle, down, now, serverTime, at};
    return down;
}

// Carries one mouse event from the display or a test to a window: it records the pointer and
// button state, picks the target, and posts the message under the lock. WM_SETCURSOR and
// activation are only noted there and carried out after unlocking, because they run window
// procedures that lock again.
void RouteMouse(UINT message, POINT screen, short wheelDelta,
                std::optional<std::uint32_t> serverTimeMs = std::nullopt) {
    HWND setCursorTarget = nullptr;
    HWND activateRoot = nullptr;
    LPARAM setCursorParam = 0;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        s.cursor = screen;
        if (const int vk = ButtonKey(message)) {
            const bool down =
                message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
            // Set before the MK_ flags are read below, so a press reports its own button as down
            // and a release reports it as up.
            s.keys[vk] = down ? 0x80 : 0;
        }
        // Brings underMouse up to date before it is used as the target, and queues WM_MOUSELEAVE
        // for the window left ahead of this message.
        RefreshMouseLeaveLocked();
        // Capture outranks the window under the pointer, but the wheel goes to the focused window
        // before either.
        HWND target = s.capture ? s.capture : s.underMouse;
        if (message == WM_MOUSEWHEEL && s.focus) target = s.focus;
        Window* w = FindLocked(target);
        // Over no window the message is dropped, though the pointer and button state above stay
        // recorded.
        if (!w) return;
        Window* root = RootLocked(w);
        // A disabled top-level window (the owner of a modal window) gets no mouse input.
        if (!s.capture && (root->style & WS_DISABLED)) return;
        // Other than the wheel, mouse messages carry client coordinates. Under capture these can
        // be negative: -5 travels as the word 0xFFFB, and a receiver that reads it as signed gets
        // -5 back.
        const POINT o = ScreenOriginLocked(w);
        const WPARAM keys = MouseKeyStateLocked();
        if (ButtonKey(message) &&
            (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN))
            message = DoubleClickLocked(w, message, screen, serverTimeMs);
        if (message == WM_MOUSEWHEEL) {
            // The wheel message keeps screen coordinates and carries the signed turn in the high
            // word of wParam.
            PostLocked(w, message, MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(wheelDelta)),
                       MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)), true);
        } else {
            // The press before it may take the capture when it is handled: a quick drag must not be lost.
            PostLocked(w, message, keys,
                       MAKELPARAM(static_cast<WORD>(screen.x - o.x), static_cast<WORD>(screen.y - o.y)), true,
                       !s.capture && PressQueuedLocked(*w->queue));
        }
        // While the mouse is captured, no window is asked to set the cursor.
        if (!s.capture) {
            setCursorTarget = w->handle;
            setCursorParam = MAKELPARAM(HTCLIENT, static_cast<WORD>(message));
        }
        if (IsButtonPress(message) && s.active != root->handle && !(root->exStyle & WS_EX_NOACTIVATE))
            activateRoot = root->handle;
    }
    // The cursor shape is settled before the mouse message is handled (a notify send runs before posts).
    if (setCursorTarget)
        SendNotifyMessageA(setCursorTarget, WM_SETCURSOR, reinterpret_cast<WPARAM>(setCursorTarget),
                           setCursorParam);
    if (activateRoot) SetActiveWindow(activateRoot);
}

// Posts a key or character message to the focused window, or to the active one when nothing has
// the focus. With neither, the message is dropped but the key state is still updated.
void RouteKey(UINT message, WPARAM wParam, LPARAM extraBits = 0) {
    std::lock_guard lock(S().mutex);
    auto& s = S();
    // The mask keeps the index inside the 256-entry key range. WM_CHAR changes no key state.
    if (message == WM_KEYDOWN) s.keys[wParam & 0xFF] = 0x80;
    if (message == WM_KEYUP) s.keys[wParam & 0xFF] = 0;
    Window* w = FindLocked(s.focus ? s.focus : s.active);
    if (!w) return;
    // The low bits give a repeat count of 1. A release also sets bits 30 and 31, meaning the key
    // was down before and is now going up.
    const LPARAM lParam = (message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001) : 1) | extraBits;
    // The press before it may move the focus when it is handled: the key goes where the focus is then.
    PostLocked(w, message, wParam, lParam, true, false, PressQueuedLocked(*w->queue));
}

}  // namespace

// Finds the window under the pointer again and tells a tracked window once that the pointer has
// left. Tracking then ends, so the window must call TrackMouseEvent again to hear of the next
// leave.
void RefreshMouseLeaveLocked() VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    auto& s = S();
    s.underMouse = HitTestLocked(s.cursor);
    if (s.mouseTracked && s.mouseTracked != s.underMouse) {
        if (Window* t = FindLocked(s.mouseTracked)) PostLocked(t, WM_MOUSELEAVE, 0, 0, false);
        s.mouseTracked = nullptr;
    }
}

// Takes the focus, and on request the capture, away from a window and its descendants. The choice
// is made under the lock and the messages go out after it, since handlers may call back into this
// layer.
void DropFocusInside(HWND hwnd, bool releaseCapture) {
    HWND lostFocus = nullptr;
    bool dropCapture = false;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        if (s.focus && InSubtreeLocked(hwnd, s.focus)) {
            lostFocus = s.focus;
            s.focus = nullptr;
        }
        // Only noted here: ReleaseCapture takes the lock itself, then clears the capture and tells
        // its holder.
        dropCapture = releaseCapture && s.capture && InSubtreeLocked(hwnd, s.capture);
    }
    if (lostFocus) SendNotifyMessageA(lostFocus, WM_KILLFOCUS, 0, 0);  // maybe another thread's window
    if (dropCapture) ReleaseCapture();
}

// Hands activation on from a window that is going away: to its owner if that can be activated,
// else to the frontmost top-level window that can.
void ActivateAnother(HWND leaving) {
    HWND next = nullptr;
    {
        std::lock_guard lock(S().mutex);
        auto usable = [&](HWND h) {
            AssertLayerLocked();
            Window* w = FindLocked(h);
            return w && h != leaving && !w->destroying && (w->style & WS_VISIBLE) &&
                   !(w->style & (WS_DISABLED | WS_MINIMIZE)) && !(w->exStyle & WS_EX_NOACTIVATE);
        };
        Window* w = FindLocked(leaving);
        if (w && w->owner && usable(w->owner)) {
            next = w->owner;
        } else {
            for (HWND h : S().topLevels) {
                Window* o = FindLocked(h);
                // Windows owned by the leaving one are passed over, even if they are in front.
                if (usable(h) && o->owner != leaving) {
                    next = h;
                    break;
                }
            }
        }
    }
    // If nothing qualified, next is null, which leaves no active window and reports the program as
    // deactivated.
    SetActiveWindow(next);
}

}  // namespace platform::ui::detail

using namespace platform::ui;
using namespace platform::ui::detail;

// Makes the window's top-level window active, or none for null, and returns the previous one. The
// state changes first, under the lock; then the old window is told, then the loser of the focus,
// then the new window, so a handler asking GetActiveWindow already sees the new state.
HWND SetActiveWindow(HWND hwnd) {
    HWND old = nullptr;
    HWND lostFocus = nullptr;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        if (hwnd) {
            Window* w = FindLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            hwnd = RootLocked(w)->handle;
        }
        old = s.active;
        // Nothing changes, so no messages go out and the focus stays where it is.
        if (old == hwnd) return old;
        s.active = hwnd;
        // The focus does not stay behind in a window that is no longer active. No new focus is
        // chosen here.
        if (s.focus && old && InSubtreeLocked(old, s.focus)) {
            lostFocus = s.focus;
            s.focus = nullptr;
        }
    }
    // Windows of this thread hear of it at once; those of another thread when that thread next pumps: never
    // waiting for a thread that may itself be waiting for this one.
    if (old && IsWindow(old)) {
        SendNotifyMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendNotifyMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    if (lostFocus && IsWindow(lostFocus)) SendNotifyMessageA(lostFocus, WM_KILLFOCUS, 0, 0);
    if (hwnd) {
        SendNotifyMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendNotifyMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    // The program as a whole: after the window's own activation, so a handler that activates another
    // window (a popup brought to the front) finds the first one's activation complete.
    if (!old && hwnd) NotifyAppActivation(true);
    if (old && !hwnd) NotifyAppActivation(false);
    return old;
}

HWND GetActiveWindow() {
    std::lock_guard lock(S().mutex);
    return S().active;
}

// Also TRUE when the window was active already; only a handle that names no window fails.
BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

// Moves the focus to an enabled window of the calling thread, or clears it for null, activating
// its top-level window first if needed. Returns the previous holder, and null on failure.
HWND SetFocus(HWND hwnd) {
    HWND root = nullptr;
    {
        std::lock_guard lock(S().mutex);
        if (hwnd) {
            Window* w = FindLocked(hwnd);
            if (!w || w->queue != CurrentQueueLocked() || (w->style & WS_DISABLED)) {
                SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            root = RootLocked(w)->handle;
            if (S().active == root) root = nullptr;
        }
    }
    // Activation comes first and outside the lock: it can clear the old focus, and its handlers
    // may set another, which is why the focus is read afresh below.
    if (root) SetActiveWindow(root);
    HWND old = nullptr;
    {
        std::lock_guard lock(S().mutex);
        old = S().focus;
        if (old == hwnd) return old;
        S().focus = hwnd;
    }
    if (old && IsWindow(old)) SendNotifyMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the window, hence the second check. A direct
    // send is possible because the window belongs to this thread, while the old holder may not.
    if (hwnd && IsWindow(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(S().focus);
    // A focus held by another thread's window is reported as null.
    return w && w->queue == CurrentQueueLocked() ? w->handle : nullptr;
}

// Directs mouse messages to one window wherever the pointer is. Null or an unknown handle changes
// nothing, and capturing again for the same window sends no notice.
HWND SetCapture(HWND hwnd) {
    HWND old = nullptr;
    {
        std::lock_guard lock(S().mutex);
        if (!FindLocked(hwnd)) return nullptr;
        old = S().capture;
        S().capture = hwnd;
    }
    if (old && old != hwnd) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old = nullptr;
    {
        std::lock_guard lock(S().mutex);
        old = S().capture;
        S().capture = nullptr;
        // Mouse input goes by underMouse again from now on, so it is refreshed along with any
        // leave notice that is due.
        RefreshMouseLeaveLocked();
    }
    if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard lock(S().mutex);
    return S().capture;
}

// Handles leave tracking, for one window at a time: a new request replaces the earlier one. Query
// and cancel are dealt with before it.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT event) {
    if (!event) return FALSE;
    std::lock_guard lock(S().mutex);
    auto& s = S();
    if (event->dwFlags & TME_QUERY) {
        event->dwFlags = s.mouseTracked ? TME_LEAVE : 0;
        event->hwndTrack = s.mouseTracked;
        return TRUE;
    }
    Window* w = FindLocked(event->hwndTrack);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (event->dwFlags & TME_CANCEL) {
        if ((event->dwFlags & TME_LEAVE) && s.mouseTracked == w->handle) s.mouseTracked = nullptr;
        return TRUE;
    }
    if (event->dwFlags & TME_LEAVE) {
        // Tested afresh, because windows may have moved or appeared since the last mouse message.
        s.underMouse = HitTestLocked(s.cursor);
        if (s.underMouse != w->handle) {
            PostLocked(w, WM_MOUSELEAVE, 0, 0, false);  // the pointer is already elsewhere
        } else {
            s.mouseTracked = w->handle;
        }
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    std::lock_guard lock(S().mutex);
    *point = S().cursor;
    return TRUE;
}

// Posts no WM_MOUSEMOVE, though a tracked window that the pointer leaves still gets its
// WM_MOUSELEAVE.
BOOL SetCursorPos(int x, int y) {
    std::lock_guard lock(S().mutex);
    S().cursor = POINT{x, y};
    RefreshMouseLeaveLocked();
    return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    // System cursors are named by their resource ids; the handle carries the id.
    if (IS_INTRESOURCE(name)) return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
    return nullptr;
}

// The display hook is called only for a real change while the pointer is shown. A shape set while
// it is hidden is kept, and ShowCursor passes it on later. The hook runs with the lock held.
HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard lock(S().mutex);
    HCURSOR old = S().cursorHandle;
    S().cursorHandle = cursor;
    if (old != cursor && S().cursorShowCount >= 0 && Hooks().cursorChanged) Hooks().cursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() {
    std::lock_guard lock(S().mutex);
    return S().cursorHandle;
}

int ShowCursor(BOOL show) {
    std::lock_guard lock(S().mutex);
    const int count = show ? ++S().cursorShowCount : --S().cursorShowCount;
    // The display hides the pointer while the count is negative and shows the current shape again after.
    const bool crossed = show ? count == 0 : count == -1;
    if (crossed && Hooks().cursorChanged)
        Hooks().cursorChanged(count < 0 ? HiddenCursorShape() : S().cursorHandle);
    return count;
}

// Reports only whether the key is down, as of the last input routed, and not the toggle state of
// keys such as Caps Lock.
SHORT GetKeyState(int vk) {
    std::lock_guard lock(S().mutex);
    return (S().keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) {
    return GetKeyState(vk);
}

UINT GetDoubleClickTime() {
    return 500;
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard lock(S().mutex);
    return HitTestLocked(point);
}

// Looks at direct children only, with the point in the parent's client coordinates. A point
// outside the parent gives null, and one that hits no accepted child gives the parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    std::lock_guard lock(S().mutex);
    Window* p = FindLocked(parent);
    if (!p || point.x < 0 || point.y < 0 || point.x >= p->Width() || point.y >= p->Height()) return nullptr;
    for (HWND c : p->children) {
        Window* w = FindLocked(c);
        if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (w->exStyle & WS_EX_TRANSPARENT)) continue;
        // Child rectangles are relative to the parent: for a child at (40, 10), the point (45, 12)
        // is its own (5, 2).
        const int x = point.x - w->rect.left, y = point.y - w->rect.top;
        if (x < 0 || y < 0 || x >= w->Width() || y >= w->Height()) continue;
        if (w->windowRegion && !w->windowRegion->Contains(x, y)) continue;
        return c;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}
// Only hidden children are skipped, so a disabled one can still be returned.
HWND RealChildWindowFromPoint(HWND parent, POINT point) {
    return ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE);
}

namespace platform::ui::headless {

void SetScreenSize(int width, int height) {
    std::lock_guard lock(S().mutex);
    S().screenWidth = width;
    S().screenHeight = height;
}

void MoveMouse(int x, int y) {
    RouteMouse(WM_MOUSEMOVE, POINT{x, y}, 0);
}
void PressButton(UINT downMessage, int x, int y) {
    RouteMouse(downMessage, POINT{x, y}, 0);
}
// The stamp lets double clicks be measured on the display server's clock. A stamped press and an
// unstamped one never pair up.
void PressButtonAt(UINT downMessage, int x, int y, std::uint32_t serverTimeMs) {
    RouteMouse(downMessage, POINT{x, y}, 0, serverTimeMs);
}
void ReleaseButton(UINT upMessage, int x, int y) {
    RouteMouse(upMessage, POINT{x, y}, 0);
}
// Two calls at the same place within 500 ms make a double click on a window whose class has
// CS_DBLCLKS.
void Click(int x, int y) {
    MoveMouse(x, y);
    PressButton(WM_LBUTTONDOWN, x, y);
    ReleaseButton(WM_LBUTTONUP, x, y);
}
void TurnWheel(int delta, int x, int y) {
    RouteMouse(WM_MOUSEWHEEL, POINT{x, y}, static_cast<short>(delta));
}
void PressKey(UINT vk) {
    RouteKey(WM_KEYDOWN, vk);
}
void ReleaseKey(UINT vk) {
    RouteKey(WM_KEYUP, vk);
}
// The cast keeps bytes above 0x7F positive where char is signed: 0xE9 arrives as 233.
void TypeChar(char ch) {
    RouteKey(WM_CHAR, static_cast<unsigned char>(ch));
}
// The key-down carries kKeyCharSent because its character is posted here as a message of its own.
// With vk 0 only the character is sent.
void PressKeyWithChar(UINT vk, unsigned codePoint) {
    if (vk) RouteKey(WM_KEYDOWN, vk, kKeyCharSent);
    RouteKey(WM_CHAR, codePoint);
}
// Sets the key table without posting any message; later mouse messages and GetKeyState see the
// result.
void SetModifierKeys(bool control, bool shift, bool alt) {
    std::lock_guard lock(S().mutex);
    auto& keys = S().keys;
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
}
// Posts one WM_CHAR for each wchar_t of the converted text, with no key-down or key-up around it.
void TypeText(const std::string& utf8) {
    for (const wchar_t c : platform::Utf8ToWide(utf8))
        RouteKey(WM_CHAR, static_cast<WPARAM>(c));
}

}  // namespace platform::ui::headless
