// The "msctls_trackbar32" window class: range, position, line and page sizes, mouse and keyboard moves
// reported to the parent as WM_HSCROLL / WM_VSCROLL, and its drawing into the layer's pixels.
#include "platform/ui/Trackbar.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/ui/detail/ControlSupport.h"

namespace {

// The length is odd, so the thumb has a middle pixel with five on either side; the halves below
// rely on kThumbLength / 2 being 5.
constexpr int kThumbLength = 11;  // along the channel
constexpr int kMargin = 8;        // between the control's ends and the thumb's outermost centres
constexpr int kChannelThickness = 4;

// The values of one trackbar. minimum never exceeds maximum and position lies between them:
// SetRangeEnd and MoveTo, which change these fields, both keep to that.
struct TrackState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int lineSize = 1;
    int pageSize = 20;
    int ticFrequency = 1;
    // The selection's ends, with -1 for none.
    int selStart = -1;
    int selEnd = -1;
    bool dragging = false;
    int grab = 0;  // pointer offset from the thumb's centre while dragging
};

std::mutex gMutex;
std::unordered_map<HWND, TrackState> gTracks;

// Returns a copy, so callers can draw or send messages without holding the lock. A parent told of
// a move may well ask for TBM_GETPOS at once, which takes the same mutex.
TrackState Snapshot(HWND hwnd) {
    std::lock_guard lock(gMutex);
    return gTracks[hwnd];
}

// Runs a change on the state under the lock and passes on its result by value. The change must not
// call Snapshot, Update or anything that sends messages back to the control, because std::mutex
// cannot be locked twice by one thread.
template <typename Change>
auto Update(HWND hwnd, Change change) {
    std::lock_guard lock(gMutex);
    return change(gTracks[hwnd]);
}

bool Vertical(HWND hwnd) {
    return GetWindowLongPtrA(hwnd, GWL_STYLE) & TBS_VERT;
}

// std::clamp needs its bounds in order, which the range's invariant provides.
int Clamped(const TrackState& t, int position) {
    return std::clamp(position, t.minimum, t.maximum);
}

// The thumb's centres at the minimum and the maximum along the control's axis.
std::pair<int, int> Travel(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int length = Vertical(hwnd) ? client.bottom : client.right;
    const int first = kMargin + kThumbLength / 2;
    return {first, std::max(first, length - kMargin - kThumbLength / 2)};
}

// Maps a position to the thumb's centre in proportion to the range. With centres from 13 to 187
// and a range of 0 to 100, position 25 lies at 13 + 174 * 25 / 100 = 56, rounded down.
int CentreOf(HWND hwnd, const TrackState& t, int position) {
    const auto [first, last] = Travel(hwnd);
    const int span = t.maximum - t.minimum;
    // A range of a single value would divide by zero, so the thumb stays at the start.
    if (span <= 0) return first;
    // The product is taken in long long, as pixels times a wide range can exceed an int.
    return first + static_cast<int>(static_cast<long long>(last - first) * (position - t.minimum) / span);
}

// The inverse of CentreOf, rounded to the nearest position by adding half the divisor. Centre 56
// is offset 43, and (43 * 100 + 87) / 174 gives 25 again.
int PositionAt(HWND hwnd, const TrackState& t, int centre) {
    const auto [first, last] = Travel(hwnd);
    if (last <= first) return t.minimum;
    // A pointer dragged past either end counts as being at that end.
    const long long offset = std::clamp(centre, first, last) - first;
    const long long span = t.maximum - t.minimum;
    return t.minimum + static_cast<int>((offset * span + (last - first) / 2) / (last - first));
}

// The rectangle of the thumb, or of the channel, across the control's thickness.
RECT AcrossAxis(HWND hwnd, int from, int to, int thickness) {
    RECT client;
    GetClientRect(hwnd, &client);
    const bool vertical = Vertical(hwnd);
    const int width = vertical ? client.right : client.bottom;
    const int start = (width - thickness) / 2;
    return vertical ? RECT{start, from, start + thickness, to} : RECT{from, start, to, start + thickness};
}

