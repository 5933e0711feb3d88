// A host of the left view's lists that records what they ask of it and does nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "browse/geo/GeotagHost.h"
#include "browse/lists/NavListHost.h"

namespace browsetest {

// For a list without a grid beside it: a drag pauses no loader.
class NoLoaderPause : public IDragLoaderPause {
  public:
    bool PauseLoaderForDrag(bool) override { return false; }
};

// Counts calls, keeps the last value or appends to a vector, in public fields that tests read
// directly. Nothing is reset between calls, so a test that checks one step compares with a count
// taken before it.
class RecordingNavHost : public INavListHost {
  public:
    bool PauseLoaderForDrag(bool) override { return false; }
    bool HasMediaGrid() override { return hasGrid; }
    // The caption is that of the latest call, while the count goes up on each call. A second load
    // with the same caption therefore shows only in the count.
    void ShowListInGrid(const std::string& caption, bool, bool) override {
        ++shown;
        shownCaption = caption;
    }
    void SetGridCaption(const std::string& caption) override { gridCaption = caption; }
    void ResetGridList() override { ++resets; }
    // The node is kept as a bare pointer and not owned, so it is good for comparing but must not
    // be followed once the model has dropped the node.
    void ScrollGridToGroup(CTagTree* node) override { scrolledTo.push_back(node); }
    void SyncGridPosition() override {}
    void RedrawGrid() override { ++gridRedraws; }
    // Answers true, so the list carries on as after a successful attach. The pair is id first,
    // then kind; the detached and switched records begin with the kind.
    bool AttachSelectionToCategory(std::int64_t id, int kind) override {
        attached.emplace_back(id, kind);
        return true;
    }
    bool DetachFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId) override {
        detached.emplace_back(kind, mediaId, tagId);
        return true;
    }
    void GotoPlaceOnEarth(double, double, int) override { ++earthMoves; }
    void RefreshEarthMarkers() override { ++earthRefreshes; }
    void SelectNavTag(const CTagTree* tag) override { selectedTags.push_back(tag); }
    void RefreshRelatedTags() override {}
    void SwitchCategory(int kind, std::int64_t item) override { switched.emplace_back(kind, item); }
    void UpdateStatusTotals() override {}
    void SetPopupActive(bool active) override { popupActive = active; }
    void EnableFrameAgain() override { ++frameEnables; }
    void CloudLibraryChanged() override { ++cloudChanges; }
    // The fallback is a member, so the reference holds as long as this host does. A popupHost set
    // by a test is not owned and must outlive its use here.
    IGeotagPopupHost& GeotagPopupHost() override { return popupHost ? *popupHost : noWindowPopupHost; }

    bool hasGrid = false;
    int shown = 0;
    std::string shownCaption;
    std::string gridCaption;
    int resets = 0;
    std::vector<CTagTree*> scrolledTo;
    int gridRedraws = 0;
    std::vector<std::pair<std::int64_t, int>> attached;
    std::vector<std::tuple<int, std::int64_t, std::int64_t>> detached;
    int earthMoves = 0;
    int earthRefreshes = 0;
    std::vector<const CTagTree*> selectedTags;
    std::vector<std::pair<int, std::int64_t>> switched;
    bool popupActive = false;
    int frameEnables = 0;
    int cloudChanges = 0;
    // The geotag popups' host: a test's frame, or a stand-in without a window.
    IGeotagPopupHost* popupHost = nullptr;

  private:
    // Drops the popup state it is given, so popupActive changes through the outer class's
    // SetPopupActive and not through this one.
    struct NoWindowPopupHost final : IGeotagPopupHost {
        CWnd* FrameWindow() override { return nullptr; }
        void SetPopupActive(BOOL) override {}
    } noWindowPopupHost;
};

}  // namespace browsetest
