// Tbl_WebThumb of webthumbdb: the cache of cloud thumbnails (JPEG bytes as fetched from cloud storage, in
// blob text) while the cloud library is open, one row per web media id.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/db/Table.h"

class CWebThumbTable : public CTable {
  public:
    CWebThumbTable(CppSQLite3DB* db, CLibraryContext* library = nullptr)
        : CTable(db, "Tbl_WebThumb", library) {}

    BOOL Create() override;

    // Updates the medium's row when it has one, else inserts one.
    BOOL SaveThumbnail(std::int64_t mediaId, std::span<const BYTE> bytes);
    BOOL UpdateThumbnail(std::int64_t mediaId, std::span<const BYTE> bytes);
    // The stored bytes; false when there is no row or the column is NULL. The JPEG decode of these bytes
    // into a picture belongs to the picture code.
    bool LoadThumbnailBytes(std::int64_t mediaId, std::vector<BYTE>& bytes);
    BOOL DeleteThumbnail(std::int64_t mediaId);
    // In one transaction (unless the caller holds one).
    BOOL DeleteThumbnails(const std::vector<std::int64_t>* mediaIds);
};
