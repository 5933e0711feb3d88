/*
 * Runs a slider, or a progress bar when there is no normal thumb image, drawn from a set of skin
 * images. Load or LoadImages supplies the images and the direction; Create then makes the window,
 * takes the thumb size and sets the track rectangle, so the images must be in place before it. The
 * mouse handlers turn points into values with ValueFromPoint, SetPos and PageStep store the
 * position, MoveThumb turns it into the thumb rectangle, and PostScroll tells the parent. Painting
 * builds the whole face off-screen from that state.
 */
#include "shell/skin/SkinSlider.h"

#include <algorithm>
#include <cstring>

#include "media/files/bmp/FileBMP.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "media/image/PixelOps.h"
#include "shell/skin/SkinImageStretch.h"
#include "shell/skin/SkinStrings.h"

namespace {

constexpr UINT_PTR kPageTimer = 301;
constexpr UINT kPageMs = 100;
constexpr int kSliderImages = 16;
constexpr int kStripWidth = 15;

// Image slots of the eight states: the track of state i is image 2i, its thumb image 2i + 1.
constexpr int kNormal = 0, kHighlight = 1, kDisabled = 3;

// value x num / den rounded half up (den > 0).
int RoundedRatio(long long value, long long num, long long den) {
    const long long n = value * num;
    const long long twice = 2 * n + den;
    const long long q = twice / (2 * den);
    // Division truncates toward zero, so a negative result with a remainder is lowered by one to
    // get the floor. 5 * 1 / 2 gives 12 / 4 = 3, and -3 * 1 / 4 gives -2 / 8 = 0 with a remainder,
    // hence -1.
    return static_cast<int>(twice < 0 && twice % (2 * den) ? q - 1 : q);
}

std::unique_ptr<CDIB> LoadPart(const char* folder, const std::string& file) {
    return LoadBmpToDib(SkinFilePath(folder, file).c_str());
}

bool IsEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// A double click is handled as another press, so the second of two quick clicks pages or jumps as
// well.
BEGIN_MESSAGE_MAP(CSkinSlider, CScrollBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
AFX_ENTRY(WM_LBUTTONDBLCLK, MouseCall, OnLButtonDown)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CSkinSlider::CSkinSlider(int id) {
    kind = kSkinKindSlider;
    controlId = id;
    // All slots exist from the start, with null for an image that is not there, so the code can
    // index them before anything is loaded.
    images.resize(kSliderImages);
}

CSkinSlider::~CSkinSlider() {
    // The window is destroyed here, while this class still receives its messages, so that
    // OnNcDestroy runs.
    if (m_pageTimer && m_hWnd) KillTimer(m_pageTimer);
    DestroyWindow();
}

CImgBlock* CSkinSlider::Track(int slot) const {
    // Only the normal and highlight tracks have stretched copies, and these win over the loaded
    // images; they must be dropped when the images change.
    if (slot <= kHighlight && m_stretched[size_t(slot)]) return m_stretched[size_t(slot)].get();
    return size_t(2 * slot) < images.size() ? images[size_t(2 * slot)].get() : nullptr;
}

CImgBlock* CSkinSlider::ThumbImage(int slot) const {
    return size_t(2 * slot + 1) < images.size() ? images[size_t(2 * slot + 1)].get() : nullptr;
}

int CSkinSlider::Load(const SkinBytes& record) {
    images.clear();
    SkinControlElement::Load(record);
    // Brings the list back to 16 entries whatever the record supplied, since Move indexes it
    // without a check.
    images.resize(kSliderImages);
    // Orientation 1 is horizontal and -1 goes by shape, a square counting as horizontal; other
    // values mean vertical.
    m_horizontal = orientation == 1 || (orientation == -1 && width >= height);
    m_designLength = m_horizontal ? width : height;
    return 1;
}

void CSkinSlider::TakeThumbSize() {
    // The normal thumb image decides the mode. Without one the thumb size becomes a square as wide
    // as the bar is thick, so the position arithmetic still has a size to work with.
    if (CImgBlock* thumb = ThumbImage(kNormal)) {
        m_progressBar = false;
        m_thumbWidth = thumb->width;
        m_thumbHeight = thumb->height;
    } else {
        m_progressBar = true;
        m_thumbWidth = m_thumbHeight = m_horizontal ? height : width;
    }
    m_thumbLength = m_horizontal ? m_thumbWidth : m_thumbHeight;
}

int CSkinSlider::Create(HWND parent) {
    const RECT rect = DesignRect();
    if (!CScrollBar::Create(WS_VISIBLE | (m_horizontal ? SBS_HORZ : SBS_VERT), rect, CWnd::FromHandle(parent),
                            UINT(controlId)))
        return 0;
    hwnd = m_hWnd;
    m_owner = parent;
    // The thumb size and track rectangle must both be set before MoveThumb, which does nothing
    // while the track is empty. The track is in client coordinates, so it starts at 0, 0.
    TakeThumbSize();
    m_trackRect = {0, 0, width, height};
    MoveThumb(false);
    return 1;
}

BOOL CSkinSlider::Create(CWnd* parent, const RECT& rect) {
    const int newLength = m_horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    // A negative split means the images are not stretched. Otherwise the copies are made from the
    // loaded images, before width and height take the new size that is compared here.
    if (split >= 0 && newLength > 0 && newLength != (m_horizontal ? width : height)) {
        for (int slot : {kNormal, kHighlight})
            if (CImgBlock* source =
                    size_t(2 * slot) < images.size() ? images[size_t(2 * slot)].get() : nullptr)
                m_stretched[size_t(slot)] = StretchSkinImage(source, m_horizontal, newLength, split);
    }
    width = uint16_t(rect.right - rect.left);
    height = uint16_t(rect.bottom - rect.top);
    designX = x = int16_t(rect.left);
    designY = y = int16_t(rect.top);
    // Later calls of Move count from this length.
    m_designLength = newLength;
    return Create(parent ? parent->m_hWnd : nullptr) ? TRUE : FALSE;
}

void CSkinSlider::Move(int dx, int dy) {
    if (split >= 0) {
        // The offset applies to the design length, not to the current one: from 200, Move by 50
        // gives 250, and a following Move by 30 gives 230, not 280. Stretching from the loaded
        // images each time keeps losses from adding up.
        const int newLength = ClampSkinLength(int64_t(m_designLength) + (m_horizontal ? dx : dy));
        const int current = m_horizontal ? width : height;
        if (newLength > 0 && newLength != current) {
            for (int slot : {kNormal, kHighlight})
                if (CImgBlock* source = images[size_t(2 * slot)].get())
                    m_stretched[size_t(slot)] = StretchSkinImage(source, m_horizontal, newLength, split);
            (m_horizontal ? width : height) = uint16_t(newLength);
        }
    }
    SkinElement::Move(dx, dy);
    m_trackRect = {0, 0, width, height};
    MoveThumb(m_hWnd != nullptr);
}

void CSkinSlider::Enable(BOOL on, BOOL redraw) {
    SkinElement::Enable(on, redraw);
    if (!m_hWnd) return;
    EnableWindow(on);
    // Compose picks its images by the window's enabled state, so the face has to be drawn again.
    if (redraw) Invalidate(FALSE);
}

void CSkinSlider::Show(BOOL on) {
    SkinElement::Show(on);
    if (m_hWnd) ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// Call this before Create, which is where the thumb size and track rectangle are taken from the
// images. With a source, the normal track is a strip 15 pixels wide cut out of it instead of a
// file. No disabled thumb is loaded, so a disabled slider is drawn as a bare track.
void CSkinSlider::LoadImages(const char* folder, const char* imageName, CImgBlock* source, int stripX,
                             int stripY, int stripHeight) {
    if (!folder || !imageName) return;
    const std::string name(imageName);
    const std::string thumb = "thumb_" + name;
    images.clear();
    images.resize(kSliderImages);
    images[1] = LoadPart(folder, thumb + "_normal.bi");
    if (source) {
        auto strip = std::make_unique<CDIB>(source->bitsPerPixel, kStripWidth, stripHeight, false);
        const RECT area{stripX, stripY, stripX + kStripWidth, stripY + stripHeight};
        CopyBlockAt(source, strip.get(), 0, 0, &area);
        images[0] = std::move(strip);
    } else {
        images[0] = LoadPart(folder, name + ".bi");
    }
    images[2] = LoadPart(folder, name + "_highlight.bi");
    images[6] = LoadPart(folder, name + "_disable.bi");
    images[5] = LoadPart(folder, thumb + "_down.bi");
    images[3] = LoadPart(folder, thumb + "_highlight.bi");
    // The stretched copies come from the former images, and Track would go on preferring them.
    m_stretched = {};
    // Zeroing the field and copying one byte less than its size keeps a long name terminated.
    std::memset(this->name, 0, sizeof(this->name));
    std::strncpy(this->name, imageName, sizeof(this->name) - 1);
    // If the normal track could not be loaded, the former size and split stay.
    if (CImgBlock* track = images[0].get()) {
        width = uint16_t(track->width);
        height = uint16_t(track->height);
        split = track->width / 2;
    }
    m_horizontal = width >= height;
    m_designLength = m_horizontal ? width : height;
}

// Returns the thumb's top left corner for a value. On a track of 200 with a thumb of 20 and the
// range 0 to 100, value 50 lands at 50 * 180 / 100 = 90. Across the axis the thumb is centred.
POINT CSkinSlider::GetThumbPos(int value) const {
    const RECT& t = m_trackRect;
    // An empty range would make the divisor zero.
    if (m_min >= m_max) return {t.left, t.top};
    const int w = t.right - t.left, h = t.bottom - t.top;
    if (m_horizontal) {
        const int room = w - m_thumbWidth;
        int px = value < m_max ? RoundedRatio(value - m_min, room, m_max - m_min) + t.left - m_thumbOffset
                               : t.right - m_thumbWidth;
        // The maximum is set flush with the track's end above and needs no clamp; other values are
        // kept inside the room, which counts as 0 when the thumb is longer than the track.
        if (value < m_max) px = std::clamp(px, 0, std::max(0, room));
        return {px, (h - m_thumbHeight) / 2 + t.top};
    }
    const int room = h - m_thumbHeight;
    int py = value < m_max ? RoundedRatio(value - m_min, room, m_max - m_min) + t.top - m_thumbOffset
                           : t.bottom - m_thumbHeight;
    if (value < m_max) py = std::clamp(py, 0, std::max(0, room));
    return {(w - m_thumbWidth) / 2 + t.left, py};
}

// The inverse of GetThumbPos: it takes the corner of the thumb, not the cursor, so callers first
// subtract the grab offset or half the thumb. Only the coordinate along the axis is read.
int CSkinSlider::ValueFromPoint(POINT corner) const {
    const RECT& t = m_trackRect;
    const int length = m_horizontal ? t.right - t.left : t.bottom - t.top;
    const int thumb = m_horizontal ? m_thumbWidth : m_thumbHeight;
    // With no room to move there is just the minimum; this also keeps the divisor below positive.
    if (length == m_thumbLength || length <= thumb) return m_min;
    const int at = m_horizontal ? corner.x : corner.y;
    if (at <= 0) return m_min;
    const int d = at + m_thumbOffset;
    // The maximum is reached one pixel early: with a length of 200 and a thumb of 20, 179 already
    // gives it, while 90 gives 90 * 100 / 180 = 50.
    if (d >= length - thumb - 1) return m_max;
    const int start = m_horizontal ? t.left : t.top;
    return m_min + RoundedRatio(d - start, m_max - m_min, length - thumb);
}

// Starts over: the position goes to the minimum and the fill range to the full range, so
// SetFillRange and SetPos belong after it. Reversed ends such as 100, 0 are stored as 0 to 100
// with m_inverted set, which swaps the filled side in Compose.
void CSkinSlider::SetRange(int a, int b, BOOL redraw) {
    m_min = std::min(a, b);
    m_max = std::max(a, b);
    m_fillMin = m_min;
    m_fillMax = m_max;
    m_inverted = b < a;
    m_position = m_reported = m_min;
    if (!IsEmptyRect(m_trackRect)) MoveThumb(false);
    // The filled side may have changed: the whole track is drawn again.
    if (redraw && m_hWnd) Invalidate(FALSE);
}

// Clamps to the fill range, which can be narrower than the full range, and returns the position
// before the call. Nothing is posted to the owner. Before Create the track is empty, so just the
// value is stored.
int CSkinSlider::SetPos(int position, BOOL redraw) {
    m_reported = m_position;
    m_position = std::clamp(position, m_fillMin, m_fillMax);
    if (!IsEmptyRect(m_trackRect)) MoveThumb(redraw);
    return m_reported;
}

int CSkinSlider::SetTrackPos(int value) {
    // Changes the reported value alone; the thumb and the position stay.
    m_reported = std::clamp(value, m_min, m_max);
    return m_position;
}

void CSkinSlider::SetFillRange(int low, int high) {
    // The ends may come in either order and are cut to the full range. The current position is not
    // touched; the next SetPos brings it inside.
    m_fillMin = std::clamp(std::min(low, high), m_min, m_max);
    m_fillMax = std::clamp(std::max(low, high), m_min, m_max);
    if (m_hWnd) Invalidate(FALSE);
}

void CSkinSlider::SetScrollInfo(LPCSCROLLINFO info, BOOL redraw) {
    if (!info) return;
    if (info->fMask & SIF_RANGE) {
        m_min = std::min(info->nMin, info->nMax);
        m_max = std::max(info->nMin, info->nMax);
        m_inverted = info->nMax < info->nMin;
        // The fill range follows the new range, or SetPos would still clamp to the old one.
        m_fillMin = m_min;
        m_fillMax = m_max;
    }
    if (info->fMask & SIF_PAGE) m_page = int(info->nPage);
    m_position = m_reported = std::clamp(m_position, m_min, m_max);
    MoveThumb(true);
    if (m_hWnd) CScrollBar::SetScrollInfo(info, redraw);
}

void CSkinSlider::MoveThumb(bool repaint) {
    if (IsEmptyRect(m_trackRect)) return;
    const RECT old = m_thumbRect;
    // The rectangle is updated even without a repaint, because hit tests and Compose read it.
    const POINT corner = GetThumbPos(m_position);
    m_thumbRect = {corner.x, corner.y, corner.x + m_thumbWidth, corner.y + m_thumbHeight};
    if (!repaint || !m_hWnd) return;
    // A progress bar has no thumb on screen, so a change of its fill is not bounded by the old and
    // new thumb rectangles.
    if (m_progressBar || IsEmptyRect(old)) {
        Invalidate(FALSE);
        return;
    }
    // Only the area between the old and new thumb changes (the track split moves with the thumb).
    RECT both;
    ::UnionRect(&both, &old, &m_thumbRect);
    InvalidateRect(&both, FALSE);
}

void CSkinSlider::SetLook(int look) {
    if (look == m_thumbLook) return;
    m_thumbLook = look;
    if (m_hWnd) InvalidateRect(&m_thumbRect, FALSE);
}

void CSkinSlider::PostScroll(int code, int position) {
    // Posted, so the owner's handler runs after the slider has finished updating itself. The
    // message holds 16 bits of the position.
    if (m_owner)
        ::PostMessageA(m_owner, m_horizontal ? WM_HSCROLL : WM_VSCROLL,
                       MAKEWPARAM(WORD(code), WORD(position)), reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinSlider::PageStep() {
    m_reported = m_position;
    if (m_pagingUp && m_position < m_max) m_position += m_page;
    if (m_pagingDown && m_position > m_min) m_position -= m_page;
    // A step may overshoot: position 95 with a page of 10 becomes 105 and is cut to 100.
    m_position = std::clamp(m_position, m_min, m_max);
    // Paging down lowers the value, which in scroll codes is SB_PAGEUP. The message carries 0 as
    // position, so the owner has to ask the slider for the real one.
    PostScroll(m_pagingDown ? SB_PAGEUP : SB_PAGEDOWN, 0);
    MoveThumb(true);
}

void CSkinSlider::OnPress(CPoint point) {
    // A progress bar's thumb rectangle is not visible and cannot be dragged; a press there counts
    // as a press on the track.
    if (::PtInRect(&m_thumbRect, point) && !m_progressBar) {
        m_dragging = true;
        m_grabOffset = m_horizontal ? point.x - m_thumbRect.left : point.y - m_thumbRect.top;
        SetLook(2);
        return;
    }
    const bool before = m_horizontal ? point.x < m_thumbRect.left : point.y < m_thumbRect.top;
    m_pagingDown = before;
    m_pagingUp = !before;
    // Jump mode centres the thumb on the cursor, so half its length comes off before the
    // conversion. A value outside the fill range is ignored rather than cut to it.
    if (m_jumpMode) {
        POINT corner = point;
        (m_horizontal ? corner.x : corner.y) -= m_thumbLength / 2;
        const int value = ValueFromPoint(corner);
        if (value >= m_fillMin && value <= m_fillMax) {
            SetPos(value, TRUE);
            PostScroll(SB_THUMBPOSITION, value);
        }
        return;
    }
    // The first step is taken at once and the timer adds one every 100 ms while the button is
    // down.
    PageStep();
    m_pageTimer = SetTimer(kPageTimer, kPageMs);
}

void CSkinSlider::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    // With the capture the button-up arrives even outside the window, and that is what ends a drag
    // or the paging.
    SetCapture();
    OnPress(point);
}

void CSkinSlider::OnMouseMove(UINT flags, CPoint point) {
    // Hover looks end with WM_MOUSELEAVE, so the leave is tracked for them too.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    if (!m_dragging) {
        const bool over = ::PtInRect(&m_thumbRect, point);
        SetLook(over ? ((flags & MK_LBUTTON) ? 2 : 1) : 0);
        return;
    }
    // An owner that is disabled, for instance by a modal dialog, stops the drag from changing the
    // value.
    if (!(flags & MK_LBUTTON) || (m_owner && !::IsWindowEnabled(m_owner))) return;
    POINT corner = point;
    if (m_horizontal) {
        corner.x -= m_grabOffset;
        corner.y = (m_trackRect.top + m_trackRect.bottom) / 2;
    } else {
        corner.y -= m_grabOffset;
        corner.x = (m_trackRect.left + m_trackRect.right) / 2;
    }
    const int value = ValueFromPoint(corner);
    // Moves within the same value post nothing, which spares the owner repeated messages.
    if (value != m_position) {
        SetPos(value, TRUE);
        PostScroll(SB_THUMBTRACK, value);
    }
}

void CSkinSlider::OnLButtonUp(UINT, CPoint point) {
    // Kept because the flag is cleared before the end of the drag is reported; SB_ENDSCROLL
    // follows a drag, not paging or a jump.
    const bool wasDragging = m_dragging;
    m_dragging = false;
    m_pagingDown = m_pagingUp = false;
    if (m_pageTimer) KillTimer(m_pageTimer);
    m_pageTimer = 0;
    if (GetCapture() == this) ReleaseCapture();
    // PageStep keeps to the full range only; SetPos now brings the position into the fill range
    // too.
    SetPos(m_position, TRUE);
    SetLook(::PtInRect(&m_thumbRect, point) ? 1 : 0);
    if (wasDragging) PostScroll(SB_ENDSCROLL, 0);
}

void CSkinSlider::OnMouseLeave() {
    if (!m_dragging) SetLook(0);
}

void CSkinSlider::OnTimer(UINT_PTR id) {
    // A WM_TIMER already queued when the button came up finds m_pageTimer at 0 and is dropped.
    if (id == kPageTimer && m_pageTimer) PageStep();
}

void CSkinSlider::OnNcDestroy() {
    hwnd = nullptr;
    // The timer is gone with the window, so its id must not be used again.
    m_pageTimer = 0;
    Default();
}

// The distance from the track's start at which the two track images meet; for a slider it is the
// middle of the thumb, which hides the seam.
int CSkinSlider::SplitPosition() const {
    const int length =
        m_horizontal ? m_trackRect.right - m_trackRect.left : m_trackRect.bottom - m_trackRect.top;
    if (m_progressBar) {
        // A progress bar is filled up to its position, all of it at the maximum.
        return m_max > m_min ? RoundedRatio(m_position - m_min, length, m_max - m_min) : 0;
    }
    return m_horizontal ? (m_thumbRect.left + m_thumbRect.right) / 2 - m_trackRect.left
                        : (m_thumbRect.top + m_thumbRect.bottom) / 2 - m_trackRect.top;
}

std::unique_ptr<CDIB> CSkinSlider::Compose() const {
    const int w = m_trackRect.right - m_trackRect.left, h = m_trackRect.bottom - m_trackRect.top;
    auto face = std::make_unique<CDIB>(32, std::max(1, w), std::max(1, h), false);
    // Without a window the face is composed as enabled.
    const bool enabled = !m_hWnd || IsWindowEnabled();
    // A part [from, to) of an image along the axis, at the same place.
    auto part = [&](CImgBlock* image, int from, int to) {
        // Callers may pass an end before the start; such a part is simply not drawn.
        if (!image || to <= from) return;
        const RECT source = m_horizontal ? RECT{from, 0, to, image->height} : RECT{0, from, image->width, to};
        CopyBlockAt(image, face.get(), m_horizontal ? from : 0, m_horizontal ? 0 : from, &source);
    };
    const int length = m_horizontal ? w : h;
    // A disabled slider without a disabled thumb image shows neither thumb nor fill, just one
    // track along its full length.
    if (!enabled && !ThumbImage(kDisabled) && !m_progressBar) {
        part(Track(kDisabled) ? Track(kDisabled) : Track(kNormal), 0, length);
        return face;
    }
    CImgBlock* filled = Track(kHighlight) ? Track(kHighlight) : Track(kNormal);
    CImgBlock* plain = Track(kNormal);
    const int splitAt = std::clamp(SplitPosition(), 0, length);
    CImgBlock* first = m_inverted ? plain : filled;
    CImgBlock* second = m_inverted ? filled : plain;
    if ((m_drawFlags & 2) && Track(kDisabled) && m_max > m_min) {
        // Fill mode: the disabled track is the background; the track covers only the fill range's share.
        part(Track(kDisabled), 0, length);
        // A fill range of 20 to 80 out of 0 to 100 on 200 pixels covers 40 to 160. With the split
        // at 100 the first image gets 40 to 100 and the second 100 to 160; with the split at 10
        // the first part is empty and the second starts at 40.
        const int fillFrom = RoundedRatio(m_fillMin - m_min, length, m_max - m_min);
        const int fillTo = RoundedRatio(m_fillMax - m_min, length, m_max - m_min);
        part(first, fillFrom, std::min(splitAt, fillTo));
        part(second, std::max(splitAt, fillFrom), fillTo);
    } else {
        part(first, 0, splitAt);
        part(second, splitAt, length);
    }
    if (m_progressBar) return face;
    CImgBlock* thumb =
        enabled ? ThumbImage(kNormal) : (ThumbImage(kDisabled) ? ThumbImage(kDisabled) : ThumbImage(kNormal));
    if (thumb) {
        const int tx = m_thumbRect.left - m_trackRect.left, ty = m_thumbRect.top - m_trackRect.top;
        // Flag 1 selects the copy that honours transparency; otherwise the thumb's whole rectangle
        // replaces the track under it.
        if (m_drawFlags & 1)
            CopyBlockTransparent(thumb, face.get(), tx, ty);
        else
            CopyBlockAt(thumb, face.get(), tx, ty, nullptr);
    }
    return face;
}

void CSkinSlider::OnPaint() {
    // Made before the return so that the update region is validated even when there is nothing to
    // draw.
    CPaintDC dc(this);
    if (IsEmptyRect(m_trackRect)) return;
    // The finished face reaches the screen in one copy, so the track never shows without its
    // thumb.
    auto face = Compose();
    DrawBlockToDC(face.get(), nullptr, dc.m_hDC, m_trackRect.left, m_trackRect.top);
}
