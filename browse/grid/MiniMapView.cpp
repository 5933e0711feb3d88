/*
 * Walks the grid's shown list and puts the place of one medium at a time on a borrowed map view.
 * Run keeps the popup on its stack and blocks in DoModal; OnCreate borrows the view, and an earth
 * picture fills the map area until OnMapReady has placed the first marker. After that OnStep moves
 * m_position, and ShowCurrentMedia reads the library tables again and calls the page's script. The
 * closing paths park or drop m_view and null it, so that OnDestroy does not give it back a second
 * time.
 */
#include "browse/grid/MiniMapView.h"

#include <algorithm>

#include "browse/WaitCursor.h"
#include "browse/grid/MediaGridView.h"
#include "browse/model/TagModel.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "platform/base/MessageBox.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

namespace {

constexpr const char* kCaption = "Geotag";
// The marker's thumbnail size is fitted to a square box of this side, smaller when the cloud
// library is shown.
constexpr int kLocalThumbBox = 220;
constexpr int kCloudThumbBox = 128;

// Null for an index past either end, which is how the walk in StepToPlacedMedia notices that it
// has run out of groups.
CTagTree* GroupAt(const CTagTable::NodeList& groups, int index) {
    return index >= 0 && index < static_cast<int>(groups.size()) ? groups[index].get() : nullptr;
}

// A missing group or one without a child list counts as 0, so loops bounded by this never touch a
// null list.
int ItemCount(const CTagTree* group) {
    return group && group->children ? static_cast<int>(group->children->size()) : 0;
}

// The caller must have checked item against ItemCount, as the index is used unchecked. A child
// that is not a CMedia counts as having no place.
bool HasPlace(const CTagTree* group, int item) {
    const auto* media = dynamic_cast<const CMedia*>((*group->children)[item]);
    return media && (media->status & CMedia::kHasPlace);
}

}  // namespace

// Looks beyond from, never at it. Going back from group 2, item 0 starts at item -1, so the inner
// loop is skipped and the search resumes at the last item of the nearest earlier group that has
// items. There is no wrap-around: past the first or last group the result is empty.
std::optional<GridPosition> StepToPlacedMedia(const CTagTable::NodeList& groups, GridPosition from,
                                              bool next) {
    const int step = next ? 1 : -1;
    int group = from.group;
    int item = from.item + step;
    if (!GroupAt(groups, group)) return std::nullopt;
    while (true) {
        const CTagTree* node = GroupAt(groups, group);
        for (; item >= 0 && item < ItemCount(node); item += step)
            if (HasPlace(node, item)) return GridPosition{group, item};
        // On to the neighbouring group with media, from its first (next) or last (previous) item.
        do {
            group += step;
        } while (GroupAt(groups, group) && ItemCount(GroupAt(groups, group)) == 0);
        if (!GroupAt(groups, group)) return std::nullopt;
        item = next ? 0 : ItemCount(GroupAt(groups, group)) - 1;
    }
}

// kPrev and kNext are adjacent ids (101 and 102), so the range entry covers exactly these two; an
// id placed between them would also reach OnStep.
BEGIN_MESSAGE_MAP(CMiniMapView, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_MAP_READY, OnMapReady)
ON_MESSAGE(WM_MAP_FAILED, OnMapFailed)
ON_MESSAGE(WM_MAP_OPEN_MEDIA, OnOpenMedia)
ON_COMMAND_RANGE(CMiniMapView::kPrev, CMiniMapView::kNext, OnStep)
ON_COMMAND(CMiniMapView::kShowPlace, OnShowPlace)
ON_COMMAND(CMiniMapView::kClose, OnCloseCommand)
END_MESSAGE_MAP()

CMiniMapView::CMiniMapView(CMediaGridView* grid, GridPosition position, CUIConfig* config)
    : CSkinPopupWnd("minimapview", kMiniMapViewClasses),
      m_grid(grid),
      m_position(position),
      m_config(config) {}

