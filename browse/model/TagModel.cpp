/*
 * Builds the tag, place, date and all-media lists from the shown library on first request, keeps
 * them, and drops or rebuilds them when the data changes. Views, date rows and listeners hold
 * plain pointers into these lists, so a list is detached from them before it is freed: listeners
 * are told, rows dropped and shown lists repointed. The current view's kind decides which list the
 * grid reads. Methods assert the owning thread, and those that change what is displayed also
 * report that served thumbnails may be stale.
 */
#include "browse/model/TagModel.h"

#include <algorithm>

#include "browse/model/NameMeasurer.h"
#include "browse/model/SharedInstance.h"
#include "browse/model/WebThumbCache.h"
#include "core/db/DateTable.h"
#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/SharedLibrary.h"

namespace {

// The shared model keeps the shared library acquired for as long as it lives.
struct SharedModel {
    // Declared before the model, which keeps a reference to the library: members are made in this
    // order and destroyed in reverse, so the library outlives the model.
    SharedLibrary library;
    CTagModel model{library.Library()};
};

browse::SharedInstance<SharedModel> g_shared;

constexpr size_t kCategoryRoom = 500;
constexpr int kHiddenYear = 0x1;  // status bit of a year node kept out of the date rows

// Reads rows until the end or a database error; what was read stays.
template <typename Row>
void ReadRows(CppSQLite3DB* db, const char* sql, Row&& row) {
    // The exception ends the read without a word to the caller, so a builder may cache a list that
    // is shorter than the table.
    try {
        for (CppSQLite3Query q = db->Query(sql); !q.AtEnd(); q.Advance())
            row(q);
    } catch (const CppSQLite3Exception&) {
    }
}

// Appends the descendants depth first, each parent ahead of its children, whether or not the
// parent is expanded. A year with month 5 and days 3 and 7 gives the rows year, 5, 3, 7. A node
// without children is marked collapsed.
void AppendChildRows(CTagTree* node, CCategoryView::RowList& rows) {
    if (!node->subNodes || node->subNodes->empty()) {
        node->expanded = FALSE;
        return;
    }
    for (CTagTree* child : *node->subNodes) {
        child->shown = TRUE;
        rows.push_back(child);
        AppendChildRows(child, rows);
    }
}

}  // namespace

CTagModel* CTagModel::Acquire() {
    // The pointer leads into the shared holder and is valid until the matching last Release
    // destroys it.
    return &g_shared.Acquire().model;
}

void CTagModel::Release() {
    g_shared.Release();
}

CTagModel::CTagModel(MediaDb& library) : m_library(library) {}

CTagModel::~CTagModel() {
    FreeLists();
}

bool CTagModel::CloudShown() const {
    m_owner.AssertOwner();
    return IsCloudLibraryShown();
}

BOOL CTagModel::OpenWebThumbCache() {
    m_owner.AssertOwner();
    // The folder is settled only when the cache object is made; a folder set later has no effect
    // on an existing one. Open is called each time.
    if (!m_webThumbs) {
        std::string folder = m_mediaCacheFolder;
        if (folder.empty())
            CreateDriveDataDir(kDriveCacheFolderName, folder, GetAppOptionConfig().m_driveLetter);
        m_webThumbs = std::make_unique<CWebThumbCache>(m_library, std::move(folder));
    }
    return m_webThumbs->Open() ? TRUE : FALSE;
}

bool CTagModel::IsCached(int kind) const {
    m_owner.AssertOwner();
    // The range is tested first because kind is used directly as an index into the array of lists.
    return kind >= kTagCategory && kind <= kDateCategory && m_lists[kind] != nullptr;
}

// ---- building ----

CTagModel::NodeList* CTagModel::GetCategoryList(int kind, bool create) {
    m_owner.AssertOwner();
    if (kind < kTagCategory || kind > kDateCategory) return nullptr;
    // With create false an absent list stays absent and null is returned. A build that fails
    // stores nothing, so the next request tries again.
    if (m_lists[kind] || !create) return m_lists[kind].get();
    switch (kind) {
        case kTagCategory:
            return BuildTagList();
        case kPlaceCategory:
            return BuildPlaceList();
        default:
            return BuildDateList();
    }
}

