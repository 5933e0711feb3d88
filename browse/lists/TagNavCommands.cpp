// The navigation list's context menu and its commands (add, insert, rename, delete, delete the empty tags)
// and the in-place renaming. Deleting asks first, as every other delete and detach of the program does.
#include <algorithm>
#include <memory>

#include "browse/WaitCursor.h"
#include "browse/geo/MiniGeotagPane.h"
#include "browse/lists/NavListLook.h"
#include "browse/lists/TagNameEdit.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/db/PlaceTable.h"
#include "shell/skin/SkinMenu.h"

namespace {

constexpr const char* kNewTagName = "New Tag";

std::unique_ptr<CSkinMenuItem> Item(UINT id, const char* text) {
    return std::make_unique<CSkinMenuItem>(id, text);
}

}  // namespace

bool CTagNavList::Ask(const std::string& message) {
    // A confirm callback, when set, replaces the dialog and its answer is final.
    if (m_confirm) return m_confirm(this, message);
    return navlist::AskYesNo(GetParent() ? GetParent() : this, message);
}

void CTagNavList::TellLibraryFailure(const std::string& what, const DbFailure& failure) {
    // Callers may report after any failed operation: when the watch recorded no database failure,
    // nothing is shown.
    if (!failure.Failed()) return;
    const std::string message = FailureSentence(what, failure);
    if (m_inform) return m_inform(this, message);
    navlist::TellLibraryWarning(GetParent() ? GetParent() : this, message);
}

void CTagNavList::OnRButtonDown(UINT flags, CPoint point) {
    // While a rename edit is open there is no menu, so its node cannot be deleted from here under
    // it.
    if (GetDlgItem(CTagNameEdit::kChildId)) return;
    const Hit hit = HitTest(point);
    const int oldCell = m_hover.cell;
    // The hover moves to the clicked cell, and both the old and the new cell are redrawn before
    // the menu opens, so the highlight shows what the commands will act on.
    m_hover = hit;
    RedrawCell(oldCell);
    RedrawCell(hit.cell);
    Repaint(true);
    if (hit.tab != kNoTab) return;
    CTagTree* node = hit.cell >= 0 ? NodeOfCell(m_cells[size_t(hit.cell)]) : nullptr;
    SkinMenuItems items;
    items.reserve(10);
    if (node) {
        items.push_back(Item(kInsertCommand, Kind() == kPlaceCategory ? "Add place" : "Insert tag"));
        items.push_back(CSkinMenuItem::MakeSeparator());
        items.push_back(Item(kRenameCommand, "Rename"));
        items.push_back(Item(kLocationCommand, "Location"));
        items.push_back(CSkinMenuItem::MakeSeparator());
        items.push_back(Item(kDeleteCommand, "Delete"));
    } else if (Kind() == kTagCategory) {
        items.push_back(Item(kAddTagCommand, "Add tag"));
        items.push_back(CSkinMenuItem::MakeSeparator());
        items.push_back(Item(kDeleteEmptyCommand, "Delete Empty Tag"));
    } else {
        return;
    }
    // The menu hands back only a command id, so the node waits here for OnMenuCommand; it is null
    // for a click on the empty area.
    m_menuNode = node;
    CPoint screen = point;
    ClientToScreen(&screen);
    TrackSkinMenu(m_hWnd, screen.x, screen.y, std::move(items));
    // Drops any pressed cell, so that later mouse moves do not take it for the start of a drag.
    m_pressed = Hit{};
    CWnd::OnRButtonDown(flags, point);
}

void CTagNavList::OnMenuCommand(UINT id) {
    CTagTree* node = m_menuNode;
    // Cleared before the command runs, since a delete could otherwise leave a pointer to a node
    // that is gone.
    m_menuNode = nullptr;
    RunCommand(id, node);
}

BOOL CTagNavList::RunCommand(UINT id, CTagTree* node) {
    switch (id) {
        case kAddTagCommand:
            if (Kind() != kTagCategory) return 0;
            // The new tag can be renamed at once only if it has a cell on the page shown, so the
            // list turns to the first page before inserting.
            if (CurrentPage() != 0) GoToPage(0);
            return InsertNew(nullptr);
        case kDeleteEmptyCommand:
            return DeleteEmptyTags();
        default:
            break;
    }
    // The commands from here on act on a node; the two above work without one.
    if (!node) return 0;
    switch (id) {
        case kInsertCommand:
            if (Kind() == kPlaceCategory) return InsertNewPlace(node);
            if (Kind() != kTagCategory) return 0;
            return InsertNew(node);
        case kLocationCommand:
            if (Kind() == kTagCategory) return LocateTag(node, CellOfNode(node->id));
            return Kind() == kPlaceCategory ? LocatePlace(node, CellOfNode(node->id)) : 0;
        case kRenameCommand:
            // Answers 1 even when StartRename opens no edit, for instance because the node has no
            // cell on this page.
            StartRename(CellOfNode(node->id));
            return 1;
        case kDeleteCommand:
            return DeleteNode(node);
        default:
            return 0;
    }
}

