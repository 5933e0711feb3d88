// thumbdb.Tbl_Thumb: the stored thumbnails and colour signature of each local medium, as blob text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/db/MediaRecord.h"
#include "core/db/Table.h"

// A whole Tbl_Thumb row as encoded text: Thumbnail, big_thumbnail, Avgl. A holder is present when it is
// not empty.
struct ThumbnailBlobs {
    CppSQLite3Blob small;
    CppSQLite3Blob large;
    CppSQLite3Blob signature;
};

class CDDrawDisplay;
class CImgBlock;

class CThumbTable : public CTable {
  public:
    enum Kind { kMediaThumbs = 0, kSceneThumbs = 1 };

    CThumbTable(CppSQLite3DB* db, CLibraryContext* library = nullptr, Kind kind = kMediaThumbs)
        : CTable(db, "thumbdb.Tbl_Thumb", library), m_kind(kind) {}

    BOOL Create() override;

    // Decodes a medium's stored thumbnail (the small one when the box fits it and it was made, else the large
    // one) into a new block fitted into width x height at bitsPerPixel (a side below 1: the thumbnail's own
    // size), on the display when one is given. db: another connection to the same library, null for the
    // table's own. Null when the medium has no thumbnail or its bytes do not decode. Defined beside the JPEG
    // reader (media/items/MediaDbImport.cpp).
    std::unique_ptr<CImgBlock> LoadThumbnailImage(std::int64_t mediaId, int width, int height,
                                                  BOOL preferLarge, int bitsPerPixel, int mode,
                                                  CDDrawDisplay* display, CppSQLite3DB* db);
    BOOL Exists() override;

    // The new Thumb_id, 0 when the large thumbnail is missing or nothing was written.
    virtual std::int64_t InsertItemThumbnails(ThumbnailBlobs& blobs);
    virtual std::int64_t InsertThumbnails(const MediaThumbnails& thumbnails);
    // Rewrites a row; without a small thumbnail the stored one stays. 1 when a row changed.
    BOOL UpdateThumbnails(const MediaThumbnails& thumbnails, std::int64_t thumbId);

    // Fills the holders with the row's encoded columns (a NULL column leaves its holder empty).
    BOOL LoadThumbnailBlobs(std::int64_t thumbId, ThumbnailBlobs* blobs);
    // The decoded bytes of a medium's small or large thumbnail (of a scene for the scene kind); false when
    // the medium, its row or the column is missing. db: another connection to the same library (a worker's),
    // null for the table's own.
    bool LoadThumbnailBlob(std::int64_t mediaId, std::vector<BYTE>& bytes, BOOL small,
                           CppSQLite3DB* db = nullptr);
    // Whether a request for a picture of width x height is served by the small thumbnail first.
    static bool PrefersSmall(int width, int height, BOOL preferLarge);
    // The thumbnail bytes to decode for a picture of width x height: the small one when the box fits it and
    // it was made, else the large one. False when the medium has no thumbnail.
    bool LoadThumbnailForBox(std::int64_t mediaId, int width, int height, BOOL preferLarge,
                             std::vector<BYTE>& bytes, CppSQLite3DB* db = nullptr);
    // Stops at the first failure.
    BOOL DeleteSceneThumbnails(const std::vector<std::int64_t>* thumbIds);

    // Media rows may point at thumbnail rows that are gone (thumbdb was lost and made anew): new rows must
    // never take those ids, or a medium would show, and on deletion remove, another's thumbnail. Reads the
    // highest id the media rows use; new rows get ids above it.
    void KeepIdsOfMediaRows();
    // The media whose thumbnail row is missing, by media id.
    std::vector<std::int64_t> MediaWithoutThumbnails();

    // The 24 bytes stored in Avgl: three doubles, little-endian.
    static std::array<BYTE, 24> SignatureBytes(const double (&signature)[3]);

  private:
    const char* RowTable() const { return m_kind == kSceneThumbs ? "Tbl_SceneThumb" : "Tbl_Thumb"; }

    Kind m_kind;
    // New Thumb_ids are above this (0: SQLite's own choice, the highest stored + 1, is safe).
    std::int64_t m_idsAbove = 0;
};
