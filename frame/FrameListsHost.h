// What the left view's lists, the search bar and the attach-tag popup ask of the main frame, forwarded to the
// frame's own operations on its grid, earth pane, left view and status. Owned by the frame, which hands it to
// those panes when it makes them.
#pragma once

#include "browse/lists/AttachTagHost.h"
#include "browse/lists/NavListHost.h"
#include "browse/lists/SearchBarHost.h"

class CMyFrameWnd;
class IGeotagPopupHost;

class CFrameListsHost final : public INavListHost, public ISearchBarHost, public IAttachTagHost {
  public:
    CFrameListsHost(CMyFrameWnd& frame, IGeotagPopupHost& geotagHost)
        : m_frame(frame), m_geotagHost(geotagHost) {}

    // INavListHost
    bool PauseLoaderForDrag(bool pause) override;
    bool HasMediaGrid() override;
    void ShowListInGrid(const std::string& caption, bool reset, bool cloud) override;
    void SetGridCaption(const std::string& caption) override;
    void ResetGridList() override;
    void ScrollGridToGroup(CTagTree* node) override;
    void SyncGridPosition() override;
    void RedrawGrid() override;
    bool AttachSelectionToCategory(std::int64_t id, int kind) override;
    bool DetachFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId) override;
    void GotoPlaceOnEarth(double latitude, double longitude, int zoomLevel) override;
    void RefreshEarthMarkers() override;
    void SelectNavTag(const CTagTree* tag) override;
    void RefreshRelatedTags() override;
    void SwitchCategory(int kind, std::int64_t requestedItem) override;
    void UpdateStatusTotals() override;
    void SetPopupActive(bool active) override;
    void EnableFrameAgain() override;
    void CloudLibraryChanged() override;
    IGeotagPopupHost& GeotagPopupHost() override { return m_geotagHost; }

    // ISearchBarHost
    bool LocatePlaceOnMap(const std::string& text) override;
    void CloseSingleView() override;
    void SearchDates(const std::string& text) override;
    void SearchTagMedia(const std::string& text) override;

    // IAttachTagHost
    std::int64_t NavSelectedTag() override;
    bool AttachSelectionToTag(std::int64_t tagId) override;
    void NavTagsChanged() override;

  private:
    CMyFrameWnd& m_frame;
    IGeotagPopupHost& m_geotagHost;
};