CTagModel::NodeList* CTagModel::BuildTagList() {
    const BOOL cloud = CloudShown();
    CppSQLite3DB* db = m_library.GetConnection(cloud);
    // Names cannot be measured without a measurer, so nothing is cached and a later call can still
    // build the list.
    if (!m_measurer || !db || !m_library.GetTable("Tbl_Event", cloud)) return nullptr;
    auto list = std::make_unique<NodeList>();
    list->reserve(kCategoryRoom);
    ReadRows(db, "select id,name,status from tbl_event order by position desc;",
             [&](const CppSQLite3Query& q) {
                 const char* name = q.ColumnText(1);
                 const int width = m_measurer->MeasureName(name ? name : "");
                 if (width <= 0) return;
                 auto tag = std::make_unique<CTagTree>(FALSE);
                 tag->id = q.ColumnInt64(0);
                 tag->nameWidth = width;
                 tag->status = q.ColumnInt(2, 0);
                 // The index counts the nodes kept, not the rows read: when the second of three
                 // names draws nothing, the other two get 0 and 1.
                 tag->index = static_cast<int>(list->size());
                 list->push_back(std::move(tag));
             });
    m_lists[kTagCategory] = std::move(list);
    return m_lists[kTagCategory].get();
}

CTagModel::NodeList* CTagModel::BuildPlaceList() {
    const BOOL cloud = CloudShown();
    CppSQLite3DB* db = m_library.GetConnection(cloud);
    auto* places = dynamic_cast<CPlaceTable*>(m_library.GetTable("Tbl_Place", cloud));
    if (!m_measurer || !db || !places) return nullptr;
    auto list = std::make_unique<NodeList>();
    list->reserve(kCategoryRoom);
    PlaceMediaMap byId;
    bool anyRow = false;
    ReadRows(db, "select id,name,longitude,latitude,zoomlevel,status from tbl_place order by position desc;",
             [&](const CppSQLite3Query& q) {
                 anyRow = true;
                 const char* name = q.ColumnText(1);
                 const int width = m_measurer->MeasureName(name ? name : "");
                 if (width <= 0) return;
                 auto node = std::make_unique<CTagTree>(TRUE);
                 node->id = q.ColumnInt64(0);
                 node->SetName(name);
                 node->nameWidth = width;
                 node->kind = 3;
                 // The fallback of 360 lies outside the range of real longitudes and latitudes, so
                 // it cannot be mistaken for a position.
                 node->longitude = q.ColumnDouble(2, 360.0);
                 node->latitude = q.ColumnDouble(3, 360.0);
                 node->zoomLevel = q.ColumnInt(4, kNoZoomLevel);
                 node->status = q.ColumnInt(5, 0);
                 node->index = static_cast<int>(list->size());
                 // Taken before the move below, which empties node. The object itself stays where
                 // it is, so the pointer remains good while the list owns it.
                 byId[node->id] = node.get();
                 list->push_back(std::move(node));
             });
    if (anyRow) LoadAllPlaceMedia(places, &byId, list.get());
    m_lists[kPlaceCategory] = std::move(list);
    return m_lists[kPlaceCategory].get();
}

CTagModel::NodeList* CTagModel::BuildDateList() {
    CCategoryView* dateView = FindViewByKind(kDateCategory);
    const BOOL cloud = CloudShown();
    CDateTable* dates = m_library.GetDateTable(cloud);
    // The sort order is read from the date view, so the list cannot be built before such a view
    // exists.
    if (!dateView || !dates) return nullptr;
    auto list = std::make_unique<NodeList>();
    list->reserve(100);
    m_dateYears.clear();
    m_dateYears.reserve(10);
    dates->LoadMediaByTime(list.get(), &m_dateYears, dateView->dateOrder, cloud);
    // Stored before the rows are made, because the rows point to nodes that must outlive this
    // call.
    m_lists[kDateCategory] = std::move(list);
    if (!m_lists[kDateCategory]->empty()) {
        for (auto& view : m_views)
            if (view->kind == kDateCategory && !view->dateRows) BuildDateRows(view.get());
    }
    return m_lists[kDateCategory].get();
}

CTagModel::NodeList* CTagModel::BuildAllMediaList() {
    const BOOL cloud = CloudShown();
    auto* events = dynamic_cast<CTagTable*>(m_library.GetTable("Tbl_Event", cloud));
    if (!events) return nullptr;
    auto list = std::make_unique<NodeList>();
    events->LoadMediaByPictureTime(list.get());
    m_allMedia = std::move(list);
    return m_allMedia.get();
}

