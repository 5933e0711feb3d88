// A media object: the record of one medium that can also open its file, decode its picture, make the JPEG
// thumbnails the thumbnail table stores and compute the colour signature. The picture form is CImageItem;
// the video forms live with the players, whose video maker the program's MediaObjectMaker is built with.
#pragma once

#include <memory>
#include <vector>

#include "core/db/MediaRecord.h"
#include "core/services/AlignedAlloc.h"
#include "media/image/ImgBlock.h"

class CDDrawDisplay;

// A 16-byte aligned heap buffer (thumbnail bytes) released with AlignedFree.
struct AlignedFreeDeleter {
    void operator()(BYTE* pointer) const { AlignedFree(pointer); }
};
using AlignedBytes = std::unique_ptr<BYTE[], AlignedFreeDeleter>;

class CMediaObject : public CMediaRecord {
  public:
    // Box of the large thumbnail, box of the small one, and their JPEG quality.
    static constexpr int kThumbnailBox = 320;
    static constexpr int kSmallThumbnailBox = 128;
    static constexpr int kThumbnailQuality = 90;
    // Lower bound on a video's duration (seconds) that the import passes to LoadThumbnail.
    static constexpr int kMinVideoDuration = 10;

    CMediaObject() = default;
    // Keeps the whole path: stored paths have no length limit.
    explicit CMediaObject(const char* filePath);
    CMediaObject(const CMediaObject&) = delete;
    CMediaObject& operator=(const CMediaObject&) = delete;
    ~CMediaObject() override;

    // The whole picture fitted into the box, as a new block (on the display when one is given).
    virtual std::unique_ptr<CImgBlock> LoadImage(int width, int height, int bitsPerPixel,
                                                 CDDrawDisplay* display) = 0;
    // The large and small thumbnail JPEGs from the decoded picture. 1 or 0 (no picture, failed encode).
    virtual int EncodeThumbnails();
    // Reads the file's attributes and decodes the picture fitted into the box into decodedPicture; with
    // encode set, makes the thumbnails too. width 0 asks for the header only. 1 or 0.
    virtual int LoadThumbnail(int width, int height, BOOL encode, BOOL withIptc, int minWidth, int minHeight,
                              int minDuration) = 0;

    // The import pool's task: thumbnails and colour signature, reported to the import progress callback.
    // When the callback is installed and the object was handed to it, the callback owns the object.
    void PrepareThumbnails();
    // Frees the decoded picture and both thumbnails.
    void FreeThumbnails();

    // What the thumbnail table stores for this object (views of the buffers held here).
    MediaThumbnails Thumbnails() const;

    // Owned entries (the scenes of a video); empty for pictures.
    std::vector<std::unique_ptr<CMediaRecord>> entries;
    // The picture as decoded by LoadThumbnail; lives until PrepareThumbnails ends.
    std::unique_ptr<CImgBlock> decodedPicture;
    AlignedBytes thumbnail;
    AlignedBytes smallThumbnail;
    int thumbnailSize = 0;
    int smallThumbnailSize = 0;
    // Luminance and the two chroma averages; zero until computed.
    double signature[3] = {0.0, 0.0, 0.0};
};

// Encodes a block as a JPEG of the given quality into a new aligned buffer of exactly the bytes written.
// Null (and size 0) on failure.
AlignedBytes EncodeBlockToJpegBuffer(CImgBlock* block, int quality, int* size);
