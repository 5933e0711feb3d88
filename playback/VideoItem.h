// The media object of a video file. The import makes one for every video type code; frame grabbing (the
// video's thumbnail and its stream attributes) comes with the video source of the players.
#pragma once

#include <memory>

#include "media/items/MediaObject.h"

// The MPEG form of the video media object: media type 1, file type not set; opens nothing when made.
class CMpegVideoItem : public CMediaObject {
  public:
    explicit CMpegVideoItem(const char* filePath);
    ~CMpegVideoItem() override;
};

class CVideoItem : public CMpegVideoItem {
  public:
    explicit CVideoItem(const char* filePath);
    ~CVideoItem() override;

    // A frame of the video fitted to the box. No video source exists yet: null.
    std::unique_ptr<CImgBlock> LoadImage(int width, int height, int bitsPerPixel,
                                         CDDrawDisplay* display) override;
    // Fills the file size, file times and picture time from the file. Without a video source no frame can be
    // grabbed and no duration or frame size checked, so the result is 0 (no thumbnail) for every file.
    int LoadThumbnail(int width, int height, BOOL encode, BOOL withIptc, int minWidth, int minHeight,
                      int minDuration) override;
};

// Makes CreateMediaObject build a CVideoItem for the video type codes (media/items/VideoItemFactory.h). The
// program calls it once at start, before any import.
void RegisterVideoItems();
