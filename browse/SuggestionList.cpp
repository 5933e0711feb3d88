/*
 * Shows a window of rows over a list of names and keeps two positions, the first row shown and the
 * selected row, which the paging, key and mouse code all change. SetItems resets both, the
 * window's height gives the number of whole rows that fit, and OnPaint draws from these values, so
 * each change ends in Redraw. Key moves report to the owner by posted message, while hovering and
 * paging change the selection silently. A click posts a message without a row, so the owner has to
 * read the selection itself.
 */
#include "browse/SuggestionList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

BEGIN_MESSAGE_MAP(CTagSuggestList, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CTagSuggestList::CTagSuggestList(bool editVariant, int rowHeight)
    : m_editVariant(editVariant), m_rowHeight(std::max(rowHeight, 1)) {
    // The row height is held at 1 or more because Create, OnSize and RowAt divide by it. The
    // negative font height asks for a character height of 11 pixels rather than a cell height.
    LOGFONTA font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Verdana");
    m_font.CreateFontIndirect(&font);
}

CTagSuggestList::~CTagSuggestList() {
    if (m_hWnd) DestroyWindow();
}

BOOL CTagSuggestList::Create(DWORD style, DWORD exStyle, const RECT& rect, CWnd* parent, HWND owner) {
    m_owner = owner;
    const char* cls = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    if (!CreateEx(exStyle, cls, "", style, rect, parent, 0)) return FALSE;
    CRect client;
    GetClientRect(&client);
    // Whole rows only: a client height of 130 with rows of 16 gives 8.
    m_visibleRows = client.Height() / m_rowHeight;
    return TRUE;
}

void CTagSuggestList::SetColours(COLORREF frame, COLORREF back) {
    m_frameColour = frame;
    m_backColour = back;
}

void CTagSuggestList::SetItems(CTagTable::TagList items, int kind, int width, SIZE* size) {
    m_items = std::move(items);
    m_kind = kind;
    m_selected = -1;
    m_first = 0;
    Redraw();
    if (!size || m_items.empty()) return;
    if (width == 0) {
        // The name with the most characters, measured on the list's own DC.
        const CTag* longest = nullptr;
        // Length is compared in bytes, not pixels, and on a tie the earlier name stays. Items
        // without a name are passed over.
        for (const auto& item : m_items)
            if (item->name && (!longest || std::strlen(item->name) > std::strlen(longest->name)))
                longest = item.get();
        if (longest && m_hWnd) {
            CClientDC dc(this);
            HGDIOBJ old = dc.SelectObject(&m_font);
            CRect measure(0, 0, 0, 0);
            dc.DrawText(longest->name, -1, &measure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
            ::SelectObject(dc.m_hDC, old);
            width = measure.Width();
        }
    }
    size->cx = width + 10;
    // The 2 extra pixels are the frame's lines above and below the rows: 8 rows of 16 make 130.
    size->cy = Count() * m_rowHeight + 2;
}

CTag* CTagSuggestList::GetSelectedItem() const {
    return m_selected >= 0 && m_selected < Count() ? m_items[static_cast<size_t>(m_selected)].get() : nullptr;
}

void CTagSuggestList::SetSelection(int row, bool notify) {
    // -1 is a valid row here and clears the selection; anything else outside the list leaves it as
    // it was.
    if (row < -1 || row >= Count()) return;
    m_selected = row;
    Redraw();
    // A row of -1 travels as a WPARAM with all bits set, so the receiver has to cast it back to a
    // signed int.
    if (notify && m_owner) ::PostMessage(m_owner, kSuggestionMoved, static_cast<WPARAM>(row), 0);
}

void CTagSuggestList::ShowFirst(int first) {
    m_first = first;
    m_selected = first;
    Redraw();
}

void CTagSuggestList::PageUpDown(bool down) {
    if (m_editVariant) {
        MoveSelection(down);
        return;
    }
    if (down) {
        // With 20 items and 8 visible rows the first row goes 0, 8, 16 and then stays, since 16 +
        // 8 reaches the end.
        if (m_first + m_visibleRows < Count()) ShowFirst(m_first + m_visibleRows);
    } else if (m_first > 0) {
        // The clamp matters when the first row is not a multiple of the page: from 5 with 8
        // visible rows it gives 0, not -3.
        ShowFirst(std::max(m_first - m_visibleRows, 0));
    }
}

void CTagSuggestList::HomeEnd(bool end) {
    if (!end) {
        if (m_first > 0) ShowFirst(0);
        return;
    }
    // The last page keeps one empty line at its end.
    const int last = Count() - m_visibleRows + 1;
    if (m_first + m_visibleRows < Count() && last > m_first) ShowFirst(last);
}

void CTagSuggestList::MoveSelection(bool down) {
    int row = m_selected;
    if (down) {
        if (row >= Count() - 1) return;
        ++row;
    } else {
        if (row < 0) return;
        --row;
    }
    // Scrolls just far enough to show the row: with 5 visible rows from row 0, moving down to row
    // 5 makes row 1 the first. Moving up to -1 does not scroll.
    if (row >= 0 && row < m_first) m_first = row;
    if (row >= m_first + m_visibleRows) m_first = row - m_visibleRows + 1;
    SetSelection(row, true);
}

void CTagSuggestList::Redraw() {
    if (m_hWnd) Invalidate(FALSE);
}

void CTagSuggestList::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    m_visibleRows = height / m_rowHeight;
}

int CTagSuggestList::RowAt(CPoint point) const {
    if (point.y < 1) return -1;
    // The first pixel line belongs to the frame, so with rows of 16 the points 1 to 16 fall on the
    // first row shown and 17 starts the next.
    const int row = m_first + (point.y - 1) / m_rowHeight;
    return row < Count() ? row : -1;
}

void CTagSuggestList::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // OnEraseBkgnd leaves the background alone, so the whole client area has to be filled here,
    // even for an empty list.
    dc.FillSolidRect(&client, m_backColour);
    if (m_items.empty() || m_visibleRows <= 0) return;
    if (m_frame) {
        CBrush frame(m_frameColour);
        dc.FrameRect(&client, &frame);
    }
    HGDIOBJ old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kTextColour);
    for (int i = 0; i < m_visibleRows && m_first + i < Count(); ++i) {
        const int row = m_first + i;
        CRect rect(1, i * m_rowHeight + 1, client.Width() - 1, (i + 1) * m_rowHeight + 1);
        dc.FillSolidRect(&rect, row == m_selected ? kSelectedBackColour : m_backColour);
        const CTag& item = *m_items[static_cast<size_t>(row)];
        CRect text = rect;
        text.left += 2;
        if (item.name)
            dc.DrawText(item.name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    ::SelectObject(dc.m_hDC, old);
}

void CTagSuggestList::OnMouseMove(UINT, CPoint point) {
    const int row = RowAt(point);
    // Acting only on a change of row spares a repaint for each mouse move within the same row.
    if (row >= 0 && row != m_selected) SetSelection(row, false);
}

void CTagSuggestList::OnLButtonDown(UINT, CPoint point) {
    const int row = RowAt(point);
    if (row < 0) return;
    if (row != m_selected) SetSelection(row, false);
    if (m_owner) ::PostMessage(m_owner, kSuggestionClicked, 0, 0);
}
