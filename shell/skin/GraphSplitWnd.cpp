// CGraphSplitWnd: the bar's tracking, the pane layout along and across the split axis, and the drag image.
#include "shell/skin/GraphSplitWnd.h"

#include <algorithm>

#include "shell/skin/SkinGdi.h"

namespace {

// The hot spot of the drag image: its left edge, 16 pixels down.
constexpr int kDragHotspotX = 0;
constexpr int kDragHotspotY = 16;
constexpr LRESULT kDropEffectMove = DROPEFFECT_MOVE;

}  // namespace

// A plain drop shares OnDragLeave, since both only have to remove the drag image and give the
// cursor back.
BEGIN_MESSAGE_MAP(CGraphSplitWnd, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_MESSAGE(WM_CANCELMODE, OnCancelMode)
ON_MESSAGE(WM_FWD_DRAGENTER, OnDragEnter)
ON_MESSAGE(WM_FWD_DRAGOVER, OnDragOver)
ON_MESSAGE(WM_FWD_DRAGLEAVE, OnDragLeave)
ON_MESSAGE(WM_FWD_DROP, OnDragLeave)
ON_MESSAGE(WM_FWD_DROPEX, OnDropEx)
END_MESSAGE_MAP()

CGraphSplitWnd::CGraphSplitWnd(SkinContainer* container, const SkinElementClass* classTable,
                               const RECT* parentRect)
    : m_layout(std::make_unique<CSkinLayout>(container, classTable)) {
    // The rectangle is kept whole because CreateSplitter falls back on its left and top when the
    // caller passes a negative x or y.
    m_skinRect = m_layout->GetBounds();
    m_barWidth = m_skinRect.right - m_skinRect.left;
    m_barHeight = m_skinRect.bottom - m_skinRect.top;
    m_layout->designWidth = m_barWidth;
    m_layout->designHeight = m_barHeight;
    m_layout->ShiftPositions(m_skinRect.left, m_skinRect.top);
    // ResizePanes works with differences from this size, so it has to be the parent size the panes
    // were laid out for.
    if (parentRect) {
        m_parentWidth = parentRect->right - parentRect->left;
        m_parentHeight = parentRect->bottom - parentRect->top;
    } else if (container) {
        m_parentWidth = container->designWidth;
        m_parentHeight = container->designHeight;
    }
}

CGraphSplitWnd::~CGraphSplitWnd() {
    m_dropTarget.Revoke();
    // The window (and the layout's controls in it) goes before the layout.
    DestroyWindow();
}

BOOL CGraphSplitWnd::CreateSplitter(CWnd* firstPane, int sideBySide, CWnd* parent, int keepFirst,
                                    CWnd* secondPane, int x, int y, int length, int firstMinimum,
                                    int secondMinimum) {
    if (!firstPane || !secondPane || !parent) return FALSE;
    m_first = firstPane;
    m_second = secondPane;
    m_sideBySide = sideBySide ? 1 : 0;
    m_keepFirst = keepFirst;
    // A minimum of 0 or less means the pane's present length, so the panes must already exist and
    // have their places before this call.
    m_firstMinimum = firstMinimum > 0 ? firstMinimum : Length(InParent(firstPane));
    m_secondMinimum = secondMinimum > 0 ? secondMinimum : Length(InParent(secondPane));
    // The length runs across the split axis: the height of a bar between side-by-side panes, the
    // width of one between stacked panes. The thickness stays the skin's.
    if (length > 0) (m_sideBySide ? m_barHeight : m_barWidth) = length;
    const int left = x >= 0 ? x : m_skinRect.left;
    const int top = y >= 0 ? y : m_skinRect.top;
    const CRect bar(left, top, left + m_barWidth, top + m_barHeight);
    if (!CWnd::Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), "",
                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bar, parent, 0))
        return FALSE;
    // The layout's controls become children of the bar, so this has to wait until the bar's window
    // exists.
    m_layout->CreateControls(m_hWnd);
    m_layout->Resize(m_barWidth, m_barHeight);
    m_dropTarget.Register(this);
    return TRUE;
}

RECT CGraphSplitWnd::InParent(CWnd* window) const {
    // A null pointer or a CWnd without a window gives an empty rectangle at 0, 0.
    RECT r{0, 0, 0, 0};
    if (window && window->m_hWnd) GetRectInParent(window->m_hWnd, &r);
    return r;
}

void CGraphSplitWnd::Place(CWnd* window, const RECT& r, UINT flags) {
    window->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE | flags);
}

