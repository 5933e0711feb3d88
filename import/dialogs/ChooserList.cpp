/*
 * Draws and drives a list window that shows one folder's sub-folders and media files and lets the
 * user select several rows. ShowFolder rebuilds the rows and resets the selection; mouse and key
 * handlers then change the selected set, the focus row and the anchor, which are indexes into the
 * current rows. Changes reach the parent through Notify, which sends WM_COMMAND and returns only
 * after the parent has handled it. The list does not open a folder by itself: it sends
 * kOpenFolder, and the parent asks FolderToOpen and calls ShowFolder.
 */
#include "import/dialogs/ChooserList.h"

#include <algorithm>

#include "import/folders/FolderPaths.h"
#include "import/folders/FolderScan.h"
#include "shell/app/MediaFileTypes.h"

namespace {
constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kSelectedBack = RGB(51, 122, 204);
constexpr COLORREF kText = RGB(30, 30, 30);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);
constexpr COLORREF kFolderText = RGB(20, 60, 130);
}  // namespace

BEGIN_MESSAGE_MAP(CChooserList, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CChooserList::Create(const RECT& rect, CWnd* parent, UINT id) {
    // CS_DBLCLKS is needed for the window to get WM_LBUTTONDBLCLK at all.
    return CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id);
}

void CChooserList::ShowFolder(const std::string& folder) {
    m_folder = folder;
    m_rows.clear();
    // Files are gathered apart so that each group is sorted on its own and the folders stay in
    // front.
    std::vector<Row> files;
    for (const auto& entry : ListFolderEntries(folder)) {
        if (!IsScannableEntry(entry)) continue;
        if (entry.isFolder) {
            m_rows.push_back({entry.name, true});
        } else if (!m_foldersOnly && IsSupportedMediaFile(entry.fullPath.c_str())) {
            files.push_back({entry.name, false});
        }
    }
    const auto byName = [](const Row& a, const Row& b) { return FolderNameOrder()(a.name, b.name); };
    std::sort(m_rows.begin(), m_rows.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    m_rows.insert(m_rows.end(), files.begin(), files.end());
    // Old indexes mean nothing for the new rows, so selection, focus, anchor and scroll position
    // start afresh.
    m_selected.clear();
    m_focus = m_anchor = -1;
    m_top = 0;
    if (m_hWnd) Invalidate(FALSE);
    Notify(kSelectionChanged);
}

std::vector<std::string> CChooserList::SelectedNames() const {
    std::vector<std::string> names;
    // The set iterates in ascending order, which gives list order whatever order the rows were
    // clicked in.
    for (int row : m_selected)
        names.push_back(m_rows[static_cast<std::size_t>(row)].name);
    return names;
}

std::vector<std::string> CChooserList::SelectedFileNames() const {
    std::vector<std::string> names;
    for (int row : m_selected) {
        if (!m_rows[static_cast<std::size_t>(row)].folder)
            names.push_back(m_rows[static_cast<std::size_t>(row)].name);
    }
    return names;
}

std::string CChooserList::FolderToOpen() const {
    // Without a focus row the answer is the parent folder, which is how Backspace goes up. A file
    // row is not filtered out here; the handlers send kOpenFolder only for a folder row or for
    // none.
    if (m_focus < 0 || m_focus >= static_cast<int>(m_rows.size())) return ParentFolder();
    return JoinFolderPath(m_folder, m_rows[static_cast<std::size_t>(m_focus)].name);
}

std::string CChooserList::ParentFolder() const {
    const std::string parent = ParentFolderOf(m_folder);
    return parent == m_folder ? std::string() : parent;
}

void CChooserList::SelectRows(const std::vector<int>& rows, bool add) {
    if (!add) m_selected.clear();
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(m_rows.size())) m_selected.insert(row);
    }
    if (!rows.empty()) m_focus = m_anchor = rows.back();
    if (m_hWnd) Invalidate(FALSE);
    Notify(kSelectionChanged);
}

int CChooserList::VisibleRows() const {
    CRect client;
    GetClientRect(&client);
    // Only whole rows count, and at least one, so a very low window can still scroll.
    return std::max(1, client.Height() / kRowHeight);
}

int CChooserList::RowAt(CPoint point) const {
    const int row = m_top + point.y / kRowHeight;
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
}

