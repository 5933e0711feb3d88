// The skinned scroll bar: geometry, mouse handling with press-and-hold repeat, and painting from the images.
#include "shell/skin/SkinScrollBar.h"

#include <algorithm>

#include "media/files/bmp/FileBMP.h"
#include "media/image/BlockDrawing.h"
#include "shell/skin/SkinImageStretch.h"

namespace {

constexpr int kArrowAcross = 17;
constexpr int kVerticalArrowLength = 24;
// On a vertical bar this is less than the arrow length of 24, so at each end 7 pixels of the
// thumb's track lie under an arrow. PartAt tests the arrows first and OnPaint draws them last, so
// both give the overlap to the arrow.
constexpr int kThumbOrigin = 17;  // the thumb's track starts this far from the client start
constexpr UINT kDelayMs = 300;
constexpr UINT kRepeatMs = 100;

// The rectangle takes the client's full extent across the axis; start and length count along it
// from the client's top or left edge.
RECT AlongAxis(bool vertical, const RECT& client, int start, int length) {
    return vertical ? RECT{client.left, client.top + start, client.right, client.top + start + length}
                    : RECT{client.left + start, client.top, client.left + start + length, client.bottom};
}

}  // namespace

// With the range 0 to 100 and a page of 10 the last position is 100 - 9 = 91. A page of 0 or 1
// takes nothing off. The arithmetic is in long long because a huge page or an extreme range would
// overflow an int.
int ClampScrollPosition(int position, int minimum, int maximum, UINT page) {
    const long long last =
        static_cast<long long>(maximum) - std::max<long long>(static_cast<long long>(page) - 1, 0);
    // A page larger than the range puts last below minimum. It is raised to minimum first, because
    // std::clamp needs a low bound that is not above the high one.
    return static_cast<int>(std::clamp<long long>(position, minimum, std::max<long long>(last, minimum)));
}

// The arrows are filled in before the first return, so a disabled bar or one without a usable
// track still gets its arrow rectangles, with the thumb left empty.
SkinScrollBarGeometry ComputeSkinScrollBarGeometry(const RECT& client, bool vertical, int minimum,
                                                   int maximum, UINT page, int position, bool enabled) {
    SkinScrollBarGeometry g;
    if (vertical) {
        g.first =
            RECT{client.left, client.top, client.left + kArrowAcross, client.top + kVerticalArrowLength};
        g.second = RECT{client.left, client.bottom - kVerticalArrowLength, client.left + kArrowAcross,
                        client.bottom};
    } else {
        g.first = RECT{client.left, client.top, client.left + kArrowAcross, client.top + kArrowAcross};
        g.second = RECT{client.right - kArrowAcross, client.top, client.right, client.top + kArrowAcross};
    }
    if (!enabled) return g;
    const int clientLength = vertical ? client.bottom - client.top : client.right - client.left;
    const int track = clientLength - 2 * kThumbOrigin;
    // Both ends count, so 0 to 100 makes 101 positions; long long keeps the full int range from
    // overflowing.
    const long long n = static_cast<long long>(maximum) - minimum + 1;
    if (track <= 0 || n <= 0) return g;
    if (n <= static_cast<long long>(page)) {
        // Nothing to scroll: the thumb covers the whole track less one pixel.
        g.thumb = AlongAxis(vertical, client, kThumbOrigin, track - 1);
        return g;
    }
    int thumb = GetSystemMetrics(SM_CXHTHUMB);
    // The thumb takes the page's share of the track. A client length of 236 leaves a track of 202,
    // and a page of 10 out of 101 positions gives 10 * 202 / 101 = 20 pixels. A share below 9
    // becomes 8, so that there is still something to grab. Without a page the system's thumb size
    // is used.
    if (page != 0) {
        const int scaled = MulDiv(static_cast<int>(page), track, static_cast<int>(n));
        thumb = scaled < 9 ? 8 : scaled;
    }
    if (thumb >= track) return g;  // no room for a thumb
    // The page is smaller than n here, so the divisor is positive. In the same example 182 pixels
    // are free for 91 steps: position 45 moves the thumb by 90, to 107, and position 91 puts it at
    // the track's end.
    const int offset = MulDiv(position - minimum, track - thumb, static_cast<int>(n - page));
    g.thumb = AlongAxis(vertical, client, kThumbOrigin + std::clamp(offset, 0, track - thumb), thumb);
    return g;
}

