/*
 * Runs a small popup with a search edit and a borrowed map, which either moves the place it was
 * given or makes a new one at the marker. Saving writes the position into the caller's node, or
 * names a new node that the pane holds; no database write takes place here. Saving and cancelling
 * both leave through Close, which returns the map before it ends the modal loop. The result is 1
 * for a moved or new place, kSavedUnchanged for the same position, and 2 for a cancel or an
 * unreadable marker. The map becomes ready only after creation, and until then a picture is
 * painted in its area.
 */
#include "browse/geo/MiniGeotagPane.h"

#include <algorithm>
#include <string>

#include "browse/WaitCursor.h"
#include "browse/geo/GeoTagDlg.h"
#include "browse/model/AddressList.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/WebMessages.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"
#include "platform/ui/Messaging.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

namespace {

constexpr const char* kCaption = "Geotagging";
constexpr const char* kAppTitle = "Vistrelle";
// Pixels between the cursor and the pane's left edge, to the cursor's left, when the caller gives
// no point.
constexpr int kCursorOffset = 200;

}  // namespace

BEGIN_MESSAGE_MAP(CMiniGeotagPane, CGeotagPopup)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_COMMAND(CMiniGeotagPane::kResetButton, OnResetCommand)
ON_COMMAND(CMiniGeotagPane::kOkButton, OnOkCommand)
ON_COMMAND(CMiniGeotagPane::kCancelButton, OnCancelCommand)
ON_MESSAGE(WM_MAP_ADDRESS, OnMapAddress)
ON_MESSAGE(WM_MAP_READY, OnMapReady)
ON_MESSAGE(WM_MAP_FAILED, OnMapFailed)
END_MESSAGE_MAP()

CMiniGeotagPane::CMiniGeotagPane(IGeotagPopupHost& host, CTagTree* place, CTagModel* model)
    : CGeotagPopup("minigeotag", kMiniGeotagClasses, model), m_host(host), m_place(place) {
    // The flag follows the life of the object and not of its window, so the destructor clears it
    // even when the window could not be created.
    m_host.SetPopupActive(TRUE);
}

CMiniGeotagPane::~CMiniGeotagPane() {
    m_host.SetPopupActive(FALSE);
}

int CMiniGeotagPane::OnCreate(LPCREATESTRUCT cs) {
    if (CGeotagPopup::OnCreate(cs) == -1) return -1;
    // The search button tracks its own press, so pressing it leaves the focus where it was.
    if (auto* search = dynamic_cast<CGraphButton*>(m_layout->GetControl(101))) search->m_selfManaged = TRUE;
    if (!ReadItemRect("Rect_Place", &m_editRect) || !ReadItemRect("EarthRect", &m_mapRect)) return -1;
    if (!CreateSearchEdit(m_editRect)) return -1;
    // A place without a valid position is treated like no place at all: the reset button is
    // disabled and the search cue is shown.
    if (m_place && IsValidPosition(m_place->latitude, m_place->longitude)) {
        if (const char* name = NodeDisplayName(m_place)) m_edit.SetWindowText(name);
    } else {
        if (auto* reset = dynamic_cast<CGraphButton*>(m_layout->GetControl(kResetButton)))
            reset->Enable(FALSE, TRUE);
        m_edit.SetCueText(kSearchCue);
    }
    // The last step that can fail, so an earlier failure leaves no borrowed map behind.
    if (!BorrowMap(m_hWnd)) return -1;
    SetFocus();
    m_layout->FreeFileData();
    return 0;
}

