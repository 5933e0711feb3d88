/*
 * Runs a modal window in which the marker on a shared web map becomes a stored place and the
 * grid's selected media are attached to it. Creation builds the search edit, the list, the map
 * holder and the splitter in that order; after that the map reports through window messages that
 * it is ready, has failed or has found an address. Saving reads the marker, looks for a place at
 * that position, asks for a name when there is none, and ends the modal loop with 1. Closing ends
 * it with 2, and both ways give the map back before the loop ends.
 */
#include "browse/geo/GeotagWnd.h"

#include <algorithm>
#include <string>
#include <vector>

#include "browse/WaitCursor.h"
#include "browse/geo/GeoMapHolderWnd.h"
#include "browse/geo/GeoTagDlg.h"
#include "browse/geo/LocationListView.h"
#include "browse/model/AddressList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/LibraryOps.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/WebMessages.h"
#include "core/db/LocationTable.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaRecord.h"
#include "core/db/PlaceTable.h"
#include "platform/ui/Messaging.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"
#include "shell/skin/SkinGdi.h"

namespace {

constexpr COLORREF kTitleColour = RGB(255, 255, 255);
constexpr const char* kReadyFailedCaption = "GeoTag";

// Exactly the position (as the library stores positions, to six decimals).
bool SamePosition(const CTagTree* node, double longitude, double latitude) {
    // A null node matches nothing, so a caller may pass an unselected row without testing it
    // first.
    return node && node->longitude == longitude && node->latitude == latitude;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGeotagWnd, CGeotagPopup)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_COMMAND(CGeotagWnd::kSaveButton, OnSaveCommand)
ON_COMMAND(CGeotagWnd::kCloseButton, OnCloseCommand)
ON_COMMAND(CGeotagWnd::kToggleButton, OnToggleCommand)
ON_MESSAGE(WM_MAP_ADDRESS, OnMapAddress)
ON_MESSAGE(WM_MAP_READY, OnMapReady)
ON_MESSAGE(WM_MAP_FAILED, OnMapFailed)
END_MESSAGE_MAP()

CGeotagWnd::CGeotagWnd(IGeotagHost& host, CTagModel* model, CLibraryOps* ops)
    : CGeotagPopup("geotag", kGeotagClasses, model), m_host(host), m_ops(ops) {
    m_overlayColour = RGB(128, 128, 128);
    m_overlayAlpha = 128;
    const LOGFONTA title = VerdanaFont(-12, FW_BOLD);
    m_titleFont.CreateFontIndirect(&title);
}

// Defaulted here and not in the header, because the unique_ptr members need the complete types
// that only this file includes. Members go in reverse order of declaration, so the splitter goes
// before the holder and the list.
CGeotagWnd::~CGeotagWnd() = default;

// IsWindowVisible is also false while a parent is hidden, so this answers false until the geotag
// window itself shows, whatever the list's own style says.
bool CGeotagWnd::ListShown() const {
    return m_list && m_list->GetSafeHwnd() && m_list->IsWindowVisible();
}

// Returning -1 from any step makes the creation of the window fail, so the later steps can rely on
// the list, the holder and the rectangles of the earlier ones.
int CGeotagWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CGeotagPopup::OnCreate(cs) == -1) return -1;
    CWaitCursorScope wait;
    // A layout without a graph button at 101 is tolerated here, whereas a missing rectangle below
    // fails the creation.
    if (auto* search = dynamic_cast<CGraphButton*>(m_layout->GetControl(101))) search->m_selfManaged = TRUE;
    if (!ReadItemRect("Rect_Title", &m_titleRect) || !ReadItemRect("Rect_Place", &m_editRect)) return -1;
    if (!CreateSearchEdit(m_editRect)) return -1;
    m_edit.SetCueText(kSearchCue);
    m_edit.SetFocus();

    CRect listRect, mapRect;
    if (!ReadItemRect("LeftViewRect", &listRect)) return -1;
    auto* locations = dynamic_cast<CLocationTable*>(Library().GetTable("Tbl_Location", Model().CloudShown()));
    // The list gets a callback and not the map itself, because m_map is set only further down,
    // once the holder exists. A null table would make the list look one up for itself, so the next
    // line tests for null before creating it.
    m_list = std::make_unique<CLocationListView>(locations, [this] { return m_map; });
    if (!locations || !m_list->Create(this, listRect, kListId)) return -1;

    if (!ReadItemRect("BrowserRect", &mapRect)) return -1;
    TakeServerTarget();
    m_holder = std::make_unique<CGeoMapHolderWnd>(Model());
    if (!m_holder->Create(this, mapRect, kHolderId)) return -1;
    m_map = m_holder->Map();

    CRect client;
    GetClientRect(&client);
    m_splitter = std::make_unique<CGraphSplitWnd>(m_layout->Container(), kSplitterClasses, &client);
    // The list keeps its width; the map takes the window's growth and never goes below 400 pixels.
    constexpr int kSideBySide = 1;
    constexpr int kSecondAbsorbs = 0;
    if (!m_splitter->CreateSplitter(m_list.get(), kSideBySide, this, kSecondAbsorbs, m_holder.get(), -1, -1,
                                    mapRect.Height(), 0, kMapMinimumWidth))
        return -1;
    // Hidden at once, as by "Toggle", once the window shows (the splitter hides only panes that show).
    if (m_list->Items().size() < 2) PostMessage(WM_COMMAND, kToggleButton);
    SetFocus();
    m_layout->FreeFileData();
    return 0;
}

