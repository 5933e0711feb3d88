// The layered-document reader behind the common media-file interface: header size and depth, the composite
// image into a block, and the embedded JPEG thumbnail as a preview. It keeps no reader context between
// calls: every operation opens, reads and releases its own.
#pragma once

#include <memory>
#include <string>

#include "media/files/MediaFile.h"

class CFilePSD : public CMediaFile {
  public:
    CFilePSD() = default;
    ~CFilePSD() override = default;

    // The stream argument is ignored: the reader works on the file itself. Non-zero modes succeed at once
    // (nothing is ever written).
    int Open(const char* path, int mode, CByteStream* stream) override;
    // Copies the composite into a plain 24- or 32-bit CDIB of the document's size. 1 or 0.
    int Read(CImgBlock* target) override;
    // The thumbnail resource decoded as JPEG and fitted into the box; null when there is none.
    std::unique_ptr<CImgBlock> ReadPreview(int width, int height, int bitsPerPixel,
                                           CDDrawDisplay* display) override;

    const std::string& FileName() const { return fileName; }

  private:
    std::string fileName;
};
