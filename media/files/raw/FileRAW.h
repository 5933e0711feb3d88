// Camera RAW pictures (type codes 48 to 95) through LibRaw: the processed picture at 8 bits per sample, and
// the camera's embedded thumbnail as a quick preview.
#pragma once

#include <memory>
#include <string>

#include "media/files/MediaFile.h"

class CDIB;

class CFileRAW : public CMediaFile {
  public:
    // Opens `path` (a given stream is ignored; RAW decoding needs the file). Read mode reads the picture's
    // processed size and the thumbnail's size; write mode only checks that the file exists.
    int Open(const char* path, int mode, CByteStream* stream) override;
    // Decodes the whole picture; a target of another size gets a nearest-neighbour copy of it.
    int Read(CImgBlock* target) override;
    // The embedded thumbnail as a new block, shrunk into the box when one is given; null when there is none.
    std::unique_ptr<CImgBlock> ReadPreview(int width, int height, int bitsPerPixel,
                                           CDDrawDisplay* display) override;

    const std::string& Path() const { return path; }

    std::string path;
    // 0 when the file has no thumbnail.
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
};

// Decodes the RAW of `reader` into a plain 24/32-bit CDIB of the RAW's size. A set cancel flag (checked
// between LibRaw's stages) gives 0, as does any failure.
int DecodeRawFull(CImgBlock* target, const CFileRAW& reader, const CancelFlag* cancelFlag);