void CChooserList::ScrollTo(int row) {
    if (row < m_top) m_top = row;
    // Moves just far enough to make the row the last whole one: with 10 visible rows and m_top 0,
    // row 12 sets m_top to 3.
    if (row >= m_top + VisibleRows()) m_top = row - VisibleRows() + 1;
    m_top = std::max(0, m_top);
}

void CChooserList::Notify(UINT code) {
    if (!m_hWnd) return;
    if (CWnd* parent = GetParent()) {
        ::SendMessageA(parent->m_hWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code),
                       reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CChooserList::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // OnEraseBkgnd paints nothing, so the whole client area is filled here first.
    dc.FillSolidRect(&client, kBack);
    dc.SetBkMode(TRANSPARENT);
    const HGDIOBJ oldFont = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    for (int row = m_top, y = 0; row < static_cast<int>(m_rows.size()) && y < client.Height();
         ++row, y += kRowHeight) {
        const Row& entry = m_rows[static_cast<std::size_t>(row)];
        const bool selected = m_selected.count(row) != 0;
        RECT line{0, y, client.Width(), y + kRowHeight};
        if (selected) dc.FillSolidRect(&line, kSelectedBack);
        dc.SetTextColor(selected ? kSelectedText : (entry.folder ? kFolderText : kText));
        RECT text{8, y, client.Width() - 4, y + kRowHeight};
        dc.DrawText((entry.folder ? "[" + entry.name + "]" : entry.name), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    dc.SelectObject(oldFont);
}

void CChooserList::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    const int row = RowAt(point);
    if (row < 0) {
        SelectRows({}, false);
        return;
    }
    // Shift selects the range between anchor and clicked row and leaves the anchor alone: with
    // anchor 5, a click on 2 selects 2 to 5 and a next one on 7 selects 5 to 7.
    if ((flags & MK_SHIFT) && m_anchor >= 0) {
        m_selected.clear();
        for (int r = std::min(m_anchor, row); r <= std::max(m_anchor, row); ++r)
            m_selected.insert(r);
        m_focus = row;
    } else if (flags & MK_CONTROL) {
        // erase returns 0 when the row was not selected, so this line toggles it.
        if (!m_selected.erase(row)) m_selected.insert(row);
        m_focus = m_anchor = row;
    } else {
        m_selected = {row};
        m_focus = m_anchor = row;
    }
    Invalidate(FALSE);
    Notify(kSelectionChanged);
}

void CChooserList::OnLButtonDblClk(UINT, CPoint point) {
    const int row = RowAt(point);
    if (row >= 0 && m_rows[static_cast<std::size_t>(row)].folder) {
        // Set before the notice, since the parent reads the focus row through FolderToOpen while
        // handling it.
        m_focus = row;
        Notify(kOpenFolder);
    }
}

void CChooserList::OnKeyDown(UINT key, UINT, UINT) {
    const int count = static_cast<int>(m_rows.size());
    if (key == 'A' && (GetKeyState(VK_CONTROL) & 0x8000)) {
        std::vector<int> all(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            all[static_cast<std::size_t>(i)] = i;
        SelectRows(all, false);
    } else if ((key == VK_DOWN || key == VK_UP) && count > 0) {
        // From no focus (-1) both arrows land on row 0, and at either end the clamp keeps the row.
        const int row = std::clamp(m_focus + (key == VK_DOWN ? 1 : -1), 0, count - 1);
        ScrollTo(row);
        SelectRows({row}, false);
    } else if (key == VK_RETURN && m_focus >= 0 && m_rows[static_cast<std::size_t>(m_focus)].folder) {
        Notify(kOpenFolder);
    } else if (key == VK_BACK) {
        m_focus = -1;
        Notify(kOpenFolder);  // no row: the parent folder
    }
}

BOOL CChooserList::OnMouseWheel(UINT, short delta, CPoint) {
    const int maxTop = std::max(0, static_cast<int>(m_rows.size()) - VisibleRows());
    // One wheel notch moves three rows and a positive delta scrolls up: 240 at m_top 10 gives 4.
    // The upper limit stops the list once its last row is in view.
    m_top = std::clamp(m_top - delta / WHEEL_DELTA * 3, 0, maxTop);
    Invalidate(FALSE);
    return TRUE;
}