RECT ThumbRect(HWND hwnd, const TrackState& t) {
    RECT client;
    GetClientRect(hwnd, &client);
    // Taking off 8 leaves four pixels on each side of the thumb, enough for the one-pixel gap and
    // three-pixel ticks beside it. Very thin controls keep a thumb of 6.
    const int thickness = std::max(6, int((Vertical(hwnd) ? client.right : client.bottom) - 8));
    const int centre = CentreOf(hwnd, t, t.position);
    // The far edge of a RECT is exclusive, hence the extra 1: centre 56 covers 51 up to 62, which
    // is 11 pixels.
    return AcrossAxis(hwnd, centre - kThumbLength / 2, centre + kThumbLength / 2 + 1, thickness);
}

// The channel reaches from the thumb's outer edge at the minimum to its outer edge at the maximum.
RECT ChannelRect(HWND hwnd) {
    const auto [first, last] = Travel(hwnd);
    return AcrossAxis(hwnd, first - kThumbLength / 2, last + kThumbLength / 2 + 1, kChannelThickness);
}

int AxisOf(HWND hwnd, LPARAM lParam) {
    // These macros keep the sign, which matters while the mouse is captured: left of or above the
    // control the coordinates are negative.
    return Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// Sends a scroll message with the code in the low word and the position in the high word. Only 16
// bits of the position fit, so a parent with a larger range has to read TBM_GETPOS. Call it
// without the lock held, since the parent's handler may send messages back.
void Notify(HWND hwnd, WORD code, int position = 0) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(position)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Moves the thumb to a position (clamped); true when it moved.
bool MoveTo(HWND hwnd, int position, bool redraw = true) {
    const bool moved = Update(
        hwnd, [&](TrackState& t) { return std::exchange(t.position, Clamped(t, position)) != t.position; });
    if (moved && redraw) InvalidateRect(hwnd, nullptr, FALSE);
    return moved;
}

// A key's move: the new position and its notification code, or false for a key the control ignores.
bool KeyMove(const TrackState& t, UINT key, int* position, WORD* code) {
    // The new position may lie outside the range, as MoveTo clamps it. Left and up both lower the
    // value, whichever way the control lies. WM_KEYUP uses the same switch just to tell whether
    // the key is one of these.
    switch (key) {
        case VK_LEFT:
        case VK_UP:
            *position = t.position - t.lineSize, *code = TB_LINEUP;
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            *position = t.position + t.lineSize, *code = TB_LINEDOWN;
            return true;
        case VK_PRIOR:
            *position = t.position - t.pageSize, *code = TB_PAGEUP;
            return true;
        case VK_NEXT:
            *position = t.position + t.pageSize, *code = TB_PAGEDOWN;
            return true;
        case VK_HOME:
            *position = t.minimum, *code = TB_TOP;
            return true;
        case VK_END:
            *position = t.maximum, *code = TB_BOTTOM;
            return true;
        default:
            return false;
    }
}

// The band the ticks take beside the thumb; empty without ticks.
RECT TicksRect(HWND hwnd, const RECT& thumb) {
    if (GetWindowLongPtrA(hwnd, GWL_STYLE) & TBS_NOTICKS) return RECT{};
    RECT client;
    GetClientRect(hwnd, &client);
    return Vertical(hwnd) ? RECT{thumb.right + 1, client.top, thumb.right + 4, client.bottom}
                          : RECT{client.left, thumb.bottom + 1, client.right, thumb.bottom + 4};
}

void DrawTicks(HWND hwnd, HDC dc, const TrackState& t, const RECT& thumb) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    if (style & TBS_NOTICKS) return;
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    auto tick = [&](int position) {
        const int at = CentreOf(hwnd, t, position);
        RECT mark = Vertical(hwnd) ? RECT{thumb.right + 1, at, thumb.right + 4, at + 1}
                                   : RECT{at, thumb.bottom + 1, at + 1, thumb.bottom + 4};
        FillRect(dc, &mark, brush);
    };
    // The two ends are marked whatever the tick frequency.
    tick(t.minimum);
    tick(t.maximum);
    // The frequency must be above 0, or the loop would never advance; TBM_CLEARTICS sets it to 0.
    // A range of 0 to 100 with 30 adds ticks at 30, 60 and 90.
    if ((style & TBS_AUTOTICKS) && t.ticFrequency > 0)
        for (int position = t.minimum + t.ticFrequency; position < t.maximum; position += t.ticFrequency)
            tick(position);
}

