/*
 * Shows the local web server's map pages in a child window and talks to their scripts. The hooks
 * at the end build a view: it is created hidden under the host's parking window, the server gets
 * its thumbnail source, then the page loads. Script calls go out through the bridge, which is
 * there only while the view has its HTML host. Page events come back as messages posted to the
 * server's target window, and are dropped when there is no server.
 */
#include "browse/web/GeoMapView.h"

#include <cmath>
#include <thread>

#include "browse/WaitCursor.h"
#include "browse/web/ScriptBridge.h"
#include "browse/web/ServedThumbnails.h"
#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "core/services/TextFormat.h"

BEGIN_MESSAGE_MAP(CGeoMapView, CWebPageView)
ON_WM_CREATE()
END_MESSAGE_MAP()

CGeoMapView::CGeoMapView(IMapViewHost& host, HtmlViewHost::ViewMaker makeView)
    : CWebPageView(std::move(makeView)), m_mapViewHost(host) {
    // The view keeps the process's server for as long as it may be asked to load a page of it.
    CWebServer::Acquire();
}

// The window is destroyed while this class's overrides are still in force, and before the server
// reference taken in the constructor is given up.
CGeoMapView::~CGeoMapView() {
    DestroyWindow();
    CWebServer::Release();
}

BOOL CGeoMapView::CreateHidden(CWnd* parent) {
    return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 200, 200), parent,
                    0);
}

int CGeoMapView::OnCreate(LPCREATESTRUCT cs) {
    return CWebPageView::OnCreate(cs);
}

int CGeoMapView::NavigateToPage(int page) {
    CWebServer* server = CWebServer::Instance();
    if (!server || (page != kTaggingPage && page != kViewPage) || !GetSafeHwnd()) return 0;
    server->Start();
    if (server->Port() == 0) return 0;
    Navigate(server->PageUrl(page));
    return 1;
}

CScriptBridge* CGeoMapView::Bridge() const {
    return Host() ? &Host()->Bridge() : nullptr;
}

void CGeoMapView::ShowView(bool show) {
    if (!GetSafeHwnd()) return;
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (Host()) Host()->UpdatePlacement();
}

void CGeoMapView::Reparent(HWND parent) {
    if (!GetSafeHwnd()) return;
    ::SetParent(m_hWnd, parent);
    if (Host()) Host()->UpdatePlacement();
}

void CGeoMapView::OnDocumentComplete(bool loaded) {
    if (loaded) return;
    // wParam 0 tells a page without a document from a script error, which HtmlViewHost posts as
    // the same message with wParam 1.
    if (CWebServer* server = CWebServer::Instance()) server->PostToTarget(WM_MAP_FAILED, 0);
}

void CGeoMapView::OnContextMenuRequested() {
    if (CWebServer* server = CWebServer::Instance()) server->PostToTarget(WM_MAP_MARKER_MENU, 0);
}

BOOL CGeoMapView::PreTranslateMessage(MSG* msg) {
    // IsChild is false for the window itself, hence the separate handle comparison; presses in
    // windows nested below the view count too.
    if (msg && (msg->message == WM_RBUTTONDOWN || msg->message == WM_RBUTTONDBLCLK) && GetSafeHwnd() &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        OnContextMenuRequested();
        return TRUE;
    }
    return CWebPageView::PreTranslateMessage(msg);
}

int CGeoMapView::WaitForReady() {
    // Only success is remembered: after a failure the next call polls again with a fresh limit.
    if (m_pageReady) return 1;
    CScriptBridge* bridge = Bridge();
    const auto giveUp = std::chrono::steady_clock::now() + m_readyLimit;
    // -1 stands for no bridge or a failed call and ends the wait at once; only an answer of 0
    // keeps the loop polling.
    int answer = -1;
    while (bridge) {
        answer = bridge->CallInt("ready").value_or(-1);
        if (answer != 0 || std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(kReadyPollStep);
    }
    // A page still answering 0 at the limit counts as failed: the pane takes its map-failure path.
    m_pageReady = answer >= 1 ? TRUE : FALSE;
    return m_pageReady ? 1 : 0;
}

int WaitForReady(CGeoMapView* view) {
    return view ? view->WaitForReady() : 0;
}

int ReadMarkerPoint(CGeoMapView* view, double* longitude, double* latitude, int* zoomLevel) {
    CScriptBridge* bridge = view ? view->Bridge() : nullptr;
    if (!bridge) return 0;
    const auto point = bridge->CallObject("getMarkerPoint");
    if (!point) return 0;
    *longitude = 0;
    *latitude = 0;
    *zoomLevel = 14;
    const auto lng = point->find("longitude");
    if (lng == point->end()) return 0;
    *longitude = RoundTo6Decimals(lng->second);
    const auto lat = point->find("latitude");
    if (lat == point->end()) return 0;
    *latitude = RoundTo6Decimals(lat->second);
    const auto zoom = point->find("zoomlevel");
    // A zoom of 14 passes, while 14.5 differs from its floor of 14 and fails. NaN fails that
    // comparison too, and the bound rejects infinities and values the int cast could not hold.
    if (zoom == point->end() || zoom->second != std::floor(zoom->second) ||
        std::abs(zoom->second) > 2147483647.0)
        return 0;
    *zoomLevel = static_cast<int>(zoom->second);
    return 1;
}

bool GotoPoint(double longitude, double latitude, const char* name, CGeoMapView* view) {
    CScriptBridge* bridge = view ? view->Bridge() : nullptr;
    if (!bridge) return false;
    CWaitCursorScope wait;
    const ScriptArgument title = name ? ScriptArgument(std::string(name)) : ScriptArgument(nullptr);
    return bridge->Call("gotoPoint", {title, latitude, longitude}).has_value();
}

void ParkGeoView(CGeoMapView* view) {
    if (!view || !view->GetSafeHwnd()) return;
    // Hidden first, so the page does not show in the parking window during the move.
    view->ShowView(false);
    CWnd* parking = view->MapViewHost().ParkingWindow();
    view->Reparent(parking ? parking->GetSafeHwnd() : nullptr);
}

CGeoMapView* AsGeoMapView(IGeoBrowser* browser) {
    return dynamic_cast<CGeoMapView*>(browser);
}

GeoBrowserHooks MapPageGeoBrowserHooks(IMapViewHost& host, HtmlViewHost::ViewMaker makeView) {
    GeoBrowserHooks hooks;
    // The host is captured by reference and must outlive the hooks; the maker is kept by value,
    // since each view made is given it again.
    hooks.make = [&host, makeView = std::move(makeView)](int page) -> std::unique_ptr<IGeoBrowser> {
        CWnd* parking = host.ParkingWindow();
        auto view = std::make_unique<CGeoMapView>(host, makeView);
        // Returning null here destroys the view, whose destructor releases the server reference
        // again.
        if (!parking || !view->CreateHidden(parking)) return nullptr;
        // The pages' pictures are there before any map pane sets its own source.
        if (CWebServer* server = CWebServer::Instance()) server->SetThumbnailSource(host.MapThumbnails());
        if (!view->NavigateToPage(page)) return nullptr;
        return view;
    };
    hooks.announceReady = [] {
        if (CWebServer* server = CWebServer::Instance()) server->PostToTarget(WM_MAP_READY, 1);
    };
    hooks.servedThumbnailsChanged = &ForgetServedThumbnails;
    return hooks;
}