void CGraphSplitWnd::SetPaneSize(BOOL firstPane, int size) {
    if (!m_first || !m_second) return;
    const RECT f = InParent(m_first), s = InParent(m_second);
    const int span = End(s) - Start(f);
    if (firstPane) {
        // With the panes spanning 0 to 400, both minimums 100 and a bar 6 thick, the room is 294:
        // a size of 350 becomes 294 and one of 50 becomes 100. The minimum is applied last, so it
        // wins when the room is smaller still.
        const int room = span - m_secondMinimum - Thickness();
        MoveBar(Start(f) + std::max(m_firstMinimum, std::min(size, room)));
    } else {
        const int room = span - m_firstMinimum - Thickness();
        // The second pane is measured from its far end: a size of 150 in a span ending at 400,
        // with a bar 6 thick, puts the bar at 244.
        MoveBar(End(s) - std::max(m_secondMinimum, std::min(size, room)) - Thickness());
    }
}

// Moves the bar's near edge to the position and lets both panes follow, their outer edges staying
// put. Nothing is limited here: SetPaneSize and TrackTo apply the minimums before they call.
void CGraphSplitWnd::MoveBar(int position) {
    if (!m_first || !m_second || !m_hWnd) return;
    RECT bar = InParent(this);
    const int delta = position - Start(bar);
    m_barPosition = position;
    if (delta == 0) return;
    RECT f = InParent(m_first);
    (m_sideBySide ? f.right : f.bottom) += delta;
    Place(m_first, f);
    // Each window repaints before the next one moves, so the picture keeps up with a drag instead
    // of waiting for the queue to empty.
    m_first->UpdateWindow();
    OffsetRect(&bar, m_sideBySide ? delta : 0, m_sideBySide ? 0 : delta);
    Place(this, bar);
    UpdateWindow();
    RECT s = InParent(m_second);
    (m_sideBySide ? s.left : s.top) += delta;
    Place(m_second, s);
    m_second->UpdateWindow();
    // Posted and not sent, so the receiver handles it after the move is complete and cannot
    // re-enter it.
    if (m_notify && ::IsWindow(m_notify)) ::PostMessageA(m_notify, WM_SPLIT_MOVED, 0, 0);
}

void CGraphSplitWnd::ShowPane(BOOL redraw, BOOL firstPane, BOOL show) {
    CWnd* pane = firstPane ? m_first : m_second;
    CWnd* other = firstPane ? m_second : m_first;
    if (!pane || !other || !m_hWnd) return;
    // Both sides are reduced to true or false because a BOOL may hold any non-zero value. Asking
    // for the present look changes nothing, so a pane's room is not handed over twice.
    if ((pane->IsWindowVisible() != FALSE) == (show != FALSE)) return;
    const RECT p = InParent(pane), bar = InParent(this);
    RECT o = InParent(other);
    // A reference into o: setting it moves the one edge of the other pane that faces the bar. With
    // the first pane at 0 to 200 and the bar at 200 to 206, hiding the first pane moves the
    // second's edge from 206 to 0, and showing it moves the edge back to 206.
    LONG& near = firstPane ? (m_sideBySide ? o.left : o.top) : (m_sideBySide ? o.right : o.bottom);
    if (!show) {
        pane->ShowWindow(SW_HIDE);
        ShowWindow(SW_HIDE);
        near = firstPane ? Start(p) : End(p);  // the other pane takes the pane's and the bar's room
    } else {
        if (redraw) {
            pane->ShowWindow(SW_SHOW);
            ShowWindow(SW_SHOW);
        }
        near = firstPane ? End(bar) : Start(bar);  // and gives it back: the bar kept its place
    }
    Place(other, o, redraw ? 0 : SWP_NOREDRAW);
}