// The rectangle comes by value because it is shrunk here: the first fill is left as a one-pixel
// border around the second.
void DrawChannel(HDC dc, RECT channel) {
    FillRect(dc, &channel, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&channel, -1, -1);
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
}

void DrawThumb(HWND hwnd, HDC dc, const TrackState& t, const RECT& thumb) {
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT face = thumb;
    InflateRect(&face, -1, -1);
    // A disabled control shows the plain face even if a drag was under way.
    FillRect(dc, &face,
             GetSysColorBrush(!IsWindowEnabled(hwnd) ? COLOR_BTNFACE
                              : t.dragging           ? COLOR_HIGHLIGHT
                                                     : COLOR_3DLIGHT));
}

// One paint's custom-draw notices to the parent: the answer to the paint's notice says whether the control
// draws at all, whether the parent hears of each part and of the paint's end.
class CustomDrawNotices {
  public:
    CustomDrawNotices(HWND hwnd, HDC dc, UINT state) : m_hwnd(hwnd), m_dc(dc), m_state(state) {}

    // False when the parent drew the whole control itself.
    bool Begin(const RECT& client) {
        m_answer = Send(CDDS_PREPAINT, client, 0, m_state);
        return !(m_answer & CDRF_SKIPDEFAULT);
    }
    // Draws a part unless the parent, asked about it, draws it itself.
    template <typename Draw>
    void Part(DWORD_PTR part, const RECT& rect, UINT state, Draw draw) {
        // The parent is asked about parts only if it requested that in Begin; otherwise each part
        // is drawn by default.
        const LRESULT answer =
            (m_answer & CDRF_NOTIFYITEMDRAW) ? Send(CDDS_ITEMPREPAINT, rect, part, state) : CDRF_DODEFAULT;
        if (!(answer & CDRF_SKIPDEFAULT)) draw();
        // This depends on the answer for this part, not on the one from Begin, and is sent even
        // when the parent drew the part itself.
        if (answer & CDRF_NOTIFYPOSTPAINT) Send(CDDS_ITEMPOSTPAINT, rect, part, state);
    }
    void End(const RECT& client) {
        if (m_answer & CDRF_NOTIFYPOSTPAINT) Send(CDDS_POSTPAINT, client, 0, m_state);
    }

  private:
    LRESULT Send(DWORD stage, const RECT& rect, DWORD_PTR part, UINT state) const {
        NMCUSTOMDRAW notice{};
        notice.dwDrawStage = stage;
        notice.hdc = m_dc;
        notice.rc = rect;
        // Names the part for the item stages; the stages for the whole control pass 0.
        notice.dwItemSpec = part;
        notice.uItemState = state;
        return platform::ui::detail::NotifyParent(m_hwnd, NM_CUSTOMDRAW, notice);
    }

    HWND m_hwnd;
    HDC m_dc;
    UINT m_state;
    LRESULT m_answer = CDRF_DODEFAULT;
};

void Paint(HWND hwnd, HDC dc, const RECT& client) {
    // One copy serves the whole paint, so the parts agree with each other even if the parent
    // changes the control while answering a notice.
    const TrackState t = Snapshot(hwnd);
    const bool focused = GetFocus() == hwnd;
    const UINT state = (focused ? CDIS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : CDIS_DISABLED);
    CustomDrawNotices notices(hwnd, dc, state);
    // A parent that draws everything also gets no focus rectangle and no end notice.
    if (!notices.Begin(client)) return;
    HWND parent = GetParent(hwnd);
    // The parent chooses the background as it does for a static control, and a null answer falls
    // back to the button face. Without a parent the control asks itself, which ends in
    // DefWindowProcA.
    auto background =
        reinterpret_cast<HBRUSH>(SendMessageA(parent ? parent : hwnd, WM_CTLCOLORSTATIC,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
    const RECT channel = ChannelRect(hwnd);
    notices.Part(TBCD_CHANNEL, channel, state, [&] { DrawChannel(dc, channel); });
    const RECT thumb = ThumbRect(hwnd, t);
    // Checked here as well as in DrawTicks, so that the parent is not asked about ticks the
    // control does not have.
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & TBS_NOTICKS))
        notices.Part(TBCD_TICS, TicksRect(hwnd, thumb), state, [&] { DrawTicks(hwnd, dc, t, thumb); });
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & TBS_NOTHUMB))
        notices.Part(TBCD_THUMB, thumb, state | (t.dragging ? CDIS_SELECTED : 0),
                     [&] { DrawThumb(hwnd, dc, t, thumb); });
    // DrawFocusRect inverts pixels, so it comes after the parts and relies on the background
    // having been filled anew in this paint.
    if (focused) DrawFocusRect(dc, &client);
    notices.End(client);
}

