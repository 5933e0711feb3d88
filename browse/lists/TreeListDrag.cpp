// The tree list under drags: a row dragged within the view to another place (above or below a row), the
// insert line that shows where it would go, the picture that follows the pointer, and the list scrolling a
// line every 400 ms while the pointer rests near its top or bottom edge.
#include <cstdlib>

#include "browse/lists/TreeListView.h"
#include "core/db/TagTable.h"
#include "media/image/ImgBlock.h"
#include "shell/popups/DragState.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinImage.h"
#include "shell/skin/SkinScrollBar.h"

using namespace treelist;

namespace {

constexpr POINT kDragHotspot{0, 16};
constexpr int kDragTileWidth = 32;
constexpr COLORREF kDragTextColour = RGB(192, 192, 192);
constexpr int kDateKind = 3;

}  // namespace

void CTagListView::OnMouseMove(UINT flags, CPoint point) {
    // Row 0 and rows of kDateKind cannot be dragged. A press point with a negative x means no
    // press is remembered; moving kDragDistance along either axis is enough to start.
    if ((flags & MK_LBUTTON) && m_pressPoint.x >= 0 && m_selectedRow > 0 && m_kind != kDateKind &&
        (std::abs(point.x - m_pressPoint.x) >= kDragDistance ||
         std::abs(point.y - m_pressPoint.y) >= kDragDistance)) {
        StartRowDrag();
        return;
    }
    CWnd::OnMouseMove(flags, point);
}

// RunTagDrag covers the whole drag, so m_dragRow is set just while it runs and tells the drop
// methods that the row is from this view. The press point is reset afterwards, or another mouse
// move could start a second drag from it.
void CTagListView::StartRowDrag() {
    m_dragRow = m_selectedRow;
    m_dragPicture.reset();
    droppic::RunTagDrag(m_hWnd, m_loader);
    m_dragRow = -1;
    m_dragPicture.reset();
    m_pressPoint = CPoint(-1, -1);
    if (GetCapture() == this) ReleaseCapture();
}

// Gives null for a tag drag begun elsewhere, as m_dragRow is -1 then. The picture is composed once
// and kept until StartRowDrag drops it, while the skin images stay for later drags.
const droppic::DragPicture* CTagListView::BuildDragImage() {
    if (!shell::IsTagDragActive() || m_dragRow < 0 || m_dragRow >= RowCount()) return nullptr;
    if (!m_dragPicture) {
        const std::string folder = GetSkinFolder();
        if (!m_handImage) m_handImage = LoadSkinImageFrom(folder, "draghand");
        if (!m_kindImage) m_kindImage = LoadSkinImageFrom(folder, m_kind == 2 ? "place_tag" : "event_tag");
        const CTagTree* node = (*m_rows)[size_t(m_dragRow)];
        droppic::DragPictureLook look;
        look.iconWidth = kDragTileWidth;
        look.iconTop = 0;
        look.handShift = 0;
        look.labelText = kDragTextColour;
        look.labelBack = kBackColour;
        look.labelFont = m_dragFont;
        m_dragPicture = droppic::ComposeDragPicture(m_kindImage.get(), m_handImage.get(),
                                                    node->name ? node->name : "", look);
    }
    return m_dragPicture.get();
}

// The drag picture is hidden while the rows change beneath it. UpdateWindow forces the painting at
// once; otherwise it could come after the picture is shown again.
void CTagListView::SetHover(int row, int mode) {
    if (row == m_hoverRow && mode == m_dropMode) return;
    m_hoverRow = row;
    m_dropMode = mode;
    m_dragShow.Show(false);
    RedrawRows();
    UpdateWindow();
    m_dragShow.Show(true);
}

DWORD CTagListView::OnDragEnter(DWORD keyState, POINT point) {
    const bool rows = shell::IsTagDragActive();
    const bool media = shell::IsMediaDragActive() && TakesMediaDrags();
    if (!rows && !media) return DROPEFFECT_NONE;
    m_scrollArmed = false;
    m_scrollStepAllowed = false;
    // ShowCursor counts its calls, so the flag makes sure that one hide is matched by one show in
    // OnDragLeave.
    if (!m_cursorHidden) {
        ShowCursor(FALSE);
        m_cursorHidden = true;
    }
    if (const droppic::DragPicture* picture = rows ? BuildDragImage() : nullptr)
        m_dragShow.Begin(*picture, m_hWnd, point, kDragHotspot);
    return OnDragOver(keyState, point);
}