void CGraphSplitWnd::ResizePanes(int parentWidth, int parentHeight) {
    // The arguments are the parent's new full size. It is stored before the early return, so a
    // resize without panes or window still sets the base for the next difference.
    const int dW = parentWidth - m_parentWidth, dH = parentHeight - m_parentHeight;
    m_parentWidth = parentWidth;
    m_parentHeight = parentHeight;
    m_barPosition = -1;
    if (!m_first || !m_second || !m_hWnd) return;
    const int along = m_sideBySide ? dW : dH;
    const int across = m_sideBySide ? dH : dW;
    RECT f = InParent(m_first), s = InParent(m_second), bar = InParent(this);
    const bool firstVisible = m_first->IsWindowVisible() != FALSE;
    const bool secondVisible = m_second->IsWindowVisible() != FALSE;
    // With just one pane visible, that pane takes the change first; otherwise a non-zero
    // m_keepFirst picks the first pane and zero the second.
    const bool firstAbsorbs = firstVisible != secondVisible ? firstVisible : m_keepFirst != 0;
    // A pane takes the change but never goes below its minimum (nor shrinks when it is below it already).
    auto share = [](int change, int size, int minimum) {
        // For a change of -50, a size of 120 and a minimum of 100, this gives max(-50, -20) = -20.
        // A pane of 80 with the same minimum gives 0, and growth passes through whole.
        return std::max(change, std::min(0, minimum - size));
    };
    int firstChange = 0, secondChange = 0;
    if (firstAbsorbs) {
        firstChange = share(along, Length(f), m_firstMinimum);
        // The other pane gets what is left, here -50 - -20 = -30, again down to its minimum. When
        // both are at their minimum, the rest is not taken up and the panes keep their lengths.
        secondChange = share(along - firstChange, Length(s), m_secondMinimum);
    } else {
        secondChange = share(along, Length(s), m_secondMinimum);
        firstChange = share(along - secondChange, Length(f), m_firstMinimum);
    }
    auto grow = [this](RECT& r, int alongBy, int acrossBy) {
        (m_sideBySide ? r.right : r.bottom) += alongBy;
        (m_sideBySide ? r.bottom : r.right) += acrossBy;
    };
    auto shift = [this](RECT& r, int by) {
        const int moved = std::max(by, -Start(r));  // never to negative coordinates
        OffsetRect(&r, m_sideBySide ? moved : 0, m_sideBySide ? 0 : moved);
    };
    grow(f, firstChange, across);
    if (f.right - f.left <= 0 || f.bottom - f.top <= 0) return;
    grow(bar, 0, across);
    shift(bar, firstChange);
    grow(s, secondChange, across);
    // The bar and the second pane start where the first one now ends, so both shift by its change.
    // With -20 and -30 from the example, the second pane's far end moves by -50, like the
    // parent's.
    shift(s, firstChange);
    Place(m_first, f);
    Place(this, bar);
    Place(m_second, s);
    m_barWidth = bar.right - bar.left;
    m_barHeight = bar.bottom - bar.top;
    m_layout->Resize(m_barWidth, m_barHeight);
}

void CGraphSplitWnd::UpdateCursor() {
    // The cursor is chosen once, at first use, so the split direction has to be set by then. A
    // stock cursor is shared and needs no destroying.
    if (!m_cursor) m_cursor = LoadCursorA(nullptr, m_sideBySide ? IDC_SIZEWE : IDC_SIZENS);
    SetCursor(m_cursor);
}

void CGraphSplitWnd::StartTracking() {
    // Has to be read before SetFocus below takes the focus, which the bar needs to receive Enter
    // and Escape in OnKeyDown.
    m_focusBefore = ::GetFocus();
    SetCapture();
    SetFocus();
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    m_tracking = true;
    UpdateCursor();
}

void CGraphSplitWnd::StopTracking(BOOL) {
    // The bar moved while tracking: accepting and cancelling end alike.
    if (!m_tracking) return;
    // Cleared first, because releasing the capture and moving the focus send messages, and a
    // handler that came back here would then return at once.
    m_tracking = false;
    if (GetCapture() == this) ReleaseCapture();
    // The window that had the focus may have been destroyed during the drag.
    if (m_focusBefore && ::IsWindow(m_focusBefore)) ::SetFocus(m_focusBefore);
}

void CGraphSplitWnd::OnLButtonDown(UINT, CPoint point) {
    if (m_tracking) return;
    // The distance from the bar's edge to the grabbed point, subtracted again in TrackTo so that
    // the bar does not jump under the pointer.
    m_grabOffset = m_sideBySide ? point.x : point.y;
    StartTracking();
}

void CGraphSplitWnd::OnMouseMove(UINT, CPoint point) {
    // Another window may have taken the capture without a button release reaching the bar;
    // tracking then ends here instead of following a pointer that is no longer held.
    if (GetCapture() != this) StopTracking(FALSE);
    if (!m_tracking) {
        UpdateCursor();
        return;
    }
    TrackTo(point);
}