// A press on the thumb starts a drag, and one beside it moves by a page. The focus is taken before
// the snapshot, so a change made by focus handlers is seen.
void OnButtonDown(HWND hwnd, LPARAM lParam) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    const TrackState t = Snapshot(hwnd);
    const int at = AxisOf(hwnd, lParam);
    const int centre = CentreOf(hwnd, t, t.position);
    // Capture keeps the moves and the release coming when the pointer leaves the control, and
    // OnButtonUp acts only while it is held.
    SetCapture(hwnd);
    if (std::abs(at - centre) <= kThumbLength / 2) {
        Update(hwnd, [&](TrackState& s) {
            s.dragging = true;
            // Keeps the thumb from jumping to the pointer. Pressed at 59 with the centre at 56 the
            // grab is 3, so a move to 79 puts the centre at 76.
            s.grab = at - centre;
            return 0;
        });
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    // A click on the channel pages towards the pointer.
    const bool up = at < centre;
    // One press moves one page, and holding the button does not repeat it. dragging stays false,
    // so mouse moves until the release are ignored.
    if (MoveTo(hwnd, t.position + (up ? -t.pageSize : t.pageSize)))
        Notify(hwnd, up ? TB_PAGEUP : TB_PAGEDOWN);
}

void OnMouseMove(HWND hwnd, LPARAM lParam) {
    const TrackState t = Snapshot(hwnd);
    if (!t.dragging) return;
    // The grab is taken off first, so this is where the thumb's centre belongs rather than where
    // the pointer is.
    const int position = PositionAt(hwnd, t, AxisOf(hwnd, lParam) - t.grab);
    if (MoveTo(hwnd, position)) Notify(hwnd, TB_THUMBTRACK, position);
}

void OnButtonUp(HWND hwnd) {
    if (GetCapture() != hwnd) return;
    // The flag is read and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED. That
    // handler clears it too, and the drag's final notice would be lost if the order were turned.
    const bool dragged = Update(hwnd, [](TrackState& t) { return std::exchange(t.dragging, false); });
    ReleaseCapture();
    InvalidateRect(hwnd, nullptr, FALSE);
    // The position is read afresh, as the parent may have set another one while handling the
    // drag's notices.
    if (dragged) Notify(hwnd, TB_THUMBPOSITION, Snapshot(hwnd).position);
    Notify(hwnd, TB_ENDTRACK);
}