BOOL CTagNavList::InsertNew(CTagTree* anchor) {
    // Made ahead of the table calls so that it catches their first failure for the message.
    const DbFailureWatch watch;
    CTagTable* table = Table();
    if (!table) return 0;
    auto tag = std::make_unique<CTagTree>(FALSE);
    tag->SetName(kNewTagName);
    // Kept because InsertCategoryItem takes the owning pointer by reference and may empty it,
    // while the id is still needed for the rename.
    CTagTree* added = tag.get();
    BOOL inserted = FALSE;
    // The name is made unique first, so a second "New Tag" does not collide with one already in
    // the table.
    if (!MakeUniqueName(table, tag.get()) ||
        !m_ops.InsertCategoryItem(tag, anchor, kTagCategory, &inserted)) {
        TellLibraryFailure("The tag could not be added", watch.First());
        return 0;
    }
    if (!inserted) added = nullptr;  // the list was not cached: the node stays ours and goes
    Refresh(-1);
    // The cell is looked up by id only after Refresh, as the refresh lays the cells out anew.
    if (added) StartRename(CellOfNode(added->id));
    if (anchor) m_host.UpdateStatusTotals();
    return 1;
}

// ---- geotag: places made and moved in the mini geotag pane ----

BOOL CTagNavList::InsertNewPlace(CTagTree* anchor) {
    std::unique_ptr<CTagTree> place;
    {
        CMiniGeotagPane pane(m_host.GeotagPopupHost(), nullptr, &m_model);
        if (RunMiniGeotagPane(nullptr, pane) != 1) {
            m_host.EnableFrameAgain();
            return 0;
        }
        // The new place is taken out inside this block because the pane is destroyed at its end,
        // before the insert and its wait cursor begin.
        place = pane.TakeNewPlace();
    }
    if (!place) return 0;
    CWaitCursorScope wait;
    BOOL inserted = FALSE;
    const DbFailureWatch watch;
    if (!m_ops.InsertCategoryItem(place, anchor, kPlaceCategory, &inserted)) {
        TellLibraryFailure("The place could not be added", watch.First());
        return 0;
    }
    Refresh(-1);
    m_host.UpdateStatusTotals();
    return 1;
}

int CTagNavList::RunGeotagPaneAtCell(CTagTree* place, int cell) {
    CPoint corner(0, 0);
    // The pane opens at the cell's lower left corner: a cell with left 10 and bottom 48 gives
    // client point (10, 48). A place without a cell on this page falls back to the list's own
    // corner.
    if (cell >= 0 && cell < static_cast<int>(m_cells.size())) {
        const RECT& rect = m_cells[size_t(cell)].rect;
        corner = CPoint(rect.left, rect.bottom);
    }
    ClientToScreen(&corner);
    int result = 0;
    {
        CMiniGeotagPane pane(m_host.GeotagPopupHost(), place, &m_model);
        result = RunMiniGeotagPane(&corner, pane);
    }
    // The frame is enabled again here only when the pane ended without saving; both saved results
    // skip it.
    if (result != 1 && result != CMiniGeotagPane::kSavedUnchanged) m_host.EnableFrameAgain();
    return result;
}

BOOL CTagNavList::LocatePlace(CTagTree* node, int cell) {
    const int result = RunGeotagPaneAtCell(node, cell);
    // Three outcomes: abandoned answers 0, saved unchanged answers 1 without touching the
    // database, and only a result of 1 goes on to write the new location.
    if (result != 1 && result != CMiniGeotagPane::kSavedUnchanged) return 0;
    if (result != 1) return 1;
    CWaitCursorScope wait;
    const DbFailureWatch watch;
    if (!UpdateLocation(node, dynamic_cast<CPlaceTable*>(Table()))) {
        TellLibraryFailure("The place could not be moved", watch.First());
        return 0;
    }
    if (EarthLayout()) m_host.RefreshEarthMarkers();
    if (Cloud()) m_host.CloudLibraryChanged();
    return 1;
}

