// The geotag window (container "geotag", 800 x 600, modal): attaches a place to the media selected in the
// thumbnail grid. Under its title are the place search edit, the list of stored locations and places (left,
// hideable) and the shared geotag page (right, in a holder). The user moves the page's marker to the spot
// and presses "SavePlace": the marker's position becomes a place (the place already there, or a new one
// named in the geotag name dialog) and the selected media are attached to it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browse/geo/GeotagHost.h"
#include "browse/geo/GeotagPopup.h"

class CGeoMapHolderWnd;
class CLibraryOps;
class CGraphSplitWnd;
class CLocationListView;

class CGeotagWnd : public CGeotagPopup {
  public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr UINT kSaveButton = 102;
    static constexpr UINT kCloseButton = 103;
    static constexpr UINT kToggleButton = 104;
    static constexpr UINT kListId = 2;
    static constexpr UINT kHolderId = 3;
    static constexpr int kMapMinimumWidth = 400;
    static constexpr const char* kTitle = "Geotagging";

    // host: the frame the window runs over; model and ops: null for the shared ones.
    explicit CGeotagWnd(IGeotagHost& host, CTagModel* model = nullptr, CLibraryOps* ops = nullptr);
    ~CGeotagWnd() override;

    // "SavePlace": the marker's place (found or made) gets the grid's selected media.
    void OnApply();
    void OnClose();
    // Hides the location list (the map takes its room) or shows it again with the splitter's bar.
    void ToggleLocationList();

    CLocationListView* LocationList() const { return m_list.get(); }
    CGeoMapHolderWnd* Holder() const { return m_holder.get(); }
    CGraphSplitWnd* Splitter() const { return m_splitter.get(); }
    bool ListShown() const;

  protected:
    UINT ConfirmCommand() const override { return kSaveButton; }
    UINT CancelCommand() const override { return kCloseButton; }
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg void OnSaveCommand() { OnApply(); }
    afx_msg void OnCloseCommand() { OnClose(); }
    afx_msg void OnToggleCommand() { ToggleLocationList(); }
    afx_msg LRESULT OnMapAddress(WPARAM, LPARAM text);
    afx_msg LRESULT OnMapReady(WPARAM fresh, LPARAM);
    afx_msg LRESULT OnMapFailed(WPARAM scriptError, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    // The place at the marker's position, made (named in the dialog) when there is none; 0 when none was
    // found or made.
    std::int64_t PlaceAtMarker(double longitude, double latitude, int zoomLevel);
    // The name the dialog proposes for a new place at the position: the selected list row's when it lies
    // exactly there, else the stored place's or location's there; nothing without either.
    std::optional<std::string> ProposedName(double longitude, double latitude);
    void TellInternalError() const;

    IGeotagHost& m_host;
    CLibraryOps* m_ops;  // null: the shared operations
    CFont m_titleFont;
    CRect m_titleRect;
    CRect m_editRect;
    std::unique_ptr<CLocationListView> m_list;
    std::unique_ptr<CGeoMapHolderWnd> m_holder;
    // Goes before the panes it lays out.
    std::unique_ptr<CGraphSplitWnd> m_splitter;
};

// The main frame's command 107 and the grid's command 6001: runs the geotag window over the host's frame for
// the grid's selected media. 0 when it did not run (no frame or no selection, or it could not be made), else
// 1; after media were geotagged the earth pane's markers follow.
int ShowGeotagWindow(IGeotagHost& host, CTagModel* model = nullptr, CLibraryOps* ops = nullptr);
