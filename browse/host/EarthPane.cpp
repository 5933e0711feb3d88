/*
 * Runs a map page and a photo grid from one list of place markers. A bounds change starts the main
 * path: the page is asked for its view, the place ids inside it go into m_ids, and the earth
 * functions turn them into m_markers, which a script call then draws on the page. The page holds
 * its own copy of the markers, so ClearMarkers (page) and FreeMarkers (pane) usually go together.
 * m_nextIndex is the position in m_ids behind the shown markers and drives the paging. A bounds
 * change has no effect until OnMapReady has set m_pageReady.
 */
#include "browse/host/EarthPane.h"

#include <cmath>
#include <utility>

#include "browse/WaitCursor.h"
#include "browse/grid/GridThumbCache.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/MarkerBrowser.h"
#include "browse/host/MediaBrowserHost.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/model/AddressList.h"
#include "browse/model/TagModel.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "core/db/LocationTable.h"
#include "core/db/MediaDb.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Messaging.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinMenu.h"

namespace {

constexpr int kMarkerThumbSize = 32;
constexpr int kViewThumbSize = 220;
constexpr const char* kMapCaption = "MapView";
constexpr const char* kOpenFailed = "Failed to open Map Browser.";
constexpr const char* kOpenFailedNetwork =
    "Failed to open Map Browser. Please check your internet connection.";

// A place id the page answers: a number, or a decimal text so that ids beyond 2^53 arrive exactly.
std::optional<std::int64_t> JsonPlaceId(const std::string& json) {
    // The quotes are stripped first, so both 42 and "42" give 42. A sign, a blank or a decimal
    // point makes the whole text invalid rather than cutting it short.
    std::string text = json;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t id = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Shifts the digits read so far by one place: for "305" the id goes 3, 30, 305.
        id = id * 10 + (c - '0');
    }
    return id;
}

}  // namespace

