// The browsing side's transfer host (cloud_ui/TransferHost.h) over the main frame: the grid's thumbnail
// loader and thumbnails, the pending cloud library upload, and the cloud library taken anew after a write
// that merged another program's changes. The frame's window receives the library changes of the workers
// (kLibraryChangedMessage) and hands them to TakeFrameLibraryChange.
#pragma once

#include "browse/host/BrowseFrame.h"
#include "cloud_ui/TransferHost.h"

class CBrowseTransferHost final : public cloud::ui::CAccountTransferHost {
  public:
    explicit CBrowseTransferHost(IBrowseFrame& frame) : m_frame(frame) {}
    void PauseThumbLoader(bool pause) override;
    void CancelThumbDownloads() override;
    void UpdateGridThumbnail(std::int64_t mediaId, const unsigned char* data, std::size_t size) override;
    void SetWebDbDirty(bool dirty) override;
    // Posted to the frame's window, which shows the cloud library again once the transfer window is gone.
    void CloudLibraryMerged() override;

  private:
    IBrowseFrame& m_frame;
};

// The frame window's side of kLibraryChangedMessage: a change that has the whole library shown read again
// (a write that merged another program's changes, or a library the upload job put back) reloads what shows
// it. The lists of the other library are read anew when it is shown; smaller changes are shown by the
// windows that made them.
void TakeFrameLibraryChange(IBrowseFrame& frame, LPARAM lParam);