// Existing rows are left as they are; to refresh them, reset dateRows first. The rows own nothing
// and are valid only as long as the date list.
void CTagModel::BuildDateRows(CCategoryView* view) {
    m_owner.AssertOwner();
    if (!view || view->dateRows) return;
    view->dateRows = std::make_unique<CCategoryView::RowList>();
    for (CTagTree* year : m_dateYears) {
        // Skipping the year also skips its months and days, since they are reached only through
        // it.
        if (year->status & kHiddenYear) continue;
        year->shown = TRUE;
        view->dateRows->push_back(year);
        AppendChildRows(year, *view->dateRows);
    }
}

CTagModel::NodeList* CTagModel::GetCurrentCategoryList() {
    m_owner.AssertOwner();
    return m_current ? GetCategoryList(m_current->kind, true) : nullptr;
}

// For tags the media list is the separate all-media list; for places the category list itself
// serves, as its nodes hold the media. Other kinds, dates included, give null.
CTagModel::NodeList* CTagModel::GetMediaList(int kind) {
    m_owner.AssertOwner();
    if (kind == kTagCategory) return m_allMedia ? m_allMedia.get() : BuildAllMediaList();
    if (kind == kPlaceCategory) return GetCategoryList(kPlaceCategory, true);
    return nullptr;
}

CTagModel::NodeList* CTagModel::GetCurrentMediaList() {
    m_owner.AssertOwner();
    return m_current ? GetMediaList(m_current->kind) : nullptr;
}

// ---- dropping and rebuilding ----

void CTagModel::ServedThumbnailsChanged() {
    if (m_geoHooks.servedThumbnailsChanged) m_geoHooks.servedThumbnailsChanged();
}

void CTagModel::ListenPlacesDropped(const std::shared_ptr<PlacesDroppedListener>& listener) {
    m_owner.AssertOwner();
    if (listener) m_placesListeners.push_back(listener);
}

void CTagModel::TellPlacesDropped() {
    std::erase_if(m_placesListeners, [](const auto& listener) { return listener.expired(); });
    // A copy: a listener may start or end listening while it is told.
    const auto listeners = m_placesListeners;
    for (const auto& weak : listeners)
        if (const auto listener = weak.lock(); listener && *listener) (*listener)();
}

void CTagModel::RepointShownList(const NodeList* old, NodeList* replacement) {
    ServedThumbnailsChanged();  // the lists the grid and the map read change
    // Without this test a null old would match each view that shows no list and hand it the
    // replacement.
    if (!old) return;
    for (auto& view : m_views)
        if (view->shownList == old) view->shownList = replacement;
}

// The order matters: rows and listeners let go while the list still exists, then the views' shown
// pointers are nulled, and only then is the list freed. With clearViews false the views keep their
// other state. Nothing is rebuilt here.
void CTagModel::InvalidateCategory(int kind, bool clearViews) {
    ServedThumbnailsChanged();
    m_owner.AssertOwner();
    if (!IsCached(kind)) return;
    if (clearViews) {
        for (auto& view : m_views)
            if (view->kind == kind) view->Clear();
    } else if (kind == kDateCategory) {
        // The rows point into the list that goes.
        for (auto& view : m_views)
            if (view->kind == kind) view->dateRows.reset();
    }
    if (kind == kPlaceCategory) TellPlacesDropped();
    RepointShownList(m_lists[kind].get(), nullptr);
    // These are plain pointers to year nodes loaded together with the list, so they must not
    // outlast it.
    if (kind == kDateCategory) m_dateYears.clear();
    m_lists[kind].reset();
}

void CTagModel::FreeAllMediaList() {
    ServedThumbnailsChanged();
    m_owner.AssertOwner();
    RepointShownList(m_allMedia.get(), nullptr);
    m_allMedia.reset();
}

void CTagModel::RebuildIfCached(int kind) {
    m_owner.AssertOwner();
    // Here kNoCategory stands for the all-media list, which has no slot in the array of lists.
    if (kind == kNoCategory) {
        if (!m_allMedia) return;
        const NodeList* old = m_allMedia.get();
        // The views are remembered first, because freeing the list nulls the very pointers that
        // tell which views showed it.
        std::vector<CCategoryView*> showing;
        for (auto& view : m_views)
            if (view->shownList == old) showing.push_back(view.get());
        FreeAllMediaList();
        NodeList* rebuilt = GetMediaList(kTagCategory);
        for (CCategoryView* view : showing)
            view->shownList = rebuilt;
        return;
    }
    if (!IsCached(kind)) return;
    std::vector<CCategoryView*> showing;
    for (auto& view : m_views)
        if (view->shownList == m_lists[kind].get()) showing.push_back(view.get());
    InvalidateCategory(kind, true);
    // When the build fails this is null, and the views that showed the old list then show none.
    NodeList* rebuilt = GetCategoryList(kind, true);
    for (CCategoryView* view : showing)
        view->shownList = rebuilt;
}

