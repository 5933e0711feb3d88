// What the two geotag popups (the mini geotag pane and the geotag window) share: the tag model and library
// they work on, the place search edit with its suggestions from the stored places and locations, the shared
// geotag map page they borrow from the tag model, being the local web server's target while they exist, the
// search that moves the map or asks the page's address search, and the earth picture shown until the map is.
#pragma once

#include <memory>
#include <string>

#include "browse/AutoCompleteEdit.h"
#include "browse/model/ModelHandle.h"
#include "browse/web/ServerTarget.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinPopupWnd.h"

class CGeoMapView;
class CLocationTable;
class MediaDb;

// The map position the settings keep (CUIConfig's Latitude, Longitude and ZoomLevel; their defaults
// without settings), and storing a new one there.
struct MapPosition {
    double latitude = CUIConfig::kDefaultLatitude;
    double longitude = CUIConfig::kDefaultLongitude;
    int zoomLevel = CUIConfig::kDefaultZoom;
};
MapPosition LastMapPosition();
void StoreMapPosition(const MapPosition& position);

// The name a place node shows: its display text, else its name; null without either.
const char* NodeDisplayName(const CTagTree* node);
// The stored places, then locations, whose names contain the text (the search edits' suggestions).
CTagTable::TagList SearchLocationsCallback(MediaDb& library, const std::string& text);
// The geotag page (page 1) the tag model lends, moved under parent; null when there is none.
CGeoMapView* BorrowGeotagMap(CTagModel& model, HWND parent);
// Shows the page view (its HTML view follows the host's visibility and place only when told).
void ShowMapView(CGeoMapView* map);
// What shows until the map does: the area filled and the tag model's earth picture fitted into it.
void PaintEarthPicture(HDC dc, const CRect& area, CTagModel& model);
// The part of the area a picture of that size takes when it is shrunk (never grown) to fit, centred, with
// its aspect kept.
CRect FitPictureInto(const CRect& area, int width, int height);

class CGeotagPopup : public CSkinPopupWnd {
  public:
    static constexpr UINT kSearchEditId = 1;
    static constexpr int kSearchLimit = 500;
    static constexpr COLORREF kEditBack = RGB(212, 220, 235);
    static constexpr COLORREF kEditText = RGB(58, 58, 58);
    static constexpr const char* kSearchCue = "Search place";

    // model: the tag model to use (null: the shared one).
    CGeotagPopup(const char* container, const SkinElementClass* classTable, CTagModel* model);
    ~CGeotagPopup() override;

    CTagModel& Model() const { return *m_model; }
    MediaDb& Library() const;
    // The local library's stored locations (the address search's answers are kept there in both libraries).
    CLocationTable* LocalLocations() const;
    CGeoMapView* Map() const { return m_map; }
    CAutoCompleteEdit& SearchEdit() { return m_edit; }
    bool MapShown() const { return m_mapShown; }

    // The search edit's text, trimmed: a place or stored location of that name moves the map there (named
    // by the text), any other text goes to the page's address search, whose answer comes back later as
    // WM_MAP_ADDRESS. Blank text does nothing.
    void OnSearch();

    // Dialog keys anywhere in the popup: Enter presses its confirming button, Escape its cancelling one (the
    // search edit keeps its own Enter, which searches, and its Escape while suggestions show).
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    virtual UINT ConfirmCommand() const = 0;
    virtual UINT CancelCommand() const = 0;
    // The named item of the skin in window coordinates of the design size; false when missing.
    bool ReadItemRect(const char* name, CRect* rect) const;
    // The search edit (control 1) at the rectangle with its colours, font, limit and suggestions.
    bool CreateSearchEdit(const CRect& rect);
    // The edit keeps its position and height and grows with the window's width.
    void ResizeSearchEdit(const CRect& designRect, int width);
    // Makes this window the web server's target, so the page's requests reach it; restored when it goes.
    void TakeServerTarget();
    // Takes the server target and borrows the geotag page under parent; false without a page.
    bool BorrowMap(HWND parent);
    // Hides the page and gives it back to the main frame, which keeps it for the next pane.
    void GiveMapBack();
    // The page failed before it was ready: the model's page is destroyed, and this window forgets it.
    void DropBrokenMap();
    // The message box the geotag panes show (OK button).
    void Tell(const char* text, const char* caption) const;
    void FocusMap();

    // Whatever ended the window, the lent page goes back to the frame before the children are destroyed.
    afx_msg void OnDestroy();
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnEditEnter(WPARAM, LPARAM);
    afx_msg void OnSearchCommand() { OnSearch(); }
    DECLARE_MESSAGE_MAP()

    ModelHandle m_model;
    CAutoCompleteEdit m_edit;
    CGeoMapView* m_map = nullptr;  // lent by the tag model
    bool m_mapShown = false;

  private:
    std::unique_ptr<CServerTarget> m_serverTarget;  // once the popup borrows a map
};