// The window is destroyed here, while the object is still a CMiniMapView. Left to a base
// destructor, WM_DESTROY would no longer reach this class's OnDestroy, and the view would not be
// parked.
CMiniMapView::~CMiniMapView() {
    DestroyWindow();
}

int CMiniMapView::Run(CMediaGridView* grid, GridPosition position) {
    if (!grid || !grid->GetSafeHwnd()) return -1;
    CRect area;
    grid->GetWindowRect(&area);
    const CPoint centre = area.CenterPoint();
    // The popup is kept on the primary screen: a grid centre at x = 100 gives 100 - 290 = -190,
    // which becomes 0. The outer max wins on a screen narrower than the popup, so its left edge
    // stays visible.
    const int left =
        std::max(0, std::min<int>(centre.x - kWidth / 2, ::GetSystemMetrics(SM_CXSCREEN) - kWidth));
    const int top =
        std::max(0, std::min<int>(centre.y - kHeight / 2, ::GetSystemMetrics(SM_CYSCREEN) - kHeight));
    IGridHost& host = grid->Host();
    CWnd* owner = host.FrameWindow() ? host.FrameWindow() : AfxGetMainWnd();
    CMiniMapView popup(grid, position);
    const int result = popup.DoModal(owner, left, top, kWidth, kHeight, FALSE);
    // With a negative result no popup is left to re-enable the owner, and a disabled owner would
    // ignore all input.
    if (result < 0 && owner && !owner->IsWindowEnabled()) owner->EnableWindow(TRUE);
    // The category changes after the modal loop has ended and the view has been parked. The popup
    // object still exists here, so its place id can be read.
    if (result == kShowPlaceResult && popup.PlaceId() > 0) host.SwitchCategory(2, popup.PlaceId());
    return result;
}

CUIConfig* CMiniMapView::Config() const {
    if (m_config) return m_config;
    CMyApp* app = GetMyApp();
    return app ? app->UIConfig() : nullptr;
}

CTagModel* CMiniMapView::Model() const {
    return m_grid ? m_grid->TagModel() : nullptr;
}

// The list is fetched from the grid on each use instead of being kept, since it may change while
// the popup is open; callers must handle null.
CTagTable::NodeList* CMiniMapView::Groups() const {
    return m_grid ? m_grid->GetShownList() : nullptr;
}

// Returning -1 makes the window creation fail. The popup therefore needs a skin layout with an
// EarthRect item and a tag model that can lend its geotag view.
int CMiniMapView::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    if (!m_layout || !m_layout->GetItemRect("EarthRect", &m_earthRect, nullptr)) return -1;
    m_serverTarget = std::make_unique<CServerTarget>(m_hWnd);
    CTagModel* model = Model();
    m_view = model ? AsGeoMapView(model->GetGeoBrowser(IGeoBrowser::kTaggingPage, m_hWnd)) : nullptr;
    if (!m_view) return -1;
    return 0;
}

void CMiniMapView::OnDestroy() {
    if (m_view) ParkGeoView(m_view);
    m_view = nullptr;
    m_serverTarget.reset();
    CSkinPopupWnd::OnDestroy();
}

// The skin's rectangle keeps its left and top edges, while the right and bottom edges move with
// the client size. If the client is 80 pixels wider than the skin, the map becomes 80 pixels wider
// too.
CRect CMiniMapView::MapRect() const {
    CRect client;
    GetClientRect(&client);
    return CRect(m_earthRect.left, m_earthRect.top, m_earthRect.right + client.Width() - SkinWidth(),
                 m_earthRect.bottom + client.Height() - SkinHeight());
}