// The bar handles the scroll messages itself: Notify and the thumb drag address them to the bar's
// own window, and OnScroll hands them on to the owner.
BEGIN_MESSAGE_MAP(CSkinScrollBar, CScrollBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_VSCROLL, OnScroll)
ON_MESSAGE(WM_HSCROLL, OnScroll)
END_MESSAGE_MAP()

CSkinScrollBar::~CSkinScrollBar() {
    // The window goes while this class's members still exist; in a base class destructor its
    // messages would no longer be dispatched to this class.
    DestroyWindow();
}

BOOL CSkinScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The bases select the image groups for the direction and must be set before SetLooks adds the
    // looks to them. LoadSkin fills only the vertical groups, so a horizontal bar needs its images
    // through SetImage.
    m_vertical = (style & SBS_VERT) != 0;
    m_firstBase = m_vertical ? 0 : 8;
    m_secondBase = m_vertical ? 4 : 12;
    m_thumbBase = m_vertical ? 22 : 16;
    SetLooks(kNormal, kNormal, kNormal);
    return CWnd::Create(AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW)), "", style | WS_CHILD, rect,
                        parent, id);
}

void CSkinScrollBar::SetImage(int slot, std::unique_ptr<CDIB> image) {
    if (slot < 0 || slot >= kImageSlots) return;
    // The slot's former image is freed here. Painting reads m_images, whose pointers can also be
    // borrowed from another slot, as LoadSkin does.
    m_owned[slot] = std::move(image);
    m_images[slot] = m_owned[slot].get();
}

void CSkinScrollBar::LoadSkin(const std::string& folder) {
    struct File {
        const char* suffix;
        int slot;
    };
    static constexpr File kFiles[] = {
        {".bi", 21},
        {"up_normal.bi", 0},
        {"up_highlight.bi", 1},
        {"up_down.bi", 2},
        {"up_disable.bi", 3},
        {"down_normal.bi", 4},
        {"down_highlight.bi", 5},
        {"DOWN_down.bi", 6},
        {"DOWN_disable.bi", 7},
        {"Slider_normal.bi", 22},
        {"Slider_highlight.bi", 23},
        {"Slider_down.bi", 24},
        {"Slider_disable.bi", 25},
    };
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    // Each listed slot is assigned again, so a second call overwrites the pointers borrowed by the
    // first one before the borrowing below starts afresh.
    for (const File& f : kFiles)
        SetImage(f.slot, LoadBmpToDib((base + "scrollv" + f.suffix).c_str()));
    // A missing look borrows its group's normal image (not owned).
    for (int group : {0, 4, 22})
        for (int look = 1; look <= 3; ++look)
            if (!m_images[group + look]) m_images[group + look] = m_images[group];
    // The caches are matched by source pointer, and a new image can land at the address of a freed
    // one. Clearing the sources forces both to be stretched again.
    m_trackCacheSource = m_thumbCacheSource = nullptr;
}

BOOL CSkinScrollBar::SetScrollInfo(LPCSCROLLINFO info) {
    if (!info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        m_minimum = std::min(info->nMin, info->nMax);
        m_maximum = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) m_page = info->nPage;
    if (info->fMask & SIF_POS) m_position = info->nPos;
    // Clamping comes after all parts are taken in, so a new range or page alone also corrects the
    // position: with a page of 10, position 91 drops to 41 when the range shrinks from 0-100 to
    // 0-50.
    m_position = ClampScrollPosition(m_position, m_minimum, m_maximum, m_page);
    Repaint();
    return TRUE;
}

// Fills in all five values whatever fMask asks for. The track position is the one stored by the
// latest thumb press or drag.
BOOL CSkinScrollBar::GetScrollInfo(LPSCROLLINFO info) const {
    if (!info) return FALSE;
    info->nMin = m_minimum;
    info->nMax = m_maximum;
    info->nPage = m_page;
    info->nPos = m_position;
    info->nTrackPos = m_trackPosition;
    return TRUE;
}

// Sends no scroll message, so the owner can call it from its own scroll handler without starting a
// loop.
int CSkinScrollBar::SetScrollPos(int position) {
    const int previous = m_position;
    m_position = ClampScrollPosition(position, m_minimum, m_maximum, m_page);
    if (m_hWnd && IsWindowVisible()) Repaint();
    return previous;
}

