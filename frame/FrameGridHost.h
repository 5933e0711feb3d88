// The main frame as the thumbnail grid's host: forwards what the grid asks to the frame and its panes.
#pragma once

#include "browse/grid/GridHost.h"

class CMyFrameWnd;

// Keeps no state of its own beyond two references, so each answer reflects the frame at the time
// of the call. It owns neither object: both must outlive it, and neither can be exchanged after
// construction.
class CFrameGridHost final : public IGridHost {
  public:
    // Only binds the references and calls nothing on them, so the host can be made before the
    // frame has its panes.
    CFrameGridHost(CMyFrameWnd& frame, IAttachTagHost& attachTagHost)
        : m_frame(frame), m_attachTagHost(attachTagHost) {}

    bool PauseLoaderForDrag(bool pause) override;
    void ServedThumbnailsChanged() override;
    CWnd* FrameWindow() override;
    const MediaObjectMaker& MediaObjects() override;
    void UpdateStatusText(const CMedia* media, int flags) override;
    BOOL UpdateLibraryTotals() override;
    void SetThumbSizeSlider(int thumbSize) override;
    void SetPopupActive(BOOL active) override;
    void SendFrameCommand(UINT id) override;
    void ImportDroppedFiles(const std::vector<std::string>& paths) override;
    void SwitchCategory(int kind, std::int64_t requestedItem) override;
    void SetWebDbDirty(BOOL dirty) override;

    // The calls about the single browser can come when none is open; the ones that reach into its
    // window test for it first.
    bool HasMediaBrowser() override;
    CWnd* SingleBrowserWindow() override;
    std::int64_t SingleBrowserMediaId() override;
    BOOL OpenSingleMediaView() override;
    void CloseSingleView() override;
    bool RotateShownMedia(std::int64_t mediaId, bool counterClockwise) override;
    void ReopenShownMedia(std::int64_t mediaId) override;
    void CloseShownMedia() override;

    // HasNavList tells a missing list from an empty answer: NavSelectedNode and NavDragNode return
    // null in the first case too.
    bool HasNavList() override;
    std::int64_t NavSelectedTag() override;
    const CTagTree* NavSelectedNode() override;
    void ReloadNavSelection() override;
    bool ReloadUntaggedTab() override;
    const CTagTree* NavDragNode() override;
    const droppic::DragPicture* NavDragPicture(int* width, int* height) override;
    void ReloadDateList() override;
    void ShowRelatedTags(std::int64_t mediaId) override;
    void RefreshRelatedTags() override;
    void RefreshEarthMarkers() override;

    void ShowMediaProperties(std::int64_t mediaId) override;
    void ShowGeotagWindow() override;
    void ExportSelectedMedia(const std::vector<std::int64_t>& mediaIds) override;
    void UploadSelectedMedia(const std::vector<std::int64_t>& mediaIds) override;
    // Answered from the second reference, without going through the frame.
    IAttachTagHost& AttachTagHost() override { return m_attachTagHost; }
    const cloud::ui::CloudTransfers& Transfers() override;

  private:
    CMyFrameWnd& m_frame;
    IAttachTagHost& m_attachTagHost;
};
