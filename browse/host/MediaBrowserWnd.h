// The centre of the main window: the local and the cloud grid panels (one grid, moved to the panel of the
// library shown), the earth pane, the single-media browser and the skinned splitter between two of them. It
// shows one of four arrangements: the grid alone; the grid beside or under the map; the map alone; the grid
// beside or under the single-media view.
#pragma once

#include <memory>

#include "browse/model/MediaGroups.h"
#include "platform/ui/Afx.h"

class CGraphSplitWnd;
class CMediaGridView;
class CMediaScrollWnd;
class CSingleBrowserWnd;
class CTagModel;
class CWebMediaScrollWnd;
class IGridHost;
class IMediaBrowserHost;
class SkinContainer;

class CMediaBrowserWnd : public CWnd {
  public:
    static constexpr int kAttachTagControl = 106;
    static constexpr int kGeotagControl = 107;
    static constexpr int kSingleStripThumbSize = 132;
    // Earth view orientations.
    static constexpr int kMapAbove = 0;
    static constexpr int kMapBeside = 1;

    // Over the given tag model, or the shared one (held for the host's life) without one. host: the window
    // that hosts the browser and what it makes, gridHost: the host of the grid it makes; both for the
    // browser's life.
    CMediaBrowserWnd(IMediaBrowserHost& host, IGridHost& gridHost, CTagModel* model = nullptr);
    ~CMediaBrowserWnd() override;

    // A visible child of parent at rect.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // ---- the arrangements: 1 on success, 0 when a window cannot be made ----
    // Moves the grid to the other library's panel (the frame calls it before it changes its cloud flag).
    BOOL SwitchLibraryView();
    // Lets go of everything that shows the model's lists (the map, the single-media view, the grid's view),
    // before the frame frees them: they are shown again from new lists.
    void DropLibraryViews();
    BOOL ShowGridView(BOOL reload);
    BOOL ShowEarthView();
    BOOL ShowSingleView();
    BOOL ShowGridPanel(BOOL show);
    // The single view's close: back to the grid (or the map arrangement) with the closed medium selected.
    void CloseSingleView(GridPosition position);

    // The size slider's thumbnail size: the grid shows it at once, or takes it back from the current view
    // when the single view beside it closes.
    void SetSliderThumbSize(int size);

    // The earth view's run-time state (not saved): orientation and whether the grid shows beside the map.
    void SetEarthLayout(int orientation, bool gridShown);
    int EarthOrientation() const { return m_earthOrientation; }
    bool EarthGridShown() const { return m_earthGridShown; }

    CMediaGridView* Grid() const;
    CMediaScrollWnd* CurrentPanel() const { return m_current; }
    CMediaScrollWnd* LocalPanel() const;
    CWebMediaScrollWnd* CloudPanel() const { return m_cloud.get(); }
    CSingleBrowserWnd* SingleBrowser() const { return m_single.get(); }
    CWnd* EarthPane() const { return m_earth.get(); }
    CGraphSplitWnd* Splitter() const { return m_splitter.get(); }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg LRESULT OnFreeRetired(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    CRect Client() const;
    // Replaces the splitter by one on the container's "ViewSplitH" (side by side) or "ViewSplitV" group.
    bool MakeSplitter(bool sideBySide);
    void DropSplitter();
    // Destroys the single browser's window; the object goes once its own handlers have returned.
    void DropSingleBrowser();
    // The grid's thumbnail size back to the view's saved one (the cache cleared first when it changes).
    void RestoreThumbSize();
    void SetGridThumbSize(int size);
    void EnableFrameControl(int id, bool enable);
    bool SwitchToPanel(CMediaScrollWnd* target);

    std::unique_ptr<CGraphSplitWnd> m_splitter;
    IMediaBrowserHost& m_host;
    IGridHost& m_gridHost;
    CTagModel* m_model = nullptr;
    bool m_sharedModel = false;
    std::unique_ptr<CWebMediaScrollWnd> m_cloud;
    std::unique_ptr<CMediaScrollWnd> m_local;
    std::unique_ptr<CSingleBrowserWnd> m_single;
    std::unique_ptr<CSingleBrowserWnd> m_retiredSingle;
    CMediaScrollWnd* m_current = nullptr;
    std::unique_ptr<CWnd> m_earth;
    // The container the splitter's bar comes from (the earth pane's or the single browser's).
    std::unique_ptr<SkinContainer> m_splitContainer;
    bool m_splitBeside = false;
    int m_earthOrientation = kMapAbove;
    bool m_earthGridShown = false;
};
