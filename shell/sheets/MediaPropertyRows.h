// What the properties sheet shows of a medium, as rows: the general page (name, location, format, size,
// dates, tags and place), the EXIF rows of a local photo and the stream rows of a local video.
#pragma once

#include <cstdint>
#include <string>

#include "shell/sheets/PropertyRows.h"

class CExifInfo;
class CMediaRecord;
class MediaDb;

// The tag names ("," between them) and the place line ("name (coordinates)") of a medium.
struct MediaTagsText {
    std::string tags;
    std::string place;
};
MediaTagsText ReadMediaTagsText(MediaDb& library, std::int64_t mediaId, bool cloud);

// "Name: <title>" in the cloud library, "Name: <file name>" in the local one.
std::string PropertyNameLine(const CMediaRecord& medium, bool cloud);
PropertyTable GeneralPropertyRows(const CMediaRecord& medium, bool cloud, const MediaTagsText& tags);

// The "Exif information" rows; "Camera" always, the others when their text exists.
PropertyTable ExifPropertyRows(CExifInfo& exif, const CMediaRecord& medium);

// The texts of a video's streams, numbered as the player's source numbers them (1 container long name,
// 2 overall bit rate, 3 and 4 video codec, 7 video bit rate, 8 display aspect, 11 pixel format, 12 and 13
// audio codec, 14 channel layout).
class IVideoInfo {
  public:
    virtual ~IVideoInfo() = default;
    virtual std::string Text(int index) = 0;
};
// The "General", "Video" and "Audio" rows; the three "Format" rows always, the others when not empty.
PropertyTable VideoPropertyRows(const CMediaRecord& medium, IVideoInfo& video);
