// What the properties sheet shows of a medium, as rows: the general page (name, location, format, size,
// dates, tags and place), the EXIF rows of a local photo and the stream rows of a local video.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// ---- cloud library ----
// The metadata pairs (name, value) stored with a medium's cloud object, in their order.
using CloudMetadata = std::vector<std::pair<std::string, std::string>>;

// The object whose metadata describe a cloud medium: a movie's ".map", the first piece ("-0") of a medium
// stored in more than one piece, else the medium's object itself.
std::string CloudDetailsObjectKey(const std::string& objectKey, int pieceCount, int mediaType);

// Names of the codecs and channel layouts the upload stored as numbers.
struct AVNames {
    // The decoder's name and long name of a codec id; empty when unknown.
    std::function<std::pair<std::string, std::string>(int codecId)> codec;
    // The text of a channel layout of so many channels.
    std::function<std::string(std::int64_t layout, int channels)> channelLayout;
};

// A cloud photo's "Meta Data" rows (with at least 3 pairs; names found without regard to case), each only
// when its pair exists.
PropertyTable CloudPhotoPropertyRows(const CloudMetadata& metadata);
// A cloud movie's rows (with at least 9 pairs): the audio and video facts of the last eight pairs go into
// the medium first.
PropertyTable CloudMoviePropertyRows(CMediaRecord& medium, const CloudMetadata& metadata,
                                     const AVNames& names);