// The sums start from the designed rectangle each time and not from the current one, so repeated
// resizing adds no drift. A pane 20 pixels wider than its skin gets a map 20 pixels wider.
void CMiniGeotagPane::OnSize(UINT type, int width, int height) {
    CGeotagPopup::OnSize(type, width, height);
    SetRoundedRegion(3, width, m_hWnd, height, FALSE);
    // The map keeps its designed distances to all four edges.
    if (m_map && m_map->GetSafeHwnd())
        m_map->MoveWindow(m_mapRect.left, m_mapRect.top, m_mapRect.Width() + width - SkinWidth(),
                          m_mapRect.Height() + height - SkinHeight(), TRUE);
    ResizeSearchEdit(m_editRect, width);
}

void CMiniGeotagPane::OnPaint() {
    CGeotagPopup::OnPaint();
    if (m_mapShown) return;
    CRect client;
    GetClientRect(&client);
    // Must match the rectangle OnSize gives the map, or the picture and the map that replaces it
    // would not cover the same area.
    const CRect area(m_mapRect.left, m_mapRect.top, m_mapRect.right + client.Width() - SkinWidth(),
                     m_mapRect.bottom + client.Height() - SkinHeight());
    HDC dc = ::GetDC(m_hWnd);
    PaintEarthPicture(dc, area, Model());
    ::ReleaseDC(m_hWnd, dc);
}

void CMiniGeotagPane::PlaceMarker() {
    CScriptBridge* bridge = m_map ? m_map->Bridge() : nullptr;
    if (!bridge) return;
    const MapPosition last = LastMapPosition();
    double latitude = last.latitude, longitude = last.longitude;
    int zoomLevel = last.zoomLevel;
    if (m_place && IsValidPosition(m_place->latitude, m_place->longitude)) {
        latitude = m_place->latitude;
        longitude = m_place->longitude;
    }
    // The zoom level is chosen apart from the position: a place with valid coordinates and a level
    // of -1 is shown at its own spot with the last used level.
    if (m_place && m_place->zoomLevel >= 0) zoomLevel = m_place->zoomLevel;
    const char* name = NodeDisplayName(m_place);
    bridge->Call("makeMarker", {latitude, longitude, zoomLevel,
                                name ? ScriptArgument(std::string(name)) : ScriptArgument(nullptr)});
}

void CMiniGeotagPane::Close(int result) {
    GiveMapBack();
    EndModalLoop(result);
}

void CMiniGeotagPane::OnCancel() {
    Close(2);
}

// Failures differ in outcome: an unreadable marker ends the pane with 2, while an invalid
// position, an existing place or a cancelled name dialog leaves it open for another try.
void CMiniGeotagPane::OnSave() {
    if (!m_map) return;
    double longitude = 360.0, latitude = 360.0;
    int zoomLevel = -1;
    if (!ReadMarkerPoint(m_map, &longitude, &latitude, &zoomLevel)) {
        Tell("Earth may encounter errors.", kAppTitle);
        Close(2);
        return;
    }
    if (!IsValidPosition(latitude, longitude)) {
        Tell("This location is missing.", kAppTitle);
        return;
    }
    StoreMapPosition({latitude, longitude, zoomLevel});
    if (m_place) {
        // An exact comparison of the coordinates alone; with both equal, the node is left
        // untouched, its zoom level included.
        if (m_place->latitude == latitude && m_place->longitude == longitude) {
            Close(kSavedUnchanged);
            return;
        }
        m_place->longitude = longitude;
        m_place->latitude = latitude;
        m_place->zoomLevel = zoomLevel;
        Close(1);
        return;
    }
    auto* places = dynamic_cast<CPlaceTable*>(Library().GetTable("Tbl_Place", Model().CloudShown()));
    // Reached only for a new place, since moving a given one has returned above.
    if (places && FindIdByCoordinates(places, longitude, latitude) > 0) {
        Tell("The geotag already exists.", kAppTitle);
        return;
    }
    CGeoTagDlg dialog(Library(), this);
    dialog.SetInitial(longitude, latitude, zoomLevel, nullptr);
    if (dialog.DoModal() != IDOK) return;
    m_newPlace = std::make_unique<CTagTree>(TRUE);
    m_newPlace->SetName(dialog.m_name.c_str());
    m_newPlace->longitude = longitude;
    m_newPlace->latitude = latitude;
    m_newPlace->zoomLevel = zoomLevel;
    // The pane owns the new node through m_newPlace; m_place only points at it, just as it points
    // at a caller's node, which the pane does not own.
    m_place = m_newPlace.get();
    Close(1);
}

