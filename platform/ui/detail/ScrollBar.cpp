// Scroll information of windows and the "ScrollBar" window class.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/ui/AfxControls.h"
#include "platform/ui/detail/ControlSupport.h"

namespace {

constexpr const char* kScrollBarClass = "ScrollBar";

// A new bar runs from 0 to 100. A page of 0 means none was set, and the thumb is then as long as
// the bar is thick.
struct BarInfo {
    int minPos = 0;
    int maxPos = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
};

// pos is the set position, while trackPos follows the thumb during a drag. Dragging alone does not
// change pos.
struct BarState {
    BarInfo bars[3];  // SB_HORZ, SB_VERT, SB_CTL
    bool dragging = false;
    int grab = 0;  // pointer offset from the thumb's start while dragging
};

std::mutex gMutex;
std::unordered_map<HWND, BarState> gBars;

// Creates the entry on first use. The lock covers the lookup only, not the use of the returned
// reference. Adding other windows leaves that reference valid, but WM_NCDESTROY erases the entry,
// so it must not be used after that.
BarState& StateOf(HWND hwnd) {
    std::lock_guard lock(gMutex);
    return gBars[hwnd];
}

BarInfo* InfoOf(HWND hwnd, int bar) {
    // Checking the window first keeps a dead handle from getting a new entry.
    if (!IsWindow(hwnd) || bar < SB_HORZ || bar > SB_CTL) return nullptr;
    return &StateOf(hwnd).bars[bar];
}

// The highest position the page allows.
int TopPosition(const BarInfo& b) {
    // With range 0..100 and page 10 the top is 91, where the page shows 91 to 100. Without a page
    // it is 100.
    const int span = b.page ? static_cast<int>(b.page) - 1 : 0;
    return std::max(b.minPos, b.maxPos - span);
}

bool Vertical(HWND hwnd) {
    return GetWindowLongPtrA(hwnd, GWL_STYLE) & SBS_VERT;
}

// The thumb's start and length along the control's axis.
std::pair<int, int> Thumb(HWND hwnd, const BarInfo& b, int position) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int length = Vertical(hwnd) ? client.bottom : client.right;
    const int thickness = Vertical(hwnd) ? client.right : client.bottom;
    const int range = b.maxPos - b.minPos + 1;
    // The thumb takes the share of the track that the page has of the range. On a track of 200
    // with range 0..99 and page 25 it is 50 long, and position 30 starts at 150 * 30 / 75 = 60.
    // The products are 64-bit so that large ranges do not overflow.
    int thumb =
        b.page ? static_cast<int>(static_cast<long long>(length) * b.page / std::max(1, range)) : thickness;
    // The lower limit is itself capped by the track, since clamp needs its bounds in order.
    thumb = std::clamp(thumb, std::min(8, length), length);
    const int travel = TopPosition(b) - b.minPos;
    const int start =
        travel > 0 ? static_cast<int>(static_cast<long long>(length - thumb) * (position - b.minPos) / travel)
                   : 0;
    return {start, thumb};
}

// The message is sent, not posted, so the parent may set a new position before this returns. Only
// the low 16 bits of pos fit; during a drag the full value is available from GetScrollInfo with
// SIF_TRACKPOS.
void Notify(HWND hwnd, WORD code, int pos) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

