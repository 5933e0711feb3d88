/*
 * Carries the map handling and place search common to the geotag popups, plus free functions that
 * other map windows can use. A popup takes the web server's target and then borrows the page,
 * which stays the tag model's; OnDestroy hands it back before the child windows go. A search looks
 * in the stored locations first and turns to the page's script only when they have no match. Until
 * the map is shown, the client area has the wait cursor.
 */
#include "browse/geo/GeotagPopup.h"

#include <algorithm>

#include "browse/WaitCursor.h"
#include "browse/web/GeoMapView.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/WebServer.h"
#include "core/db/LocationTable.h"
#include "core/db/MediaDb.h"
#include "media/image/BlockDrawing.h"
#include "platform/base/MessageBox.h"
#include "shell/app/MyApp.h"
#include "shell/skin/SkinFonts.h"

namespace {

constexpr UINT kSearchButton = 101;
constexpr COLORREF kEarthBack = RGB(255, 255, 255);

}  // namespace

MapPosition LastMapPosition() {
    MapPosition position;
    const CMyApp* app = GetMyApp();
    if (const CUIConfig* config = app ? app->UIConfig() : nullptr) {
        position.latitude = config->m_latitude;
        position.longitude = config->m_longitude;
        position.zoomLevel = config->m_zoomLevel;
    }
    return position;
}

void StoreMapPosition(const MapPosition& position) {
    const CMyApp* app = GetMyApp();
    if (CUIConfig* config = app ? app->UIConfig() : nullptr) {
        config->m_latitude = position.latitude;
        config->m_longitude = position.longitude;
        config->m_zoomLevel = position.zoomLevel;
    }
}

const char* NodeDisplayName(const CTagTree* node) {
    if (!node) return nullptr;
    if (node->textBuffer && *node->textBuffer) return node->textBuffer;
    return node->name;
}

CTagTable::TagList SearchLocationsCallback(MediaDb& library, const std::string& text) {
    CTagTable::TagList suggestions;
    auto* locations = static_cast<CLocationTable*>(library.GetTable("Tbl_Location", FALSE));
    if (text.empty() || !locations) return suggestions;
    for (auto& node : locations->SearchLocations(text.c_str()))
        suggestions.push_back(std::move(node));
    return suggestions;
}

CRect FitPictureInto(const CRect& area, int width, int height) {
    if (width <= 0 || height <= 0 || area.IsRectEmpty()) return CRect();
    // The 1.0 keeps small pictures from growing. A picture of 800 x 400 in an area of 400 x 300
    // gets the scale 0.5, so it becomes 400 x 200 with 50 pixels free above and below.
    const double scale = std::min({1.0, double(area.Width()) / width, double(area.Height()) / height});
    // A very flat or narrow picture would otherwise be rounded down to nothing: 2000 x 1 at scale
    // 0.2 has a height of 0.
    const int w = std::max(1, int(width * scale));
    const int h = std::max(1, int(height * scale));
    const int left = area.left + (area.Width() - w) / 2;
    const int top = area.top + (area.Height() - h) / 2;
    return CRect(left, top, left + w, top + h);
}

BEGIN_MESSAGE_MAP(CGeotagPopup, CSkinPopupWnd)
ON_WM_DESTROY()
ON_WM_SETCURSOR()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_COMMAND(kSearchButton, OnSearchCommand)
ON_MESSAGE(kAutoCompleteEnter, OnEditEnter)
END_MESSAGE_MAP()

CGeotagPopup::CGeotagPopup(const char* container, const SkinElementClass* classTable, CTagModel* model)
    : CSkinPopupWnd(container, classTable), m_model(model) {
    CWebServer::Acquire();
}

CGeotagPopup::~CGeotagPopup() {
    // Members are destroyed after this body has run, so the target is dropped by hand to go before
    // the server is released.
    m_serverTarget.reset();
    CWebServer::Release();
}

MediaDb& CGeotagPopup::Library() const {
    return m_model->Library();
}

CLocationTable* CGeotagPopup::LocalLocations() const {
    // Null when the table is missing or of another type, so callers have to check.
    return dynamic_cast<CLocationTable*>(Library().GetTable("Tbl_Location", FALSE));
}

bool CGeotagPopup::ReadItemRect(const char* name, CRect* rect) const {
    RECT item{};
    int extra = 0;
    // The layout's rectangles are moved so that the skin's top left corner is the origin: an item
    // at 25 in a skin starting at 10 ends up at 15.
    if (!m_layout || !m_layout->GetItemRect(name, &item, &extra)) return false;
    *rect = CRect(item.left - m_skinRect.left, item.top - m_skinRect.top, item.right - m_skinRect.left,
                  item.bottom - m_skinRect.top);
    return true;
}

bool CGeotagPopup::CreateSearchEdit(const CRect& rect) {
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, rect, this, kSearchEditId))
        return false;
    m_edit.SetLimitText(kSearchLimit);
    m_edit.SetBkColor(kEditBack);
    m_edit.SetTextColor(kEditText);
    m_edit.SetLogFont(VerdanaFont(-12, 500));
    MediaDb* library = &Library();
    // The lookup keeps a plain pointer, so the library has to live as long as the edit can ask for
    // suggestions.
    m_edit.SetLookup([library](const std::string& text) { return SearchLocationsCallback(*library, text); });
    return true;
}

