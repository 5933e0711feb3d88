// thumbdb.Tbl_Thumb: the stored thumbnails and colour signature of each local medium, as blob text.
#pragma once

#include <array>
#include <cstdint>

#include "core/db/MediaRecord.h"
#include "core/db/Table.h"

// A whole Tbl_Thumb row as encoded text: Thumbnail, big_thumbnail, Avgl. A holder is present when it is
// not empty.
struct ThumbnailBlobs {
    CppSQLite3Blob small;
    CppSQLite3Blob large;
    CppSQLite3Blob signature;
};

class CThumbTable : public CTable {
  public:
    enum Kind { kMediaThumbs = 0, kSceneThumbs = 1 };

    CThumbTable(CppSQLite3DB* db, CLibraryContext* library = nullptr, Kind kind = kMediaThumbs)
        : CTable(db, "thumbdb.Tbl_Thumb", library), m_kind(kind) {}

    BOOL Create() override;
    BOOL Exists() override;

    // The new Thumb_id, 0 when the large thumbnail is missing or nothing was written.
    virtual std::int64_t InsertItemThumbnails(ThumbnailBlobs& blobs);
    virtual std::int64_t InsertThumbnails(const MediaThumbnails& thumbnails);
    // Rewrites a row; without a small thumbnail the stored one stays. 1 when a row changed.
    BOOL UpdateThumbnails(const MediaThumbnails& thumbnails, std::int64_t thumbId);

    // The 24 bytes stored in Avgl: three doubles, little-endian.
    static std::array<BYTE, 24> SignatureBytes(const double (&signature)[3]);

  private:
    const char* RowTable() const { return m_kind == kSceneThumbs ? "Tbl_SceneThumb" : "Tbl_Thumb"; }

    Kind m_kind;
};
