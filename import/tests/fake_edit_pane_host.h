// The main frame's side of the edit pane and its view for tests and benchmarks: no browse panes, and what
// the size slider was asked to do.
#pragma once

#include <string>

#include "cloud_ui/tests/idle_transfers.h"
#include "import/editor/EditPaneHost.h"
#include "media/items/MediaObjectMaker.h"

class FakeEditPaneHost : public IEditPaneHost {
  public:
    CWnd* FrameWindow() override { return nullptr; }
    CWnd* SingleBrowserWindow() override { return nullptr; }
    // The import is below the players: the editor's tests make no video objects.
    const MediaObjectMaker& MediaObjects() override { return mediaObjects; }
    CMediaGridView* GetMediaGrid() override { return nullptr; }
    CSingleBrowserWnd* GetSingleBrowser() override { return nullptr; }
    CDateListView* GetDateListView() override { return nullptr; }
    CTagNavList* GetTagNavList() override { return nullptr; }
    void EnableSizeSlider(bool enable) override { sliderCalls += "enable " + std::to_string(enable) + "\n"; }
    void SetZoomSliderRange(bool recompute) override {
        sliderCalls += "range " + std::to_string(recompute) + "\n";
    }
    void SetZoomSliderPosition(int percent) override {
        sliderCalls += "position " + std::to_string(percent) + "\n";
    }
    void ShowMediumStatus(const CMedia&) override {}
    void RefreshLibraryTotals() override {}
    void PauseGridThumbLoading(bool) override {}
    void ForwardMediaCommand(UINT) override {}
    const cloud::ui::CloudTransfers& Transfers() override { return idleTransfers.transfers; }

    std::string sliderCalls;
    cloud::ui::testing::IdleTransfers idleTransfers;
    MediaObjectMaker mediaObjects = MediaObjectMaker::WithoutVideo();
};
