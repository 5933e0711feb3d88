// Tbl_Media of the cloud library (webdb): one row per medium kept in cloud storage, with its object key,
// the number of objects its content was cut into and the few attributes the cloud views show.
#pragma once

#include <cstdint>
#include <string>

#include "core/db/MediaTable.h"

// A medium as the cloud library code hands it over for insertion.
struct WebMediaInfo {
    static constexpr size_t kMaxKey = 83;  // an object key fits 84 bytes with its terminator

    std::int64_t mediaId = 0;  // out: the new row's id
    std::string key;           // stored form (see CWebMediaTable)
    int numb = 0;
    int metaNumb = 0;
    int mediaType = 0;  // 0 photo, 1 video
    std::int64_t placeId = 0;
    std::string title;  // at most CMediaRecord::kMaxTitle bytes are stored
    int fileType = 0;
    std::int64_t size = 0;
    std::int64_t pictureTime = 0;
    int duration = 0;  // videos
    WORD width = 0;
    WORD height = 0;
    int status = 0;
};

class CWebMediaTable : public CMediaTable {
  public:
    // Status bits telling that the stored key lacks its "a/" or "u/" prefix.
    static constexpr int kElidedA = 0x10;
    static constexpr int kElidedU = 0x20;

    CWebMediaTable(CppSQLite3DB* db, CLibraryContext* library) : CMediaTable(db, library, "Tbl_Media") {}

    // The cloud Tbl_Media has no side tables of its own.
    BOOL Create() override;
    BOOL LoadMediaItem(CMediaRecord* record) override;
    BOOL DeleteMedia(std::int64_t mediaId) override;
    // thumbIds is not used: cloud thumbnails are kept by media id.
    BOOL DeleteMediaList(const IdList* mediaIds, const IdList* thumbIds) override;
    // By object key in its stored form.
    std::int64_t FindMedia(const char* key) override;
    BOOL GetDisplayName(std::int64_t mediaId, std::string& outName) override;
    std::int64_t TotalFileSize() override;
    BOOL GetDimensions(std::int64_t mediaId, int* width, int* height) override;

    // 1 and the new id in the record; photos and videos only.
    BOOL InsertMedia(WebMediaInfo* info);
    BOOL UpdateFileInfo(const CMediaRecord* record);
    // mode 1: the key lacks "a/", mode 2: it lacks "u/", other: it is the full key.
    BOOL SetObjectKey(std::int64_t mediaId, const char* key, int numb, BYTE mode);
    // The full object key (elided prefix put back), at most WebMediaInfo::kMaxKey bytes.
    BOOL GetObjectKey(std::int64_t mediaId, std::string& key, int* numb = nullptr);
    BOOL GetObjectKeyAndSize(std::int64_t mediaId, std::string& key, int* numb, std::int64_t* size);
    int GetMetaNumb(std::int64_t mediaId);
    // Deletes the rows whose key has no "x/" prefix; the number deleted, -1 on a database error.
    int DeleteUnprefixedMedia();

    // The full key of a stored key and its status bits ("a/" wins over "u/").
    static std::string FullObjectKey(const char* stored, int status);
};