// The layout commands are matched as a range, so kBesideView, kAboveView and kCloseMediaView must
// keep consecutive ids (103 to 105), with no other command between them.
BEGIN_MESSAGE_MAP(CEarthPane, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
ON_MESSAGE(WM_MAP_READY, OnMapReady)
ON_MESSAGE(WM_MAP_BOUNDS_CHANGED, OnBoundsChanged)
ON_MESSAGE(WM_MAP_MARKER_CLICKED, OnMarkerClicked)
ON_MESSAGE(WM_MAP_MARKER_MENU, OnMarkerMenu)
ON_MESSAGE(WM_MAP_ADDRESS, OnAddress)
ON_MESSAGE(WM_MAP_FAILED, OnMapFailed)
ON_COMMAND(CEarthPane::kPrevPage, OnPrevPage)
ON_COMMAND(CEarthPane::kNextPage, OnNextPage)
ON_COMMAND_RANGE(CEarthPane::kBesideView, CEarthPane::kCloseMediaView, OnViewCommand)
ON_COMMAND(CEarthPane::kRelocate, OnRelocate)
END_MESSAGE_MAP()

WebThumbnailSource MapThumbnailSource(std::function<CMediaGridView*()> grid,
                                      std::function<CEarthPane*()> earthPane) {
    WebThumbnailSource source;
    // The grid and its focused item are looked up again at each request, so the source holds no
    // pointer to either between requests. No grid, no focused item or no cache gives null.
    source.focusedMedia = [gridOf = std::move(grid)]() -> std::unique_ptr<CImgBlock> {
        CMediaGridView* grid = gridOf ? gridOf() : nullptr;
        CMedia* focused = grid ? grid->GetFocusedItem(nullptr) : nullptr;
        CGridThumbCache* cache = grid ? grid->GetThumbCache() : nullptr;
        return focused && cache ? cache->LoadThumbnail(*focused, kViewThumbSize) : nullptr;
    };
    source.placeMarker = [paneOf = std::move(earthPane)](std::int64_t placeId) -> std::unique_ptr<CImgBlock> {
        CEarthPane* pane = paneOf ? paneOf() : nullptr;
        return pane ? pane->GetMarkerThumbnail(pane->FindMarker(placeId)) : nullptr;
    };
    return source;
}

CEarthPane::CEarthPane(IMediaBrowserHost& frame, CTagModel* model, CMediaBrowserWnd* host, CUIConfig* config)
    : CSkinWnd("earthview", kEarthViewClasses),
      m_frame(frame),
      m_model(model),
      m_host(host),
      m_config(config) {
    m_markers.reserve(earth::kMaxMarkers);
    if (m_model) {
        // The callback captures this, so it must not be called once the pane is gone. The pane
        // keeps it in m_placesDropped for as long as it lives.
        m_placesDropped = std::make_shared<std::function<void()>>([this] { OnPlacesDropped(); });
        m_model->ListenPlacesDropped(m_placesDropped);
    }
}

CEarthPane::~CEarthPane() {
    // The marker browser was given this pane, so it goes first, while the pane is still whole.
    m_markerBrowser.reset();
    // Done here and not left to a base class: once this destructor ends, the object is no longer a
    // CEarthPane and its message map, with OnDestroy, would not be used.
    DestroyWindow();
}

CUIConfig* CEarthPane::Config() const {
    // A configuration given to the constructor wins over the application's. The result may be
    // null, so callers test it.
    if (m_config) return m_config;
    CMyApp* app = GetMyApp();
    return app ? app->UIConfig() : nullptr;
}

CMediaGridView* CEarthPane::Grid() const {
    return m_host ? m_host->Grid() : nullptr;
}

CPlaceTable* CEarthPane::PlaceTable() const {
    return m_model
               ? dynamic_cast<CPlaceTable*>(m_model->Library().GetTable("Tbl_Place", IsCloudLibraryShown()))
               : nullptr;
}

earth::PlaceList* CEarthPane::Places() const {
    return m_model ? m_model->GetCategoryList(2, true) : nullptr;
}

// ---- creation and destruction ----

int CEarthPane::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    CWaitCursorScope wait;
    // Made before the view is requested, so that the target window stands when the page starts to
    // send.
    m_serverTarget = std::make_unique<CServerTarget>(m_hWnd);
    if (earth::PlaceList* places = m_model ? m_model->GetCurrentCategoryList() : nullptr)
        m_ids.reserve(places->size());
    // There are no markers yet, so both page buttons start disabled; UpdatePageButtons sets them
    // from the first marker update on.
    for (UINT id : {kPrevPage, kNextPage})
        if (CWnd* button = m_layout ? m_layout->GetControl(static_cast<int>(id)) : nullptr)
            button->EnableWindow(FALSE);
    // Returning -1 makes the window creation fail, so a created pane has had a view.
    if (!EnsureGeoView()) return -1;
    // After the view: a newly made one sets the frame's source. The pane's source finds the pane and the
    // browser by their windows, so that it gives nothing once they are gone.
    const HWND pane = m_hWnd;
    const HWND browser = m_host ? m_host->GetSafeHwnd() : nullptr;
    if (CWebServer* server = CWebServer::Instance())
        server->SetThumbnailSource(MapThumbnailSource(
            [browser]() -> CMediaGridView* {
                // FromHandlePermanent gives null for a handle without a lasting window object,
                // instead of making a temporary one. The cast also gives null if the handle now
                // belongs to a window of another class.
                auto* host = dynamic_cast<CMediaBrowserWnd*>(CWnd::FromHandlePermanent(browser));
                return host ? host->Grid() : nullptr;
            },
            [pane] { return dynamic_cast<CEarthPane*>(CWnd::FromHandlePermanent(pane)); }));
    SetFocus();
    return 0;
}

