// The FFmpeg player: plays every video item through its own open of the video source. The demultiplexer
// thread fills the packet queues, this player's decode thread decodes and presents the pictures in time,
// and the audio output plays the sound and is the master clock.
#pragma once

#include <memory>

#include "h264/front/VideoDecoder.h"
#include "playback/DemuxStreaming.h"
#include "playback/FramePlayer.h"
#include "playback/VideoReadHook.h"

class CDemuxWorker;
class CVideoPlayerEngine;

// What a playback run measured (the benchmark prints it).
struct PlaybackStats {
    int framesShown = 0;
    // Pictures shown more than one frame after they were due.
    int framesLate = 0;
    // Picture clock minus sound clock at presentation, seconds.
    double maxDrift = 0.0;
    double meanAbsDrift = 0.0;
    // Pictures that the system's own H.264 decoder handed out (H.264 in transport streams).
    int ownDecoderPictures = 0;
    // The own decoder refused the stream and FFmpeg's took it over.
    bool fellBackToFfmpeg = false;
};

class CVideoPlayer : public CFramePlayer {
  public:
    // `frameSource` is a CVideoItem (the file it plays).
    CVideoPlayer(HWND videoWindow, HWND notifyWindow, IFrameSource* frameSource);
    ~CVideoPlayer() override;

    int Start(bool run) override;
    int Pause(bool pause) override;
    void SeekToStart() override;
    void SeekToEnd() override;
    // positionMs -1 goes to the end. Unless the input is seekable only 0 and -1 are allowed.
    int Seek(int positionMs, bool show) override;
    int Close(bool rewind) override;
    void StepForward() override;
    void StepBack() override {}
    void SetVolume(int volume) override;
    std::unique_ptr<CImgBlock> GrabFrame() override;
    int Paint(RECT* out, bool force) override;
    bool PrepareSurfaces() override;
    int Open(int flag) override;

    // Cloud streaming (set before Start): the file is still downloading.
    void SetStreaming(bool on);
    bool IsStreaming() const;
    // Every read of the player's input passes through the hook (set before Start; empty: none).
    void SetReadHook(VideoReadHook hook);
    // Hands the pieces, seek index and downloader callbacks to the running demultiplexer.
    void SetDemuxStreaming(DemuxStreaming streaming);
    // The running demultiplexer (null before Start and after Close).
    CDemuxWorker* Demuxer() const;
    // Seeks other than to the start or the end are possible: a video stream with a known duration (and, in
    // streaming, a seek index with at least one entry).
    bool IsSeekable() const;
    // Plays to the silent device even where a sound card exists (tests, benchmark). Set before Start.
    void UseSilentSound(bool silent);
    PlaybackStats Stats() const;

  private:
    friend class CVideoPlayerEngine;
    void DecodeLoop();
    bool DecodeNextFrame();
    // The next picture of FFmpeg's decoder in the engine's frame, or of the own H.264 decoder in `own`.
    bool TakeFfmpegPicture();
    bool TakeOwnDecoderPicture(VideoDecOutput& own);
    // Converts a planar picture into the output surface (line-blended when interlaced).
    void ConvertToSurface(const uint8_t* const planes[3], const int strides[3], int width, int height,
                          int pixelFormat, bool interlaced);
    void Present();
    void RecordPresentation(double videoClock, double wait);

    std::unique_ptr<CVideoPlayerEngine> engine;
};
