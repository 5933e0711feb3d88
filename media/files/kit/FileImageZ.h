// Pictures in the formats the program leaves to the imaging layer (PNG, GIF, TIFF; and the fallback for
// damaged BMPs): the file is decoded on construction and the object is itself the picture's block.
#pragma once

#include <cstdint>
#include <vector>

#include "media/image/ImgBlock.h"

class CFileImageZ : public CDIB {
  public:
    // Decodes `path` into a block of 24 bits (asked depths up to 24) or 32 bits (above). Width and height
    // stay 0 when the file cannot be decoded here (WMF, EMF, PGM and damaged files among them).
    CFileImageZ(const char* path, int bitsPerPixel);
    ~CFileImageZ() override = default;

    // The file's own bits per pixel (1, 4, 8, 16, 24, 32, 48 or 64); 0 when nothing was decoded.
    int sourceBitsPerPixel = 0;

  private:
    std::vector<uint8_t> m_buffer;
};
