// The "SysListView32" window class in report view: a header row of column titles, then the rows, gathered
// under their group headers when group view is on. Its state lives in a heap object kept in the window's
// extra bytes and freed on WM_NCDESTROY.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ListView.h"
#include "platform/ui/detail/ControlSupport.h"
#include "platform/ui/detail/ListViewChecks.h"

namespace {

// Implements a report-style list control as a window procedure plus thin wrapper methods that send
// it messages. ListViewProc handles window lifetime, painting, mouse and keyboard, and passes what
// it does not handle itself to ListMessage, which edits the stored columns, rows and groups.
// Nothing about positions is cached: painting, hit testing, scrolling and arrow keys each call
// Layout again, so an edit needs only a repaint request. Changes to the state of an existing row
// by click, key or LVM_SETITEMSTATE go through SetRowState, which asks and informs the parent
// window. The state object exists from WM_NCCREATE until WM_NCDESTROY, and messages outside that
// span get default handling.
constexpr int kStateIndex = 0;  // window extra bytes: the ListState

struct Column {
    std::string title;
    // In pixels. InsertColumn raises negative widths to 0, so the running sums of widths used for
    // drawing never step backwards.
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct Row {
    std::vector<std::string> texts;  // one per column; missing ones are empty
    // With group view on, a row whose id matches no group gets no line in Layout, so it can be
    // neither seen nor clicked, though it still counts as an item.
    int groupId = I_GROUPIDNONE;
    // Holds the selected and focused bits together with the check box's state-image bits, so each
    // change has to be masked to leave the other bits alone.
    UINT state = 0;
    LPARAM param = 0;
};

struct Group {
    // Unique within the list, because InsertGroup refuses a second group with the same id. Layout
    // depends on this to place each row at most once.
    int id = 0;
    std::string header;
};

struct ListState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::vector<Group> groups;
    DWORD exStyle = 0;
    bool groupView = false;
    // Borrowed from whoever sent WM_SETFONT and not deleted here. Null means text is measured and
    // drawn with the font the device context already has.
    HFONT font = nullptr;
    int scrollTop = 0;  // pixels of the content above the client area
};

// One line of the laid-out list: a group header or a row (by index).
struct Line {
    bool header;
    // Which vector this indexes depends on header, so test header before using it. It goes stale
    // as soon as rows or groups are inserted or cleared.
    int index;  // group index or row index
    int top;    // content coordinates
    int height;
};

// Null before WM_NCCREATE has stored the object and after WM_NCDESTROY has cleared the slot. The
// window owns the object, so callers must not delete it.
ListState* StateOf(HWND hwnd) {
    return reinterpret_cast<ListState*>(GetWindowLongPtrA(hwnd, kStateIndex));
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
}

// Measures a sample with an ascender and a descender in the list's font. Row, group and header
// heights and the check box geometry all derive from this value, and the floor of 8 keeps them
// positive even if measuring yields nothing. The previous font is selected back before the context
// is released.
int TextHeight(HWND hwnd, const ListState& s) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, "Ag", 2, &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return std::max<int>(size.cy, 8);
}