DWORD CTagListView::OnDragOver(DWORD, POINT point) {
    if (shell::IsTagDragActive()) {
        // For a dragged row the mode says on which side of the target it would go; for media it is
        // the part of the row that was hit. A target that cannot take the row clears the hover
        // with -1 and 0.
        const DropTarget target = DropTargetAt(point.y, m_firstRow, RowCount());
        if (target.row != m_hoverRow || target.mode != m_dropMode) {
            if (m_rows && CanDropAt(*m_rows, m_dragRow, target.row, target.mode))
                SetHover(target.row, target.mode);
            else
                SetHover(-1, 0);
        }
    } else if (shell::IsMediaDragActive()) {
        const Hit hit = HitTest(CPoint(point.x, point.y));
        SetHover(hit.row, hit.part);
    } else {
        return DROPEFFECT_NONE;
    }
    m_dragShow.Move(point);
    // Whatever the source allows: copy for rows and tags, move for media.
    return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

void CTagListView::OnDragLeave() {
    m_dragShow.End();
    m_hoverRow = -1;
    m_dropMode = 0;
    RedrawRows();
    m_scrollArmed = false;
    m_scrollStepAllowed = false;
    KillTimer(kDragScrollTimer);
    if (m_cursorHidden) {
        ShowCursor(TRUE);
        m_cursorHidden = false;
    }
}

DWORD CTagListView::OnDrop(DWORD, POINT, DWORD) {
    // Both are copied first, because OnDragLeave resets them while it ends the drag.
    const int hover = m_hoverRow;
    const int mode = m_dropMode;
    OnDragLeave();
    if (shell::IsTagDragActive() && m_dragRow >= 0 && hover >= 0) OnRowDropped(m_dragRow, hover, mode);
    return DROPEFFECT_NONE;
}

bool CTagListView::OnRowDropped(int dragged, int hover, int mode) {
    if (!m_rows || m_kind == kDateKind || (mode != kDropAbove && mode != kDropBelow)) return false;
    if (!CanDropAt(*m_rows, dragged, hover, mode)) return false;
    // Only among siblings: the tables keep no parent to move a row under.
    if ((*m_rows)[size_t(dragged)]->parent != (*m_rows)[size_t(hover)]->parent) return false;
    // The order is stored before the view changes, so a failed write leaves the rows as they were.
    // The moved node is then followed by pointer, since MoveRow changes the row numbers.
    if (!StoreRowOrder(dragged, hover, mode)) return false;
    CTagTree* moved = (*m_rows)[size_t(dragged)];
    const int at = MoveRow(*m_rows, dragged, hover, mode);
    if (at < 0) return false;
    m_selectedRow = FindRow(*m_rows, moved);
    EnsureRowVisible(m_selectedRow);
    RedrawRows();
    return true;
}

// Uses the row numbers of the old order, so it must run before MoveRow. With rows A, B, C,
// dropping A below B moves it in front of C, which gives B, A, C.
bool CTagListView::StoreRowOrder(int dragged, int hover, int mode) {
    if (!m_orderTable) return true;  // rows of no table move in the view only
    const CTagTree* moved = (*m_rows)[size_t(dragged)];
    const CTagTree* target = (*m_rows)[size_t(hover)];
    if (mode == kDropAbove) return m_orderTable->MoveToPosition(moved->id, target->id, m_orderCloud) != FALSE;
    // Below the target: in front of the sibling after it, else behind the target.
    if (const CTagTree* after = target->next)
        return m_orderTable->MoveToPosition(moved->id, after->id, m_orderCloud) != FALSE;
    // With no sibling after the target, two moves are needed. To put A last in A, B, C, it first
    // goes in front of C, giving B, A, C; then C goes in front of A, giving B, C, A.
    return m_orderTable->MoveToPosition(moved->id, target->id, m_orderCloud) &&
           m_orderTable->MoveToPosition(target->id, moved->id, m_orderCloud);
}

void CTagListView::GetDragScrollRect(RECT* rect) const {
    if (rect) *rect = RECT{0, 0, m_contentWidth, m_height};
}

bool CTagListView::OnScroll(UINT scrollCode, bool doScroll) {
    // The high byte holds the vertical code: 0x01FF gives 1, which is SB_LINEDOWN. A code with no
    // vertical line step is refused below.
    const UINT vertical = (scrollCode >> 8) & 0xFF;
    if (vertical != SB_LINEUP && vertical != SB_LINEDOWN) return false;
    if (!ScrollBarShown()) return false;
    const bool up = vertical == SB_LINEUP;
    // With m_firstRow 10, 5 visible rows and 15 in all, 10 + 5 is not below 15, so the list cannot
    // go down; a 16th row would allow one line.
    const bool canMove = up ? m_firstRow > 0 : m_firstRow + m_visibleRows < RowCount();
    if (!doScroll || !canMove) return canMove;
    // The first call starts the timer; each of its ticks allows one line.
    if (!m_scrollArmed) {
        m_scrollArmed = true;
        SetTimer(kDragScrollTimer, kDragScrollMs, nullptr);
        return true;
    }
    // Between ticks the answer is still true, as the list can move, but no line is scrolled.
    if (!m_scrollStepAllowed) return true;
    m_scrollStepAllowed = false;
    // The picture is hidden until the scrolled rows are painted. SendMessage returns after the
    // scroll has been handled, so UpdateWindow paints the new position.
    m_dragShow.Show(false);
    SendMessage(WM_VSCROLL, MAKEWPARAM(up ? SB_LINEUP : SB_LINEDOWN, 0),
                reinterpret_cast<LPARAM>(ScrollBar()->m_hWnd));
    UpdateWindow();
    m_dragShow.Show(true);
    return true;
}

void CTagListView::OnTimer(UINT_PTR id) {
    if (id == kDragScrollTimer) {
        // A tick only gives leave for one line; the scrolling waits for the next OnScroll call, so
        // ticks alone never move the list.
        m_scrollStepAllowed = true;
        return;
    }
    CWnd::OnTimer(id);
}