void CEarthPane::OnDestroy() {
    m_frame.ServedThumbnailsChanged();  // the markers go with the pane
    // The zoom has to be asked for before ReleaseGeoView, which clears m_view. It is stored so
    // that the next OnMapReady opens the map at the same level.
    if (m_view && m_pageReady && m_view->Bridge()) {
        const std::optional<int> zoom = m_view->Bridge()->CallInt("getZoom");
        if (zoom && *zoom >= 0 && Config()) Config()->m_zoomLevel = *zoom;
    }
    if (m_markerBrowser) m_markerBrowser->DestroyWindow();
    ReleaseGeoView();
    m_serverTarget.reset();
    CSkinWnd::OnDestroy();
}

BOOL CEarthPane::EnsureGeoView() {
    // The model is asked only while no view is held, so repeated calls are cheap and keep the same
    // view.
    if (!m_view && m_model) {
        m_view = AsGeoMapView(m_model->GetGeoBrowser(IGeoBrowser::kViewPage, m_hWnd));
        if (!m_view) return 0;
        PlaceGeoView();
    }
    return m_view ? 1 : 0;
}

void CEarthPane::ReleaseGeoView() {
    if (!m_view) return;
    // The view belongs to the model, so it is parked and the pointer dropped, not deleted.
    ParkGeoView(m_view);
    m_view = nullptr;
}