LRESULT CMiniGeotagPane::OnMapAddress(WPARAM, LPARAM text) {
    // Takes over the heap string the message carries, so it is freed on both ways out. There is no
    // list here, so the addresses are only stored.
    const std::unique_ptr<std::string> address = platform::ui::AdoptPayload<std::string>(text);
    if (!address) return 0;
    CWaitCursorScope wait;
    StoreAddressList(*address, LocalLocations());
    return 0;
}

LRESULT CMiniGeotagPane::OnMapReady(WPARAM fresh, LPARAM) {
    if (!m_map) return 0;
    CWaitCursorScope wait;
    if (fresh == 0 && !WaitForReady(m_map)) {
        Tell("Failed to open Map Browser.", kCaption);
        PostMessage(WM_COMMAND, kCancelButton);
        return 0;
    }
    // From here on OnPaint leaves out the picture. The marker is placed before the view is shown,
    // so the map does not appear without it.
    m_mapShown = true;
    PlaceMarker();
    ShowMapView(m_map);
    return 0;
}

LRESULT CMiniGeotagPane::OnMapFailed(WPARAM scriptError, LPARAM) {
    if (!GetSafeHwnd() || !m_map) return 0;
    // Comes before the cancel command is handled, because cancelling ends in GiveMapBack and a
    // broken view should be gone by then.
    if (scriptError == 1) DropBrokenMap();
    Tell("Failed to open Map Browser. Please check your internet connection.", kCaption);
    PostMessage(WM_COMMAND, kCancelButton);
    return 0;
}

CPoint MiniGeotagPanePosition(const POINT* point, POINT cursor, SIZE screen) {
    const int size = CMiniGeotagPane::kSize;
    // A cursor at x = 900 puts the left edge at 700, and one at 150 gives 0 instead of -50.
    CPoint at = point ? CPoint(*point) : CPoint(std::max(0, int(cursor.x) - kCursorOffset), cursor.y);
    // The lower bound is applied last: on a screen smaller than the pane the inner minimum is
    // negative, and 0 keeps the top left corner in view.
    at.x = std::max(0, std::min(int(at.x), int(screen.cx) - size));
    at.y = std::max(0, std::min(int(at.y), int(screen.cy) - size));
    return at;
}

int RunMiniGeotagPane(const POINT* point, CMiniGeotagPane& pane) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // These metrics measure the client area of a full-screen window on the primary monitor, so the
    // taskbar's room is already taken off.
    const SIZE screen{::GetSystemMetrics(SM_CXFULLSCREEN), ::GetSystemMetrics(SM_CYFULLSCREEN)};
    const CPoint at = MiniGeotagPanePosition(point, cursor, screen);
    CWnd* owner = pane.Host().FrameWindow();
    // The main window stands in as owner when the host has no frame.
    if (!owner) owner = AfxGetMainWnd();
    return pane.DoModal(owner, at.x, at.y, CMiniGeotagPane::kSize, CMiniGeotagPane::kSize, FALSE);
}

// Opens the pane by the cursor and reduces its result to three values: 1 when the node now holds a
// new position, 0 when the position was the same, and -1 for a cancel, an unreadable marker or a
// pane that did not run.
int RunMiniGeotagRelocation(IGeotagPopupHost& host, CTagTree* node) {
    CMiniGeotagPane pane(host, node);
    const int result = RunMiniGeotagPane(nullptr, pane);
    return result == 1 ? 1 : result == CMiniGeotagPane::kSavedUnchanged ? 0 : -1;
}
