/*
 * Shows folders as a self-drawn tree and turns mouse input into expanding, selecting and state
 * clicks. The items belong to the CFolderTreeModel; m_selected and m_withChildren only point into
 * it, so they are reset whenever the model is replaced. VisibleRows flattens the expanded items
 * into a list, and painting, hit testing and the rectangle methods all use its indexes together
 * with m_topRow. Changes to the tree repaint only when a window exists, so the tree can also be
 * built and queried without one.
 */
#include "import/folders/DirTreeCtrl.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "import/folders/FolderScan.h"
#include "import/folders/TreeTopFolders.h"
#include "platform/base/Drives.h"
#include "platform/base/Folders.h"
#include "platform/devices/RemovableVolumes.h"
#include "platform/ui/AfxGdi.h"
#include "platform/ui/WinGdi.h"

BEGIN_MESSAGE_MAP(CDirTreeCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

// A drive that exists and lies on a USB device: a removable disk, which the device import takes.
bool IsUsbDrive(const std::string& root) {
    std::error_code ignored;
    return std::filesystem::exists(root, ignored) && platform::devices::IsUsbVolume(root);
}

// "/media/disk" gives "disk", while "/" and a path without a slash come back whole.
std::string LastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::vector<std::string> ScannableSubfolders(const std::string& folder) {
    std::vector<std::string> paths;
    // The tree's top folders are skipped because they have root rows of their own and would
    // otherwise appear twice.
    for (const FolderEntry& entry : ListFolderEntries(folder))
        if (entry.isFolder && IsScannableEntry(entry) && !IsTreeTopFolder(entry.fullPath))
            paths.push_back(entry.fullPath);
    // Case is ignored, so "beta" comes after "Alpha" and before "Gamma". Names that differ only in
    // case have no fixed order between them.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return paths;
}

}  // namespace

CDirTreeCtrl::CDirTreeCtrl(CFolderSelectionStore& store)
    : m_store(store), m_model(std::make_unique<CFolderTreeModel>(store)) {}

// Applies the same filter as ScannableSubfolders, and the two must stay alike: otherwise a row
// would show an expander that opens to nothing, or lack one it needs.
bool CDirTreeCtrl::HasSubfolders(const std::string& path) {
    for (const FolderEntry& entry : ListFolderEntries(path))
        if (entry.isFolder && IsScannableEntry(entry) && !IsTreeTopFolder(entry.fullPath)) return true;
    return false;
}

void CDirTreeCtrl::AddRoot(const std::string& path, const std::string& name) {
    FolderTreeItem* item = m_model->AddRoot(path, name);
    // This list decides whether a row gets an expander, so it is filled when the item is added,
    // before any of its children are loaded.
    if (HasSubfolders(path)) m_withChildren.push_back(item);
}

int CDirTreeCtrl::Init() {
    m_model = std::make_unique<CFolderTreeModel>(m_store);
    m_withChildren.clear();
    m_selected = nullptr;
    char desktop[MAX_PATH] = {}, documents[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, FALSE);
    SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE);
    // Must run before the first AddRoot, because the search for sub-folders already asks
    // IsTreeTopFolder.
    SetTreeTopFolders(desktop, documents);
    for (const char* special : {desktop, documents}) {
        std::error_code ignored;
        if (*special && std::filesystem::is_directory(special, ignored))
            AddRoot(special, LastComponent(special));
    }
    const std::vector<platform::Drive> drives = platform::GetDrives();
    // The desktop and documents roots added above stay in the tree even when 0 is returned.
    if (drives.empty()) return 0;
    bool haveFileSystemRoot = false;
    for (const platform::Drive& drive : drives) {
        if (drive.type != DRIVE_FIXED || IsUsbDrive(drive.root)) continue;
        AddRoot(drive.root, drive.root);
        haveFileSystemRoot = haveFileSystemRoot || drive.root == "/";
    }
    // The drives are the home folder and the other writable disks: the root of the file system is an entry
    // of its own, so that every folder can be reached.
    if (!haveFileSystemRoot) AddRoot("/", "/");
    if (m_hWnd) Invalidate();
    return 1;
}

