// The page view of one of the two map pages of the local web server (the geotag page and the places page).
// The tag model makes one per page on first use and lends it to the map pane that is open; the pane takes it
// into its window and parks it under the main frame again before it closes. The view knows whether its page
// answered `ready`, forwards right clicks to the server's target window, reports a page without a document,
// and carries the three map calls the geotag panes share: waiting for `ready`, reading the marker and moving
// the map.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "browse/model/GeoBrowser.h"
#include "browse/web/MapViewHost.h"
#include "browse/web/WebPageView.h"

class CScriptBridge;

class CGeoMapView : public CWebPageView, public IGeoBrowser {
  public:
    // How long WaitForReady polls a page before it gives up: a page whose map library or tiles never come
    // (no network) must not hold the program.
    static constexpr std::chrono::milliseconds kDefaultReadyLimit{15000};
    static constexpr std::chrono::milliseconds kReadyPollStep{10};

    // host: where the view is parked while no pane shows it; the map page shows through the HTML view the
    // maker makes (tests hand in a scripted page).
    explicit CGeoMapView(IMapViewHost& host,
                         HtmlViewHost::ViewMaker makeView = &platform::ui::CreateHtmlView);
    ~CGeoMapView() override;

    // A hidden child of parent (200 x 200 at the origin).
    BOOL CreateHidden(CWnd* parent);
    // Starts the local web server and loads its page 1 or 2 (IGeoBrowser::kTaggingPage / kViewPage) without
    // the cache; 0 for another page or when the server does not listen.
    int NavigateToPage(int page);

    // The page-ready flag: set once `ready` answered 1.
    BOOL IsReady() const { return m_pageReady; }
    // The browser's own script-error handling is wanted only once the page is ready.
    BOOL ShowScriptErrors() const { return m_pageReady; }
    // Polls `ready` every 10 ms while it answers 0, at most the ready limit; 1 when it answered 1 or more
    // (the flag is set), 0 when it failed, answered below 1 or the limit passed (the flag is cleared); the
    // pane then takes its map-failure path.
    int WaitForReady();
    void SetReadyLimit(std::chrono::milliseconds limit) { m_readyLimit = limit; }

    // Shows or hides the view with the page over it.
    void ShowView(bool show);

    // The page's script bridge (null before creation).
    CScriptBridge* Bridge() const;
    IMapViewHost& MapViewHost() const { return m_mapViewHost; }

    // IGeoBrowser
    bool IsPageReady() const override { return m_pageReady != FALSE; }
    void Reparent(HWND parent) override;

    // Right button presses and double clicks anywhere in the view go to the server's target window as
    // WM_MAP_MARKER_MENU and are consumed.
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

    // The page finished loading (true) or failed: no document posts WM_MAP_FAILED (wParam 0) to the target.
    void OnDocumentComplete(bool loaded) override;
    // A right click on the page on screen: as a right button press in the view.
    bool TakesContextMenu() const override { return true; }
    void OnContextMenuRequested() override;

  private:
    IMapViewHost& m_mapViewHost;
    BOOL m_pageReady = FALSE;
    std::chrono::milliseconds m_readyLimit = kDefaultReadyLimit;
};

// The free map calls of the geotag panes (the view may be null: every call then fails).
int WaitForReady(CGeoMapView* view);
// `getMarkerPoint`: 1 with longitude, latitude (rounded to 6 decimals) and zoom level of the marker; 0 and
// the outputs untouched when the page gives no object; 0 (outputs reset to 0, 0, 14 and partly read) when a
// field is missing or the zoom level is not an integer.
int ReadMarkerPoint(CGeoMapView* view, double* longitude, double* latitude, int* zoomLevel);
// `gotoPoint` (name or null, latitude, longitude) under the wait cursor; whether the call succeeded.
bool GotoPoint(double longitude, double latitude, const char* name, CGeoMapView* view);
// Hides the view and makes its host's parking window (the main frame) its parent again, so the shared view
// outlives the pane.
void ParkGeoView(CGeoMapView* view);
// The map page views as the tag model's geo browsers: a hidden child of the host's parking window loading the
// local web server's page; a ready page is announced to the server's target window with WM_MAP_READY,
// wParam 1; a change of the model's lists makes the server forget the page pictures it kept.
// Their HTML views come from the maker (tests hand in a scripted page).
GeoBrowserHooks MapPageGeoBrowserHooks(IMapViewHost& host,
                                       HtmlViewHost::ViewMaker makeView = &platform::ui::CreateHtmlView);
// The geo browser a pane borrowed from the tag model, as the view it is (null for none).
CGeoMapView* AsGeoMapView(IGeoBrowser* browser);
