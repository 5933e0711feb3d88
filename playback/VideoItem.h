// The media object of a video file. The import makes one for every video type code; it reads the video's
// attributes and thumbnail through its own open of the video source and lets the FFmpeg player start
// playing its file. Its frame-source side gives the players the frame size, aspect and duration.
#pragma once

#include <memory>
#include <string>

#include "media/items/MediaObject.h"
#include "playback/FrameSource.h"
#include "playback/MpegVideoItem.h"
#include "playback/VideoReadHook.h"

class CVideoSource;

class CVideoItem : public CMpegVideoItem {
  public:
    explicit CVideoItem(const char* filePath);
    ~CVideoItem() override;

    // A key frame of the video: a new block at the video's size (fitted into the box when the item already
    // holds a decoded picture). The item's source stays open. Null on failure.
    std::unique_ptr<CImgBlock> LoadImage(int width, int height, int bitsPerPixel,
                                         CDDrawDisplay* display) override;
    // Attributes, file info and (width not 0) a key-frame thumbnail fitted into the box. 0 when the video
    // is smaller than minWidth x minHeight, shorter than minDuration ms, or has no decodable frame.
    int LoadThumbnail(int width, int height, BOOL encode, BOOL withIptc, int minWidth, int minHeight,
                      int minDuration) override;

    // IFrameSource: an FFmpeg item serves no frames through it.
    bool Seek(int) override { return false; }
    bool Open(int, FrameFormat*, int, int, int*, int*) override { return false; }
    bool GetAudioFormat(FrameFormat*) override { return false; }
    bool Start(int, int, int, int) override { return false; }
    bool GetPreview(CImgBlock*, RECT*, int) override { return false; }
    int FrameDuration() override { return 0; }
    int AudioRate() override { return 0; }
    int BeginFrame() override { return 0; }
    int ReadFrame(CImgBlock*, int*, uint8_t*, int*, int*, int*, int*, int*) override { return 0; }
    void Reset() override {}
    int Redraw(CImgBlock*) override { return 0; }
    int GetPictureKind() override { return 1; }
    // The video size while the item is open; false otherwise.
    bool GetFrameSize(int* width, int* height) override;
    // The reduced display aspect; 0:0 when unknown; -2 without out pointers.
    int GetAspect(int* num, int* den) override;

    // Opens the item's own video source (grab: decoders at once for frame grabs). true when open.
    bool OpenSource(bool grab);
    void CloseSource();
    // Opens the item for playback (through the hook when one is given) and starts its demultiplexer.
    bool StartPlayback(const VideoReadHook& hook = {});
    // Text `index` of the properties page (container, codecs, bit rates, aspect...); empty when not open.
    std::string GetInfoText(int index);

    // The item's own source (null when closed).
    CVideoSource* Source() const { return source.get(); }

  private:
    int MakeThumbnail(int boxWidth, int boxHeight, BOOL encode, int minWidth, int minHeight, int minDuration);

    std::unique_ptr<CVideoSource> source;
};

// A CVideoItem on the path: the players' video maker, which the program builds its MediaObjectMaker with
// (media/items/MediaObjectMaker.h).
std::unique_ptr<CMediaObject> MakeVideoItem(const char* path);
