// The interface through which the frame player pulls decoded frames, with their slice of audio, from a video
// item; the FFmpeg player uses the same item for its size, aspect and duration.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CImgBlock;

// The frame format record passed to IFrameSource::Open and read back by GetAudioFormat.
struct FrameFormat {
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int reserved = 0;
    int spare = -1;
    int one = 1;
    int two = 2;
    // 4 asks for a YUY2 surface.
    int outputFormat = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
    int audioBits = 0;
};

// Equal when the integer fields match and the frame rates differ by at most 0.1.
bool FormatRecordsEqual(const FrameFormat& a, const FrameFormat& b);

class IFrameSource {
  public:
    virtual ~IFrameSource() = default;

    // Length in ms (the second duration field when `second` is set).
    virtual int GetDuration(int second) = 0;
    virtual bool Seek(int ms) = 0;
    // round(1000 / frame rate) ms; a frame rate below 1 counts as 25.
    virtual int FrameDuration() = 0;
    // The audio sample rate in Hz, 0 without audio.
    virtual int AudioRate() = 0;
    virtual bool Open(int mode, FrameFormat* format, int startMs, int lengthMs, int* outStart,
                      int* outLength) = 0;
    virtual bool GetAudioFormat(FrameFormat* format) = 0;
    virtual bool Start(int mode, int ms, int recordFlag, int value) = 0;
    virtual int BeginFrame() = 0;
    // One frame into the surface with its audio: negative on error.
    virtual int ReadFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes, int* spare,
                          int* positionMs, int* doNotDraw, int* frameMs) = 0;
    virtual void Reset() = 0;
    virtual bool GetPreview(CImgBlock* target, RECT* outRect, int flag) = 0;
    virtual bool GetFrameSize(int* width, int* height) = 0;
    // 0 for frames of the own MPEG decoder, 1 for FFmpeg pictures.
    virtual int GetPictureKind() = 0;
    // Draws the current frame into the block again: -1 without one.
    virtual int Redraw(CImgBlock* block) = 0;
    // The display aspect as num:den; 0:0 unknown; -2 when an out pointer is missing.
    virtual int GetAspect(int* num, int* den) = 0;
};
