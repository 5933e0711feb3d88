// The browsing side's transfer host (cloud_ui/TransferHost.h) over the main frame: the grid's thumbnail
// loader and thumbnails, the pending cloud library upload, and the cloud library taken anew after a write
// that merged another program's changes; the account's questions are answered from the account state. The
// frame's window receives the library changes of the workers (kLibraryChangedMessage) and hands them to
// TakeFrameLibraryChange.
#pragma once

#include <cstdint>

#include "cloud_ui/TransferHost.h"
#include "platform/base/Types.h"

class CWnd;

// What the transfer host and the library changes ask of the main frame.
class IBrowseTransferFrame {
  public:
    virtual ~IBrowseTransferFrame() = default;
    // The frame's window, which receives the library changes (null: none).
    virtual CWnd* FrameWindow() = 0;
    // Pauses (TRUE) or resumes the grid's thumbnail loader, and stops its cloud thumbnail downloads.
    virtual void PauseGridThumbLoading(BOOL pause) = 0;
    virtual void CancelGridThumbDownloads() = 0;
    // A new thumbnail (JPEG) of the medium, for the grid's item.
    virtual void UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) = 0;
    // The cloud library was changed here and is to be sent back to the cloud.
    virtual void SetWebDbDirty(BOOL dirty) = 0;
    // The library shown was taken anew from its database: its lists are read again and shown.
    virtual void ReloadShownLibrary() = 0;
};

class CBrowseTransferHost final : public cloud::ui::ITransferHost, public cloud::ui::CAccountTransferHost {
  public:
    // frame: for the host's life.
    explicit CBrowseTransferHost(IBrowseTransferFrame& frame) : m_frame(frame) {}
    void PauseThumbLoader(bool pause) override;
    void CancelThumbDownloads() override;
    void UpdateGridThumbnail(std::int64_t mediaId, const unsigned char* data, std::size_t size) override;
    void SetWebDbDirty(bool dirty) override;
    // Posted to the frame's window, which shows the cloud library again once the transfer window is gone.
    void CloudLibraryMerged() override;

  private:
    IBrowseTransferFrame& m_frame;
};

// The frame window's side of kLibraryChangedMessage: a change that has the whole library shown read again
// (a write that merged another program's changes, or a library the upload job put back) reloads what shows
// it. The lists of the other library are read anew when it is shown; smaller changes are shown by the
// windows that made them.
void TakeFrameLibraryChange(IBrowseTransferFrame& frame, LPARAM lParam);