// Works only on a kind that is already cached and returns null otherwise. The result can also be
// null when the rebuild fails.
CTagModel::NodeList* CTagModel::ReloadCategory(int kind) {
    ServedThumbnailsChanged();
    m_owner.AssertOwner();
    if (kind <= kNoCategory || !IsCached(kind)) return nullptr;
    if (kind == kTagCategory) {
        // Built anew even when it was not cached: the tags view's grid reads it next.
        if (m_allMedia)
            RebuildIfCached(kNoCategory);
        else
            GetMediaList(kTagCategory);
    }
    RebuildIfCached(kind);
    return m_lists[kind].get();
}

// Destroys the views as well as the lists, so pointers from SetCurrentView or GetViewAt are
// invalid afterwards and a current view must be chosen again.
void CTagModel::FreeLists() {
    ServedThumbnailsChanged();  // the library shown changes or is read anew
    m_owner.AssertOwner();
    if (m_lists[kPlaceCategory]) TellPlacesDropped();
    for (int kind = kTagCategory; kind <= kDateCategory; ++kind)
        m_lists[kind].reset();
    m_dateYears.clear();
    m_allMedia.reset();
    m_views.clear();
    m_current = nullptr;
    m_currentIndex = -1;
}

void CTagModel::ReloadPlaceMedia(std::int64_t placeId) {
    m_owner.AssertOwner();
    NodeList* list = GetCategoryList(kPlaceCategory, false);
    // A list that is not cached needs no patch: the next build reads the media from the table.
    if (!list) return;
    auto* places = dynamic_cast<CPlaceTable*>(m_library.GetTable("Tbl_Place", CloudShown()));
    const auto node =
        std::find_if(list->begin(), list->end(), [&](const auto& n) { return n->id == placeId; });
    if (places && node != list->end()) {
        // The place's media are replaced: whoever shares them lets go first.
        ServedThumbnailsChanged();
        TellPlacesDropped();
        const int before = (*node)->childCount;
        if (LoadPlaceMedia(places, node->get())) {
            // Only this node was read again, so the total moves by the difference: 5 media before
            // and 7 after add 2.
            browse::AddToListTotal(list, (*node)->childCount - before);
            return;
        }
    }
    // Read the whole list again; the current view keeps showing it when it did.
    const bool shown = m_current && m_current->shownList == list;
    InvalidateCategory(kPlaceCategory, false);
    NodeList* rebuilt = GetCategoryList(kPlaceCategory, true);
    if (shown) m_current->shownList = rebuilt;
}

// ---- views ----

CCategoryView* CTagModel::SetCurrentView(int kind) {
    ServedThumbnailsChanged();
    m_owner.AssertOwner();
    if (kind <= kNoCategory) {
        m_current = nullptr;
        m_currentIndex = -1;
        return nullptr;
    }
    int index = -1;
    for (size_t i = 0; i < m_views.size(); ++i) {
        if (m_views[i]->kind == kind) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        // The vector holds owning pointers, so growing it does not move the views that callers
        // already point to.
        m_views.push_back(
            std::make_unique<CCategoryView>(kind, CloudShown() ? kCloudThumbSize : m_localThumbSize));
        index = static_cast<int>(m_views.size()) - 1;
    }
    m_currentIndex = index;
    m_current = m_views[index].get();
    if (kind == kDateCategory) {
        // The view must already be in m_views, since the builder looks it up. A fresh build makes
        // the rows itself; the test below serves a cached list whose view has none.
        const NodeList* dates = GetCategoryList(kDateCategory, true);
        if (dates && !dates->empty() && !m_current->dateRows) BuildDateRows(m_current);
    }
    return m_current;
}

void CTagModel::SetShownList(bool showsList, NodeList* list) {
    ServedThumbnailsChanged();
    m_owner.AssertOwner();
    if (!m_current) return;
    m_current->showsList = showsList;
    // The view does not own the list. Lists freed by this model are cleared from here by
    // RepointShownList; the caller must look after the life of others.
    m_current->shownList = list;
}

CCategoryView* CTagModel::GetViewAt(int index) const {
    m_owner.AssertOwner();
    if (index < 0 || index >= static_cast<int>(m_views.size())) return nullptr;
    return m_views[index].get();
}

CCategoryView* CTagModel::FindViewByKind(int kind) const {
    m_owner.AssertOwner();
    for (const auto& view : m_views)
        if (view->kind == kind) return view.get();
    return nullptr;
}

