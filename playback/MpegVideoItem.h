// The video media object that decodes MPEG program streams (.mpg, .mpeg, .vob, .dat, .mod) with the
// system's own MPEG stack: the MPEG file object for playback and frame grabs, the program-stream frame
// reader for cutting clips, and the MPEG thumbnail readers for thumbnails and previews. Its IFrameSource
// side feeds the frame player. The system makes every video item as CVideoItem, which replaces the decoding
// operations by its FFmpeg ones; this class is the base that holds what every video item shares.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/items/MediaObject.h"
#include "playback/FrameSource.h"

class CCaptionRenderer;
class CMpegFile;
class CMpegPsFrameReader;

namespace mpeg {

// The extensions whose files the MPEG item opens when its file type is not set (case-insensitive).
bool HasMpegExtension(const std::string& path);
// VCD, SVCD and DVD picture sizes: 352 x 240, 480, 288 or 576; 704 or 720 x 480 or 576.
bool IsDvdResolution(int width, int height);

struct VideoStandard {
    // 2 NTSC (240 or 480 lines), 1 PAL, 0 not a VCD, SVCD or DVD format.
    int standard = 0;
    // 2 MPEG-1, 1 MPEG-2.
    int formatKind = 1;
};
VideoStandard ClassifyVideoStandard(bool mpeg2, int sampleRate, int width, int height);

}  // namespace mpeg

class CMpegVideoItem : public CMediaObject, public IFrameSource {
  public:
    explicit CMpegVideoItem(const char* filePath);
    ~CMpegVideoItem() override;

    // The media-object side.
    // The first picture (or, with a start or key-frame time, the picture there) fitted into the box.
    std::unique_ptr<CImgBlock> LoadImage(int width, int height, int bitsPerPixel,
                                         CDDrawDisplay* display) override;
    // File info, size, length and audio of the record and (width not 0) the first I picture fitted into the
    // box. 1 also for a video below the minimum size (without a picture); 0 when it is too short or fails.
    int LoadThumbnail(int width, int height, BOOL encode, BOOL withIptc, int minWidth, int minHeight,
                      int minDuration) override;
    void SetRange(int startMs, int lengthMs);
    void GetRange(int* startMs, int* lengthMs) const;
    int GetFramePosition() const { return framePosition; }
    // The picture at ms (relative to the range's start) into the frame block. False without an open file.
    bool SeekFrame(int ms);
    // The caption drawn over the frames (owned; a new one replaces the old), from offsetMs into its own
    // length of lengthMs.
    void SetCaption(std::unique_ptr<CCaptionRenderer> caption, int offsetMs, int lengthMs);
    CCaptionRenderer* GetCaption() const { return caption.get(); }
    void FreeCaption();
    // The current frame; null for an FFmpeg item or before a frame was read.
    CImgBlock* GetFrameBlock();
    // The picture at the start time fitted into 128 x 128 becomes decodedPicture.
    bool MakePreview();

    // IFrameSource.
    int GetDuration(int second) override;
    bool Seek(int ms) override { return SeekFrame(ms); }
    int FrameDuration() override;
    int AudioRate() override { return hasAudio ? audioSampleRate : 0; }
    bool Open(int mode, FrameFormat* format, int startMs, int lengthMs, int* outStart,
              int* outLength) override;
    bool GetAudioFormat(FrameFormat* format) override;
    bool Start(int mode, int ms, int recordFlag, int value) override;
    int BeginFrame() override { return openMode; }
    int ReadFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes, int* spare,
                  int* positionMs, int* doNotDraw, int* frameMs) override;
    void Reset() override;
    bool GetPreview(CImgBlock* target, RECT* outRect, int flag) override;
    bool GetFrameSize(int* width, int* height) override;
    int GetPictureKind() override { return 0; }
    int Redraw(CImgBlock* block) override;
    int GetAspect(int* num, int* den) override;

    FrameFormat format{};
    bool ffmpegItem = false;
    int formatKind = 1;
    int videoStandard = 0;
    int openMode = 2;
    // 0 nothing to read, 1 playback through the MPEG file object, 2 clip through the frame reader.
    int readMode = 1;
    bool yuy2 = false;
    int aspectCode = 2;
    int audioSampleRate = 0;
    int audioChannels = 2;
    int audioBits = 16;
    int audioLayer = 0;
    bool hasAudio = true;
    // 16-bit values of audio per video frame.
    int samplesPerFrame = 0;
    // The stream's own frame rate.
    double streamFrameRate = 0;
    int framePosition = 0;
    bool opened = false;

  private:
    bool OpenFrameSource();
    bool OpenClip(int startMs, int lengthMs, int* outStart, int* outLength);
    int ReadPlaybackFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes,
                          int* positionMs, int* frameMs);
    int ReadClipFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes, int* positionMs,
                      int* frameMs);
    // Decodes the pending picture into the frame block, with the frame's audio when `audio` is given. 0, or
    // E_FAIL.
    HRESULT ReadPicture(std::int16_t* audio, bool* decoded);
    // The range's length, else the record's duration, else the file's.
    int ItemLength() const;
    void ComposeFrame(CImgBlock* block);
    // The frame block's picture stretched into the block by the stream's aspect ratio code.
    void FitByAspect(CImgBlock* block);
    double FrameMs() const;
    // The picture at ms through the second thumbnail reader, in a frame-size block; null on failure.
    std::unique_ptr<CDIB> PictureAt(int ms);
    bool EnsureFrameBlock();

    std::unique_ptr<CCaptionRenderer> caption;
    int captionOffset = 0;
    int captionLength = 0;
    std::unique_ptr<CMpegFile> file;
    std::unique_ptr<CMpegPsFrameReader> clipReader;
    std::unique_ptr<CDIB> frameBlock;
    int rangeStart = 0;
    int rangeLength = -1;
    int clipStart = 0;
    int clipLength = 0;
    std::int64_t clipStartPos = 0;
    std::vector<std::int16_t> audioBuffer;
    std::vector<std::uint8_t> clipVideo;
    std::vector<std::uint8_t> clipAudio;
    int framesRead = 0;
    int framesShown = 0;
};