BOOL CTagNavList::DeleteNode(CTagTree* node) {
    const int kind = Kind();
    const char* what = kind == kPlaceCategory ? "place" : "tag";
    std::string message = std::string("Are you sure you want to delete the ") + what + " \"" +
                          (node->name ? node->name : "") + "\"?";
    if (!Ask(message)) return 0;
    // Read before the delete, after which the node may no longer exist.
    const bool wasSelected = node->id == m_selectedId;
    const DbFailureWatch watch;
    if (!m_ops.DeleteCategoryItem(node, kind)) {
        TellLibraryFailure(std::string("The ") + what + " could not be deleted", watch.First());
        return 0;
    }
    if (wasSelected) m_selectedId = 0;
    Refresh(-1);
    // With the selected item gone the grid needs another source: tags fall back to the "all" tab,
    // places to the category's full media list, unless the earth layout is up, which gets its
    // markers refreshed instead.
    if (wasSelected && kind == kTagCategory) {
        SelectTab(kAllTab);
    } else if (wasSelected && kind == kPlaceCategory && !EarthLayout()) {
        ShowMediaList(m_model.GetMediaList(kPlaceCategory), nullptr, true);
    }
    if (kind == kPlaceCategory && EarthLayout()) m_host.RefreshEarthMarkers();
    m_host.UpdateStatusTotals();
    return 1;
}

BOOL CTagNavList::DeleteEmptyTags() {
    if (Kind() != kTagCategory) return 0;
    // Declining counts as handled and answers 1, unlike DeleteNode, which answers 0.
    if (!Ask("Are you sure you want to delete all Empty Tag?")) return 1;
    const DbFailureWatch watch;
    if (!m_ops.DeleteEmptyTags()) {
        TellLibraryFailure("The empty tags could not be deleted", watch.First());
        return 0;
    }
    Refresh(-1);
    SelectTab(kAllTab);
    m_host.UpdateStatusTotals();
    return 1;
}

void CTagNavList::StartRename(int cell) {
    if (cell < 0 || cell >= static_cast<int>(m_cells.size()) || GetDlgItem(CTagNameEdit::kChildId)) return;
    CTagTree* node = NodeOfCell(m_cells[size_t(cell)]);
    if (!node) return;
    const RECT rect = m_cells[size_t(cell)].rect;
    auto* edit = new CTagNameEdit(
        node, m_host,
        [this](const char* name) {
            // The edit uses this to refuse names taken by another node; 0 means the name is free,
            // and so does a missing table.
            CTagTable* table = Table();
            return table ? table->GetIdByName(name) : 0;
        },
        [this](CTagTree* renamed, const std::string& text, int key) {
            // Escape also reaches this callback, with key 27, and must leave the node as it is.
            if (key != 27) ApplyRename(renamed, text.c_str());
        });
    // The edit ends 5 pixels short of the list's width: a list 200 wide and a cell at 30 give 165.
    // If no window was made, PostNcDestroy never runs, so the object is deleted by hand.
    if (!edit->Open(this, rect, m_width - rect.left - 5, m_itemFont))
        delete edit;  // deletes itself once open
}

BOOL CTagNavList::ApplyRename(CTagTree* node, const char* text) {
    if (!node || !text || !m_hWnd) return 0;
    const std::string name = CTagNameEdit::Trimmed(text);
    // An empty or unchanged name ends here, before any database write or new layout.
    if (name.empty() || (node->name && name == node->name)) return 0;
    const DbFailureWatch watch;
    CTagTable* table = Table();
    const std::int64_t owner = table ? table->GetIdByName(name.c_str()) : 0;
    if (owner != 0 && owner != node->id) return 0;
    // A copy, not the pointer, as SetName below replaces the name and a failed write has to put
    // the old one back.
    const std::string before = node->name ? node->name : "";
    // RenameCategoryItem is given only the node, so the new name must be in it before the call.
    node->SetName(name.c_str());
    if (!m_ops.RenameCategoryItem(node)) {
        node->SetName(before.c_str());
        TellLibraryFailure(
            Kind() == kPlaceCategory ? "The place could not be renamed" : "The tag could not be renamed",
            watch.First());
        return 0;
    }
    const int width = MeasureName(node->name);
    const bool widthChanged = width != node->nameWidth;
    node->nameWidth = width;
    // Cell widths follow the names, so a changed width can move the page breaks; with the same
    // width the index still holds and laying out the page is enough.
    if (widthChanged) RebuildPageIndex(-1);
    LayoutPage();
    Redraw();
    Repaint(true);
    // When the renamed node is the one whose media are shown, the first media list carries its
    // name too, so it is renamed and shown again.
    if (node->id == m_selectedId && !m_mediaList.empty()) {
        m_mediaList.front()->SetName(node->name);
        ShowMediaList(&m_mediaList, node, false);
        m_host.SyncGridPosition();
    }
    return 1;
}