// Zero when the style hides the titles, which lets callers add this height unconditionally to turn
// content coordinates into client coordinates.
int HeaderRowHeight(HWND hwnd, const ListState& s) {
    return (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : TextHeight(hwnd, s) + 6;
}

// Rows in the order they are shown: by group (groups in insertion order) when group view is on; rows of no
// known group are not shown then.
std::vector<Line> Layout(HWND hwnd, const ListState& s) {
    // With a text height of 16, rows are 20 high and group headers 28. A group with two rows then
    // gives its header at 0, the rows at 28 and 48, and the next group's header at 68.
    const int text = TextHeight(hwnd, s);
    const int rowHeight = text + 4;
    const int groupHeight = text + 12;
    std::vector<Line> lines;
    int top = 0;
    auto addRow = [&](int i) {
        lines.push_back(Line{false, i, top, rowHeight});
        top += rowHeight;
    };
    // Without group view the line order equals the row order, and group ids are ignored.
    if (!s.groupView) {
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
            addRow(i);
        return lines;
    }
    // Scans all rows once per group, so rows keep their relative order inside a group. A group
    // without rows still gets its header line.
    for (int g = 0; g < static_cast<int>(s.groups.size()); ++g) {
        lines.push_back(Line{true, g, top, groupHeight});
        top += groupHeight;
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
            if (s.rows[static_cast<std::size_t>(i)].groupId == s.groups[static_cast<std::size_t>(g)].id)
                addRow(i);
    }
    return lines;
}

// The low two bits of a column format carry its justification. Masking them out lets other format
// flags be present without disturbing the alignment.
UINT AlignOf(int format) {
    switch (format & 3) {
        case LVCFMT_RIGHT:
            return DT_RIGHT;
        case LVCFMT_CENTER:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

bool HasBoxes(const ListState& s) {
    return (s.exStyle & LVS_EX_CHECKBOXES) != 0;
}

// Cells of a row; firstIndent moves the first column's text right (past a check box).
void DrawCells(HDC dc, const ListState& s, const Row& row, RECT cell, bool selected, int firstIndent) {
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    for (std::size_t c = 0; c < s.columns.size(); ++c) {
        // The rectangle was passed by value, so it can be moved along from column to column
        // without affecting the caller's copy.
        cell.right = cell.left + s.columns[c].width;
        RECT text{cell.left + 6 + (c == 0 ? firstIndent : 0), cell.top, cell.right - 6, cell.bottom};
        // A row may hold fewer texts than there are columns. The missing cells are drawn as empty
        // strings instead of reading past the end.
        const std::string& value = c < row.texts.size() ? row.texts[c] : std::string();
        DrawTextA(dc, value.c_str(), -1, &text,
                  AlignOf(s.columns[c].format) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        cell.left = cell.right;
    }
}

// A rule under the row and one at the right of each column.
void DrawGridLines(HDC dc, const ListState& s, const RECT& row) {
    HBRUSH brush = CreateSolidBrush(RGB(0xD8, 0xD8, 0xD8));
    RECT under{row.left, row.bottom - 1, row.right, row.bottom};
    FillRect(dc, &under, brush);
    // Each divider takes the last pixel inside its column. With the row starting at 0 and widths
    // of 100 and 50, the lines are at x = 99 and x = 149.
    int left = row.left;
    for (const Column& c : s.columns) {
        left += c.width;
        RECT divider{left - 1, row.top, left, row.bottom};
        FillRect(dc, &divider, brush);
    }
    DeleteObject(brush);
}

// Draws the background, then the visible lines, and the column titles last. That order matters: a
// row scrolled partly under the title row is drawn at full height, and the titles then cover the
// part that sticks out.
void Paint(HWND hwnd, HDC dc, const RECT& client) {
    const ListState& s = *StateOf(hwnd);
    if (s.font) SelectObject(dc, s.font);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    const int headerHeight = HeaderRowHeight(hwnd, s);
    const bool enabled = IsWindowEnabled(hwnd);
    const int text = TextHeight(hwnd, s);
    for (const Line& line : Layout(hwnd, s)) {
        // Converts content to client coordinates. With a title row of 22, a line at 60 and a
        // scroll position of 30, the line's top is at 52.
        RECT r{client.left, headerHeight + line.top - s.scrollTop, client.right, 0};
        r.bottom = r.top + line.height;
        // Skips lines that lie wholly under the title row or below the client area. Lines that are
        // partly visible are still drawn.
        if (r.bottom <= headerHeight || r.top >= client.bottom) continue;
        if (line.header) {
            // A wide header text in blue over a thin rule.
            SetTextColor(dc, RGB(0x1E, 0x39, 0x87));
            RECT text{r.left + 6, r.top + 4, r.right - 6, r.bottom - 3};
            DrawTextA(dc, s.groups[static_cast<std::size_t>(line.index)].header.c_str(), -1, &text,
                      DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            RECT rule{r.left + 6, r.bottom - 2, r.right - 6, r.bottom - 1};
            HBRUSH ruleBrush = CreateSolidBrush(RGB(0x9D, 0xB9, 0xEB));
            FillRect(dc, &rule, ruleBrush);
            DeleteObject(ruleBrush);
            continue;
        }
        const Row& row = s.rows[static_cast<std::size_t>(line.index)];
        // A disabled list shows no highlight, but the selected bit stays in the row, so the
        // highlight returns once the window is enabled again.
        const bool selected = (row.state & LVIS_SELECTED) && enabled;
        if (selected) {
            RECT mark = r;
            if (!(s.exStyle & LVS_EX_FULLROWSELECT) && !s.columns.empty())
                mark.right = mark.left + s.columns.front().width;
            FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        const int indent = HasBoxes(s) ? platform::ui::detail::CheckBoxIndent(text) : 0;
        DrawCells(dc, s, row, r, selected, indent);
        if (HasBoxes(s))
            platform::ui::detail::DrawCheckBox(dc, platform::ui::detail::CheckBoxRect(r, text),
                                               platform::ui::detail::IsTicked(row.state), enabled);
        if (s.exStyle & LVS_EX_GRIDLINES) DrawGridLines(dc, s, r);
    }
    if (headerHeight > 0) {
        RECT header{client.left, client.top, client.right, client.top + headerHeight};
        FillRect(dc, &header, GetSysColorBrush(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        int left = client.left;
        for (const Column& c : s.columns) {
            RECT text{left + 6, header.top, left + c.width - 6, header.bottom};
            DrawTextA(dc, c.title.c_str(), -1, &text,
                      AlignOf(c.format) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            left += c.width;
            RECT divider{left - 1, header.top + 3, left, header.bottom - 3};
            FillRect(dc, &divider, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        RECT line{client.left, header.bottom - 1, client.right, header.bottom};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

// Lines are stacked without gaps, so the bottom of the last one is the height of the whole
// content.
int ContentHeight(HWND hwnd, const ListState& s) {
    const std::vector<Line> lines = Layout(hwnd, s);
    return lines.empty() ? 0 : lines.back().top + lines.back().height;
}

// Positive deltas move towards the end of the list. The result is held between 0 and the content
// height minus the visible height: with 500 of content, 200 visible and a position of 280, a delta
// of 60 stops at 300. If the position does not change, no repaint is requested.
void ScrollBy(HWND hwnd, ListState& s, int delta) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int visible = client.bottom - HeaderRowHeight(hwnd, s);
    const int most = std::max(0, ContentHeight(hwnd, s) - visible);
    const int top = std::clamp(s.scrollTop + delta, 0, most);
    if (top == s.scrollTop) return;
    s.scrollTop = top;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// A state change of the item to the parent (LVN_ITEMCHANGING or LVN_ITEMCHANGED); the parent's answer.
LRESULT NotifyStateChange(HWND hwnd, UINT code, int item, UINT oldState, UINT newState) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    return platform::ui::detail::NotifyParent(hwnd, code, nm);
}

// Replaces only the bits named by mask. For example, state 0x2003 with mask 0x0003 and new state 0
// becomes 0x2000, so clearing selection and focus leaves the box bits as they were. The index must
// already be valid. An unchanged state returns early, without notification or repaint.
void SetRowState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
    Row& row = s.rows[static_cast<std::size_t>(item)];
    const UINT old = row.state;
    const UINT next = (row.state & ~mask) | (state & mask);
    if (next == old) return;
    // Only a change of the box is offered to the parent first, so that it can hold the number of ticks.
    if (((next ^ old) & LVIS_STATEIMAGEMASK) && NotifyStateChange(hwnd, LVN_ITEMCHANGING, item, old, next))
        return;
    // Reached only if the parent did not object: a nonzero answer to LVN_ITEMCHANGING for a box
    // change leaves the row untouched and sends no LVN_ITEMCHANGED. The answer to LVN_ITEMCHANGED
    // is ignored.
    row.state = next;
    InvalidateRect(hwnd, nullptr, FALSE);
    NotifyStateChange(hwnd, LVN_ITEMCHANGED, item, old, row.state);
}

// Selects the row (only it, in single selection) and focuses it.
void Select(HWND hwnd, ListState& s, int item) {
    // The other rows are cleared first, so the parent hears of the deselections before the new
    // selection. Rows that were not selected or focused cause no notification.
    if (StyleOf(hwnd) & LVS_SINGLESEL)
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
            if (i != item) SetRowState(hwnd, s, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (item >= 0) SetRowState(hwnd, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int RowAt(HWND hwnd, const ListState& s, int y) {
    const int content = y - HeaderRowHeight(hwnd, s) + s.scrollTop;
    // Needed because a scrolled row can lie behind the titles. With a title row of 22, a scroll
    // position of 30 and y = 10, the content position is 18, which would otherwise hit the first
    // row.
    if (y < HeaderRowHeight(hwnd, s)) return -1;
    // Group headers are passed over, so a click on one gives -1, as does a click below the last
    // line. The bottom edge is exclusive, so neighbouring rows never both match.
    for (const Line& line : Layout(hwnd, s))
        if (!line.header && content >= line.top && content < line.top + line.height) return line.index;
    return -1;
}

// The row's rectangle in client coordinates, for a row that is laid out.
bool RowRect(HWND hwnd, const ListState& s, int item, RECT& rect) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The rectangle may lie outside the visible area, since scrolling is subtracted but nothing is
    // clipped. A row hidden by group view is not found, and rect is then left unchanged.
    for (const Line& line : Layout(hwnd, s))
        if (!line.header && line.index == item) {
            rect = RECT{client.left, HeaderRowHeight(hwnd, s) + line.top - s.scrollTop, client.right, 0};
            rect.bottom = rect.top + line.height;
            return true;
        }
    return false;
}

// Builds the box rectangle from the same row rectangle and text height that Paint uses. The two
// must stay in step, or clicks would miss the box that is drawn.
bool OnBox(HWND hwnd, const ListState& s, int item, int x, int y) {
    RECT row;
    if (!HasBoxes(s) || !RowRect(hwnd, s, item, row)) return false;
    const RECT box = platform::ui::detail::CheckBoxRect(row, TextHeight(hwnd, s));
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// Goes through SetRowState with only the box bits in the mask, so the parent can refuse the tick
// and the selection is not affected.
void ToggleBox(HWND hwnd, ListState& s, int item) {
    const UINT toggled = platform::ui::detail::Toggled(s.rows[static_cast<std::size_t>(item)].state);
    SetRowState(hwnd, s, item, toggled, LVIS_STATEIMAGEMASK);
}

// The index is unsigned, so a negative number cast to WPARAM becomes huge and fails this single
// comparison.
bool ValidRow(const ListState& s, WPARAM index) {
    return index < s.rows.size();
}

LRESULT InsertItem(ListState& s, const LVITEMA& item) {
    // Positions out of range are pulled in instead of refused: with three rows, 99 inserts at 3
    // and -5 at 0. The return value tells the caller the index really used.
    const int at = std::clamp(item.iItem, 0, static_cast<int>(s.rows.size()));
    Row row;
    // At least one text is kept even when there are no columns yet, which makes the write to
    // texts[0] below valid.
    row.texts.resize(std::max<std::size_t>(1, s.columns.size()));
    if ((item.mask & LVIF_TEXT) && item.pszText) row.texts[0] = item.pszText;
    if (item.mask & LVIF_GROUPID) row.groupId = item.iGroupId;
    if (item.mask & LVIF_PARAM) row.param = item.lParam;
    if (item.mask & LVIF_STATE) row.state = item.state & item.stateMask;
    // Done after the caller's state has been applied, so that WithBox works on the final bits.
    if (HasBoxes(s)) row.state = platform::ui::detail::WithBox(row.state);
    s.rows.insert(s.rows.begin() + at, std::move(row));
    return at;
}

LRESULT SetItemText(ListState& s, WPARAM index, const LVITEMA& item) {
    if (!ValidRow(s, index) || item.iSubItem < 0) return FALSE;
    Row& row = s.rows[index];
    const auto sub = static_cast<std::size_t>(item.iSubItem);
    // Grows the row on demand, so a text may be set for a column that does not exist yet. It is
    // not drawn until there are enough columns.
    if (row.texts.size() <= sub) row.texts.resize(sub + 1);
    row.texts[sub] = item.pszText ? item.pszText : "";
    return TRUE;
}

// Copies the text into the caller's buffer (cut to fit, null-terminated); returns its length.
LRESULT GetItemText(const ListState& s, WPARAM index, LVITEMA& item) {
    if (!item.pszText || item.cchTextMax <= 0) return 0;
    // The buffer is terminated before the index is checked, so a bad row or column leaves the
    // caller an empty string rather than old contents.
    item.pszText[0] = '\0';
    if (!ValidRow(s, index) || item.iSubItem < 0) return 0;
    const Row& row = s.rows[index];
    const auto sub = static_cast<std::size_t>(item.iSubItem);
    const std::string& text = sub < row.texts.size() ? row.texts[sub] : std::string();
    // One place is reserved for the terminator. With room for 4 characters, "hello" is copied as
    // "hel" and 3 is returned.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    text.copy(item.pszText, n);
    item.pszText[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT InsertColumn(ListState& s, WPARAM index, const LVCOLUMNA& column) {
    const int at = std::clamp(static_cast<int>(index), 0, static_cast<int>(s.columns.size()));
    Column c;
    if ((column.mask & LVCF_TEXT) && column.pszText) c.title = column.pszText;
    // A column given without a width gets 100 pixels.
    c.width = (column.mask & LVCF_WIDTH) ? std::max(0, column.cx) : 100;
    if (column.mask & LVCF_FMT) c.format = column.fmt;
    s.columns.insert(s.columns.begin() + at, std::move(c));
    // Existing cell texts must shift along with their columns. Inserting a column at 1 turns the
    // texts "a", "b" into "a", "", "b". For a row with fewer texts than the position, the empty
    // text goes at its end.
    for (Row& row : s.rows)
        row.texts.insert(row.texts.begin() + std::min<std::size_t>(at, row.texts.size()), "");
    return at;
}

LRESULT InsertGroup(ListState& s, WPARAM index, const LVGROUP& group) {
    Group g;
    if (group.mask & LVGF_GROUPID) g.id = group.iGroupId;
    if ((group.mask & LVGF_HEADER) && group.pszHeader) g.header = group.pszHeader;
    for (const Group& known : s.groups)
        if (known.id == g.id) return -1;
    // A negative or too large index appends the group. This differs from InsertColumn and
    // InsertItem, where a negative index means the front.
    const auto signedIndex = static_cast<int>(static_cast<INT_PTR>(index));
    const int at = (signedIndex < 0 || signedIndex > static_cast<int>(s.groups.size()))
                       ? static_cast<int>(s.groups.size())
                       : signedIndex;
    s.groups.insert(s.groups.begin() + at, std::move(g));
    return at;
}

LRESULT GetNextItem(const ListState& s, WPARAM start, LPARAM flags) {
    // The search begins after start, so -1 begins at row 0 and passing the last result continues
    // from there. Without LVNI_SELECTED in the flags, the next row of any state matches.
    const int from = static_cast<int>(static_cast<INT_PTR>(start)) + 1;
    for (int i = std::max(0, from); i < static_cast<int>(s.rows.size()); ++i)
        if (!(flags & LVNI_SELECTED) || (s.rows[static_cast<std::size_t>(i)].state & LVIS_SELECTED)) return i;
    return -1;
}

LRESULT ListMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case LVM_INSERTCOLUMNA:
            if (!lParam) return -1;
            // This only marks the window for a later WM_PAINT, so requesting it before the
            // insertion still shows the new column.
            InvalidateRect(hwnd, nullptr, FALSE);
            return InsertColumn(s, wParam, *reinterpret_cast<const LVCOLUMNA*>(lParam));
        case LVM_GETCOLUMNWIDTH:
            return wParam < s.columns.size() ? s.columns[wParam].width : 0;
        case LVM_INSERTITEMA:
            if (!lParam) return -1;
            InvalidateRect(hwnd, nullptr, FALSE);
            return InsertItem(s, *reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMTEXTA:
            if (!lParam) return FALSE;
            InvalidateRect(hwnd, nullptr, FALSE);
            return SetItemText(s, wParam, *reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_GETITEMTEXTA:
            return lParam ? GetItemText(s, wParam, *reinterpret_cast<LVITEMA*>(lParam)) : 0;
        case LVM_GETITEMCOUNT:
            return static_cast<LRESULT>(s.rows.size());
        case LVM_DELETEALLITEMS:
            s.rows.clear();
            s.scrollTop = 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        case LVM_SETITEMSTATE: {
            if (!lParam) return FALSE;
            const auto& item = *reinterpret_cast<const LVITEMA*>(lParam);
            const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
            // Index -1 addresses all rows. Each one is offered to the parent separately, so some
            // boxes may change while others are refused, and the result is TRUE either way.
            if (index == -1) {
                for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
                    SetRowState(hwnd, s, i, item.state, item.stateMask);
                return TRUE;
            }
            if (!ValidRow(s, wParam)) return FALSE;
            SetRowState(hwnd, s, index, item.state, item.stateMask);
            return TRUE;
        }
        case LVM_GETITEMRECT:
            return lParam && ValidRow(s, wParam) &&
                   RowRect(hwnd, s, static_cast<int>(wParam), *reinterpret_cast<RECT*>(lParam));
        case LVM_GETITEMSTATE:
            return ValidRow(s, wParam)
                       ? static_cast<LRESULT>(s.rows[wParam].state & static_cast<UINT>(lParam))
                       : 0;
        case LVM_GETNEXTITEM:
            return GetNextItem(s, wParam, lParam);
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD old = s.exStyle;
            // A zero mask means that all bits are replaced. Otherwise, bits outside the mask
            // survive: style 0x21 with mask 0x04 and value 0x04 becomes 0x25.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            // Rows inserted while boxes were off may have no box state yet, so WithBox is applied
            // to each row whenever the style ends up with boxes on.
            if (HasBoxes(s))
                for (Row& row : s.rows)
                    row.state = platform::ui::detail::WithBox(row.state);
            InvalidateRect(hwnd, nullptr, FALSE);
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return s.exStyle;
        case LVM_ENABLEGROUPVIEW: {
            const bool on = wParam != 0;
            if (on == s.groupView) return 0;
            s.groupView = on;
            // Group headers change the content height and the order of rows, so the old scroll
            // position would point at unrelated lines.
            s.scrollTop = 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 1;
        }
        case LVM_ISGROUPVIEWENABLED:
            return s.groupView;
        case LVM_INSERTGROUP:
            if (!lParam) return -1;
            InvalidateRect(hwnd, nullptr, FALSE);
            return InsertGroup(s, wParam, *reinterpret_cast<const LVGROUP*>(lParam));
        case LVM_REMOVEALLGROUPS:
            s.groups.clear();
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        case LVM_GETGROUPCOUNT:
            return static_cast<LRESULT>(s.groups.size());
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrA(hwnd, kStateIndex, reinterpret_cast<LONG_PTR>(new ListState));
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_NCDESTROY: {
            // Keeps the object alive until the default handling has returned. The slot is cleared
            // first, so a message arriving in between finds null instead of a pointer about to be
            // freed.
            std::unique_ptr<ListState> gone(StateOf(hwnd));
            SetWindowLongPtrA(hwnd, kStateIndex, 0);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }
    ListState* s = StateOf(hwnd);
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            platform::ui::detail::PaintControl(
                hwnd, [hwnd](HDC dc, const RECT& client) { Paint(hwnd, dc, client); });
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, because Paint fills the whole client area itself.
            // Erasing separately would only add flicker.
            return 1;
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            const int row = RowAt(hwnd, *s, GET_Y_LPARAM(lParam));
            if (row < 0) return 0;
            // Selection comes before the box test, so a left click on a box both selects the row
            // and toggles its tick. The right button only selects.
            Select(hwnd, *s, row);
            if (message == WM_LBUTTONDOWN && OnBox(hwnd, *s, row, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
                ToggleBox(hwnd, *s, row);
            return 0;
        }
        case WM_MOUSEWHEEL:
            ScrollBy(hwnd, *s,
                     -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3 * (TextHeight(hwnd, *s) + 4));
            return 0;
        case WM_KEYDOWN: {
            if (wParam == VK_SPACE && HasBoxes(*s)) {
                // Space acts on the first selected row by index. The key counts as handled even
                // when no row is selected.
                const int current = GetNextItem(*s, static_cast<WPARAM>(-1), LVNI_SELECTED);
                if (current >= 0) ToggleBox(hwnd, *s, current);
                return 0;
            }
            if (wParam != VK_UP && wParam != VK_DOWN) break;
            const std::vector<Line> lines = Layout(hwnd, *s);
            // Row indices in display order, so the arrow keys follow what is on screen when
            // grouping has rearranged the rows, and group headers are stepped over.
            std::vector<int> order;
            for (const Line& l : lines)
                if (!l.header) order.push_back(l.index);
            if (order.empty()) return 0;
            const int current = GetNextItem(*s, static_cast<WPARAM>(-1), LVNI_SELECTED);
            auto at = std::find(order.begin(), order.end(), current);
            // Used when nothing is selected or when the selected row is not shown in the current
            // view.
            int next = order.front();
            if (at != order.end()) {
                // With display order 2, 0, 1 and row 0 selected, Down picks row 1 and Up picks row
                // 2. At either end the clamp keeps the current row.
                const auto pos = at - order.begin() + (wParam == VK_DOWN ? 1 : -1);
                next = order[static_cast<std::size_t>(
                    std::clamp<std::ptrdiff_t>(pos, 0, static_cast<std::ptrdiff_t>(order.size()) - 1))];
            }
            Select(hwnd, *s, next);
            return 0;
        }
        default:
            return ListMessage(hwnd, *s, message, wParam, lParam);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

namespace platform::ui {

void RegisterListViewClass() {
    // The extra bytes hold exactly one pointer-sized value, the slot at kStateIndex. A further
    // per-window value would need a larger size here.
    detail::RegisterControlClass(WC_LISTVIEWA, &ListViewProc, CS_DBLCLKS, sizeof(LONG_PTR), IDC_ARROW);
}

}  // namespace platform::ui

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The class has to be registered before CreateEx can create a window by its name.
    platform::ui::RegisterListViewClass();
    return CreateEx(0, WC_LISTVIEWA, "", style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertColumn(int index, LPCSTR title, int format, int width) {
    LVCOLUMNA column;
    // A negative width leaves out the width flag, so the list falls back to its default of 100
    // pixels.
    column.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0U);
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<LPSTR>(title);
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int index, LPCSTR text) {
    LVITEMA item;
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(text);
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text) {
    LVITEMA item;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(&item)));
}

std::string CListCtrl::GetItemText(int index, int subItem) const {
    // Longer texts are cut to 1023 characters plus the terminator. An invalid index gives length 0
    // and therefore an empty string.
    char buffer[1024];
    LVITEMA item;
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    const auto length =
        ::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return std::string(buffer, static_cast<std::size_t>(length));
}

// An index of -1 applies the change to all rows. TRUE means that the index was accepted, not that
// the parent let the change through.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    LVITEMA item;
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(&item)));
}