// Leaves the recorded top folders as they are, so the filter still uses those of an earlier Init.
// Each path also serves as its row's label.
void CDirTreeCtrl::InitWithRoots(const std::vector<std::string>& roots) {
    m_model = std::make_unique<CFolderTreeModel>(m_store);
    m_withChildren.clear();
    m_selected = nullptr;
    for (const std::string& root : roots)
        AddRoot(root, root);
    if (m_hWnd) Invalidate();
}

// Replaces the children with what is on the disk now. Each child is searched one level deeper to
// learn whether it needs an expander, so a folder with 50 sub-folders costs 51 calls of
// ListFolderEntries.
void CDirTreeCtrl::Expand(FolderTreeItem* item) {
    CFolderTreeModel::RemoveChildren(item);
    for (const std::string& path : ScannableSubfolders(item->path)) {
        FolderTreeItem* child = m_model->AddChild(item, path, LastComponent(path));
        if (HasSubfolders(path)) m_withChildren.push_back(child);
    }
    item->expanded = true;
    if (m_hWnd) Invalidate();
}

void CDirTreeCtrl::Collapse(FolderTreeItem* item) {
    if (m_selected && m_selected != item && m_selected->path.rfind(item->path + "/", 0) == 0) Select(item);
    // Must come before RemoveChildren, since the walk up the parent links needs the descendants to
    // exist. The walk starts at the parent, so the collapsed item stays in the list and keeps its
    // expander.
    std::erase_if(m_withChildren, [&](const FolderTreeItem* known) {
        for (const FolderTreeItem* up = known ? known->parent : nullptr; up; up = up->parent)
            if (up == item) return true;
        return false;
    });
    CFolderTreeModel::RemoveChildren(item);
    item->expanded = false;
    if (m_hWnd) Invalidate();
}

// Starts at the longest root that contains the path and goes down one level per round, reading
// each folder again so that newly made ones are found. With roots "/" and "/data", the path
// "/data/x" starts at "/data".
bool CDirTreeCtrl::SelectPath(const std::string& path) {
    FolderTreeItem* current = nullptr;
    for (const auto& root : m_model->Roots()) {
        const std::string& r = root->path;
        // The added slash keeps "/data2" from matching the root "/data"; the root "/" already ends
        // in one. Taking the longest match matters because top folders are left out of their
        // parents' lists and could not be reached from "/".
        if (path == r || path.rfind(r == "/" ? r : r + "/", 0) == 0) {
            if (!current || r.size() > current->path.size()) current = root.get();
        }
    }
    if (!current) return false;
    while (current->path != path) {
        Expand(current);
        FolderTreeItem* next = nullptr;
        for (const auto& child : current->children)
            if (path == child->path || path.rfind(child->path + "/", 0) == 0) next = child.get();
        // The levels opened so far stay expanded.
        if (!next) return false;
        current = next;
    }
    Expand(current);  // every folder on the way is read again, the last one too
    Select(current);
    return true;
}

void CDirTreeCtrl::ClearAll() {
    m_model->ClearAll();
    if (m_hWnd) Invalidate();
}

// Lists each parent before its children and skips what lies below a collapsed item. The position
// in the result is the row number that m_topRow counts in, and the depth gives the indent.
std::vector<CDirTreeCtrl::Row> CDirTreeCtrl::VisibleRows() const {
    std::vector<Row> rows;
    const std::function<void(FolderTreeItem*, int)> add = [&](FolderTreeItem* item, int depth) {
        rows.push_back({item, depth});
        if (item->expanded)
            for (const auto& child : item->children)
                add(child.get(), depth + 1);
    };
    for (const auto& root : m_model->Roots())
        add(root.get(), 0);
    return rows;
}

// With m_topRow at 2, the item at index 5 gets top 60 and bottom 80. A row scrolled off above gets
// a negative top rather than an empty rectangle; only an item outside the visible list gives an
// empty one.
RECT CDirTreeCtrl::RowRect(const FolderTreeItem* item) const {
    RECT client{};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const std::vector<Row> rows = VisibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == item) {
            const int top = (static_cast<int>(i) - m_topRow) * kRowHeight;
            return {0, top, client.right, top + kRowHeight};
        }
    return {};
}

