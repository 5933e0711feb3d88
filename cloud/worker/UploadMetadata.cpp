/*
 * Turns a medium's record into the name and value pairs that its upload attaches to one object. A
 * video's stream facts and a picture's depth come straight from the record, zeros included; for a
 * JPEG photo the file itself is opened again for its EXIF data. A camera fact that is absent or
 * empty gives no pair, and a file without readable EXIF data still gets its name and depth.
 */
#include "cloud/worker/UploadMetadata.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cloud/layout/ObjectKeys.h"
#include "cloud/s3/S3Encoding.h"
#include "core/db/MediaRecord.h"
#include "media/files/exif/ExifInfo.h"

namespace cloud {
namespace {

constexpr int kTagApertureValue = 0x9202;
constexpr int kTagFocalLengthIn35mm = 0xA405;
constexpr int kTagExposureTime = 0x829A;
constexpr int kTagFlash = 0x9209;
constexpr int kTagIsoSpeed = 0x8827;
constexpr int kTagShutterSpeedValue = 0x9201;
constexpr int kCameraItem = 1;

void AddIfPresent(std::vector<s3::S3MetaPair>& pairs, const char* name, const char* text,
                  const char* suffix = "") {
    if (text && *text) pairs.push_back({name, std::string(text) + suffix});
}

void AddCameraFacts(std::vector<s3::S3MetaPair>& pairs, const CMediaRecord& record) {
    const std::unique_ptr<CExifInfo> exif = CExifInfo::Load(record.path.c_str(), nullptr);
    if (!exif) return;
    AddIfPresent(pairs, "9afoc", exif->GetTagText(kExifTagFocalLength));
    AddIfPresent(pairs, "9ape", exif->GetTagText(kTagApertureValue));
    char text[kExifItemTextSize];
    // The buffer is shared by the camera name, the CCD width and the computed 35 mm value, so each
    // has to be copied into its pair before the next call overwrites it.
    if (exif->GetItemText(kCameraItem, 0, text, sizeof text))
        pairs.push_back({"9cam", s3::PercentEncodeNonAscii(text)});
    const int pixels = std::max<int>(record.width, record.height);
    const bool haveCcd = exif->GetCcdWidthText(pixels, text, sizeof text) != 0;
    if (haveCcd) AddIfPresent(pairs, "9ccd", text);
    // The file's own tag wins: a text of 28 is sent as 28mm. The computed value is tried just when
    // that tag is missing or empty and a CCD width was found.
    if (const char* film = exif->GetTagText(kTagFocalLengthIn35mm); film && *film)
        AddIfPresent(pairs, "9eq35", film, "mm");
    else if (haveCcd && exif->Get35mmEquivalentText(text, sizeof text))
        AddIfPresent(pairs, "9eq35", text);
    AddIfPresent(pairs, "9expt", exif->GetTagText(kTagExposureTime));
    AddIfPresent(pairs, "9fla", exif->GetTagText(kTagFlash));
    AddIfPresent(pairs, "9iso", exif->GetTagText(kTagIsoSpeed));
    AddIfPresent(pairs, "9shut", exif->GetTagText(kTagShutterSpeedValue));
}

}  // namespace

std::vector<s3::S3MetaPair> BuildObjectMetadata(const CMediaRecord& record) {
    std::vector<s3::S3MetaPair> pairs;
    pairs.push_back({"0", layout::UploadNameMetadata(record.path)});
    if (record.mediaType == 1) {
        const MediaAVAttributes& av = record.av;
        char fps[32];
        // Two decimals are kept: 29.97003 is sent as 29.97.
        std::snprintf(fps, sizeof fps, "%.2lf", av.fps);
        pairs.push_back({"1", std::to_string(av.audioBitrate)});
        pairs.push_back({"2", std::to_string(av.audioBits)});
        pairs.push_back({"3", std::to_string(av.audioChannels)});
        pairs.push_back({"4", std::to_string(av.audioCodecId)});
        pairs.push_back({"5", std::to_string(av.audioFreq)});
        pairs.push_back({"6", std::to_string(av.audioLayout)});
        pairs.push_back({"7", fps});
        pairs.push_back({"8", std::to_string(av.videoCodecId)});
        return pairs;
    }
    // Key 1 is the depth here but the audio bitrate for a video, so a reader has to know the media
    // type first.
    pairs.push_back({"1", std::to_string(record.depth)});
    if (record.fileType == kJpegFileType) AddCameraFacts(pairs, record);
    return pairs;
}

}  // namespace cloud
