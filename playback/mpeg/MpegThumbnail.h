// Readers of one picture of an MPEG video file as an image block: CFileMPEGThumbnail decodes the first
// I picture, CFileMPEGThumbnail2 the picture at a start position. The decoder reduces by 1/2, 1/4 or 1/8
// while decoding when the target is that much smaller; the picture is then fitted to the target's size.
// They read only: Write and ReadPreview are the base's.
#pragma once

#include <cstdint>
#include <memory>

#include "media/files/MediaFile.h"
#include "playback/mpeg/MpegFile.h"

class CMpegStreamReader;
namespace mpeg {
class MpegVideoDecoder;
class StreamReaderVideoInput;
}  // namespace mpeg

class CFileMPEGThumbnail : public CMediaFile {
  public:
    CFileMPEGThumbnail();
    ~CFileMPEGThumbnail() override;

    // Width and height are the picture's display size; bitsPerPixel 24. Non-zero on success.
    int Open(const char* path, int mode, CByteStream* stream) override;
    // The first I picture into the target (an RGB block of 24 or 32 bits). Non-zero on success.
    int Read(CImgBlock* target) override;
    // The length in ms from the GOP time codes (0 when they give none).
    int GetDuration();

    CMpegStreamReader* Reader() const { return reader.get(); }
    mpeg::MpegVideoDecoder* Decoder() const { return decoder.get(); }

  protected:
    void FreeDecoding();

  private:
    std::unique_ptr<CMpegStreamReader> reader;
    std::unique_ptr<mpeg::StreamReaderVideoInput> input;
    std::unique_ptr<mpeg::MpegVideoDecoder> decoder;
    std::int64_t fileSize = 0;
};

class CFileMPEGThumbnail2 : public CFileMPEGThumbnail {
  public:
    explicit CFileMPEGThumbnail2(int startMs = 0) : startMs(startMs) {}

    // Opens the file by its path (a given stream is not used). Non-zero on success.
    int Open(const char* path, int mode, CByteStream* stream) override;
    // The picture at the start position. Non-zero on success.
    int Read(CImgBlock* target) override;

    int startMs = 0;
    CMpegFile* File() { return &file; }

  private:
    CMpegFile file;
};

namespace mpeg {

// The decoder's reduction (0 to 3) for a target: the largest whose picture still covers the target.
int ThumbnailScaleShift(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight);

}  // namespace mpeg