void CGeotagPopup::ResizeSearchEdit(const CRect& designRect, int width) {
    if (!m_edit.GetSafeHwnd()) return;
    // An edit designed 200 wide in a skin of 600 becomes 300 wide when the window is 700. The
    // width never goes below 0.
    m_edit.SetWindowPos(nullptr, designRect.left, designRect.top,
                        std::max(0, designRect.Width() + width - SkinWidth()), designRect.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
}

void CGeotagPopup::TakeServerTarget() {
    // Needs an existing window, as the target is made from its handle. Repeated calls keep the
    // first target.
    if (!m_serverTarget) m_serverTarget = std::make_unique<CServerTarget>(m_hWnd);
}

bool CGeotagPopup::BorrowMap(HWND parent) {
    TakeServerTarget();
    m_map = BorrowGeotagMap(*m_model, parent);
    return m_map != nullptr;
}

void CGeotagPopup::GiveMapBack() {
    ParkGeoView(m_map);
}

void CGeotagPopup::DropBrokenMap() {
    m_model->DropGeoBrowser(IGeoBrowser::kTaggingPage);
    // The pointer is cleared because the page it named is gone; the other methods take null as
    // having no map.
    m_map = nullptr;
}

void CGeotagPopup::Tell(const char* text, const char* caption) const {
    MessageBoxA(m_hWnd, text, caption, MB_OK);
}

CGeoMapView* BorrowGeotagMap(CTagModel& model, HWND parent) {
    return AsGeoMapView(model.GetGeoBrowser(IGeoBrowser::kTaggingPage, parent));
}

void ShowMapView(CGeoMapView* map) {
    if (!map || !map->GetSafeHwnd()) return;
    map->ShowWindow(SW_SHOW);
    if (HtmlViewHost* host = map->Host()) host->UpdatePlacement();
}

void PaintEarthPicture(HDC dc, const CRect& area, CTagModel& model) {
    CWaitCursorScope wait;
    // The whole area is filled first, since the fitted picture may leave borders and the image may
    // be missing altogether.
    CBrush back(kEarthBack);
    ::FillRect(dc, &area, static_cast<HBRUSH>(back.m_hObject));
    CImgBlock* earth = model.GetEarthViewImage();
    if (!earth) return;
    const CRect fitted = FitPictureInto(area, earth->width, earth->height);
    if (!fitted.IsRectEmpty()) StretchBlockToDC(earth, &fitted, dc);
}

void CGeotagPopup::FocusMap() {
    if (m_map && m_map->GetSafeHwnd()) m_map->SetFocus();
}

void CGeotagPopup::OnSearch() {
    const std::string text = m_edit.TypedText();
    if (text.empty()) return;
    // Disabled for the length of the lookup, so that no further input reaches the window while it
    // runs.
    EnableWindow(FALSE);
    {
        CWaitCursorScope wait;
        double longitude = 360.0, latitude = 360.0;
        CLocationTable* locations = LocalLocations();
        // A stored name is answered from the table without asking the page. Otherwise the page's
        // script gets the text, and with no map or bridge nothing happens.
        if (locations && locations->FindCoordinatesByName(text.c_str(), &longitude, &latitude)) {
            GotoPoint(longitude, latitude, text.c_str(), m_map);
        } else if (CScriptBridge* bridge = m_map ? m_map->Bridge() : nullptr) {
            bridge->Call("findAddress", {text});
        }
    }
    // Enabling has to come before FocusMap, because Windows refuses the focus to a child of a
    // disabled window.
    EnableWindow(TRUE);
    FocusMap();
}

BOOL CGeotagPopup::PreTranslateMessage(MSG* msg) {
    const bool dialogKey =
        msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
    // Other keys, and messages for windows outside this popup, take the base class's normal path.
    if (!dialogKey || !GetSafeHwnd() || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)))
        return CSkinPopupWnd::PreTranslateMessage(msg);
    const UINT command = msg->wParam == VK_RETURN ? ConfirmCommand() : CancelCommand();
    // As a click on the button: a disabled one is not pressed.
    CWnd* button = Layout() ? Layout()->GetControl(static_cast<int>(command)) : nullptr;
    if (!button || button->IsWindowEnabled())
        SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                    reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
    // The key counts as handled even when the button is disabled, so it does not go on to the
    // focused control.
    return TRUE;
}

void CGeotagPopup::OnDestroy() {
    // The parent gets WM_DESTROY while its children still exist, so the page can still be moved
    // out and survive. IsChild also finds it deeper down, and leaves alone a page that another
    // window holds by now.
    if (m_map && m_map->GetSafeHwnd() && ::IsChild(m_hWnd, m_map->m_hWnd)) GiveMapBack();
    CSkinPopupWnd::OnDestroy();
}

BOOL CGeotagPopup::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    // The window's cursor is the wait cursor until the page has started.
    if (!m_mapShown && hitTest == HTCLIENT) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    return CSkinPopupWnd::OnSetCursor(window, hitTest, message);
}

void CGeotagPopup::OnSetFocus(CWnd*) {
    FocusMap();
}

void CGeotagPopup::OnLButtonDown(UINT flags, CPoint point) {
    FocusMap();
    // Dragged as if by its caption.
    CPoint screen = point;
    ClientToScreen(&screen);
    // WM_NCLBUTTONDOWN expects screen coordinates, and with HTCAPTION Windows starts its own move
    // loop. Being posted, it runs after this handler has returned.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    CSkinPopupWnd::OnLButtonDown(flags, point);
}

LRESULT CGeotagPopup::OnEditEnter(WPARAM, LPARAM) {
    OnSearch();
    return 0;
}
