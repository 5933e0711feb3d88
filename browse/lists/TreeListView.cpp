/*
 * Draws a scrolling tree from a deque of rows that it does not own, and turns mouse and scroll bar
 * input into selection, scrolling and opening or closing of nodes. SetRows supplies the deque;
 * UpdatePage then derives the page size, the first row and the scroll bar from it, in that order.
 * Scrolling by wheel or by selection moves the bar first and then sends WM_VSCROLL, so OnVScroll
 * takes m_firstRow from the bar. Painting records the caption widths that HitTest later reads.
 * Changes to the rows must keep m_firstRow and m_selectedRow in step, which ExpandNode does for
 * opening and closing.
 */
#include "browse/lists/TreeListView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinScrollBar.h"

using namespace treelist;

namespace {

constexpr int kIndent = 18;
constexpr int kIconBox = 24;
constexpr int kGap = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CTagListView, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTagListView::CTagListView(IDragLoaderPause& loader) : m_loader(loader) {}
// Defined here because the header only declares CSkinScrollBar, and destroying the unique_ptr
// needs the complete type.
CTagListView::~CTagListView() = default;

// Without CS_DBLCLKS in the class style, Windows would send no double-click messages and
// OnLButtonDblClk would not run.
BOOL CTagListView::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CreateEx(0,
                    AfxRegisterWndClass(CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                        LoadCursor(nullptr, IDC_ARROW)),
                    "", WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

int CTagListView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    LOGFONTA font{};
    // A negative height asks for the character height in pixels, without the internal leading.
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfQuality = 6;
    std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Verdana");
    m_font.CreateFontIndirect(&font);
    font.lfHeight = -16;  // 12 points: the dragged row's name
    m_dragFont.CreateFontIndirect(&font);
    // One width for each row that fits the screen's height: 1080 pixels give 46 entries. DrawRow
    // and HitTest still check the index, so a taller window does no harm.
    m_textWidths.assign(static_cast<size_t>(GetSystemMetrics(SM_CYSCREEN) / kRowHeight + 1), 0);
    m_scrollBar = std::make_unique<CSkinScrollBar>();
    if (!GetSkinFolder().empty()) m_scrollBar->LoadSkin(GetSkinFolder());
    CRect client;
    GetClientRect(&client);
    // The bar is created without WS_VISIBLE; UpdateScrollBar shows it once the rows call for it.
    // Returning -1 on failure makes the creation of the list itself fail.
    if (!m_scrollBar->Create(WS_CHILD | WS_CLIPSIBLINGS | SBS_VERT,
                             CRect(client.right - kScrollBarWidth, 0, client.right, client.bottom), this,
                             kScrollBarId))
        return -1;
    m_scrollBar->m_owner = m_hWnd;
    m_height = client.Height();
    m_contentWidth = client.Width();
    // IMediaDropView is a private base, so the conversion has to happen inside this class;
    // make_unique could not do it.
    IMediaDropView& view = *this;
    m_dropTarget = std::make_unique<CMediaDropTarget>(view);
    m_dropTarget->Register(m_hWnd);
    return 0;
}

void CTagListView::OnDestroy() {
    m_dragShow.End();
    // The drop target is null when OnCreate failed before making it.
    if (m_dropTarget) m_dropTarget->Revoke();
    CWnd::OnDestroy();
}

void CTagListView::SetRows(RowList* rows, int kind) {
    m_rows = rows;
    m_kind = kind;
    m_firstRow = 0;
    // The first row is selected without a call to OnRowActivated; null or empty rows give -1.
    m_selectedRow = RowCount() > 0 ? 0 : -1;
    // Rows may be set before the window exists; OnSize then works out the page later.
    if (m_hWnd) {
        UpdatePage();
        RedrawRows();
    }
}

bool CTagListView::ScrollBarShown() const {
    // IsWindowVisible also looks at the parents, so this is false while the list itself is hidden,
    // even if the bar is in use.
    return m_scrollBar && m_scrollBar->GetSafeHwnd() && m_scrollBar->IsWindowVisible();
}

void CTagListView::UpdatePage() {
    m_visibleRows = VisibleRowsFor(m_height);
    // The clamp needs the new page size, and the scroll bar below needs the clamped first row.
    m_firstRow = ClampFirstRow(m_firstRow, m_visibleRows, RowCount());
    UpdateScrollBar();
}

void CTagListView::UpdateScrollBar() {
    if (!m_scrollBar || !m_scrollBar->GetSafeHwnd()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // The position is not part of this call; it is set separately below, and only when it differs
    // from m_firstRow.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = RowCount();
    info.nPage = static_cast<UINT>(std::max(m_visibleRows, 0));
    m_scrollBar->SetScrollInfo(&info);
    if (m_scrollBar->GetScrollPos() != m_firstRow) m_scrollBar->SetScrollPos(m_firstRow);
    CRect client;
    GetClientRect(&client);
    if (RowCount() < m_visibleRows) {
        m_scrollBar->ShowWindow(SW_HIDE);
        m_scrollBar->EnableWindow(FALSE);
        m_contentWidth = client.Width();
    } else {
        // Drawing and HitTest both stop at m_contentWidth, which keeps them off the bar: a client
        // width of 300 leaves 283 for the rows.
        m_contentWidth = client.Width() - kScrollBarWidth;
        m_scrollBar->EnableWindow(TRUE);
        m_scrollBar->SetWindowPos(nullptr, m_contentWidth, 0, kScrollBarWidth, m_height,
                                  SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CTagListView::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    m_height = height;
    // A first value from the bar's present state; UpdatePage sets it again once the new height has
    // decided whether the bar is needed.
    m_contentWidth = ScrollBarShown() ? width - kScrollBarWidth : width;
    UpdatePage();
    RedrawRows();
}

void CTagListView::RedrawRows() {
    // No erase is asked for, because OnPaint fills the whole content area itself.
    if (m_hWnd) Invalidate(FALSE);
}

void CTagListView::OnPaint() {
    // The layer's backing store already holds the window's pixels off screen, so rows are drawn straight
    // into it; the display sees the finished picture at the next present.
    CPaintDC dc(this);
    // This also clears the space below the last row, which no DrawRow call covers and OnEraseBkgnd
    // leaves alone.
    dc.FillSolidRect(0, 0, m_contentWidth, m_height, kBackColour);
    HGDIOBJ old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < m_visibleRows && m_firstRow + i < RowCount(); ++i)
        DrawRow(dc, i);
    ::SelectObject(dc.m_hDC, old);
}

int CTagListView::RowX(const CTagTree* node) const {
    // The node's kind serves as its depth: kinds 0, 1 and 2 start at 5, 23 and 41.
    return node->kind * kIndent + 5;
}

std::string CTagListView::RowCaption(CTagTree* node) const {
    std::string caption = node->textBuffer ? node->textBuffer : node->name ? node->name : "";
    // In a tags or places view the first node ("all") shows its count.
    if (node->id == 1) caption += " (" + std::to_string(node->childCount) + ")";
    return caption;
}

// The index must lie within the rows, since it is not checked here; the loop in OnPaint sees to
// that.
void CTagListView::DrawRow(CDC& dc, int visibleIndex) {
    CTagTree* node = (*m_rows)[static_cast<size_t>(m_firstRow + visibleIndex)];
    const int y = visibleIndex * kRowHeight;
    const bool selected = m_firstRow + visibleIndex == m_selectedRow;
    const COLORREF back = selected ? kSelectedColour : kBackColour;
    dc.FillSolidRect(0, y, m_contentWidth, kRowHeight, back);
    // Where a dragged row would go: a line at the top or the bottom of the hover row.
    if (m_firstRow + visibleIndex == m_hoverRow && !selected && m_dragRow >= 0 &&
        (m_dropMode == kDropAbove || m_dropMode == kDropBelow))
        dc.FillSolidRect(0, m_dropMode == kDropAbove ? y : y + kRowHeight - 1, m_contentWidth, 1,
                         kDropLineColour);
    int x = RowX(node);
    if (HasChildNodes(node)) {
        // A triangle: pointing down when open, right when closed.
        CPen pen(PS_SOLID, 1, kTextColour);
        HGDIOBJ oldPen = dc.SelectObject(&pen);
        const int cx = x + kExpanderWidth / 2;
        const int cy = y + kRowHeight / 2;
        // Four strokes of 9, 7, 5 and 3 pixels make the triangle, as LineTo leaves out its end
        // point.
        for (int i = 0; i < 4; ++i) {
            if (node->expanded) {
                dc.MoveTo(cx - 4 + i, cy - 2 + i);
                dc.LineTo(cx + 5 - i, cy - 2 + i);
            } else {
                dc.MoveTo(cx - 2 + i, cy - 4 + i);
                dc.LineTo(cx - 2 + i, cy + 5 - i);
            }
        }
        ::SelectObject(dc.m_hDC, oldPen);
        x += kExpanderWidth + kGap;
    } else {
        // Clears a leftover open flag. If the node gains children later, it starts closed and
        // ExpandNode does not take it for already open.
        node->expanded = FALSE;
        // The same 16 pixels as the expander and its gap, so captions line up and HitTest can use
        // one set of columns for nodes with and without children.
        x += 16;
    }
    // The kind mark: a small square in the box, grey for nodes under a parent.
    const COLORREF mark = node->parent ? RGB(160, 160, 160) : RGB(120, 130, 150);
    dc.FillSolidRect(x + 6, y + 6, kIconBox - 12, kIconBox - 12, mark);
    x += kIconBox + kGap;
    const std::string caption = RowCaption(node);
    CRect measure(0, 0, 0, 0);
    // DT_CALCRECT only measures. The full width is stored, even when the drawing below shortens
    // the caption with an ellipsis.
    dc.DrawText(caption, &measure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    if (visibleIndex < static_cast<int>(m_textWidths.size()))
        m_textWidths[static_cast<size_t>(visibleIndex)] = measure.Width();
    dc.SetTextColor(kTextColour);
    CRect text(x, y, m_contentWidth, y + kRowHeight);
    dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

CTagListView::Hit CTagListView::HitTest(CPoint point) const {
    Hit hit;
    // Negative values must go before the division: -5 / 24 is 0 and would hit the first row.
    if (point.x < 0 || point.y < 0 || point.x >= m_contentWidth || point.y >= m_height) return hit;
    const int row = point.y / kRowHeight + m_firstRow;
    if (row >= RowCount()) return hit;
    hit.row = row;
    hit.part = kPartRow;
    const CTagTree* node = (*m_rows)[static_cast<size_t>(row)];
    const int x0 = RowX(node);
    const bool children = HasChildNodes(node);
    // For a node of kind 1 the expander spans x 23 to 38, the icon 39 to 64, and the caption
    // starts at 65.
    const int expanderEnd = x0 + kExpanderWidth + kGap;
    if (point.x >= x0 && point.x < expanderEnd) {
        if (children) hit.part = kPartExpander;
    } else if (point.x >= expanderEnd && point.x < expanderEnd + kIconBox + kGap) {
        if (children || node->image) hit.part = kPartIcon;
    } else if (point.x >= expanderEnd + kIconBox + kGap) {
        const size_t visible = static_cast<size_t>(row - m_firstRow);
        // The width dates from the last painting of this line of the view. Points to the right of
        // the caption stay kPartRow.
        const int width = visible < m_textWidths.size() ? m_textWidths[visible] : 0;
        if (point.x < expanderEnd + kIconBox + kGap + width) hit.part = kPartCaption;
    }
    return hit;
}

void CTagListView::EnsureRowVisible(int row) {
    if (row >= m_firstRow && row < m_firstRow + m_visibleRows) return;
    if (m_scrollBar && m_scrollBar->GetSafeHwnd()) {
        // A row off the page is asked for as the first row, not scrolled just into view. The
        // message carries no position, because OnVScroll reads it back from the bar.
        m_scrollBar->SetScrollPos(row);
        SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0),
                    reinterpret_cast<LPARAM>(m_scrollBar->m_hWnd));
    } else {
        m_firstRow = ClampFirstRow(row, m_visibleRows, RowCount());
    }
}

void CTagListView::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    // Comes before the comparison, so selecting the current row again still scrolls back to it.
    EnsureRowVisible(row);
    if (row == m_selectedRow) return;
    m_selectedRow = row;
    RedrawRows();
}

bool CTagListView::SelectNode(CTagTree* node) {
    if (!node || !m_rows) return false;
    int row = FindRow(*m_rows, node);
    if (row < 0) {
        // Open the closed ancestors down from the first one that shows.
        std::vector<CTagTree*> closed;
        CTagTree* shownAncestor = node->parent;
        // For a day under a closed year this collects the month and stops at the year, the first
        // ancestor that has a row.
        while (shownAncestor && FindRow(*m_rows, shownAncestor) < 0) {
            closed.push_back(shownAncestor);
            shownAncestor = shownAncestor->parent;
        }
        // No expanded flag has been touched yet, so a node outside this tree leaves it unchanged.
        if (!shownAncestor) {
            RedrawRows();
            return false;
        }
        // Only the flags are set; the single ExpandNode call below inserts the rows of all these
        // levels, since InsertDescendants descends into open children. OnNodeExpanded is therefore
        // called for the shown ancestor alone.
        for (CTagTree* ancestor : closed)
            ancestor->expanded = TRUE;
        shownAncestor->expanded = FALSE;  // so the opening below takes place
        ExpandNode(shownAncestor, -1, true, true);
        row = FindRow(*m_rows, node);
        if (row < 0) {
            RedrawRows();
            return false;
        }
    }
    SelectRow(row);
    return true;
}

void CTagListView::ExpandNode(CTagTree* node, int row, bool open, bool redraw) {
    // Leaving when the state already matches is what keeps InsertDescendants from adding the same
    // rows twice.
    if (!node || !m_rows || !HasChildNodes(node) || (node->expanded != FALSE) == open) return;
    if (row < 0) row = FindRow(*m_rows, node);
    if (row < 0) return;
    const int before = RowCount();
    if (open) {
        // With the node at row 5, first row 0 and a page of 10, 8 added rows move the first row to
        // 4, so rows 4 to 13 show. With 20 added it stops at 5, which keeps the node itself in
        // view.
        const int added = InsertDescendants(*m_rows, row);
        // Bring the opened rows onto the page under the node where possible.
        if (row + added >= m_firstRow + m_visibleRows)
            m_firstRow = std::min(row, std::max(m_firstRow, row + added + 1 - m_visibleRows));
        // Keeps the selection on the same node, which has moved down.
        if (m_selectedRow > row) m_selectedRow += added;
    } else {
        const int removed = RemoveDescendants(*m_rows, row);
        m_firstRow = ClampFirstRow(m_firstRow, m_visibleRows, RowCount());
        // A selection inside the closed rows falls back to the node. With row 5 and 8 rows
        // removed, selected row 9 becomes 5 and row 20 becomes 12.
        if (m_selectedRow > row) m_selectedRow = std::max(m_selectedRow - removed, row);
    }
    node->expanded = open ? TRUE : FALSE;
    // Called after the rows and the flag have changed but before the page and scroll bar are
    // updated.
    OnNodeExpanded(node, open);
    // Without redraw the caller has to bring the page and the bar up to date itself.
    if (redraw && before != RowCount()) {
        UpdatePage();
        RedrawRows();
    }
}

void CTagListView::OnVScroll(UINT code, UINT position, CScrollBar*) {
    if (!m_scrollBar) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    m_scrollBar->GetScrollInfo(&info);
    const int last = info.nMax - static_cast<int>(info.nPage) + 1;
    int next = info.nPos;
    switch (code) {
        case SB_LINEUP:
            next = std::max(info.nPos - 1, info.nMin);
            break;
        case SB_LINEDOWN:
            next = std::min(info.nPos + 1, last);
            break;
        case SB_PAGEUP:
            // With a page of 10, position 12 goes to 2, and position 4 stops at the minimum.
            next = std::max(info.nPos - static_cast<int>(info.nPage), info.nMin);
            break;
        case SB_PAGEDOWN:
            next = std::min(info.nPos + static_cast<int>(info.nPage), last);
            break;
        case SB_THUMBTRACK:
            // While the thumb is dragged the position comes from the message, not from the bar.
            next = static_cast<int>(position);
            break;
        case SB_THUMBPOSITION:
            // EnsureRowVisible and OnMouseWheel have already moved the bar, so its own position
            // counts.
            next = info.nPos;
            break;
        case SB_TOP:
            next = info.nMin;
            break;
        case SB_BOTTOM:
            next = last;
            break;
        default:
            return;
    }
    m_scrollBar->SetScrollPos(next);
    // Read back so that the first row follows the position the bar really took.
    next = m_scrollBar->GetScrollPos();
    if (next != m_firstRow) {
        m_firstRow = next;
        RedrawRows();
    }
}

BOOL CTagListView::OnMouseWheel(UINT, short delta, CPoint) {
    // A delta below one full notch is dropped and not added up. Returning TRUE marks the message
    // as handled.
    if (!ScrollBarShown() || std::abs(static_cast<int>(delta)) < WHEEL_DELTA) return TRUE;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    m_scrollBar->GetScrollInfo(&info);
    // Only the direction counts: three rows a turn.
    const int position = info.nPos + (delta < 0 ? 3 : -3);
    // Turning up from position 1 gives -2, which is held at the minimum of 0.
    m_scrollBar->SetScrollPos(std::clamp(position, info.nMin, info.nMax));
    SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(m_scrollBar->m_hWnd));
    return TRUE;
}

void CTagListView::OnLButtonDown(UINT, CPoint point) {
    const Hit hit = HitTest(point);
    if (hit.row < 0) return;
    CTagTree* node = (*m_rows)[static_cast<size_t>(hit.row)];
    if (hit.part == kPartExpander) {
        // The expander does not select its row; at most ExpandNode shifts the selection to follow
        // the changed rows.
        ExpandNode(node, hit.row, !node->expanded, true);
    } else {
        SelectRow(hit.row);
        m_pressPoint = point;
        // With the mouse captured, the release arrives here even when it happens outside the list,
        // and OnLButtonUp can clear the press point.
        SetCapture();
    }
    // Passes the selected row, which after an expander press need not be the row under the mouse.
    OnRowActivated(m_selectedRow);
}

void CTagListView::OnLButtonUp(UINT, CPoint) {
    // (-1, -1) stands for no press.
    m_pressPoint = CPoint(-1, -1);
    // The check avoids releasing a capture that another window holds.
    if (GetCapture() == this) ReleaseCapture();
}

void CTagListView::OnLButtonDblClk(UINT, CPoint point) {
    const Hit hit = HitTest(point);
    if (hit.row < 0) return;
    CTagTree* node = (*m_rows)[static_cast<size_t>(hit.row)];
    // The first click of the pair has already gone through OnLButtonDown. On the expander it
    // toggled the node, so this toggles it back, as two single clicks would.
    ExpandNode(node, hit.row, !node->expanded, true);
}
