// PNG pictures (type code 16, through LoadPngToDib): the imaging kit decodes the whole file on Open, and the
// kit picture is copied into the caller's block.
#pragma once

#include <memory>

#include "media/files/MediaFile.h"
#include "platform/gfx/imaging/KitImage.h"

class CDIB;

class CFilePNG : public CMediaFile {
  public:
    // Opens `path` itself (a given stream is ignored). Read mode decodes the file (as PNG, then as whatever
    // its first bytes say); write mode only checks that the file exists.
    int Open(const char* path, int mode, CByteStream* stream) override;
    // Copies the decoded picture into a 24/32-bit block of its size.
    int Read(CImgBlock* target) override;

    const gfx::KitImage* Picture() const { return picture.get(); }

  private:
    std::unique_ptr<gfx::KitImage> picture;
};

// A PNG file read into a new 32-bit CDIB; null on failure.
std::unique_ptr<CDIB> LoadPngToDib(const char* path);

// Copies a kit picture into a 24/32-bit block of the same size; the picture's alpha goes to the fourth byte
// of a 32-bit block, which then has its alpha flag set. Palette indices beyond the palette leave the pixel
// unchanged. False for other depths, an empty picture or a size mismatch.
bool CopyCxImageToBlock(const gfx::KitImage& picture, CImgBlock* block);
