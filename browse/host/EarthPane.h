// The map pane of the places view: the shared places map page (page 2 of the tag model's geo browsers)
// below a 30-pixel bar with the page, layout and close buttons. It keeps the map's markers in step with the
// places inside the map's view, 50 at a time, opens the marker browser on a marker click, moves a place
// ("Relocation"), and finds a typed place or address. While it exists it is the local web server's target
// window, so the page's requests reach it as WM_MAP_* messages; every map action is a script call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browse/host/EarthMarkers.h"
#include "browse/web/ServerTarget.h"
#include "browse/web/WebServer.h"
#include "core/db/PlaceTable.h"
#include "shell/skin/SkinWnd.h"

class CGeoMapView;
class CMarkerBrowserWnd;
class CMediaBrowserWnd;
class CMediaGridView;
class CPlaceTable;
class CTagModel;
class CUIConfig;
class CMedia;
class CImgBlock;

class CEarthPane;
class IMediaBrowserHost;

// What the map pages' pictures come from, looked up when a page asks for one: the focused medium of the grid
// the first function gives, and the first thumbnail of a marker of the earth pane the second gives (either
// may give null).
WebThumbnailSource MapThumbnailSource(std::function<CMediaGridView*()> grid,
                                      std::function<CEarthPane*()> earthPane);

class CEarthPane : public CSkinWnd {
  public:
    static constexpr int kBarHeight = 30;
    static constexpr UINT kPrevPage = 101;
    static constexpr UINT kNextPage = 102;
    static constexpr UINT kBesideView = 103;
    static constexpr UINT kAboveView = 104;
    static constexpr UINT kCloseMediaView = 105;
    static constexpr UINT kRelocate = 6200;
    static constexpr UINT kLeaveMapCommand = 601;  // to the main frame: leave the map layout

    // frame: the window that hosts the centre browser, for the pane's life; model: the centre browser's tag
    // model; host: the centre browser (null in tests: no grid, no layout); config: the settings (null: the
    // application's).
    CEarthPane(IMediaBrowserHost& frame, CTagModel* model, CMediaBrowserWnd* host,
               CUIConfig* config = nullptr);
    ~CEarthPane() override;

    BOOL EnsureGeoView();
    void ReleaseGeoView();
    void LocateText(const std::string& text);
    bool SelectPlace(std::int64_t placeId);
    int GotoPlace(double latitude, double longitude, int zoomLevel);
    bool ClearMarkers();
    void FreeMarkers();
    void RefreshMarkers(int flag);
    CTagTree* FindMarker(std::int64_t placeId) const;
    // The 32 x 32 thumbnail of the marker's first medium (null when none).
    std::unique_ptr<CImgBlock> GetMarkerThumbnail(const CTagTree* marker) const;
    void OnThumbnailArrived(const CMedia* record, const BYTE* jpeg, int size);

    // ---- state, for the host and tests ----
    bool IsPageReady() const { return m_pageReady; }
    CGeoMapView* GeoView() const { return m_view; }
    const earth::MarkerList& Markers() const { return m_markers; }
    const earth::IdList& PlaceIds() const { return m_ids; }
    std::size_t NextIndex() const { return m_nextIndex; }
    std::int64_t SelectedId() const { return m_selectedId; }
    CMarkerBrowserWnd* MarkerBrowser() const { return m_markerBrowser.get(); }
    CMediaGridView* Grid() const;
    CTagModel* Model() const { return m_model; }
    CUIConfig* Config() const;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnMapReady(WPARAM fromModel, LPARAM);
    afx_msg LRESULT OnBoundsChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnMarkerClicked(WPARAM placeId, LPARAM);
    afx_msg LRESULT OnMarkerMenu(WPARAM, LPARAM);
    afx_msg LRESULT OnAddress(WPARAM, LPARAM text);
    afx_msg LRESULT OnMapFailed(WPARAM scriptError, LPARAM);
    afx_msg void OnPrevPage();
    afx_msg void OnNextPage();
    afx_msg void OnViewCommand(UINT id);
    afx_msg void OnRelocate();
    DECLARE_MESSAGE_MAP()

  private:
    bool ReadViewBounds(PlaceBounds* bounds);
    void UpdateMarkers();
    void ResetMarkers();
    void OnPlacesDropped();
    bool AdjustMarkers(const std::vector<std::int64_t>& removed, const earth::MarkerList& added);
    void ShowPage(std::size_t start);
    void UpdatePageButtons();
    void ResetGridIfVisible();
    void RenumberGrid();
    void SaveMapSplitPosition();
    void PlaceGeoView();
    void LeaveMapLayout(const char* message);
    CPlaceTable* PlaceTable() const;
    earth::PlaceList* Places() const;

    IMediaBrowserHost& m_frame;
    CTagModel* m_model;
    CMediaBrowserWnd* m_host;
    CUIConfig* m_config;
    std::unique_ptr<CMarkerBrowserWnd> m_markerBrowser;
    earth::MarkerList m_markers;
    earth::IdList m_ids;
    std::size_t m_nextIndex = 0;
    bool m_pageReady = false;
    std::unique_ptr<CServerTarget> m_serverTarget;  // while the pane lives
    std::int64_t m_selectedId = 0;
    CGeoMapView* m_view = nullptr;  // the tag model's, lent
    // The markers were let go while the page still shows them: the next marker update clears the page first.
    bool m_pageShowsDroppedMarkers = false;
    // Told by the model before the places list the markers share goes; listens while the pane lives.
    std::shared_ptr<std::function<void()>> m_placesDropped;
};
