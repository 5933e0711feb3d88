// The Windows bitmap reader and writer (type code 0), also used for the skin's ".bi" images.
#pragma once

#include <cstdint>
#include <memory>

#include "media/files/MediaFile.h"

class CDIB;

// The bitmap header as read (a 12-byte core header is widened into this form).
struct BmpInfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};

inline constexpr uint32_t kBmpRgb = 0;
inline constexpr uint32_t kBmpRle8 = 1;
inline constexpr uint32_t kBmpRle4 = 2;
inline constexpr uint32_t kBmpBitFields = 3;

class CFileBMP : public CMediaFile {
  public:
    CFileBMP();
    ~CFileBMP() override;

    int Open(const char* path, int mode, CByteStream* stream) override;
    // Decodes into a block of 8, 24 or 32 bits of the file's size. 1 on success, 0 on failure.
    int Read(CImgBlock* target) override;
    // Writes the block as an uncompressed bitmap; quality is ignored. 1 when every write succeeded.
    int Write(CImgBlock* source, int quality) override;

    const BmpInfoHeader* Header() const { return header.get(); }

    // Set when the header is a 12-byte core header (palette entries of 3 bytes).
    int isCoreHeader = 0;

    // Pixel layout of a 16-bit file: 5-6-5 when its green mask says so, else 5-5-5.
    bool Is565() const { return is565; }

    // Where a 16-bit file or a 32-bit bit-field file keeps red, green, blue and alpha (alpha 0 when it has
    // none).
    struct ChannelMasks {
        uint32_t red = 0x00FF0000;
        uint32_t green = 0x0000FF00;
        uint32_t blue = 0x000000FF;
        uint32_t alpha = 0;
    };
    const ChannelMasks& Masks() const { return masks; }

  private:
    int ReadPixels(CImgBlock* target);
    bool ReadPalette(uint8_t* palette);
    bool SeekToPixels();
    bool ReadChannelMasks(uint32_t headerSize, int64_t headerEnd);

    std::unique_ptr<BmpInfoHeader> header;
    int64_t fileStart = 0;     // stream offset of the file header
    int64_t paletteStart = 0;  // stream offset of the palette (just past the header and any masks)
    uint32_t pixelOffset = 0;  // the file header's offset of the pixel data
    uint32_t paletteCount = 0;
    bool is565 = false;
    ChannelMasks masks;
    bool plainMasks = true;  // the masks are the B, G, R, X byte order of a plain 32-bit file
};

// Opens a bitmap file and reads it into a new CDIB of its size (1-, 4- and 16-bit files into 8- and 24-bit
// blocks, 16-bit files with an alpha mask into 32-bit ones); null on failure.
std::unique_ptr<CDIB> LoadBmpToDib(const char* path);