void CMiniMapView::OnSize(UINT type, int width, int height) {
    CSkinPopupWnd::OnSize(type, width, height);
    SetRoundedRegion(3, width, m_hWnd, height, FALSE);
    if (m_view && m_view->GetSafeHwnd()) {
        const CRect map = MapRect();
        m_view->SetWindowPos(nullptr, map.left, map.top, map.Width(), map.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CMiniMapView::OnPaint() {
    CSkinPopupWnd::OnPaint();
    if (m_mapShown) return;
    CClientDC dc(this);
    const CRect map = MapRect();
    dc.FillSolidRect(&map, RGB(0, 0, 0));
    CImgBlock* earth = Model() ? Model()->GetEarthViewImage() : nullptr;
    if (!earth || map.IsRectEmpty()) return;
    RECT fitted;
    // The fitted rectangle is relative to the box's own corner, so it must be shifted to the map
    // area before drawing.
    ShrinkToBox(map.Height(), map.Width(), earth->width, earth->height, &fitted);
    ::OffsetRect(&fitted, map.left, map.top);
    StretchBlockToDC(earth, &fitted, dc.GetSafeHdc());
}

void CMiniMapView::OnSetFocus(CWnd* previous) {
    CSkinPopupWnd::OnSetFocus(previous);
    if (m_view && m_view->GetSafeHwnd() && m_view->IsWindowVisible()) m_view->SetFocus();
}

void CMiniMapView::OnLButtonDown(UINT flags, CPoint point) {
    if (m_view && m_view->GetSafeHwnd() && m_view->IsWindowVisible()) m_view->SetFocus();
    CSkinPopupWnd::OnLButtonDown(flags, point);
    // Posing as a press on the caption lets the popup be dragged by its body, as it has no title
    // bar of its own to grab.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

// Escape is taken before the message is dispatched, so it closes the popup whichever child window
// has the focus.
BOOL CMiniMapView::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnCloseCommand();
        return TRUE;
    }
    return CSkinPopupWnd::PreTranslateMessage(msg);
}

void CMiniMapView::FailAndClose(const char* message) {
    ::MessageBoxA(m_hWnd, message, kCaption, MB_OK);
    // The close is posted, not called, so that the handler that failed can return before the view
    // is parked and the loop ends.
    PostMessage(WM_COMMAND, kClose, 0);
}

LRESULT CMiniMapView::OnMapReady(WPARAM fromModel, LPARAM) {
    CWaitCursorScope wait;
    if (!m_view) return 0;
    // A zero fromModel means that readiness still has to be waited for; any other value skips the
    // wait.
    if (fromModel == 0 && !WaitForReady(m_view)) {
        FailAndClose("Failed to open Map Browser.");
        return 0;
    }
    if (!ShowCurrentMedia()) {
        FailAndClose("Failed to locate on Map.");
        return 0;
    }
    m_mapShown = true;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    const CRect map = MapRect();
    m_view->SetWindowPos(nullptr, map.left, map.top, map.Width(), map.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    m_view->ShowView(true);
    return 0;
}

LRESULT CMiniMapView::OnMapFailed(WPARAM scriptError, LPARAM) {
    if (!GetSafeHwnd() || !m_view) return 0;
    if (scriptError == 1) {
        // After a script error the model drops its view, so the pointer is cleared first and
        // closing will not park a dropped view. It also makes a repeated failure message return
        // early, without a second message box. For other errors the view stays and is parked on
        // closing.
        m_view = nullptr;
        if (Model()) Model()->DropGeoBrowser(IGeoBrowser::kTaggingPage);
    }
    FailAndClose("Failed to open Map Browser. Please check your internet connection.");
    return 0;
}

LRESULT CMiniMapView::OnOpenMedia(WPARAM, LPARAM) {
    if (!m_grid || !m_grid->GetSafeHwnd()) return 0;
    OnCloseCommand();
    m_grid->OpenInSingleView(&m_position);
    return 0;
}

// Returns 1 when the medium and its place could be read, else 0. m_placeId changes only after the
// place was found, so a failure leaves the previous id.
int CMiniMapView::ShowCurrentMedia() {
    CTagTable::NodeList* groups = Groups();
    const CTagTree* group = groups ? GroupAt(*groups, m_position.group) : nullptr;
    if (!group || m_position.item < 0 || m_position.item >= ItemCount(group)) return 0;
    const auto* media = dynamic_cast<const CMedia*>((*group->children)[m_position.item]);
    CTagModel* model = Model();
    if (!media || !model) return 0;
    const BOOL cloud = IsCloudLibraryShown();
    auto* mediaTable = dynamic_cast<CMediaTable*>(model->Library().GetTable("Tbl_Media", cloud));
    auto* placeTable = dynamic_cast<CPlaceTable*>(model->Library().GetTable("Tbl_Place", cloud));
    std::string displayName;
    int width = 0, height = 0;
    std::int64_t placeId = 0;
    if (!mediaTable || !placeTable || !mediaTable->GetDisplayName(media->mediaId, displayName) ||
        !mediaTable->GetDimensions(media->mediaId, &width, &height) ||
        !mediaTable->GetMediaTags(media->mediaId, nullptr, &placeId) || placeId <= 0)
        return 0;
    PlaceInfo place;
    if (!GetPlaceInfo(&place, placeTable, placeId)) return 0;
    m_placeId = placeId;
    const int box = cloud ? kCloudThumbBox : kLocalThumbBox;
    RECT shown{};
    // Stored dimensions of 0 are raised to 1, so the fitting never gets an empty side.
    ShrinkToBox(box, box, std::max(width, 1), std::max(height, 1), &shown);
    CUIConfig* config = Config();
    // Latitude and longitude are judged as a pair: with latitude 95 and longitude 10 both are
    // replaced, so the marker never mixes a stored value with a fallback one. The settings come
    // first, then the built-in defaults.
    const bool placed =
        place.latitude >= -90 && place.latitude <= 90 && place.longitude >= -180 && place.longitude <= 180;
    const double latitude = placed   ? place.latitude
                            : config ? config->m_latitude
                                     : CUIConfig::kDefaultLatitude;
    const double longitude = placed   ? place.longitude
                             : config ? config->m_longitude
                                      : CUIConfig::kDefaultLongitude;
    // Zoom falls back separately from the coordinates: 0 is kept as a stored level, a negative
    // value is not.
    const int zoom = place.zoomLevel >= 0 ? place.zoomLevel
                     : config             ? config->m_zoomLevel
                                          : CUIConfig::kDefaultZoom;
    // The script gets null instead of an empty string for a missing name.
    auto textOrNull = [](const std::string& text) {
        return text.empty() ? ScriptArgument(nullptr) : ScriptArgument(text);
    };
    if (CScriptBridge* bridge = m_view ? m_view->Bridge() : nullptr)
        bridge->Call("makeViewMarker",
                     {static_cast<int>(shown.right - shown.left), static_cast<int>(shown.bottom - shown.top),
                      latitude, longitude, zoom, textOrNull(place.name), textOrNull(displayName)});
    return 1;
}

// Without a further placed medium in that direction the popup stays as it is. If the current group
// is no longer in the list, it closes.
void CMiniMapView::OnStep(UINT id) {
    CWaitCursorScope wait;
    CTagTable::NodeList* groups = Groups();
    if (!groups || !GroupAt(*groups, m_position.group)) {
        PostMessage(WM_COMMAND, kClose, 0);
        return;
    }
    const std::optional<GridPosition> found = StepToPlacedMedia(*groups, m_position, id == kNext);
    if (!found) return;
    m_position = *found;
    // The grid's selection follows the popup, so the two show the same medium.
    if (m_grid) m_grid->SelectAndNotify(&m_position);
    if (!ShowCurrentMedia()) PostMessage(WM_COMMAND, kClose, 0);
}

void CMiniMapView::OnShowPlace() {
    if (!m_mapShown || m_placeId <= 0) return;
    // The shared view is given back before the loop ends, so the popup no longer holds it when Run
    // switches to the place.
    if (m_view) ParkGeoView(m_view);
    m_view = nullptr;
    EndModalLoop(kShowPlaceResult);
}

void CMiniMapView::OnCloseCommand() {
    if (m_view) ParkGeoView(m_view);
    m_view = nullptr;
    EndModalLoop(kCloseResult);
}