void CEarthPane::PlaceGeoView() {
    if (!m_view || !m_view->GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // The view gets what is left below the bar: a client height of 400 gives 370. At less than 30
    // the height is held at 0 instead of turning negative.
    m_view->SetWindowPos(nullptr, 0, kBarHeight, client.Width(), std::max(0, client.Height() - kBarHeight),
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- window messages ----

void CEarthPane::OnSize(UINT type, int width, int height) {
    CSkinWnd::OnSize(type, width, height);
    PlaceGeoView();
    // Moving the splitter bar resizes this pane, so its position is recorded here.
    SaveMapSplitPosition();
}

void CEarthPane::OnPaint() {
    CSkinWnd::OnPaint();
    // Until the page is ready the area below the bar shows a still picture of the earth on black;
    // afterwards the view covers it.
    if (m_pageReady) return;
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The bottom is never above the bar: with a client height of 20 the area runs from 30 to 30,
    // is empty, and the picture is skipped below.
    const CRect area(0, kBarHeight, client.right, std::max<int>(kBarHeight, client.bottom));
    dc.FillSolidRect(&area, RGB(0, 0, 0));
    CImgBlock* earth = m_model ? m_model->GetEarthViewImage() : nullptr;
    if (!earth || area.Height() <= 0) return;
    RECT fitted;
    ShrinkToBox(area.Height(), area.Width(), earth->width, earth->height, &fitted);
    // ShrinkToBox is given only sizes, so its result is moved to where the area begins, below the
    // bar.
    OffsetRect(&fitted, area.left, area.top);
    StretchBlockToDC(earth, &fitted, dc.GetSafeHdc());
}

void CEarthPane::OnSetFocus(CWnd* previous) {
    CSkinWnd::OnSetFocus(previous);
    if (m_view && m_view->GetSafeHwnd() && m_view->IsWindowVisible()) m_view->SetFocus();
}

void CEarthPane::OnLButtonDown(UINT flags, CPoint point) {
    CSkinWnd::OnLButtonDown(flags, point);
    if (m_view && m_view->GetSafeHwnd() && m_view->IsWindowVisible()) m_view->SetFocus();
}

LRESULT CEarthPane::OnMapReady(WPARAM fromModel, LPARAM) {
    CWaitCursorScope wait;
    if (!m_view) return 0;
    // A nonzero fromModel skips the wait for the page. When the wait fails, m_pageReady stays
    // false and the map layout is left.
    if (fromModel == 0 && !WaitForReady(m_view)) {
        LeaveMapLayout(kOpenFailed);
        return 0;
    }
    if (CScriptBridge* bridge = m_view->Bridge()) {
        CUIConfig* config = Config();
        const double latitude = config ? config->m_latitude : CUIConfig::kDefaultLatitude;
        const double longitude = config ? config->m_longitude : CUIConfig::kDefaultLongitude;
        const int zoom = config ? config->m_zoomLevel : CUIConfig::kDefaultZoom;
        // These are the values that GotoPlace, UpdateMarkers and OnDestroy store, so the map opens
        // where it was last.
        bridge->Call("initialize", {latitude, longitude, zoom});
    }
    // Must be set before the bounds change posted below is handled, since OnBoundsChanged ignores
    // it otherwise.
    m_pageReady = true;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    PlaceGeoView();
    m_view->ShowView(true);
    PostMessage(WM_MAP_BOUNDS_CHANGED, 0, 0);
    return 0;
}

void CEarthPane::LeaveMapLayout(const char* message) {
    ::MessageBoxA(m_hWnd, message, kMapCaption, MB_OK);
    CWnd* main = m_frame.FrameWindow();
    // Posted, not sent, so the handler that called this returns before the frame acts on the
    // command.
    if (main && main->GetSafeHwnd()) main->PostMessage(WM_COMMAND, kLeaveMapCommand, 0);
}

LRESULT CEarthPane::OnMapFailed(WPARAM scriptError, LPARAM) {
    // Once a script error has cleared m_view, further failure messages end here and the user sees
    // only one message box.
    if (!GetSafeHwnd() || !m_view) return 0;
    if (scriptError == 1) {
        // The page broke before it was ready: the next request makes a new one.
        m_view = nullptr;
        if (m_model) m_model->DropGeoBrowser(IGeoBrowser::kViewPage);
    }
    LeaveMapLayout(kOpenFailedNetwork);
    return 0;
}

// ---- markers ----

bool CEarthPane::ReadViewBounds(PlaceBounds* bounds) {
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    const auto fields = bridge ? bridge->CallObject("getViewBounds") : std::nullopt;
    if (!fields) return false;
    double values[4];
    // The order of the names must match the indexes used below: 0 south, 1 west, 2 north, 3 east.
    // The bounds are written only when all four were found, so a failure leaves them untouched.
    const char* names[4] = {"lat_min", "lng_min", "lat_max", "lng_max"};
    for (int i = 0; i < 4; ++i) {
        const auto field = fields->find(names[i]);
        if (field == fields->end()) return false;
        values[i] = field->second;
    }
    bounds->south = values[0];
    bounds->west = values[1];
    bounds->north = values[2];
    bounds->east = values[3];
    return true;
}

void CEarthPane::ResetMarkers() {
    // Empties page, list and paging together, for a view without usable bounds or without places.
    ClearMarkers();
    FreeMarkers();
    m_nextIndex = 0;
    UpdatePageButtons();
    ResetGridIfVisible();
}

LRESULT CEarthPane::OnBoundsChanged(WPARAM, LPARAM) {
    // A hidden pane lets the change pass.
    if (m_pageReady && IsWindowVisible()) UpdateMarkers();
    return 0;
}

void CEarthPane::UpdateMarkers() {
    m_frame.ServedThumbnailsChanged();  // the markers change
    // After OnPlacesDropped the page still draws markers that m_markers no longer has, so no
    // removed ids could be reported for them. The flag is reset in the same step, so this clearing
    // happens once.
    if (std::exchange(m_pageShowsDroppedMarkers, false)) ClearMarkers();
    PlaceBounds bounds;
    if (!ReadViewBounds(&bounds)) {
        ResetMarkers();
        return;
    }
    m_nextIndex = 0;
    m_ids.clear();
    CPlaceTable* table = PlaceTable();
    if (!table || !GetPlaceIdsInBounds(bounds, table, &m_ids) || m_ids.empty()) {
        ResetMarkers();
        return;
    }
    // Also shortens m_ids, taking out places without media, so the id count for the paging is
    // final only after this call.
    earth::MarkerUpdate update = earth::UpdateMarkers(m_markers, m_ids, Places());
    // Clearing has to come before AdjustMarkers, or the markers just added would be wiped from the
    // page.
    if (update.clearFirst) ClearMarkers();
    // The page is told only the change; the new markers join the kept ones after it.
    const bool adjusted = AdjustMarkers(update.removed, update.added);
    // The markers are moved out of update.added, so this must follow AdjustMarkers, which builds
    // its texts from them.
    for (auto& marker : update.added)
        m_markers.push_back(std::move(marker));
    if (adjusted) {
        RenumberGrid();
        // The view always starts at the first page. With 120 ids and 50 markers this gives 50,
        // where the next page begins.
        m_nextIndex = m_markers.size();
    } else {
        // The page did not take the change, so both sides are emptied rather than left to differ.
        ClearMarkers();
        FreeMarkers();
        m_nextIndex = 0;
    }
    ResetGridIfVisible();
    if (!m_markers.empty() && Config()) {
        // The first marker's position is remembered as the map's centre for the next opening.
        Config()->m_longitude = m_markers.front()->longitude;
        Config()->m_latitude = m_markers.front()->latitude;
    }
    UpdatePageButtons();
}

bool CEarthPane::AdjustMarkers(const std::vector<std::int64_t>& removed, const earth::MarkerList& added) {
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    if (!bridge) return false;
    auto textOrNull = [](std::string text) {
        // An empty text goes as a script null, so "nothing added" or "nothing removed" differs
        // from an empty string.
        return text.empty() ? ScriptArgument(nullptr) : ScriptArgument(std::move(text));
    };
    return bridge
        ->Call("adjustMarker", {textOrNull(earth::MarkersText(added)), textOrNull(earth::NamesText(added)),
                                textOrNull(earth::RemovedIdsText(removed))})
        .has_value();
}

// ---- paging ----

void CEarthPane::OnPrevPage() {
    // Without ids there is nothing to page through. At the first page PreviousPageStart gives
    // nothing and the click has no effect.
    if (m_ids.empty()) return;
    if (const auto start = earth::PreviousPageStart(m_nextIndex, m_markers.size())) ShowPage(*start);
}

void CEarthPane::OnNextPage() {
    if (m_ids.empty()) return;
    if (const auto start = earth::NextPageStart(m_nextIndex, m_ids.size())) ShowPage(*start);
}

void CEarthPane::ShowPage(std::size_t start) {
    m_frame.ServedThumbnailsChanged();
    CWaitCursorScope wait;
    m_nextIndex = start;
    // Replaces all markers, so the page is cleared afterwards and told only of additions, with no
    // removed ids.
    earth::FillPage(m_markers, m_ids, start, Places());
    ClearMarkers();
    if (AdjustMarkers({}, m_markers)) {
        RenumberGrid();
        // m_nextIndex was set to start, so it now lies behind the page: start 50 with 50 markers
        // gives 100, and a last page from 100 with 20 markers gives 120.
        m_nextIndex += m_markers.size();
    } else {
        FreeMarkers();
        // If the page refuses the markers, the list is rebuilt from the current view, which goes
        // back to the first page.
        UpdateMarkers();
    }
    ResetGridIfVisible();
    UpdatePageButtons();
}

void CEarthPane::UpdatePageButtons() {
    if (!m_layout) return;
    const std::pair<UINT, bool> states[] = {
        {kPrevPage, earth::PreviousPageEnabled(m_nextIndex, m_markers.size())},
        {kNextPage, earth::NextPageEnabled(m_nextIndex, m_ids.size())}};
    for (const auto& [id, enable] : states) {
        if (CWnd* button = m_layout->GetControl(static_cast<int>(id))) {
            button->EnableWindow(enable ? TRUE : FALSE);
            button->Invalidate();
        }
    }
}

void CEarthPane::ResetGridIfVisible() {
    CMediaGridView* grid = Grid();
    // A hidden grid is left alone; OnViewCommand does this reset when it makes the grid visible.
    if (grid && grid->GetSafeHwnd() && grid->IsWindowVisible()) grid->ResetAndScrollTo(0);
}

void CEarthPane::RenumberGrid() {
    if (CMediaGridView* grid = Grid()) grid->RenumberGroups();
}

// ---- the operations of other panes ----

bool CEarthPane::ClearMarkers() {
    // Touches only the page; m_markers stays as it is. False means no bridge or a failed call.
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    return bridge && bridge->Call("clearMarkers").has_value();
}

void CEarthPane::FreeMarkers() {
    // Announced before the markers go, as their thumbnails are served from this list.
    m_frame.ServedThumbnailsChanged();
    m_markers.clear();
}

// The model is about to free the places list whose media the markers and the marker browser's place share.
// Only pointers are let go here, inside the model's change; the page is cleared and filled from the new list
// on the bounds change posted.
void CEarthPane::OnPlacesDropped() {
    if (m_markerBrowser) m_markerBrowser->ForgetPlace();
    // With no markers held there is nothing stale on the page, so neither the flag nor a new
    // update is needed.
    if (m_markers.empty()) return;
    FreeMarkers();
    m_nextIndex = 0;
    m_pageShowsDroppedMarkers = true;
    if (m_pageReady && GetSafeHwnd()) PostMessage(WM_MAP_BOUNDS_CHANGED, 0, 0);
}

void CEarthPane::RefreshMarkers(int flag) {
    // Zero only lets go of the pane's markers and leaves the page alone. Any other value empties
    // both sides and posts a bounds change, so that every marker is made anew instead of kept.
    if (flag == 0) {
        FreeMarkers();
        return;
    }
    SetFocus();
    if (!m_pageReady) return;
    FreeMarkers();
    ClearMarkers();
    ResetGridIfVisible();
    PostMessage(WM_MAP_BOUNDS_CHANGED, 0, 0);
}

CTagTree* CEarthPane::FindMarker(std::int64_t placeId) const {
    // Zero and negative ids stand for no place. The pointer found belongs to m_markers and is
    // valid only until the list changes.
    if (placeId <= 0) return nullptr;
    for (const auto& marker : m_markers)
        if (marker->id == placeId) return marker.get();
    return nullptr;
}

bool CEarthPane::SelectPlace(std::int64_t placeId) {
    if (m_markers.empty()) return false;
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    if (!bridge) return false;
    // A place that is not among the shown markers is sent as 0, and the result is then false even
    // if the call worked.
    const bool found = FindMarker(placeId) != nullptr;
    // The id goes as a decimal text: the page keeps ids as texts, exact for every 64-bit value.
    const bool called = bridge->Call("selectPlace", {std::to_string(found ? placeId : 0)}).has_value();
    return found && called;
}

int CEarthPane::GotoPlace(double latitude, double longitude, int zoomLevel) {
    SetFocus();
    // Refuses a position only when both coordinates are at or above the "no position" value, as
    // when a lookup filled in neither.
    if (latitude >= CUIConfig::kNoPosition && longitude >= CUIConfig::kNoPosition) return 0;
    if (!m_pageReady) {
        // The page cannot be called yet, so the position is stored for OnMapReady to pass to
        // "initialize", and this counts as success. A zoom of -1 keeps the stored one.
        if (CUIConfig* config = Config()) {
            config->m_longitude = longitude;
            config->m_latitude = latitude;
            if (zoomLevel != -1) config->m_zoomLevel = zoomLevel;
        }
        return 1;
    }
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    if (!bridge) return 0;
    CWaitCursorScope wait;
    return bridge->Call("gotoPlace", {latitude, longitude}).has_value() ? 1 : 0;
}

std::unique_ptr<CImgBlock> CEarthPane::GetMarkerThumbnail(const CTagTree* marker) const {
    // Comes before any use of marker, since FindMarker's null for an id that is not shown can
    // arrive here from MapThumbnailSource.
    if (!earth::HasMedia(marker)) return nullptr;
    const auto* media = dynamic_cast<const CMedia*>(marker->children->front());
    CMediaGridView* grid = Grid();
    CGridThumbCache* cache = grid ? grid->GetThumbCache() : nullptr;
    if (!media) return nullptr;
    // The grid's cache is preferred; the library is read directly only when there is no grid or
    // cache.
    if (cache) return cache->LoadThumbnail(*media, kMarkerThumbSize);
    return m_model ? m_model->Library().LoadThumbnail(media, kMarkerThumbSize, kMarkerThumbSize, 0) : nullptr;
}

void CEarthPane::OnThumbnailArrived(const CMedia* record, const BYTE* jpeg, int size) {
    m_frame.ServedThumbnailsChanged();
    if (!record || !jpeg || size <= 0) return;
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    for (const auto& marker : m_markers) {
        if (!earth::HasMedia(marker.get())) continue;
        const auto* first = dynamic_cast<const CMedia*>(marker->children->front());
        // Media ids are compared together with the media type, so an equal id of another type is
        // no match. The search ends at the first marker that matches.
        if (first && first->mediaId == record->mediaId && first->mediaType == record->mediaType) {
            if (bridge && marker->id > 0) bridge->Call("refreshThumb", {std::to_string(marker->id)});
            break;
        }
    }
    if (m_markerBrowser && m_markerBrowser->GetSafeHwnd() && m_markerBrowser->IsWindowVisible())
        m_markerBrowser->OnThumbnailArrived(record, jpeg, size);
}

void CEarthPane::LocateText(const std::string& text) {
    CWnd* main = m_frame.FrameWindow();
    // The main window takes no input during the lookup, so every path has to reach the
    // EnableWindow(TRUE) below; an early return would leave it locked.
    if (main) main->EnableWindow(FALSE);
    {
        CWaitCursorScope wait;
        double longitude = CUIConfig::kNoPosition, latitude = CUIConfig::kNoPosition;
        auto* locations =
            m_model ? dynamic_cast<CLocationTable*>(m_model->Library().GetTable("Tbl_Location", FALSE))
                    : nullptr;
        if (locations && locations->FindCoordinatesByName(text.c_str(), &longitude, &latitude)) {
            // A name known to the location table needs no request to the page; only an unknown one
            // goes to "findAddress".
            GotoPlace(latitude, longitude, -1);
        } else if (CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr) {
            bridge->Call("findAddress", {text});
        }
    }
    if (main) main->EnableWindow(TRUE);
    if (m_view && m_view->GetSafeHwnd()) m_view->SetFocus();
}

LRESULT CEarthPane::OnAddress(WPARAM, LPARAM text) {
    // Takes ownership of the string behind the LPARAM, so it is freed on each return. The sender
    // must not use it after posting.
    const std::unique_ptr<std::string> address = platform::ui::AdoptPayload<std::string>(text);
    if (!address || !m_model) return 0;
    StoreAddressList(*address,
                     dynamic_cast<CLocationTable*>(m_model->Library().GetTable("Tbl_Location", FALSE)));
    return 0;
}

// ---- marker click, menu and relocation ----

LRESULT CEarthPane::OnMarkerClicked(WPARAM placeId, LPARAM) {
    const auto id = static_cast<std::int64_t>(placeId);
    if (id <= 0) return 0;
    if (!m_markerBrowser) {
        // Kept only once its window exists, so after a failed creation the next click tries again.
        // Later clicks reuse the same browser.
        auto browser = std::make_unique<CMarkerBrowserWnd>(m_frame, this);
        if (!browser->CreateFor(this)) return 0;
        m_markerBrowser = std::move(browser);
    }
    m_markerBrowser->ShowForPlace(id);
    return 0;
}

LRESULT CEarthPane::OnMarkerMenu(WPARAM, LPARAM) {
    CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr;
    if (!bridge || !m_pageReady) return 0;
    // Cleared first, so a failed call or an unreadable answer leaves 0 and not the place of an
    // earlier menu. OnRelocate reads this value when the command arrives.
    m_selectedId = 0;
    if (const auto json = bridge->Call("getSelectedID")) m_selectedId = JsonPlaceId(*json).value_or(0);
    if (m_selectedId <= 0) return 0;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    SkinMenuItems items;
    items.push_back(std::make_unique<CSkinMenuItem>(kRelocate, "Relocation"));
    // Thumbnail loading is paused while the menu is open only for the cloud library; otherwise
    // grid stays null and both calls are skipped.
    CMediaGridView* grid = IsCloudLibraryShown() ? Grid() : nullptr;
    if (grid) grid->PauseThumbLoading(true);
    TrackSkinMenu(m_hWnd, cursor.x, cursor.y, std::move(items));
    if (grid) grid->PauseThumbLoading(false);
    return 0;
}

void CEarthPane::OnRelocate() {
    CTagTree* node = m_model ? m_model->FindCategoryItem(2, m_selectedId) : nullptr;
    if (!node) return;
    const int result = m_frame.RelocatePlace(node);
    if (result < 0) {
        CWnd* main = m_frame.FrameWindow();
        // A negative result may leave the main window disabled, so it is enabled again before
        // giving up.
        if (main && !main->IsWindowEnabled()) main->EnableWindow(TRUE);
        return;
    }
    if (result == 1) {
        CPlaceTable* table = PlaceTable();
        if (!table || !::UpdateLocation(node, table)) return;
        if (IsCloudLibraryShown()) m_frame.SetWebDbDirty(TRUE);
        // The shown marker is a copy with the old coordinates, and an update would keep it because
        // its id is already shown. Emptying both sides forces a new copy of the moved node.
        FreeMarkers();
        ClearMarkers();
        if (!GotoPlace(node->latitude, node->longitude, -1)) PostMessage(WM_MAP_BOUNDS_CHANGED, 0, 0);
    }
    SetFocus();
}

// ---- layout ----

void CEarthPane::SaveMapSplitPosition() {
    CGraphSplitWnd* splitter = m_host ? m_host->Splitter() : nullptr;
    CUIConfig* config = Config();
    // A hidden splitter or a position of 0 would overwrite the user's setting with a meaningless
    // value.
    if (!splitter || !splitter->GetSafeHwnd() || !splitter->IsWindowVisible() || !config) return;
    const int position = splitter->BarPosition();
    if (position <= 0) return;
    // Each orientation has its own stored position, so switching between them does not mix a width
    // with a height.
    if (m_host->EarthOrientation() == CMediaBrowserWnd::kMapBeside)
        config->m_mapSplitPosX = position;
    else
        config->m_mapSplitPosY = position;
}

void CEarthPane::OnViewCommand(UINT id) {
    if (!m_host) return;
    CMediaGridView* grid = Grid();
    // Taken before the layout changes, because the test at the end needs to know whether the grid
    // has only now appeared.
    const bool gridWasVisible = grid && grid->GetSafeHwnd() && grid->IsWindowVisible();
    CWaitCursorScope wait;
    if (id == kCloseMediaView)
        m_host->SetEarthLayout(m_host->EarthOrientation(), false);
    else
        m_host->SetEarthLayout(id == kBesideView ? CMediaBrowserWnd::kMapBeside : CMediaBrowserWnd::kMapAbove,
                               true);
    m_host->ShowEarthView();
    if (id != kCloseMediaView && !gridWasVisible) ResetGridIfVisible();
}
