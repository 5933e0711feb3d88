// The values the library keeps for one medium, as the table classes read and write them. The media objects
// of the picture and video code derive from this record and add decoding and thumbnail making.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/Types.h"

// Facts of a video's streams (Tbl_AVAttrib).
struct MediaAVAttributes {
    int startTime = 0;
    int duration = 0;
    int duration2 = 0;  // second duration field; LoadAVAttrib fills both
    int keyframeTime = 0;
    double fps = 0.0;
    int videoCodecId = 0;
    int audioCodecId = 0;
    int audioFreq = 0;
    int audioChannels = 0;
    int audioBits = 0;
    int audioBitrate = 0;
    std::int64_t audioLayout = 0;
};

class CMediaRecord {
  public:
    static constexpr double kNoCoordinate = 360.0;
    static constexpr size_t kMaxTitle = 200;

    CMediaRecord() = default;
    explicit CMediaRecord(std::string filePath) : path(std::move(filePath)) {}
    virtual ~CMediaRecord() = default;

    // Copies what identifies and describes the file; picture time, import time, status, the second value
    // and the coordinates stay.
    void CopyFrom(const CMediaRecord* other);

    std::int64_t mediaId = 0;
    std::int32_t firstValue = 0;
    int mediaType = 255;  // 0 picture, 1 video, 255 not set
    int fileType = -1;
    int status = 0;
    std::int32_t secondValue = 0;
    std::int64_t fileSize = 0;
    std::int64_t createTime = 0;  // FILETIME, local time
    std::int64_t modifyTime = 0;  // FILETIME, local time
    std::int64_t pictureTime = 0;
    std::int64_t importTime = 0;
    double longitude = kNoCoordinate;
    double latitude = kNoCoordinate;
    double thirdCoordinate = kNoCoordinate;
    MediaAVAttributes av;
    WORD width = 0;
    WORD height = 0;
    int depth = 0;
    int sceneId = 0;      // the video scene the record stands for; 0 for the whole medium
    int sceneStatus = 0;  // status of that scene
    std::string path;     // full path of the file
    std::string title;    // at most kMaxTitle bytes; empty means none
};

// What the thumbnail table stores for a medium: the JPEG thumbnails and the colour signature. The small
// thumbnail is empty when the picture fits the small box.
struct MediaThumbnails {
    std::span<const BYTE> small;
    std::span<const BYTE> large;
    double signature[3] = {0.0, 0.0, 0.0};
};

// Cuts a text to at most maxBytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string_view text, size_t maxBytes);