RECT CDirTreeCtrl::ExpanderRect(const FolderTreeItem* item) const {
    RECT r = RowRect(item);
    if (r.bottom == r.top) return r;
    // Counting the parents must give the same depth as VisibleRows, or this rectangle and HitTest
    // would disagree. At depth 2 the expander spans x 36 to 52.
    int depth = 0;
    for (const FolderTreeItem* up = item->parent; up; up = up->parent)
        ++depth;
    r.left = ExpanderLeft(depth);
    r.right = StateLeft(depth);
    return r;
}

RECT CDirTreeCtrl::StateRect(const FolderTreeItem* item) const {
    RECT r = ExpanderRect(item);
    if (r.bottom == r.top) return r;
    // The state image begins where the expander ends, so at depth 2 it spans x 52 to 68.
    r.left = r.right;
    r.right = r.left + kStateWidth;
    return r;
}

// With m_topRow at 3, y = 45 gives index 3 + 45 / 20 = 5. Beside the expander and the state image
// the item is still set, with both flags false.
CDirTreeCtrl::Hit CDirTreeCtrl::HitTest(POINT point) const {
    Hit hit;
    const std::vector<Row> rows = VisibleRows();
    const int index = m_topRow + point.y / kRowHeight;
    // The test of y itself is needed because integer division rounds toward zero: y = -5 would
    // otherwise hit the top row.
    if (point.y < 0 || index < 0 || index >= static_cast<int>(rows.size())) return hit;
    const Row& row = rows[static_cast<std::size_t>(index)];
    hit.item = row.item;
    const int expanderLeft = ExpanderLeft(row.depth);
    const int stateLeft = StateLeft(row.depth);
    hit.onExpander = point.x >= expanderLeft && point.x < stateLeft;
    hit.onState = point.x >= stateLeft && point.x < stateLeft + kStateWidth;
    return hit;
}

// Selecting the current item again does nothing, so onSelChanged fires only on a change.
// m_selected is set first, so the callback already sees the new selection.
void CDirTreeCtrl::Select(FolderTreeItem* item) {
    if (m_selected == item) return;
    m_selected = item;
    if (m_hWnd) Invalidate();
    if (onSelChanged) onSelChanged(item);
}

void CDirTreeCtrl::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    const Hit hit = HitTest(point);
    if (!hit.item) return;
    const bool hasChildren =
        std::find(m_withChildren.begin(), m_withChildren.end(), hit.item) != m_withChildren.end();
    // A click on the expander opens or closes the row without selecting it. Where a row has no
    // expander, the same spot selects it like the rest of the row.
    if (hit.onExpander && hasChildren) {
        if (hit.item->expanded)
            Collapse(hit.item);
        else
            Expand(hit.item);
        return;
    }
    Select(hit.item);
    // Comes after Select, so the handler finds the clicked item already selected.
    if (hit.onState && onStateClick) onStateClick(hit.item);
}

void CDirTreeCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    const Hit hit = HitTest(point);
    if (hit.item && !hit.onState && !hit.onExpander) {
        if (hit.item->expanded)
            Collapse(hit.item);
        else
            Expand(hit.item);
        return;
    }
    // The second press of a quick pair arrives as a double click instead of a button-down. Passing
    // it on lets two fast clicks on the state image or the expander count as two.
    OnLButtonDown(flags, point);
}

BOOL CDirTreeCtrl::OnMouseWheel(UINT, short delta, CPoint) {
    const int rows = static_cast<int>(VisibleRows().size());
    // One wheel notch of 120 moves three rows, and a positive delta scrolls up. The limit is the
    // last row at the top of the window, and the inner max keeps the range valid for an empty
    // tree.
    m_topRow = std::clamp(m_topRow - delta / 40, 0, std::max(0, rows - 1));
    Invalidate();
    return TRUE;
}

BOOL CDirTreeCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;  // OnPaint fills every pixel
}

