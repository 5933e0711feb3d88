// Row plumbing of the JPEG codec: which libjpeg colour space serves a target, the reader that pulls decoded
// scanlines and hands them out as B,G,R,X rows or as full Y, U, V rows, and the row writers of the encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "media/files/jpeg/JpegCodec.h"
#include "media/image/kernels/Resample.h"

class CImgBlock;
class CYUV;

enum class JpegOutput { Bgrx, Yuv };
enum class JpegInput { Bgrx, Bgr, Grey, Planar, Yuy2 };

struct YuvRow {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
};

// Picks the library's output colour space for the file's own one. With keepChromaSamples the chroma is
// replicated rather than interpolated, so averaging it back down gives the file's own samples.
void ConfigureOutput(jpeg_decompress_struct& d, JpegOutput output, bool keepChromaSamples);

class JpegRowReader {
  public:
    JpegRowReader(jpeg_decompress_struct& d, JpegErrorManager& error, JpegOutput output);

    // The next scanline as B,G,R,X pixels (output_width x 4 bytes). Throws EMyFileFormatError on a failure.
    void ReadBgrx(uint8_t* out);
    // The next scanline as full-resolution Y, U and V rows (valid until the next read).
    YuvRow ReadYuv();

    // Chroma rows handed to the YUV scaler are averaged to half width when the target has that layout.
    void SetHalfWidthChroma(bool half) { halfWidthChroma = half; }

    // Row sources for the streaming scalers: read forward until the asked row has been read.
    static void RgbSource(void* context, RgbRowRecord* record, int rowIndex);
    static void YuvSource(void* context, YuvRowRecord* record, int rowIndex);

  private:
    void ReadScanline(uint8_t* out);
    void ConvertToBgrx(const uint8_t* samples, uint8_t* out) const;

    jpeg_decompress_struct& decompress;
    JpegErrorManager& error;
    JpegOutput output;
    int width;
    int rowsRead = 0;
    bool halfWidthChroma = false;
    std::vector<uint8_t> scanline;  // the library's samples of the current row
    std::vector<uint8_t> bgrx;      // the current row as B,G,R,X
    std::vector<uint8_t> y, u, v;   // the current row as planes
};

// Fills a planar block of the decoded size row by row (chroma averaged down for half-size layouts).
void WriteYuvPlanes(JpegRowReader& rows, CYUV* target, int rowCount);

// Sets the encoder's input colour space and component count for the source block.
void ConfigureInput(jpeg_compress_struct& c, JpegInput input);
// Feeds every row of the block to the started compressor; false when the library failed.
bool WriteRows(jpeg_compress_struct& c, JpegErrorManager& error, CImgBlock* source, JpegInput input);