// Sets one end of the range and pushes the other along if they would cross, then pulls the
// position inside. With 0 to 100 at position 80, a minimum of 150 makes the range 150 to 150 and
// the position 150.
LRESULT SetRangeEnd(HWND hwnd, bool minimum, int value, bool redraw) {
    Update(hwnd, [&](TrackState& t) {
        (minimum ? t.minimum : t.maximum) = value;
        if (t.maximum < t.minimum) (minimum ? t.maximum : t.minimum) = value;
        t.position = Clamped(t, t.position);
        return 0;
    });
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            platform::ui::detail::PaintControl(
                hwnd, [hwnd](HDC dc, const RECT& client) { Paint(hwnd, dc, client); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            // In a dialog this brings the arrow keys to the control instead of moving the focus.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            OnButtonDown(hwnd, lParam);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(hwnd, lParam);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(hwnd);
            return 0;
        case WM_CAPTURECHANGED:
            // Capture taken away by another window ends the drag without a final notice, and the
            // thumb stays where it was.
            Update(hwnd, [](TrackState& t) { return t.dragging = false; });
            return 0;
        case WM_KEYDOWN: {
            int position = 0;
            WORD code = 0;
            // Keys the control does not use go on to DefWindowProcA.
            if (!KeyMove(Snapshot(hwnd), static_cast<UINT>(wParam), &position, &code)) break;
            if (MoveTo(hwnd, position)) Notify(hwnd, code);
            return 0;
        }
        case WM_KEYUP: {
            int position = 0;
            WORD code = 0;
            // The end of tracking is reported for each key the control uses, whether or not the
            // press moved the thumb.
            if (KeyMove(Snapshot(hwnd), static_cast<UINT>(wParam), &position, &code))
                Notify(hwnd, TB_ENDTRACK);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            // The focus rectangle and the thumb's colour depend on these states.
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case TBM_GETPOS:
            return Snapshot(hwnd).position;
        case TBM_GETRANGEMIN:
            return Snapshot(hwnd).minimum;
        case TBM_GETRANGEMAX:
            return Snapshot(hwnd).maximum;
        case TBM_SETPOS:
            // Sets the position without telling the parent, so a parent may do this from its own
            // scroll handler without starting a loop.
            MoveTo(hwnd, static_cast<int>(lParam), wParam != 0);
            return 0;
        case TBM_SETRANGE:
            // The first call does not redraw, so the two steps cause at most one repaint. Both
            // ends are signed 16-bit values here; wider ranges need TBM_SETRANGEMIN and
            // TBM_SETRANGEMAX.
            SetRangeEnd(hwnd, true, static_cast<short>(LOWORD(lParam)), false);
            return SetRangeEnd(hwnd, false, static_cast<short>(HIWORD(lParam)), wParam != 0);
        case TBM_SETRANGEMIN:
        case TBM_SETRANGEMAX:
            return SetRangeEnd(hwnd, message == TBM_SETRANGEMIN, static_cast<int>(lParam), wParam != 0);
        case TBM_SETLINESIZE:
            // Returns the former size, as does TBM_SETPAGESIZE.
            return Update(hwnd, [&](TrackState& t) { return std::exchange(t.lineSize, int(lParam)); });
        case TBM_GETLINESIZE:
            return Snapshot(hwnd).lineSize;
        case TBM_SETPAGESIZE:
            return Update(hwnd, [&](TrackState& t) { return std::exchange(t.pageSize, int(lParam)); });
        case TBM_GETPAGESIZE:
            return Snapshot(hwnd).pageSize;
        case TBM_SETTICFREQ:
            // The frequency shows only with TBS_AUTOTICKS, which DrawTicks checks.
            Update(hwnd, [&](TrackState& t) { return t.ticFrequency = int(wParam); });
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case TBM_CLEARTICS:
            Update(hwnd, [](TrackState& t) { return t.ticFrequency = 0; });
            if (wParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case TBM_SETSEL:
            Update(hwnd, [&](TrackState& t) {
                t.selStart = static_cast<short>(LOWORD(lParam));
                return t.selEnd = static_cast<short>(HIWORD(lParam));
            });
            return 0;
        case TBM_CLEARSEL:
            Update(hwnd, [](TrackState& t) { return t.selStart = t.selEnd = -1; });
            return 0;
        case TBM_GETSELSTART:
            return Snapshot(hwnd).selStart;
        case TBM_GETSELEND:
            return Snapshot(hwnd).selEnd;
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT:
            // A null pointer is skipped. The rectangles come from the functions Paint uses, so
            // they match what is drawn.
            if (auto* rect = reinterpret_cast<RECT*>(lParam))
                *rect = message == TBM_GETTHUMBRECT ? ThumbRect(hwnd, Snapshot(hwnd)) : ChannelRect(hwnd);
            return 0;
        case WM_NCDESTROY: {
            std::lock_guard lock(gMutex);
            // Frees the state with the window's last message; the lock is released on leaving the
            // block, before DefWindowProcA.
            gTracks.erase(hwnd);
            break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

namespace platform::ui {

void RegisterTrackbarClass() {
    detail::RegisterControlClass(TRACKBAR_CLASSA, &TrackbarProc, CS_PARENTDC, 0, IDC_ARROW);
}

}  // namespace platform::ui

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The window class has to be registered before CreateEx can name it.
    platform::ui::RegisterControlClasses();
    return CreateEx(0, TRACKBAR_CLASSA, "", style | WS_CHILD, rect, parent, id);
}
