// The EXIF and IPTC data an image item reads from its JPEG file: the time the picture was taken and its GPS
// position at import, and the EXIF block kept in front of a re-saved JPEG.
#pragma once

#include <memory>
#include <string>

#include "core/db/MediaRecord.h"

class CByteStream;
class CExifInfo;
class CIptcInfo;

class ImageItemExif {
  public:
    ImageItemExif();
    ~ImageItemExif();
    ImageItemExif(const ImageItemExif&) = delete;
    ImageItemExif& operator=(const ImageItemExif&) = delete;

    bool HasExif() const { return exifInfo != nullptr; }
    // Loads the EXIF data from the stream (read from its current position) when none is held yet.
    void LoadExif(CByteStream* stream);
    // Loads the IPTC texts when none are held yet; nothing is kept when the file has no APP13 segment.
    void LoadIptc(CByteStream* stream);
    // The EXIF DateTimeOriginal replaces the picture time when it is a valid time (years 1601 to 2099) and
    // not later than the picture time chosen from the file times.
    void ApplyPictureTime(CMediaRecord* record) const;
    // Longitude and latitude from the GPS tags; a coordinate not read stays as it was. The latitude is read
    // only when the longitude was.
    void ApplyGpsPosition(CMediaRecord* record) const;
    // The EXIF block as one JPEG APP1 segment (FF E1, big-endian length, data) that exactly holds the data;
    // empty without EXIF data or when the block does not fit a segment.
    std::string App1Segment() const;
    // Drops the EXIF and IPTC data.
    void Release();

    std::unique_ptr<CExifInfo> exifInfo;
    std::unique_ptr<CIptcInfo> iptcInfo;
};