// Without a window the client rectangle is empty and the bar counts as disabled, so there is no
// thumb.
SkinScrollBarGeometry CSkinScrollBar::Geometry() const {
    RECT client{};
    if (m_hWnd) GetClientRect(&client);
    return ComputeSkinScrollBarGeometry(client, m_vertical, m_minimum, m_maximum, m_page, m_position,
                                        m_hWnd && IsWindowEnabled());
}

CSkinScrollBar::Part CSkinScrollBar::PartAt(CPoint p) const {
    const SkinScrollBarGeometry g = Geometry();
    RECT client{};
    GetClientRect(&client);
    if (!PtInRect(&client, p)) return kNone;
    if (PtInRect(&g.first, p)) return kFirst;
    if (PtInRect(&g.second, p)) return kSecond;
    if (PtInRect(&g.thumb, p)) return kThumb;
    return kTrack;
}

// Looks are offsets of 0 to 3 within a group, so a caller that keeps a part's look passes its slot
// less the base. Repainting is left to the caller.
void CSkinScrollBar::SetLooks(int first, int second, int thumb) {
    m_firstImage = m_firstBase + first;
    m_secondImage = m_secondBase + second;
    m_thumbImage = m_thumbBase + thumb;
}

// The message is sent, not posted, so the owner has handled it when this returns. The position is
// not changed here: the owner has to answer with SetScrollInfo or SetScrollPos, or the thumb stays
// where it is.
void CSkinScrollBar::Notify(UINT code) {
    SendMessage(m_vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CSkinScrollBar::OnScroll(WPARAM wParam, LPARAM lParam) {
    // Only messages that carry a control handle are forwarded. The owner is a plain handle that
    // may outlive its window, hence the IsWindow test.
    if (lParam && m_owner && ::IsWindow(m_owner))
        ::SendMessageA(m_owner, m_vertical ? WM_VSCROLL : WM_HSCROLL, wParam,
                       reinterpret_cast<LPARAM>(m_hWnd));
    Repaint();
    return 0;
}

void CSkinScrollBar::OnLButtonDown(UINT, CPoint point) {
    const Part part = PartAt(point);
    if (part == kNone) return;
    // The bar keeps the mouse until the button comes up, wherever that is, so a press always ends.
    SetCapture();
    if (part == kThumb) {
        const SkinScrollBarGeometry g = Geometry();
        m_dragging = true;
        m_moved = false;
        m_dragStart = m_dragAt = Along(point);
        // Keeps the grabbed spot of the thumb under the cursor: a thumb starting at 107 and
        // pressed at 112 gives an offset of 5. This branch returns before the timer is set, since
        // a drag does not repeat.
        m_grabOffset = Along(point) - (m_vertical ? g.thumb.top : g.thumb.left);
        m_trackPosition = m_position;
        SetLooks(m_firstImage - m_firstBase, m_secondImage - m_secondBase, kDown);
        Repaint();
        return;
    }
    if (part == kFirst) {
        SetLooks(kDown, m_secondImage - m_secondBase, m_thumbImage - m_thumbBase);
        Notify(SB_LINEUP);
    } else if (part == kSecond) {
        SetLooks(m_firstImage - m_firstBase, kDown, m_thumbImage - m_thumbBase);
        Notify(SB_LINEDOWN);
    } else {
        const RECT thumb = Geometry().thumb;
        // Both page codes are nonzero, so 0 can stand for "not paging". The side of the thumb that
        // was pressed decides the direction for the whole press.
        m_repeatCode = Along(point) < (m_vertical ? thumb.top : thumb.left) ? SB_PAGEUP : SB_PAGEDOWN;
        Notify(m_repeatCode);
    }
    SetTimer(kDelayTimer, kDelayMs);
    Repaint();
}

void CSkinScrollBar::OnTimer(UINT_PTR id) {
    // The first tick only swaps the delay for the faster timer, so the first repeat comes about
    // 300 + 100 = 400 ms after the press.
    if (id == kDelayTimer) {
        KillTimer(kDelayTimer);
        SetTimer(kRepeatTimer, kRepeatMs);
        return;
    }
    if (id != kRepeatTimer) return;
    // A held arrow is known only by its down look. Once a mouse move has replaced that look and no
    // page code is set, the last branch ends the timer.
    if (m_firstImage == m_firstBase + kDown) {
        Notify(SB_LINEUP);
    } else if (m_secondImage == m_secondBase + kDown) {
        Notify(SB_LINEDOWN);
    } else if (m_repeatCode) {
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        RECT client;
        GetClientRect(&client);
        if (!PtInRect(&client, cursor)) return;  // waits until the cursor comes back
        const RECT thumb = Geometry().thumb;
        const int at = m_vertical ? cursor.y : cursor.x;
        // The thumb is measured anew on each tick, as the owner may have moved it. Paging up with
        // the cursor at 60 ends when the thumb's top is at 60 or less, so the thumb does not run
        // past the cursor.
        const bool reached = m_repeatCode == SB_PAGEUP ? (m_vertical ? thumb.top : thumb.left) <= at
                                                       : (m_vertical ? thumb.bottom : thumb.right) >= at;
        if (reached)
            StopRepeating();
        else
            Notify(m_repeatCode);
    } else {
        KillTimer(kRepeatTimer);
    }
}

void CSkinScrollBar::StopRepeating() {
    // The button can come up during the delay or during the repeats, so both timers are stopped.
    KillTimer(kDelayTimer);
    KillTimer(kRepeatTimer);
    m_repeatCode = 0;
}

void CSkinScrollBar::OnMouseMove(UINT flags, CPoint point) {
    if (m_dragging && (flags & MK_LBUTTON)) {
        RECT client;
        GetClientRect(&client);
        const int at = Along(point);
        const int start = m_vertical ? client.top + kVerticalArrowLength : client.left + kArrowAcross;
        const int end = m_vertical ? client.bottom - kArrowAcross : client.right - kArrowAcross;
        const int movement = at - m_dragAt;
        m_dragAt = at;
        // With the cursor over an arrow or beyond the bar the position stays as it is, but the
        // repaint below still runs.
        if (at >= start && at <= end && movement != 0) {
            const SkinScrollBarGeometry g = Geometry();
            const int thumbLength = m_vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
            const int trackLength =
                (m_vertical ? client.bottom - client.top - 48 : client.right - client.left - 34);
            const int span = trackLength - thumbLength;
            const int range = m_maximum - static_cast<int>(m_page) - m_minimum + 1;
            if (span > 0 && range > 0) {
                // Turns the thumb's start back into a position. On a horizontal bar 236 wide with
                // a thumb of 20, span is 182 and range 91, so a thumb start 90 pixels into the
                // track gives position 45.
                const int wanted =
                    ClampScrollPosition(m_minimum + MulDiv(at - m_grabOffset - kThumbOrigin, range, span),
                                        m_minimum, m_maximum, m_page);
                // The position may only change in the direction the mouse moved, so rounding
                // cannot make the list step back against the drag.
                if ((movement > 0 && wanted > m_position) || (movement < 0 && wanted < m_position)) {
                    m_position = m_trackPosition = wanted;
                    m_moved = true;
                    // The high word holds only the low 16 bits of the position; GetScrollInfo
                    // returns it in full.
                    PostMessage(m_vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, wanted),
                                reinterpret_cast<LPARAM>(m_hWnd));
                }
            }
        }
        // Needed even when the position is unchanged, because the dragged thumb is painted at the
        // cursor and not at its position.
        Repaint();
        return;
    }
    // One request yields one WM_MOUSELEAVE, so the flag is cleared there and the next move asks
    // again.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_trackingLeave = TrackMouseEvent(&tme) != FALSE;
    }
    const Part part = PartAt(point);
    const int first = m_firstImage - m_firstBase, second = m_secondImage - m_secondBase;
    const int thumb = m_thumbImage - m_thumbBase;
    auto look = [&](int current, bool over, bool ownHighlight) {
        if (current == kDisabled) return current;
        return over && ownHighlight ? static_cast<int>(kHighlight) : static_cast<int>(kNormal);
    };
    // m_images would not do here: it is also set when the slot merely borrows the normal image,
    // and then a highlight would change nothing on screen.
    const bool thumbHasOwnHighlight = m_owned[m_thumbBase + kHighlight] != nullptr;
    const int firstLook = look(first, part == kFirst, true), secondLook = look(second, part == kSecond, true);
    const int thumbLook = look(thumb, part == kThumb, thumbHasOwnHighlight);
    if (firstLook != first || secondLook != second || thumbLook != thumb) {
        SetLooks(firstLook, secondLook, thumbLook);
        Repaint();
    }
}

