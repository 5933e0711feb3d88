// The media object of a still picture: reads the file's attributes, EXIF time and GPS position, decodes the
// picture through the media-file readers for thumbnails and viewers, and saves edited pictures as JPEG.
#pragma once

#include <memory>

#include "media/items/MediaObject.h"

class CByteStream;
class CMediaFile;
class ImageItemExif;

class CImageItem : public CMediaObject {
  public:
    // Largest side a JPEG or camera RAW picture may have to be read; other formats have a lower one.
    static constexpr int kMaxJpegSide = 15000;
    static constexpr int kMaxRawSide = 15000;
    static constexpr int kMaxOtherSide = 5000;
    // Background that transparent pictures are flattened over.
    static constexpr uint32_t kAlphaBackground = 0xE6E6E6;

    // Media type 0, file type not set (the factory stores the real code).
    explicit CImageItem(const char* filePath);
    ~CImageItem() override;

    int LoadThumbnail(int width, int height, BOOL encode, BOOL withIptc, int minWidth, int minHeight,
                      int minDuration) override;
    std::unique_ptr<CImgBlock> LoadImage(int width, int height, int bitsPerPixel,
                                         CDDrawDisplay* display) override;

    // Writes a picture as a JPEG that keeps the item's EXIF data; a null destination means the item's own
    // file. The new picture goes to a temporary file beside the destination that replaces it only once it
    // is complete, so a failed save never loses the existing file. 1 or 0.
    int SaveAsJpeg(CImgBlock* block, const char* destination, int quality);

    // The EXIF and IPTC data of the file (held while a reading needs them, and by SaveAsJpeg).
    std::unique_ptr<ImageItemExif> exif;

  private:
    // Records the size and depth of an opened reader when both sides are below the limit.
    bool RecordReaderSize(const CMediaFile& reader, int limit);
    int LoadJpegThumbnail(int width, int height, int minWidth, int minHeight);
    int LoadReaderThumbnail(CByteStream* stream, int width, int height, int minWidth, int minHeight,
                            bool* tryGdiplus);
    int LoadThumbnailGdiplus(int width, int height, int minWidth, int minHeight);
};
