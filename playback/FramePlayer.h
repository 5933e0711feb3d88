// The interface every player shares (the play pane drives all of them through it) and the frame player,
// which plays items that deliver decoded frames and audio themselves through IFrameSource. The FFmpeg
// player (VideoPlayer.h) and the stand-in of the Windows Media player (DShowPlayer.h) derive from it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/services/WorkerThread.h"
#include "media/image/ImgBlock.h"
#include "playback/FrameSource.h"
#include "playback/PlayerMessages.h"

class CDDrawDisplay;
class CSoundDevice;

class CFramePlayer : public CWorkerThread {
  public:
    // `videoWindow` shows the picture (may be null: nothing is painted); `notifyWindow` receives the player
    // messages; `frameSource` is the item's frame source (not owned; it outlives the player).
    CFramePlayer(HWND videoWindow, HWND notifyWindow, IFrameSource* frameSource);
    ~CFramePlayer() override;

    // Starts playback from the position; run false starts paused. 1 on success.
    virtual int Start(bool run);
    int Start() override { return Start(true); }
    int Pause(bool pause) override;
    virtual void SeekToStart();
    virtual void SeekToEnd();
    // Goes to the position (ms); with show, the picture there is painted. 1 on success.
    virtual int Seek(int positionMs, bool show);
    // Stops playing; with rewind, goes back to the start and shows it. 0 when not opened.
    virtual int Close(bool rewind);
    virtual void StepForward();
    virtual void StepBack();
    // 0..100 (clamped).
    virtual void SetVolume(int volume);
    // The current picture as a new 32-bit block; null when there is none.
    virtual std::unique_ptr<CImgBlock> GrabFrame();
    void SetPosition(int ms) { position.store(ms); }
    void SetLength(int ms) { length.store(ms); }
    virtual int GetLength() { return length.load(); }
    // Paints the picture with black borders; `out` receives the picture rectangle. 1 when painted.
    virtual int Paint(RECT* out, bool force);
    virtual bool PrepareSurfaces();
    void RestoreSurfaces(bool* restored);
    void PaintBorders(int left, int top, int right, int bottom);
    virtual void SetFitMode(bool on);
    virtual int Open(int flag);
    void GetFrameSize(int* width, int* height) const;
    int GetPosition() const { return position.load(); }
    virtual void Reopen();
    void InvalidateBorders() { bordersPainted.store(false); }
    virtual void SetPriority(int priority) { threadPriority = priority; }
    virtual bool IsFramePending() { return framePending.load(); }
    // The source's frame duration in ms.
    int GetFrameStep();
    void SetSkipRedraw(bool on) { skipRedraw.store(on); }

    int GetVolume() const { return volume.load(); }
    HWND NotifyWindow() const { return notifyWindow; }
    HWND VideoWindow() const { return videoWindow; }
    IFrameSource* FrameSource() const { return frameSource; }

  protected:
    void PostPosition(WPARAM positionMs, LPARAM frameMs) const {
        PostPlayerPosition(notifyWindow, positionMs, frameMs);
    }
    // The surface the picture goes into on the current path (YUY2 or RGB); null before PrepareSurfaces.
    CImgBlock* CurrentSurface() const;
    void FreeSurfaces();
    bool PrepareSurfacesFor(int width, int height);
    void PlaybackLoop();
    // Launches the thread running `body`, or paused (it then does no work before the pause took hold).
    int LaunchPlayback(bool run, std::function<void()> body);
    // For thread bodies: true while a paused start holds the thread back.
    bool HeldAtStart() const { return holdStart.load(); }

    IFrameSource* frameSource = nullptr;
    std::unique_ptr<CSoundDevice> sound;
    std::unique_ptr<CDDrawDisplay> display;
    std::unique_ptr<CImgBlock> rgbSurface;
    std::unique_ptr<CImgBlock> yuy2Surface;
    RECT pictureRect{};
    std::atomic<int> length{0};
    HWND videoWindow = nullptr;
    HWND notifyWindow = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    int audioRate = 0;
    int frameMs = 40;
    std::atomic<int> position{0};
    std::atomic<int> volume{100};
    FrameFormat openFormat{};
    bool opened = false;
    std::atomic<bool> bordersPainted{false};
    int threadPriority = 1;
    bool useYuy2 = false;
    std::atomic<bool> framePending{false};
    std::atomic<bool> fitMode{false};
    bool lastFitMode = false;
    std::atomic<bool> forceRepaint{true};
    int aspectNum = 0;
    int aspectDen = 0;
    std::atomic<bool> skipRedraw{false};
    std::atomic<bool> painting{false};
    // Set while a paused start launches the thread: the thread waits until it has been paused.
    std::atomic<bool> holdStart{false};
};

// Whether the file's content probes as an MPEG program stream (format "mpeg"); false for an empty path or
// a file that no format matches.
bool IsMpegProgramStream(const std::string& path);