void CSkinScrollBar::OnMouseLeave() {
    m_trackingLeave = false;
    if (m_dragging) return;
    SetLooks(m_firstImage == m_firstBase + kDisabled ? kDisabled : kNormal,
             m_secondImage == m_secondBase + kDisabled ? kDisabled : kNormal,
             m_thumbImage == m_thumbBase + kDisabled ? kDisabled : kNormal);
    Repaint();
}

void CSkinScrollBar::OnLButtonUp(UINT, CPoint) {
    if (GetCapture() == this) ReleaseCapture();
    StopRepeating();
    // From here on PaintedThumb returns the computed rectangle, so the thumb snaps from the cursor
    // to the place of its position.
    m_dragging = false;
    auto up = [](int look) { return look == kDown ? static_cast<int>(kHighlight) : look; };
    SetLooks(up(m_firstImage - m_firstBase), up(m_secondImage - m_secondBase),
             up(m_thumbImage - m_thumbBase));
    Repaint();
}

RECT CSkinScrollBar::PaintedThumb(const SkinScrollBarGeometry& g) const {
    if (!m_dragging || IsRectEmpty(&g.thumb)) return g.thumb;
    RECT client;
    GetClientRect(&client);
    const int length = m_vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
    const int trackEnd = (m_vertical ? client.bottom : client.right) - kThumbOrigin;
    // The inner std::max keeps the upper bound from falling below the lower one when the thumb is
    // as long as the track.
    const int start =
        std::clamp(m_dragAt - m_grabOffset, kThumbOrigin, std::max(kThumbOrigin, trackEnd - length));
    return AlongAxis(m_vertical, client, start, length);
}