// A size message can arrive while there is no splitter window yet, hence the test before laying
// out the panes.
void CGeotagWnd::OnSize(UINT type, int width, int height) {
    CGeotagPopup::OnSize(type, width, height);
    SetRoundedRegion(3, width, m_hWnd, height, FALSE);
    if (m_splitter && m_splitter->GetSafeHwnd()) m_splitter->ResizePanes(width, height);
    ResizeSearchEdit(m_editRect, width);
}

void CGeotagWnd::OnPaint() {
    CGeotagPopup::OnPaint();
    // The title goes on top of what the base class has painted, so this must follow its OnPaint. A
    // context from GetDC is not clipped to the update region, so the whole title is drawn at each
    // paint.
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kTitleColour);
    const HGDIOBJ previous = ::SelectObject(dc, m_titleFont.m_hObject);
    CRect title = m_titleRect;
    ::DrawTextA(dc, kTitle, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

void CGeotagWnd::ToggleLocationList() {
    if (!m_list || !m_holder || !m_splitter) return;
    if (!ListShown()) {
        m_splitter->ShowPane(TRUE, TRUE, TRUE);
        m_list->ShowWindow(SW_SHOW);
        return;
    }
    // The holder stays hidden while the splitter lays the panes out again, and reappears at its
    // new size.
    m_holder->ShowWindow(SW_HIDE);
    // The map takes the list's and the bar's room.
    m_splitter->ShowPane(FALSE, TRUE, FALSE);
    m_holder->ShowWindow(SW_SHOW);
}

// Any result other than 1 keeps ShowGeotagWindow from refreshing the earth markers; 2 still counts
// there as a window that ran.
void CGeotagWnd::OnClose() {
    GiveMapBack();
    EndModalLoop(2);
}

void CGeotagWnd::TellInternalError() const {
    Tell("Vistrelle encountered an internal error.", "Vistrelle");
}

// The stored location at the position comes first: without one nothing is proposed, even if a row
// is selected. When two locations share the position under different names, the name of the
// selected row wins over the one the table happened to return.
std::optional<std::string> CGeotagWnd::ProposedName(double longitude, double latitude) {
    CLocationTable* locations = LocalLocations();
    std::string found;
    if (!locations || !locations->FindNameByCoordinates(longitude, latitude, found)) return std::nullopt;
    const CTagTree* selected = nullptr;
    if (m_list && m_list->SelectedRow() >= 0 && size_t(m_list->SelectedRow()) < m_list->Items().size())
        selected = m_list->Items()[size_t(m_list->SelectedRow())].get();
    if (SamePosition(selected, longitude, latitude) && selected->name) return std::string(selected->name);
    return CutUtf8(found, CGeoTagDlg::kMaxName);
}

// Returns 0 when the table is missing, the name dialog is cancelled or the insert fails; OnApply
// then leaves the window open.
std::int64_t CGeotagWnd::PlaceAtMarker(double longitude, double latitude, int zoomLevel) {
    const bool cloud = Model().CloudShown();
    auto* places = dynamic_cast<CPlaceTable*>(Library().GetTable("Tbl_Place", cloud));
    if (!places) return 0;
    // A place already at this position is reused without a dialog, so saving twice at one spot
    // gives the same id and no second place.
    if (const std::int64_t existing = FindIdByCoordinates(places, longitude, latitude); existing > 0)
        return existing;

    CGeoTagDlg dialog(Library(), this);
    const std::optional<std::string> proposed = ProposedName(longitude, latitude);
    dialog.SetInitial(longitude, latitude, zoomLevel, proposed ? proposed->c_str() : nullptr);
    if (dialog.DoModal() != IDOK) return 0;

    CWaitCursorScope wait;
    auto place = std::make_unique<CTagTree>(TRUE);
    place->SetName(dialog.m_name.c_str());
    place->longitude = longitude;
    place->latitude = latitude;
    place->zoomLevel = zoomLevel;
    const CTagTree* made = place.get();  // in the cached list once taken over, else still in `place`
    // Acquire and Release form a pair for the shared operations only; an instance passed to the
    // constructor stays with its owner. The release comes before the result is tested, so a failed
    // insert releases too.
    CLibraryOps* ops = m_ops ? m_ops : CLibraryOps::Acquire();
    BOOL inserted = FALSE;
    const BOOL stored = ops->InsertCategoryItem(place, nullptr, kPlaceCategory, &inserted);
    if (!m_ops) CLibraryOps::Release();
    if (!stored) {
        TellInternalError();
        return 0;
    }
    if (Model().CurrentKind() != kDateCategory) m_host.RefreshNavList();
    return made->id;
}

void CGeotagWnd::OnApply() {
    // 360 lies outside the range of both coordinates and -1 is no zoom level, so these start
    // values cannot pass for a marker that was read.
    double longitude = 360.0, latitude = 360.0;
    int zoomLevel = -1;
    if (!ReadMarkerPoint(m_map, &longitude, &latitude, &zoomLevel)) return;
    // MapPosition takes the latitude first, while the calls around it take the longitude first. It
    // is stored before the place is sought, so the position is kept even when the naming is
    // cancelled.
    StoreMapPosition({latitude, longitude, zoomLevel});
    const std::int64_t placeId = PlaceAtMarker(longitude, latitude, zoomLevel);
    if (placeId <= 0) return;
    // If this fails the window stays open and a place just made stays stored; the next save at the
    // same spot looks it up by its coordinates.
    if (!m_host.AttachSelectionToPlace(placeId)) {
        TellInternalError();
        return;
    }
    GiveMapBack();
    EndModalLoop(1);
}

LRESULT CGeotagWnd::OnMapAddress(WPARAM, LPARAM text) {
    // The message carries a heap string whose ownership passes to this handler, so it is freed on
    // each return path.
    const std::unique_ptr<std::string> address = platform::ui::AdoptPayload<std::string>(text);
    if (!address) return 0;
    CWaitCursorScope wait;
    std::vector<LocationInfo> listed;
    StoreAddressList(*address, LocalLocations(), &listed);
    CTagTable::NodeList nodes;
    for (const LocationInfo& location : listed) {
        auto node = std::make_unique<CTagTree>(FALSE);
        node->id = location.locId;
        node->SetName(location.name.c_str());
        node->longitude = location.longitude;
        node->latitude = location.latitude;
        node->shown = TRUE;
        nodes.push_back(std::move(node));
    }
    // SetItems appends and selects the first new row, which is how ProposedName comes to offer the
    // name of the address just found. With no nodes the list and its selection stay as they are.
    if (!nodes.empty() && m_list) m_list->SetItems(std::move(nodes));
    return 0;
}

LRESULT CGeotagWnd::OnMapReady(WPARAM fresh, LPARAM) {
    if (!m_holder || !m_map) return 0;
    CWaitCursorScope wait;
    // A nonzero `fresh` skips the wait. The close command is posted so that this handler returns
    // before the window starts to close.
    if (fresh == 0 && !WaitForReady(m_map)) {
        Tell("Failed to open Map Browser.", kReadyFailedCaption);
        PostMessage(WM_COMMAND, kCloseButton);
        return 0;
    }
    const MapPosition last = LastMapPosition();
    // The marker is set before the map is shown, so the page does not appear without it.
    if (CScriptBridge* bridge = m_map->Bridge())
        bridge->Call("makeMarker", {last.latitude, last.longitude, last.zoomLevel});
    m_holder->ShowMap();
    m_mapShown = true;
    return 0;
}

LRESULT CGeotagWnd::OnMapFailed(WPARAM scriptError, LPARAM) {
    if (!GetSafeHwnd() || !m_holder || !m_map) return 0;
    // A view with a script error is dropped before the close command runs, because closing ends in
    // GiveMapBack. The holder handed out the same view, so it has to forget it as well.
    if (scriptError == 1) {
        DropBrokenMap();
        m_holder->ForgetMap();
    }
    Tell("Failed to open Map Browser. Please check your internet connection.", kTitle);
    SendMessage(WM_COMMAND, kCloseButton);
    return 0;
}

int ShowGeotagWindow(IGeotagHost& host, CTagModel* model, CLibraryOps* ops) {
    CWnd* owner = host.FrameWindow();
    if (!owner || host.GridSelectionCount() <= 0) return 0;
    // Stays negative for a window that never ran, which sets that case apart from the modal
    // results 1 and 2.
    int result = -1;
    {
        // The inner block ends the window's life, destructor included, before the result is acted
        // on.
        CGeotagWnd window(host, model, ops);
        // Centres the window on the primary screen: at 1920 x 1080 it lands at (1920 - 800) / 2 =
        // 560 and (1080 - 600) / 2 = 240.
        const int x = (::GetSystemMetrics(SM_CXSCREEN) - CGeotagWnd::kWidth) / 2;
        const int y = (::GetSystemMetrics(SM_CYSCREEN) - CGeotagWnd::kHeight) / 2;
        // The frame is dimmed behind the window while it runs: no compositor here shades it instead.
        result = window.DoModal(owner, x, y, CGeotagWnd::kWidth, CGeotagWnd::kHeight, TRUE);
    }
    if (result < 0) {
        // A failed start can leave the frame disabled, and it would then take no more input.
        if (!owner->IsWindowEnabled()) owner->EnableWindow(TRUE);
        return 0;
    }
    if (result == 1) host.RefreshEarthMarkers();
    return 1;
}
