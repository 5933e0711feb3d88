// The abstract reader and writer of one picture file. Every still format the system reads goes through this
// interface, one subclass per format; the factories pick the subclass from the file's type code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/services/ByteStream.h"
#include "media/image/CancelFlag.h"
#include "media/image/ImgBlock.h"

class CDDrawDisplay;

// Open mode 0 reads; any other mode is the OpenFileDescriptor mode used for writing (kFileOpenWrite = 1
// creates and truncates).
inline constexpr int kMediaFileRead = 0;

class CMediaFile {
  public:
    CMediaFile() = default;
    CMediaFile(const CMediaFile&) = delete;
    CMediaFile& operator=(const CMediaFile&) = delete;

    // Frees the codec state and, when the reader opened it, the stream.
    virtual ~CMediaFile();

    // Opens the file: with a caller's stream the reader works on it and does not own it; without one it opens
    // `path` (UTF-8) in `mode` and owns that stream. In read mode it then parses the header and sets width,
    // height, bitsPerPixel and nativeLayout. Non-zero on success.
    virtual int Open(const char* path, int mode, CByteStream* stream) = 0;

    // Decodes the pixels into a caller-made block; its kind, size and depth say what is wanted (readers that
    // can reduce while decoding accept a block smaller than the file). Non-zero on success.
    virtual int Read(CImgBlock* target) = 0;

    // Encodes a block into the opened file; quality matters to JPEG only. Read-only formats keep this one.
    virtual int Write(CImgBlock* source, int quality);

    // The file's embedded preview fitted into (width, height) when both are at least 1, at the given depth,
    // on the display when one is given; null when the format has none.
    virtual std::unique_ptr<CImgBlock> ReadPreview(int width, int height, int bitsPerPixel,
                                                   CDDrawDisplay* display);

    // The stream being read or written (the caller's, or ownedStream).
    CByteStream* stream = nullptr;
    // Picture size as read from the header.
    int width = 0;
    int height = 0;
    // The file's own sample depth (8 for a one-component JPEG, 24 for a colour JPEG, a BMP's header value).
    int bitsPerPixel = 0;
    // 0 for RGB readers; a CYUV layout code (kFormatGrey, kFormatYuv444) for readers that decode to YUV.
    int nativeLayout = 0;

  protected:
    // The common first step of Open: adopts `given` (borrowed) or opens `path` in `mode` into an owned file
    // stream. False when neither works (no stream, no path, or the file cannot be opened).
    bool AttachStream(const char* path, int mode, CByteStream* given);
    bool OwnsStream() const { return ownedStream != nullptr; }

    // Set when the reader opened the stream itself; released with the reader.
    std::unique_ptr<CByteStream> ownedStream;
};
