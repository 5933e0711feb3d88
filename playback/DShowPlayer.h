// The player of Windows Media files (WMV, ASF) on a system filter graph. This system has no such graph:
// Open fails, and the play pane then plays the file with the FFmpeg player.
#pragma once

#include "playback/FramePlayer.h"

class CDShowPlayer : public CFramePlayer {
  public:
    CDShowPlayer(HWND videoWindow, HWND notifyWindow, IFrameSource* frameSource);
    ~CDShowPlayer() override;

    int Start(bool run) override;
    int Pause(bool pause) override;
    void SeekToStart() override;
    void SeekToEnd() override;
    int Seek(int positionMs, bool show) override;
    int Close(bool rewind) override;
    void StepForward() override;
    void StepBack() override;
    void SetVolume(int volume) override;
    std::unique_ptr<CImgBlock> GrabFrame() override { return nullptr; }
    int GetLength() override;
    int Paint(RECT* out, bool force) override;
    void SetFitMode(bool) override {}
    int Open(int flag) override;
    void Reopen() override;
    void SetPriority(int) override {}
    bool IsFramePending() override { return false; }
    // The play pane's seekable test: false, as nothing is ever opened.
    bool CanSeek() const { return false; }
};
