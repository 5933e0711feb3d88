// The main frame as the frame of the browsing side's transfer host: forwards to the frame.
#pragma once

#include "browse/host/BrowseTransferHost.h"

class CMyFrameWnd;

class CFrameTransferHost final : public IBrowseTransferFrame {
  public:
    explicit CFrameTransferHost(CMyFrameWnd& frame) : m_frame(frame) {}

    CWnd* FrameWindow() override;
    void PauseGridThumbLoading(BOOL pause) override;
    void CancelGridThumbDownloads() override;
    void UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) override;
    void SetWebDbDirty(BOOL dirty) override;
    void ReloadShownLibrary() override;

  private:
    CMyFrameWnd& m_frame;
};
