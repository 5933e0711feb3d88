// The main frame's side of the play pane: what the pane and its video window ask of the frame, forwarded to
// the frame's own operations.
#pragma once

#include "playback/ui/PlayPaneHost.h"

class CMyFrameWnd;

class CFramePlayPaneHost : public IPlayPaneHost {
  public:
    explicit CFramePlayPaneHost(CMyFrameWnd& frame) : m_frame(frame) {}

    void EnableSizeSlider(BOOL enable) override;
    void UpdateStatusText(const CMedia* media, int flags) override;
    void SizeViewerToVideo(int width) override;
    void UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size) override;
    void MarkViewedMediaMissing() override;
    void ForwardMediaCommand(UINT commandId) override;
    void PauseGridThumbLoading(BOOL pause) override;

  private:
    CMyFrameWnd& m_frame;
};
