// The grid's place picker: a small modal map popup that shows where the grid's current medium was taken (a
// view marker with its thumbnail on the shared geotag page), steps to the previous or next medium with a
// place, jumps to that place in the places view (end code 1) or closes (end code 2). While it exists it is
// the local web server's target window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "browse/model/MediaGroups.h"
#include "browse/web/ServerTarget.h"
#include "core/db/TagTable.h"
#include "shell/skin/SkinPopupWnd.h"

class CGeoMapView;
class CMediaGridView;
class CTagModel;
class CUIConfig;

// The next (or previous) medium with a place after the position, across groups and past empty ones;
// nothing when there is none in that direction.
std::optional<GridPosition> StepToPlacedMedia(const CTagTable::NodeList& groups, GridPosition from,
                                              bool next);

class CMiniMapView : public CSkinPopupWnd {
  public:
    static constexpr int kWidth = 580;
    static constexpr int kHeight = 480;
    static constexpr UINT kPrev = 101;
    static constexpr UINT kNext = 102;
    static constexpr UINT kClose = 103;
    static constexpr UINT kShowPlace = 108;
    static constexpr int kShowPlaceResult = 1;
    static constexpr int kCloseResult = 2;

    // grid: the grid whose medium is shown (its tag model's geotag page is borrowed); config: the settings
    // (null: the application's).
    CMiniMapView(CMediaGridView* grid, GridPosition position, CUIConfig* config = nullptr);
    ~CMiniMapView() override;

    // Runs the popup centred on the grid for the position; the end code (-1 when it cannot be made). Code 1
    // shows the places view on the place.
    static int Run(CMediaGridView* grid, GridPosition position);

    int ShowCurrentMedia();
    GridPosition Position() const { return m_position; }
    std::int64_t PlaceId() const { return m_placeId; }
    bool MapShown() const { return m_mapShown; }
    CGeoMapView* GeoView() const { return m_view; }
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnMapReady(WPARAM fromModel, LPARAM);
    afx_msg LRESULT OnMapFailed(WPARAM scriptError, LPARAM);
    afx_msg LRESULT OnOpenMedia(WPARAM, LPARAM);
    afx_msg void OnStep(UINT id);
    afx_msg void OnShowPlace();
    afx_msg void OnCloseCommand();
    DECLARE_MESSAGE_MAP()

  private:
    CTagTable::NodeList* Groups() const;
    CRect MapRect() const;
    void FailAndClose(const char* message);
    CUIConfig* Config() const;
    CTagModel* Model() const;

    CMediaGridView* m_grid;
    GridPosition m_position;
    CUIConfig* m_config;
    CGeoMapView* m_view = nullptr;  // the tag model's, lent
    std::int64_t m_placeId = 0;
    bool m_mapShown = false;
    std::unique_ptr<CServerTarget> m_serverTarget;  // while the popup lives
    RECT m_earthRect{0, 0, 0, 0};
};
