// The small modal map popup (container "minigeotag", 400 x 400) in which the user places the marker of one
// place: an existing place gets a new position (the earth pane's relocation, the places list's "Location"),
// or a new place is made at a searched or pointed position (the places list's "Add place"). It writes
// nothing to the library: it changes the given node, or makes a new node that the caller takes over and
// stores.
#pragma once

#include <memory>

#include "browse/geo/GeotagHost.h"
#include "browse/geo/GeotagPopup.h"

class CMiniGeotagPane : public CGeotagPopup {
  public:
    static constexpr int kSize = 400;
    // Modal results besides 1 (saved) and 2 (cancelled or closed).
    static constexpr int kSavedUnchanged = 5;
    static constexpr UINT kResetButton = 102;
    static constexpr UINT kOkButton = 103;
    static constexpr UINT kCancelButton = 104;

    // host: the frame the pane runs over (its popup flag is set for the pane's life). place: the node to move
    // (not owned), or null for a new place. model: null for the shared model.
    CMiniGeotagPane(IGeotagPopupHost& host, CTagTree* place, CTagModel* model = nullptr);
    ~CMiniGeotagPane() override;

    // The node the pane saved: the given one, or the new one it made (see TakeNewPlace).
    CTagTree* Place() const { return m_place; }
    // After a save without a given node: the new place node, which the caller owns from then on.
    std::unique_ptr<CTagTree> TakeNewPlace() { return std::move(m_newPlace); }

    // Puts the marker at the node's position (or the last map position) with the node's name.
    void PlaceMarker();
    IGeotagPopupHost& Host() const { return m_host; }
    // Saves the marker's position into the node, or into a new node named in the geotag name dialog.
    void OnSave();
    void OnCancel();

  protected:
    UINT ConfirmCommand() const override { return kOkButton; }
    UINT CancelCommand() const override { return kCancelButton; }
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg void OnResetCommand() { PlaceMarker(); }
    afx_msg void OnOkCommand() { OnSave(); }
    afx_msg void OnCancelCommand() { OnCancel(); }
    afx_msg LRESULT OnMapAddress(WPARAM, LPARAM text);
    afx_msg LRESULT OnMapReady(WPARAM fresh, LPARAM);
    afx_msg LRESULT OnMapFailed(WPARAM scriptError, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    void Close(int result);

    IGeotagPopupHost& m_host;
    CTagTree* m_place;
    std::unique_ptr<CTagTree> m_newPlace;
    CRect m_mapRect;
    CRect m_editRect;
};

// Where the pane goes: the point (or, without one, the cursor moved 200 pixels left), moved up and left so
// that the pane fits the screen of that size, never below 0.
CPoint MiniGeotagPanePosition(const POINT* point, POINT cursor, SIZE screen);
// Runs the pane modally at the point (null: left of the cursor) over its host's frame: 1 saved, 2 cancelled
// or closed, 5 saved without a change, negative when it could not run.
int RunMiniGeotagPane(const POINT* point, CMiniGeotagPane& pane);
// The earth pane's relocation: the mini geotag pane on the place node, left of the cursor, over the host's
// frame. -1 cancelled or failed, 0 nothing changed, 1 the node holds the new position.
int RunMiniGeotagRelocation(IGeotagPopupHost& host, CTagTree* node);