// A box with a tick (imported), a box with a square (part imported), an empty box (not imported), a box with
// a dash (part not imported: some sub-folder is).
void CDirTreeCtrl::DrawState(HDC dc, const RECT& box, std::uint8_t state) const {
    const COLORREF ink = RGB(40, 70, 120);
    HBRUSH frame = CreateSolidBrush(ink);
    FrameRect(dc, &box, frame);
    const std::uint8_t base = BaseFolderState(state);
    // Relies on the partial states being numbered from kFolderPartialNotImported upward, after the
    // plain ones. A new state must keep to that order.
    const bool partial = state >= kFolderPartialNotImported;
    if (base == kFolderImported && !partial) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(20, 130, 40));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, box.left + 3, box.top + 7, nullptr);
        LineTo(dc, box.left + 6, box.top + 10);
        LineTo(dc, box.left + 11, box.top + 3);
        // The old pen goes back first, because a GDI object must not be deleted while it is
        // selected into a device context.
        SelectObject(dc, old);
        DeleteObject(pen);
    } else if (base == kFolderImported) {
        const RECT inner{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
        HBRUSH fill = CreateSolidBrush(RGB(20, 130, 40));
        FillRect(dc, &inner, fill);
        DeleteObject(fill);
    } else if (partial) {
        const RECT dash{box.left + 3, box.top + 6, box.right - 3, box.top + 8};
        FillRect(dc, &dash, frame);
    }
    // Deleted last because the dash is filled with this brush too.
    DeleteObject(frame);
}

void CDirTreeCtrl::OnPaint() {
    CPaintDC paint(this);
    HDC dc = paint.m_hDC;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH window = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &client, window);
    DeleteObject(window);
    SetBkMode(dc, TRANSPARENT);
    // The control draws with its parent's font; when the parent reports none, the device context's
    // own font stays in use.
    const auto font = reinterpret_cast<HGDIOBJ>(::SendMessageA(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const std::vector<Row> rows = VisibleRows();
    HBRUSH line = CreateSolidBrush(RGB(128, 128, 128));
    HBRUSH highlight = CreateSolidBrush(RGB(51, 102, 204));
    // Drawing starts at the first scrolled-to row and stops below the client area, so long trees
    // cost no drawing for hidden rows.
    for (int i = m_topRow; i < static_cast<int>(rows.size()); ++i) {
        const int top = (i - m_topRow) * kRowHeight;
        if (top > client.bottom) break;
        const Row& row = rows[static_cast<std::size_t>(i)];
        const int expanderLeft = ExpanderLeft(row.depth);
        if (std::find(m_withChildren.begin(), m_withChildren.end(), row.item) != m_withChildren.end()) {
            // The box is 9 pixels square, at x 6 to 15 for a root row. The bar across makes a
            // minus, and the upright bar at x 10 turns it into a plus while the row is collapsed.
            const RECT box{expanderLeft + 2, top + 5, expanderLeft + 11, top + 14};
            FrameRect(dc, &box, line);
            const RECT across{box.left + 2, top + 9, box.right - 2, top + 10};
            FillRect(dc, &across, line);
            if (!row.item->expanded) {
                const RECT down{expanderLeft + 6, box.top + 2, expanderLeft + 7, box.bottom - 2};
                FillRect(dc, &down, line);
            }
        }
        const int stateLeft = StateLeft(row.depth);
        DrawState(dc, {stateLeft, top + 3, stateLeft + 14, top + 17}, row.item->state);
        // Starts 4 pixels after the state column, at x 40 for a root row. The highlight fills only
        // this rectangle, so the state image keeps its white background when the row is selected.
        RECT text{stateLeft + kStateWidth + 4, top, client.right - 2, top + kRowHeight};
        const bool selected = row.item == m_selected;
        if (selected) FillRect(dc, &text, highlight);
        SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT label = text;
        label.left += 2;
        DrawTextA(dc, row.item->name.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
    }
    DeleteObject(line);
    DeleteObject(highlight);
    // The parent's font is only borrowed: it is taken out of the device context before the paint
    // ends and is not deleted.
    if (oldFont) SelectObject(dc, oldFont);
}
