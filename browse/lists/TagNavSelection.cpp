// The navigation list's selection: one tab, tag or place; the media list it loads and hands to the grid with
// its caption; the recent imports after an import; and the media search.
#include <cstdio>
#include <string>

#include "browse/lists/NavSearch.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "platform/base/Text.h"

namespace {

constexpr size_t kMaxCaption = 255;

// The text is cut at 1023 characters, so an overlong name shortens it instead of overrunning the
// buffer. Names go in as arguments, not as the format, so a % in a name is printed as it is.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

// The totals come from the list's first node: position for the whole library, childCount for the
// other counted lists. A given node wins over the first entry's kind: a tag named Lake whose first
// entry has childCount 12 gives "Lake (12)". An empty list leaves the caption empty.
void CTagNavList::SetCaption(CTagTable::NodeList* list, const CTagTree* node) {
    m_caption.clear();
    if (!list || list->empty()) return;
    const CTagTree& first = *list->front();
    if (node) {
        m_caption = Format("%s (%d)", node->name ? node->name : "", first.childCount);
    } else {
        switch (first.kind) {
            case 0:
                m_caption = "Recent imported media";
                break;
            case 1:
                m_caption = Format("Top %d Hot Media", first.childCount);
                break;
            case 2:
                m_caption = Format("No Tag (%d)", first.childCount);
                break;
            case 3:
                if (Kind() == kPlaceCategory) {
                    const CTagTable::NodeList* places = m_model.GetCategoryList(kPlaceCategory, false);
                    m_caption =
                        Format("All Places (%lld media in %d place)", static_cast<long long>(first.position),
                               places ? static_cast<int>(places->size()) : 0);
                } else {
                    m_caption = Format("All Media (%lld)", static_cast<long long>(first.position));
                }
                break;
            case navlist::kSearchGroupKind:
                m_caption = "Search all \"" + m_searchText + "\", find " + std::to_string(first.childCount) +
                            " media";
                break;
            default:
                break;
        }
    }
    m_caption.resize(platform::Utf8PrefixLength(m_caption, kMaxCaption));
}

// The list goes on by pointer, so callers pass m_mediaList or the model's own list, not a local
// one. SetCaption must come before the grid call, which hands over m_caption.
BOOL CTagNavList::ShowMediaList(CTagTable::NodeList* list, const CTagTree* node, bool reset) {
    if (!list) return 0;
    m_model.SetShownList(true, list);
    SetCaption(list, node);
    m_host.ShowListInGrid(m_caption, reset, Cloud());
    return 1;
}

// Queries fill a local list first, so a failed one keeps the list shown before. kAllTab shows the
// model's list instead and leaves m_mediaList alone.
BOOL CTagNavList::LoadTabList(int tab) {
    CTagTable* table = Table();
    CTagTable::NodeList loaded;
    BOOL done = 0;
    switch (tab) {
        case kRecentImportTab:
            done = table && table->LoadMediaByImportTime(&loaded, Cloud(), kRecentImportDays);
            break;
        case kHotTab:
            done = table && table->LoadTopMedia(&loaded, kTopMediaCount);
            break;
        case kNoTagTab:
            done = table && table->LoadUntaggedMedia(&loaded);
            break;
        case kAllTab:
            return ShowMediaList(m_model.GetMediaList(Kind()), nullptr, true);
        default:
            return 0;
    }
    if (!done) return 0;
    m_mediaList = std::move(loaded);
    return ShowMediaList(&m_mediaList, nullptr, true);
}

// Loading comes first, so a failure keeps the old selection. ClearSelection resets m_selectedTab,
// hence the new tab is stored after it.
BOOL CTagNavList::SelectTab(int tab) {
    if (tab < 0 || tab >= m_tabCount) return 0;
    if (!LoadTabList(tab)) return 0;
    ClearSelection(false);
    m_selectedTab = tab;
    Redraw();
    Repaint(true);
    return 1;
}

BOOL CTagNavList::SelectNode(const CTagTree* node) {
    if (!node) return 0;
    if (EarthLayout()) {
        m_host.GotoPlaceOnEarth(node->latitude, node->longitude, node->zoomLevel);
    } else {
        CTagTable* table = Table();
        CTagTable::NodeList loaded;
        if (!table || !table->LoadTagMedia(node->id, &loaded)) return 0;
        m_mediaList = std::move(loaded);
        ShowMediaList(&m_mediaList, node, true);
    }
    // Choosing the selected node again has reloaded its media by now, but it redraws no cell and
    // does not shift the node's position again.
    if (node->id == m_selectedId) return 1;
    // Read now, because ClearSelection sets m_selectedTab back to kNoTab.
    const bool tabWasSelected = m_selectedTab != kNoTab;
    ClearSelection(false);
    m_selectedId = node->id;
    RedrawCell(CellOfNode(node->id));
    if (tabWasSelected) Redraw();
    Repaint(tabWasSelected);
    // Often chosen tags and places move forward in the order of later loads.
    if (CTagTable* table = Table()) table->ShiftPosition(node->id, +1);
    return 1;
}

// Looks the tag up by id, so the caller's node need not be the list's own object. If the tag is on
// another page, that page is laid out first, since CellOfNode needs the new cells; view->rowCount
// holds the page number here.
BOOL CTagNavList::SelectTag(const CTagTree* node) {
    CCategoryView* view = View();
    if (!node || !view) return 0;
    const int index = IndexInList(node->id);
    if (index < 0) return 0;
    const int page = navlist::PageOfItem(view->itemList, index);
    if (!view->itemList.empty() && page != view->rowCount) {
        view->rowCount = page;
        LayoutPage();
        Redraw();
        Repaint(false);
    }
    const int cell = CellOfNode(node->id);
    CTagTree* shown = cell >= 0 ? NodeOfCell(m_cells[size_t(cell)]) : (*CategoryList())[size_t(index)].get();
    // A tag already selected needs no load, but the earth layout goes to its place again.
    if (shown->id == m_selectedId && !EarthLayout()) return 1;
    return SelectNode(shown);
}

void CTagNavList::ClearSelection(bool repaint) {
    // The cell is looked up while m_selectedId still names the node, and redrawn once the id is 0,
    // so that it loses its highlight.
    const int oldCell = CellOfNode(m_selectedId);
    const bool hadTab = m_selectedTab != kNoTab;
    m_selectedId = 0;
    m_selectedTab = kNoTab;
    RedrawCell(oldCell);
    if (hadTab) Redraw();
    if (repaint) Repaint(true);
}

// Null when the selected node has no cell at the moment, even though m_selectedId is still set.
CTagTree* CTagNavList::GetSelectedNode() const {
    const int cell = CellOfNode(m_selectedId);
    return cell >= 0 ? NodeOfCell(m_cells[size_t(cell)]) : nullptr;
}

// Repeats the load behind the current list: the selected node first, then the tab, then the last
// search, recognised by the kind of the first entry. A node's list is shown with reset false,
// while tabs and searches pass true.
BOOL CTagNavList::LoadSelectionMedia() {
    if (m_selectedId) {
        if (EarthLayout()) {
            m_host.RefreshEarthMarkers();
            return 1;
        }
        CTagTree* node = GetSelectedNode();
        CTagTable* table = Table();
        if (!node || !table) return 0;
        CTagTable::NodeList loaded;
        if (!table->LoadTagMedia(node->id, &loaded)) return 0;
        m_mediaList = std::move(loaded);
        return ShowMediaList(&m_mediaList, node, false);
    }
    if (m_selectedTab != kNoTab) return LoadTabList(m_selectedTab);
    if (!m_mediaList.empty() && m_mediaList.front()->kind == navlist::kSearchGroupKind)
        return SearchMedia(nullptr);
    return 0;
}

// Outside the tag view the host is asked to switch category, with the recent imports as the
// request; in the tag view the tab is loaded directly.
BOOL CTagNavList::OnImportFinished() {
    CCategoryView* view = View();
    if (!view || view->kind != kTagCategory) {
        m_host.SwitchCategory(kTagCategory, kRecentImportRequest);
        return 1;
    }
    if (!LoadTabList(kRecentImportTab)) return 0;
    ClearSelection(false);
    m_selectedTab = kRecentImportTab;
    Refresh(-1);
    return 1;
}

BOOL CTagNavList::SearchMedia(const char* text) {
    // Null repeats the last search, while an empty string replaces its text. The text is stored
    // before ShowMediaList because SetCaption quotes it.
    if (text) m_searchText = text;
    CppSQLite3DB* db = m_model.Library().GetConnection(Cloud());
    if (!db) return 0;
    CTagTable::NodeList found;
    if (!navlist::SearchMedia(*db, m_searchText.c_str(), Cloud(), found)) return 0;
    m_mediaList = std::move(found);
    ShowMediaList(&m_mediaList, nullptr, true);
    ClearSelection(true);
    return 1;
}