void CGraphSplitWnd::TrackTo(CPoint point) {
    POINT p = point;
    // The bar moves under the pointer, so its own client coordinates shift with each step; the
    // parent's stay fixed and match the pane rectangles.
    ClientToParentClient(&p, m_hWnd);
    const RECT f = InParent(m_first), s = InParent(m_second);
    int position = (m_sideBySide ? p.x : p.y) - m_grabOffset;
    // Grabbed 3 pixels in, a pointer at 250 asks for 247. With a span of 0 to 400, minimums of 100
    // and a bar of 6, the result stays within 100 to 294. The first pane's minimum comes last and
    // wins when there is no room for both.
    position = std::min(position, End(s) - m_secondMinimum - Thickness());
    position = std::max(position, Start(f) + m_firstMinimum);
    if (position != Start(InParent(this))) MoveBar(position);
}

void CGraphSplitWnd::OnLButtonUp(UINT, CPoint) {
    // The display may fold the last moves into the release: the bar ends where the button came up. The
    // release's screen position, since the moves before it may have moved the bar after it was queued.
    if (m_tracking && GetCapture() == this) {
        const DWORD position = ::GetMessagePos();
        // The macros keep the sign: on a monitor left of or above the primary one, screen
        // coordinates are negative.
        CPoint point(GET_X_LPARAM(position), GET_Y_LPARAM(position));
        ScreenToClient(&point);
        TrackTo(point);
    }
    StopTracking(TRUE);
}

void CGraphSplitWnd::OnLButtonDblClk(UINT, CPoint) {
    StopTracking(FALSE);
}

LRESULT CGraphSplitWnd::OnCancelMode(WPARAM, LPARAM) {
    StopTracking(FALSE);
    return 0;
}

void CGraphSplitWnd::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_RETURN) StopTracking(TRUE);
    if (key == VK_ESCAPE) StopTracking(FALSE);
}

void CGraphSplitWnd::OnPaint() {
    // The layout paints through the window and not through this DC, but the DC is still needed:
    // creating it validates the update region, without which WM_PAINT would keep coming.
    CPaintDC dc(this);
    m_layout->PaintBackground(m_hWnd);
}

LRESULT CGraphSplitWnd::OnDragEnter(WPARAM infoParam, LPARAM) {
    if (!m_dragImageProvider) return 0;
    // One hiding per drag, however often it enters: EndDragImage shows the cursor exactly once.
    if (!m_cursorHidden) {
        ShowCursor(FALSE);
        m_cursorHidden = true;
    }
    int width = 0, height = 0;
    HBITMAP bitmap = m_dragImageProvider(1, &width, &height);
    // The cursor is already hidden at this point and stays so without an image, until EndDragImage
    // shows it.
    if (!bitmap) return kDropEffectMove;
    // A repeated enter without a leave keeps the running drag image; the new bitmap is then only
    // deleted below.
    if (!m_dragImages) {
        m_dragImages = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 1);
        ImageList_Add(m_dragImages, bitmap, nullptr);
        const auto* info = reinterpret_cast<const COleDropInfo*>(infoParam);
        ImageList_BeginDrag(m_dragImages, 0, kDragHotspotX, kDragHotspotY);
        ImageList_DragEnter(m_hWnd, info ? info->m_point.x : 0, info ? info->m_point.y : 0);
    }
    // The image list holds its own copy, so the provider's bitmap, which this handler has to free,
    // can go in both cases.
    DeleteObject(bitmap);
    return kDropEffectMove;
}

LRESULT CGraphSplitWnd::OnDragOver(WPARAM infoParam, LPARAM) {
    const auto* info = reinterpret_cast<const COleDropInfo*>(infoParam);
    if (m_dragImages && info) ImageList_DragMove(info->m_point.x, info->m_point.y);
    return kDropEffectMove;
}

LRESULT CGraphSplitWnd::OnDragLeave(WPARAM, LPARAM) {
    EndDragImage();
    return 0;
}

void CGraphSplitWnd::EndDragImage() {
    // Leaving, dropping and destroying all end here, possibly one after another; the flag and the
    // null handle make a second call do nothing. ShowCursor counts its calls, so one too many
    // would upset the balance.
    if (m_cursorHidden) {
        ShowCursor(TRUE);
        m_cursorHidden = false;
    }
    if (m_dragImages) {
        // The image is taken off the window and the drag ended before the list they draw from is
        // destroyed.
        ImageList_DragLeave(m_hWnd);
        ImageList_EndDrag();
        ImageList_Destroy(m_dragImages);
        m_dragImages = nullptr;
    }
}

void CGraphSplitWnd::OnDestroy() {
    // A drag that never left nor dropped (the splitter goes away under it) still gives the cursor back.
    EndDragImage();
    // Revoking needs a valid window handle, which the bar still has during WM_DESTROY.
    m_dropTarget.Revoke();
    Default();
}