int AxisOf(HWND hwnd, LPARAM lParam) {
    return Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

void Paint(HWND hwnd, HDC dc, const RECT& client) {
    const BarInfo& b = StateOf(hwnd).bars[SB_CTL];
    HWND parent = GetParent(hwnd);
    // The parent may supply the track's brush. A bar without a parent asks itself, and a null
    // answer falls back to the system colour.
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageA(parent ? parent : hwnd, WM_CTLCOLORSCROLLBAR,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_SCROLLBAR));
    const auto [start, length] = Thumb(hwnd, b, StateOf(hwnd).dragging ? b.trackPos : b.pos);
    RECT thumb = client;
    if (Vertical(hwnd)) {
        thumb.top = start;
        thumb.bottom = start + length;
    } else {
        thumb.left = start;
        thumb.right = start + length;
    }
    FillRect(dc, &thumb, GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_BTNSHADOW : COLOR_BTNFACE));
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            platform::ui::detail::PaintControl(
                hwnd, [hwnd](HDC dc, const RECT& client) { Paint(hwnd, dc, client); });
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only cause flicker.
            return 1;
        case WM_LBUTTONDOWN: {
            BarState& s = StateOf(hwnd);
            const BarInfo& b = s.bars[SB_CTL];
            const auto [start, length] = Thumb(hwnd, b, b.pos);
            const int at = AxisOf(hwnd, lParam);
            // Capture brings the button's release here even when the pointer has left the bar;
            // WM_LBUTTONUP ignores a release without it.
            SetCapture(hwnd);
            // A click beside the thumb only tells the parent, which has to set the new position
            // itself.
            if (at < start) {
                Notify(hwnd, SB_PAGEUP, 0);
            } else if (at >= start + length) {
                Notify(hwnd, SB_PAGEDOWN, 0);
            } else {
                s.dragging = true;
                // Remembering where the thumb was gripped keeps it from jumping to the pointer on
                // the first move.
                s.grab = at - start;
                s.bars[SB_CTL].trackPos = b.pos;
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            BarState& s = StateOf(hwnd);
            if (!s.dragging) return 0;
            BarInfo& b = s.bars[SB_CTL];
            RECT client;
            GetClientRect(hwnd, &client);
            const int length = Vertical(hwnd) ? client.bottom : client.right;
            const int thumb = Thumb(hwnd, b, b.pos).second;
            const int travel = TopPosition(b) - b.minPos;
            // At least 1, because a thumb filling the track leaves no room and the division below
            // needs a divisor.
            const int room = std::max(1, length - thumb);
            const int start = std::clamp(AxisOf(hwnd, lParam) - s.grab, 0, room);
            // The reverse of Thumb's calculation, rounded to the nearest position. With room 150
            // and travel 75, start 60 gives 30 and start 61, which is 30.5, gives 31.
            const int position =
                b.minPos + static_cast<int>((static_cast<long long>(start) * travel + room / 2) / room);
            if (position != b.trackPos) {
                // Stored before the parent is told, so that it reads the new value if it asks for
                // SIF_TRACKPOS. Moves that stay on the same position send nothing.
                b.trackPos = position;
                InvalidateRect(hwnd, nullptr, FALSE);
                Notify(hwnd, SB_THUMBTRACK, position);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            if (GetCapture() != hwnd) return 0;
            BarState& s = StateOf(hwnd);
            // Read and cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED,
            // which clears the flag as well.
            const bool dragged = std::exchange(s.dragging, false);
            ReleaseCapture();
            if (dragged) Notify(hwnd, SB_THUMBPOSITION, s.bars[SB_CTL].trackPos);
            Notify(hwnd, SB_ENDSCROLL, 0);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture ends a drag without an SB_THUMBPOSITION.
            StateOf(hwnd).dragging = false;
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        // The SBM messages go through the public functions, so limits are applied in one place.
        case SBM_SETSCROLLINFO:
            return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam),
                                 static_cast<BOOL>(wParam));
        case SBM_GETSCROLLINFO:
            return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
        case SBM_SETPOS:
            return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
        case SBM_GETPOS:
            return GetScrollPos(hwnd, SB_CTL);
        case SBM_SETRANGE:
            return SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
        case SBM_GETRANGE:
            return GetScrollRange(hwnd, SB_CTL, reinterpret_cast<LPINT>(wParam),
                                  reinterpret_cast<LPINT>(lParam));
        case WM_NCDESTROY: {
            std::lock_guard lock(gMutex);
            // Dropping the entry means a later window given the same handle starts with the
            // defaults.
            gBars.erase(hwnd);
            break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    BarInfo* b = InfoOf(hwnd, bar);
    if (!b || !info) return 0;
    // The order matters: the page is limited by the new range, and the position by both. An
    // inverted range shrinks to nMin alone.
    if (info->fMask & SIF_RANGE) {
        b->minPos = info->nMin;
        b->maxPos = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        b->page = std::min<UINT>(info->nPage, static_cast<UINT>(b->maxPos - b->minPos + 1));
    if (info->fMask & SIF_POS) b->pos = info->nPos;
    // Done even without SIF_POS, since a new range or page can leave the old position too high.
    // With range 0..100, setting page 30 moves position 80 to 71.
    b->pos = std::clamp(b->pos, b->minPos, TopPosition(*b));
    // Only the control is repainted here; for a window's own bars the values are just stored.
    if (redraw && bar == SB_CTL) InvalidateRect(hwnd, nullptr, FALSE);
    return b->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    const BarInfo* b = InfoOf(hwnd, bar);
    if (!b || !info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->minPos;
        info->nMax = b->maxPos;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b->page;
    if (info->fMask & SIF_POS) info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = bar == SB_CTL && StateOf(hwnd).dragging ? b->trackPos : b->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    BarInfo* b = InfoOf(hwnd, bar);
    if (!b) return 0;
    const int previous = b->pos;
    // Going through SetScrollInfo limits the position, while the caller gets the one from before
    // the change.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    const BarInfo* b = InfoOf(hwnd, bar);
    return b ? b->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (!InfoOf(hwnd, bar)) return FALSE;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    const BarInfo* b = InfoOf(hwnd, bar);
    if (!b) return FALSE;
    // Either pointer may be null when only one end is wanted.
    if (minPos) *minPos = b->minPos;
    if (maxPos) *maxPos = b->maxPos;
    return TRUE;
}

namespace platform::ui {

void RegisterScrollBarClass() {
    detail::RegisterControlClass(kScrollBarClass, &ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_ARROW);
}

}  // namespace platform::ui

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The window class has to be registered before CreateEx can name it.
    platform::ui::RegisterControlClasses();
    return CreateEx(0, kScrollBarClass, "", style | WS_CHILD, rect, parent, id);
}