void CSkinScrollBar::Repaint() {
    if (!m_hWnd) return;
    Invalidate(FALSE);
    // Paints at once instead of waiting for the queue to empty, so the bar keeps up during drags
    // and repeats.
    UpdateWindow();
}

void CSkinScrollBar::OnPaint() {
    // Created before any return, because it validates the update region; without it Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    const bool enabled = IsWindowEnabled() != FALSE;
    CDIB* track = Image(m_vertical ? kVerticalTrack : kHorizontalTrack);
    CDIB* first = Image(enabled ? m_firstImage : m_firstBase + kDisabled);
    CDIB* second = Image(enabled ? m_secondImage : m_secondBase + kDisabled);
    CDIB* thumb = Image(m_thumbImage);
    // The bar is drawn only with a full set of images; the thumb image is required even when no
    // thumb will be shown.
    if (!IsWindowVisible() || !track || !first || !second || !thumb) return;
    RECT client;
    GetClientRect(&client);
    const int length = m_vertical ? client.bottom - client.top : client.right - client.left;
    if (length <= 0) return;
    const int trackSide = m_vertical ? track->height : track->width;
    // Stretched again only when the image or the bar's length changes. A failed stretch leaves the
    // cache null, so the next paint tries again.
    if (m_trackCacheSource != track || !m_trackCache ||
        (m_vertical ? m_trackCache->height : m_trackCache->width) != length) {
        m_trackCache = StretchSkinImage(track, !m_vertical, length, trackSide / 2);
        m_trackCacheSource = track;
    }
    if (!m_trackCache) return;
    HDC hdc = dc.GetSafeHdc();
    DrawBlockToDC(m_trackCache.get(), nullptr, hdc, 0, 0);
    const SkinScrollBarGeometry g = Geometry();
    if (enabled && !IsRectEmpty(&g.thumb)) {
        const RECT at = PaintedThumb(g);
        const int thumbLength = m_vertical ? at.bottom - at.top : at.right - at.left;
        // The thumb's length follows the range and page, so this cache is also rebuilt after those
        // change.
        if (m_thumbCacheSource != thumb || !m_thumbCache ||
            (m_vertical ? m_thumbCache->height : m_thumbCache->width) != thumbLength) {
            m_thumbCache = StretchSkinImage(thumb, !m_vertical, thumbLength,
                                            (m_vertical ? thumb->height : thumb->width) / 2);
            m_thumbCacheSource = thumb;
        }
        if (m_thumbCache) DrawBlockToDC(m_thumbCache.get(), nullptr, hdc, at.left, at.top);
    }
    // Drawn last, to cover the ends of the thumb that reach under the arrows.
    DrawBlockToDC(first, nullptr, hdc, g.first.left, g.first.top);
    DrawBlockToDC(second, nullptr, hdc, g.second.left, g.second.top);
}
