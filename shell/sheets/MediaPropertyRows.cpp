/*
 * Turns a media record, its tags, EXIF data, stream texts or cloud metadata into the grouped rows
 * of the properties sheet. A group is added under a number first, and the rows that follow name
 * that number. Missing facts travel as empty strings, which AddIfAny leaves out, while stream
 * figures such as the frame rate must be above zero to get a row. The cloud movie builder first
 * parses the metadata into the caller's record and then shows the result.
 */
#include "shell/sheets/MediaPropertyRows.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/db/AVInfoFields.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaRecord.h"
#include "core/db/MediaTable.h"
#include "core/db/PlaceTable.h"
#include "core/db/TagTable.h"
#include "core/services/TextFormat.h"
#include "media/files/MediaFileType.h"
#include "media/files/exif/ExifInfo.h"
#include "media/items/MediaRecordInfo.h"
#include "platform/system/PercentEncoding.h"

namespace {

std::string FormatName(int fileType) {
    char text[kMediaTypeTextCapacity] = {};
    return MediaTypeToFormatName(fileType, text);
}

// The format must hold one floating-point conversion here and one int conversion in the overload
// below. Text beyond 63 characters is cut off.
std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

std::string Printed(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// A tag without text becomes an empty string, since a std::string must not be built from null, and
// its row then drops out.
std::string TagText(CExifInfo& exif, int tag) {
    const char* text = exif.GetTagText(tag);
    return text ? text : "";
}

}  // namespace

// Without the media table or the medium's tag record both texts stay empty. A failure further down
// costs only its own part, so tags already joined survive a missing place.
MediaTagsText ReadMediaTagsText(MediaDb& library, std::int64_t mediaId, bool cloud) {
    MediaTagsText text;
    auto* media = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", cloud));
    if (!media) return text;
    CMediaTable::IdList events;
    std::int64_t placeId = 0;
    if (!media->GetMediaTags(mediaId, &events, &placeId)) return text;
    if (auto* eventTable = dynamic_cast<CTagTable*>(library.GetTable("Tbl_Event", cloud))) {
        for (std::int64_t id : events) {
            std::string name;
            // An id without a name is skipped before the comma is written, so three ids whose
            // second has no name give "a,c", not "a,,c".
            if (!eventTable->GetNameById(id, name)) continue;
            if (!text.tags.empty()) text.tags += ",";
            text.tags += name;
        }
    }
    auto* places = dynamic_cast<CPlaceTable*>(library.GetTable("Tbl_Place", cloud));
    PlaceInfo place;
    // 360 lies outside the range of real coordinates; if either one holds it, the whole line stays
    // empty, the name included.
    if (placeId > 0 && places && GetPlaceInfo(&place, places, placeId) && place.longitude != 360.0 &&
        place.latitude != 360.0)
        text.place = place.name + " (" + FormatCoordinatesText(place.longitude, place.latitude) + ")";
    return text;
}

std::string PropertyNameLine(const CMediaRecord& medium, bool cloud) {
    if (cloud) return "Name: " + medium.title;
    const auto slash = medium.path.find_last_of('/');
    // The name as it can be shown; the file keeps its real one.
    return "Name: " + DisplayNameOf(slash == std::string::npos ? medium.path : medium.path.substr(slash + 1));
}

PropertyTable GeneralPropertyRows(const CMediaRecord& medium, bool cloud, const MediaTagsText& tags) {
    PropertyTable table;
    table.AddGroup(0, medium.mediaType == 1 ? "Movie" : "Picture");
    if (!cloud) {
        // Keeping at least one character preserves the root: "/a.jpg" has its slash at 0 and gives
        // "/", while "/x/a.jpg" has it at 2 and gives "/x".
        const auto slash = medium.path.find_last_of('/');
        table.Add(0, "Location",
                  slash == std::string::npos
                      ? ""
                      : DisplayNameOf(medium.path.substr(0, std::max<std::size_t>(slash, 1))));
    }
    table.Add(0, "Format", FormatName(medium.fileType));
    table.Add(0, "Dimensions",
              std::to_string(medium.width) + " X " + std::to_string(medium.height) + " pixels");
    if (medium.av.duration != 0)
        table.Add(0, "Duration", FormatDuration(static_cast<std::uint32_t>(medium.av.duration)));
    table.Add(0, "Size", FormatFileSize(medium.fileSize));
    table.AddGroup(1, "Date");
    if (cloud) {
        table.Add(1, "Media Date", FormatFileTimeText(medium.pictureTime, 0));
    } else {
        // A photo was created when it was taken (its picture time: the EXIF DateTimeOriginal when it has
        // one), not when its file was copied.
        const bool photoTaken = medium.mediaType == 0 && medium.pictureTime != 0;
        table.Add(1, "Create Date",
                  FormatFileTimeText(photoTaken ? medium.pictureTime : medium.createTime, 0));
        table.Add(1, "Modify Date", FormatFileTimeText(medium.modifyTime, 0));
    }
    table.Add(1, "Import Date", FormatFileTimeText(medium.importTime, 0));
    // The group is opened only when at least one row will follow, so no bare heading appears.
    if (!tags.tags.empty() || !tags.place.empty()) {
        table.AddGroup(2, "Tag");
        table.AddIfAny(2, "Tag", tags.tags);
        table.AddIfAny(2, "Place", tags.place);
    }
    return table;
}

PropertyTable ExifPropertyRows(CExifInfo& exif, const CMediaRecord& medium) {
    PropertyTable table;
    table.AddGroup(0, "Exif information");
    char text[kExifItemTextSize];
    exif.GetItemText(1, 0, text, sizeof(text));
    table.Add(0, "Camera", text);
    table.AddIfAny(0, "Camera Date", TagText(exif, kExifTagDateTimeOriginal));
    table.AddIfAny(0, "Flash", TagText(exif, 0x9209));
    table.AddIfAny(0, "Focal length", TagText(exif, kExifTagFocalLength));
    // The CCD width of the larger side; the 35-mm equivalent computed from it and the focal length.
    std::string ccd;
    // The string is filled only on success; otherwise the camera text still in the buffer would
    // show up as the width. A portrait photo of 3000 x 4000 is computed with 4000.
    if (exif.GetCcdWidthText(std::max<int>(medium.width, medium.height), text, sizeof(text))) ccd = text;
    table.AddIfAny(0, "CCD width", ccd);
    // The value stored in the file wins and gets its unit here, "50" becoming "50mm". Only without
    // it is the figure computed, and that text is used as it comes.
    std::string equivalent = TagText(exif, 0xA405);
    if (!equivalent.empty())
        equivalent += "mm";
    else if (exif.Get35mmEquivalentText(text, sizeof(text)))
        equivalent = text;
    table.AddIfAny(0, "35mm equivalent", equivalent);
    table.AddIfAny(0, "FNumber", TagText(exif, 0x829D));
    table.AddIfAny(0, "Aperture", TagText(exif, 0x9202));
    table.AddIfAny(0, "Exposure time", TagText(exif, 0x829A));
    table.AddIfAny(0, "Exposure bias", TagText(exif, 0x9204));
    table.AddIfAny(0, "Shutter speed", TagText(exif, 0x9201));
    table.AddIfAny(0, "ISO speed ratings", TagText(exif, 0x8827));
    table.AddIfAny(0, "Orientation", TagText(exif, 0x0112));
    table.AddIfAny(0, "Metering Mode", TagText(exif, 0x9207));
    table.AddIfAny(0, "Color space", TagText(exif, 0xA001));
    return table;
}

// The codec texts come from `video`, the frame rate and audio figures from the record, so one
// source can be empty while the other still fills its rows.
PropertyTable VideoPropertyRows(const CMediaRecord& medium, IVideoInfo& video) {
    PropertyTable table;
    table.AddGroup(0, "General");
    table.Add(0, "Format", FormatName(medium.fileType));
    table.AddIfAny(0, "Format/Info", video.Text(1));
    table.AddIfAny(0, "Overall bit rate", video.Text(2));
    table.AddGroup(1, "Video");
    table.Add(1, "Format", video.Text(3));
    table.AddIfAny(1, "Format/Info", video.Text(4));
    if (medium.av.fps > 0) table.Add(1, "Frame rate", Printed("%3.2f", medium.av.fps));
    table.AddIfAny(1, "Bit rate", video.Text(7));
    table.AddIfAny(1, "Display aspect ratio", video.Text(8));
    table.AddIfAny(1, "Sample format", video.Text(11));
    table.AddGroup(2, "Audio");
    table.Add(2, "Format", video.Text(12));
    table.AddIfAny(2, "Format/Info", video.Text(13));
    // Integer division drops the remainder: 128000 gives "128 Kbps" and 1411200 gives "1411 Kbps".
    if (medium.av.audioBitrate > 0)
        table.Add(2, "Bit rate", Printed("%d Kbps", medium.av.audioBitrate / 1000));
    table.AddIfAny(2, "Channel", video.Text(14));
    if (medium.av.audioFreq > 0) table.Add(2, "Sampling rate", Printed("%d Hz", medium.av.audioFreq));
    if (medium.av.audioBits > 0) table.Add(2, "Resolution", Printed("%d bits", medium.av.audioBits));
    return table;
}

// ---- cloud library ----

namespace {

constexpr size_t kPhotoMetadataPairs = 3;
constexpr int kTransportStreamCodecId = 0x20000;  // the MPEG-2 transport stream's codec id

// The result points into `metadata` and is valid only while that vector lives unchanged. With
// duplicate names the first pair wins; null means no pair, which differs from an empty value.
const std::string* FindMetadata(const CloudMetadata& metadata, const char* name) {
    for (const auto& [key, value] : metadata)
        if (strcasecmp(key.c_str(), name) == 0) return &value;
    return nullptr;
}

// The transport stream id is answered without asking the callback. An unset callback gives two
// empty strings, because calling an empty std::function would throw.
std::pair<std::string, std::string> CodecNames(const AVNames& names, int codecId) {
    if (codecId == kTransportStreamCodecId) return {"mpeg2ts", ""};
    return names.codec ? names.codec(codecId) : std::pair<std::string, std::string>{};
}

}  // namespace

std::string CloudDetailsObjectKey(const std::string& objectKey, int pieceCount, int mediaType) {
    // The movie test comes first, so key "m" stored in 3 pieces gives "m.map" for type 1 but "m-0"
    // for other types.
    if (mediaType == 1) return objectKey + ".map";
    if (pieceCount > 1) return objectKey + "-0";
    return objectKey;
}

PropertyTable CloudPhotoPropertyRows(const CloudMetadata& metadata) {
    PropertyTable table;
    if (metadata.size() < kPhotoMetadataPairs) return table;
    table.AddGroup(0, "Meta Data");
    // Only the camera text is percent-decoded, "A%20B" showing as "A B"; text that cannot be
    // decoded is shown as stored.
    if (const std::string* camera = FindMetadata(metadata, "9cam"))
        table.Add(0, "Camera", platform::PercentDecode(*camera).value_or(*camera));
    const std::pair<const char*, const char*> rows[] = {
        {"Flash", "9fla"},
        {"Focal length", "9afoc"},
        {"CCD width", "9ccd"},
        {"35mm equivalent", "9eq35"},
        {"Aperture", "9ape"},
        {"Exposure time", "9expt"},
        {"ISO speed ratings", "9iso"},
        {"Shutter speed", "9shut"},
    };
    // This list fixes the order of the rows, whatever the order of the pairs. Only a pair's
    // presence is tested, not whether its value is empty.
    for (const auto& [name, key] : rows)
        if (const std::string* value = FindMetadata(metadata, key)) table.Add(0, name, *value);
    return table;
}

PropertyTable CloudMoviePropertyRows(CMediaRecord& medium, const CloudMetadata& metadata,
                                     const AVNames& names) {
    PropertyTable table;
    // There must be more pairs than fields: with eight fields, eight pairs return here with the
    // medium untouched, and nine go on.
    if (metadata.size() <= kAVInfoFieldCount) return table;
    // This has to run before the rows are built, because it fills `medium.av`, from which the
    // durations, codecs and figures below are read. The caller's record keeps these values
    // afterwards.
    ParseAVInfoFields(
        metadata, [](const auto& pair) -> const std::string& { return pair.second; }, medium.av);
    const MediaAVAttributes& av = medium.av;
    table.AddGroup(0, "General");
    table.Add(0, "Format", FormatName(medium.fileType));
    table.Add(0, "Duration", FormatDuration(static_cast<std::uint32_t>(av.duration)));
    table.AddGroup(1, "Video");
    const auto [videoName, videoLong] = CodecNames(names, av.videoCodecId);
    table.Add(1, "Format", videoName);
    table.AddIfAny(1, "Format/Info", videoLong);
    if (av.fps > 0) table.Add(1, "Frame rate", Printed("%3.2f", av.fps));
    table.AddGroup(2, "Audio");
    const auto [audioName, audioLong] = CodecNames(names, av.audioCodecId);
    table.Add(2, "Format", audioName);
    table.AddIfAny(2, "Format/Info", audioLong);
    if (av.audioBitrate > 0) table.Add(2, "Bit rate", Printed("%d Kbps", av.audioBitrate / 1000));
    if (av.audioChannels > 0 && names.channelLayout)
        table.AddIfAny(2, "Channel", names.channelLayout(av.audioLayout, av.audioChannels));
    if (av.audioFreq > 0) table.Add(2, "Sampling rate", Printed("%d Hz", av.audioFreq));
    if (av.audioBits > 0) table.Add(2, "Resolution", Printed("%d bits", av.audioBits));
    return table;
}
