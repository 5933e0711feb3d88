// The JPEG reader and writer (type code 1) over libjpeg, with reduced-size decoding chosen from the target
// block, decoding into and encoding from the YUV blocks, and the helpers the rest of the system calls.
#pragma once

#include <memory>

#include "media/files/MediaFile.h"

class CDIB;
class CDDrawDisplay;

// Colour-space codes beside libjpeg's own (1 grey, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK): the output of a decode
// and the input of an encode for the YUV blocks. Y, U and V are the file's Y, Cb and Cr samples.
inline constexpr int JCS_YUY2 = 6;     // packed 4:2:2 rows: Y0, U, Y1, V per pixel pair
inline constexpr int JCS_YUV420P = 7;  // three planes, chroma half size in both directions (or grey only)
inline constexpr int JCS_YUV444P = 8;  // three planes at full resolution

// The JPEG's own chroma sampling, known once the header has been read.
enum class JpegSampling { Grey, Yuv420, Yuv422, Yuv444 };

class CFileJPEG : public CMediaFile {
  public:
    CFileJPEG();
    ~CFileJPEG() override;

    int Open(const char* path, int mode, CByteStream* stream) override;
    // 1 on success, 0 on any failure. A file cut short decodes as far as its data reaches.
    int Read(CImgBlock* target) override;
    // Bytes written (non-zero) on success, 0 on failure. Quality is clamped to 1..100.
    int Write(CImgBlock* source, int quality) override;

    JpegSampling Sampling() const { return sampling; }

    // 1 while the codec is a decompressor (read mode), 0 after Open in write mode.
    int isDecompressor = 1;

    struct CodecState;

  private:
    int ReadInto(CImgBlock* target);
    int WriteFrom(CImgBlock* source, int quality);

    std::unique_ptr<CodecState> codec;
    JpegSampling sampling = JpegSampling::Yuv444;
};

// The whole picture at full size in a new 32-bit CDIB; null on failure.
std::unique_ptr<CDIB> LoadJpegToDib(const char* path);
// Opens a JPEG on a caller's stream and decodes it for the box (a side below 1: the file's own size).
std::unique_ptr<CImgBlock> LoadJpegScaled(int width, int height, int bitsPerPixel, bool keepAspect,
                                          CByteStream* stream, CDDrawDisplay* display);
// Decodes an opened reader into a new block for the box at the reduction the decoder can do.
std::unique_ptr<CImgBlock> ReadMediaFileToBlock(CMediaFile* file, int width, int height, int bitsPerPixel,
                                                bool keepAspect, CDDrawDisplay* display);
// Opens a JPEG for writing (mode 1) on the path or the given stream and writes the block. 1 or 0.
int WriteBlockAsJpeg(CImgBlock* block, const char* path, int quality, CByteStream* stream);
// The byte count an encode of the block at the quality gives (encoded into memory and discarded).
int GetJpegEncodedSize(CImgBlock* block, int quality);
