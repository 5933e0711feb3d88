// What the left view's lists (the navigation list, the date list, the related-tags strips and the rename
// edit) ask of the window that hosts them: the grid beside them, the earth pane of the places view, the
// frame's category, status and popup state. The host outlives the lists; the main frame implements it.
#pragma once

#include <cstdint>
#include <string>

#include "shell/popups/MediaDrag.h"

class CTagTree;
class IGeotagPopupHost;

// As IDragLoaderPause: the grid's thumbnail loader pauses while a tag or place is dragged out of a list.
class INavListHost : public IDragLoaderPause {
  public:
    virtual ~INavListHost() = default;

    // ---- the grid ----
    // Whether the frame has a grid (media dragged from it may be dropped on the lists).
    virtual bool HasMediaGrid() = 0;
    // The grid shows the current view's shown list under the caption (empty: none). With reset it goes back
    // to its top and takes the focus; a single-media view open over it follows to the first visible medium,
    // or closes when it cannot (always in the cloud library).
    virtual void ShowListInGrid(const std::string& caption, bool reset, bool cloud) = 0;
    // The caption the grid shows over its groups (empty: none).
    virtual void SetGridCaption(const std::string& caption) = 0;
    // The grid lays out the current view's shown list afresh at position 0 and takes the focus.
    virtual void ResetGridList() = 0;
    // The grid scrolls to the group of a date node and takes the focus.
    virtual void ScrollGridToGroup(CTagTree* node) = 0;
    // The grid keeps its scroll position over the list it showed (the caption of its group changed).
    virtual void SyncGridPosition() = 0;
    // The grid draws its visible media again (their marks changed).
    virtual void RedrawGrid() = 0;
    // Attaches the grid's selected media to the tag or place of the kind (a drop on the navigation list).
    virtual bool AttachSelectionToCategory(std::int64_t id, int kind) = 0;
    // Removes the tag (kind 1) or place (kind 2) from the medium once the user agreed; the grid and the lists
    // follow.
    virtual bool DetachFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId) = 0;

    // ---- the earth pane of the places view (nothing while it is not shown) ----
    virtual void GotoPlaceOnEarth(double latitude, double longitude, int zoomLevel) = 0;
    virtual void RefreshEarthMarkers() = 0;

    // ---- the left view ----
    // The navigation list selects the tag (a link of the related-tags pane).
    virtual void SelectNavTag(const CTagTree* tag) = 0;
    // The related-tags pane shows the tags of its medium again.
    virtual void RefreshRelatedTags() = 0;

    // ---- the frame ----
    // Kind 1 tags, 2 places, 3 dates; `requestedItem` a tag or place id, or a picture time, to select (0
    // none).
    virtual void SwitchCategory(int kind, std::int64_t requestedItem) = 0;
    // The status bar's library totals are counted again.
    virtual void UpdateStatusTotals() = 0;
    // Set while a popup of the lists is up (the frame's border colour follows it).
    virtual void SetPopupActive(bool active) = 0;
    // A modal pane that could not run may have left the frame disabled: it is enabled again.
    virtual void EnableFrameAgain() = 0;
    // The cloud library was changed here and is to be sent back to the cloud.
    virtual void CloudLibraryChanged() = 0;
    // What the mini geotag pane the list opens (a new place, a place moved) asks of the frame.
    virtual IGeotagPopupHost& GeotagPopupHost() = 0;
};