// ---- lookups ----

CTagTree* CTagModel::FindCategoryItem(int kind, std::int64_t id) {
    m_owner.AssertOwner();
    NodeList* list = GetCategoryList(kind, true);
    if (!list) return nullptr;
    // Compares ids one by one and may first build the list, so even a lookup can read the
    // database.
    for (auto& node : *list)
        if (node->id == id) return node.get();
    return nullptr;
}

CTagTree* CTagModel::FindInCurrentCategory(std::int64_t id) {
    m_owner.AssertOwner();
    return m_current ? FindCategoryItem(m_current->kind, id) : nullptr;
}

// Walks year, month and day by their calendar numbers: 5 March 2024 is sought as 2024, then 3,
// then 5. It uses only the years already loaded and never builds the list, so null can also mean
// that no dates are cached.
CTagTree* CTagModel::FindDateNode(std::int64_t fileTime) const {
    m_owner.AssertOwner();
    if (fileTime == 0 || m_dateYears.empty()) return nullptr;
    const SYSTEMTIME date = CalendarOfFileTime(fileTime);
    const auto findIn = [](const CTagTree::NodeList* nodes, int id) -> CTagTree* {
        if (!nodes) return nullptr;
        for (CTagTree* node : *nodes)
            if (node->id == id) return node;
        return nullptr;
    };
    CTagTree* year = findIn(&m_dateYears, date.wYear);
    CTagTree* month = year ? findIn(year->subNodes, date.wMonth) : nullptr;
    return month ? findIn(month->subNodes, date.wDay) : nullptr;
}

// Marks the medium's first entry in each list separately; the |= evaluates every call, so a hit in
// one list does not skip the next. The all-media list is built when absent.
bool CTagModel::SetMediaMark(std::int64_t id, bool clear) {
    m_owner.AssertOwner();
    bool found = false;
    NodeList* all = GetMediaList(kTagCategory);
    if (all && !all->empty()) found |= browse::MarkMediaInGroups(all, id, clear);
    // Comparing with all avoids marking the same list twice when the tags view shows it.
    if (m_current && m_current->kind == kTagCategory && m_current->shownList && m_current->shownList != all &&
        !m_current->shownList->empty()) {
        found |= browse::MarkMediaInGroups(m_current->shownList, id, clear);
    }
    // Taken straight from the slot, so an uncached date list is not built just to be marked.
    NodeList* dates = m_lists[kDateCategory].get();
    if (dates && !dates->empty()) found |= browse::MarkMediaInGroups(dates, id, clear);
    return found;
}

// Reads a fresh list that belongs to the caller and is not cached, so changes to it do not reach
// the model. A kind other than places reads the tag table.
std::unique_ptr<CTagModel::NodeList> CTagModel::LoadTagNames(int kind) {
    m_owner.AssertOwner();
    auto* table = dynamic_cast<CTagTable*>(
        m_library.GetTable(kind == kPlaceCategory ? "Tbl_Place" : "Tbl_Event", CloudShown()));
    if (!table) return nullptr;
    auto rows = table->LoadAll();
    if (!rows) return nullptr;
    return std::make_unique<NodeList>(std::move(*rows));
}

// ---- map pages ----

IGeoBrowser* CTagModel::GetGeoBrowser(int page, HWND parent) {
    m_owner.AssertOwner();
    if (page != IGeoBrowser::kTaggingPage && page != IGeoBrowser::kViewPage) return nullptr;
    // Page numbers start at 1 and slots at 0; the test above keeps other numbers out of the array.
    auto& browser = m_geoBrowsers[page - 1];
    // A browser whose page is not ready is discarded so that the hook below can make a new one in
    // its place.
    if (browser && !browser->IsPageReady()) browser.reset();
    if (browser) {
        if (m_geoHooks.announceReady) m_geoHooks.announceReady();
    } else if (m_geoHooks.make) {
        browser = m_geoHooks.make(page);
    }
    // Done for kept and new browsers alike, as the caller's window may differ from the last one.
    // Without a make hook there may be no browser, and null is returned.
    if (browser) browser->Reparent(parent);
    return browser.get();
}

void CTagModel::DropGeoBrowser(int page) {
    m_owner.AssertOwner();
    // The model owns the browser, so a pointer handed out for this page is invalid after the
    // reset.
    if (page == IGeoBrowser::kTaggingPage || page == IGeoBrowser::kViewPage) m_geoBrowsers[page - 1].reset();
}
