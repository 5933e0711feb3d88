// A grid host that answers as a frame without panes does (no media browser, no lists, no popups) and does
// nothing but tell the process's web server of served-thumbnail changes; tests override what they watch or
// steer.
#pragma once

#include "browse/grid/GridHost.h"
#include "browse/lists/AttachTagHost.h"
#include "browse/web/ServedThumbnails.h"
#include "cloud_ui/tests/idle_transfers.h"
#include "media/items/MediaObjectMaker.h"

namespace browsetest {

// Lets a grid run without a real frame: questions get null, zero or false, and most notifications
// are dropped. Three calls return references, so they need real objects, which the host owns; they
// are valid only while it lives. A test derives from it, overrides the calls it cares about and
// passes it to the grid's constructor, so the host must outlive the grid.
class FakeGridHost : public IGridHost {
  public:
    bool PauseLoaderForDrag(bool) override { return false; }
    // An override that replaces this should still call it if the test also reads thumbnails
    // through the web server.
    void ServedThumbnailsChanged() override { ForgetServedThumbnails(); }
    CWnd* FrameWindow() override { return nullptr; }
    void UpdateStatusText(const CMedia*, int) override {}
    // The only yes/no answer here that is yes.
    BOOL UpdateLibraryTotals() override { return 1; }
    void SetThumbSizeSlider(int) override {}
    void SetPopupActive(BOOL) override {}
    void SendFrameCommand(UINT) override {}
    void ImportDroppedFiles(const std::vector<std::string>&) override {}
    void SwitchCategory(int, std::int64_t) override {}
    void SetWebDbDirty(BOOL) override {}
    // Browse is below the players: its tests make no video objects.
    const MediaObjectMaker& MediaObjects() override { return mediaObjects; }

    bool HasMediaBrowser() override { return false; }
    CWnd* SingleBrowserWindow() override { return nullptr; }
    std::int64_t SingleBrowserMediaId() override { return 0; }
    BOOL OpenSingleMediaView() override { return 0; }
    void CloseSingleView() override {}
    bool RotateShownMedia(std::int64_t, bool) override { return false; }
    void ReopenShownMedia(std::int64_t) override {}
    void CloseShownMedia() override {}

    bool HasNavList() override { return false; }
    std::int64_t NavSelectedTag() override { return 0; }
    const CTagTree* NavSelectedNode() override { return nullptr; }
    void ReloadNavSelection() override {}
    bool ReloadUntaggedTab() override { return false; }
    const CTagTree* NavDragNode() override { return nullptr; }
    const droppic::DragPicture* NavDragPicture(int*, int*) override { return nullptr; }
    void ReloadDateList() override {}
    void ShowRelatedTags(std::int64_t) override {}
    void RefreshRelatedTags() override {}
    void RefreshEarthMarkers() override {}

    void ShowMediaProperties(std::int64_t) override {}
    void ShowGeotagWindow() override {}
    void ExportSelectedMedia(const std::vector<std::int64_t>&) override {}
    void UploadSelectedMedia(const std::vector<std::int64_t>&) override {}
    IAttachTagHost& AttachTagHost() override { return noTags; }
    const cloud::ui::CloudTransfers& Transfers() override { return idleTransfers.transfers; }

    // Public and handed out by reference, so a test can assign another maker and later calls use
    // it.
    MediaObjectMaker mediaObjects = MediaObjectMaker::WithoutVideo();

  private:
    cloud::ui::testing::IdleTransfers idleTransfers;
    // Refuses every attachment. Its NavSelectedTag is separate from the host's: a subclass that
    // overrides the host's still gets 0 here, and must override AttachTagHost as well to let tags
    // be attached.
    struct NoTagsHost final : IAttachTagHost {
        std::int64_t NavSelectedTag() override { return 0; }
        bool AttachSelectionToTag(std::int64_t) override { return false; }
        void NavTagsChanged() override {}
    } noTags;
};

}  // namespace browsetest
