#include "core/db/ThumbTable.h"

#include <bit>

#include "core/db/Schema.h"

BOOL CThumbTable::Create() {
    return CreateUnlessExists({schema::kCreateThumb});
}

BOOL CThumbTable::Exists() {
    return DbGuard<BOOL>(FALSE, [&] {
        return m_db->QueryInt(
                   "select count(*) from thumbdb.sqlite_master where type='table' and "
                   "name='Tbl_Thumb'") > 0
                   ? TRUE
                   : FALSE;
    });
}

std::array<BYTE, 24> CThumbTable::SignatureBytes(const double (&signature)[3]) {
    std::array<BYTE, 24> bytes{};
    for (int i = 0; i < 3; ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(signature[i]);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + b] = static_cast<BYTE>(bits >> (8 * b));
    }
    return bytes;
}

namespace {

void Fill(CppSQLite3Blob& blob, std::span<const BYTE> bytes) {
    blob.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

std::int64_t CThumbTable::InsertItemThumbnails(ThumbnailBlobs& blobs) {
    if (blobs.large.IsEmpty() && blobs.small.IsEmpty()) return 0;
    return DbGuard<std::int64_t>(0, [&] {
        CppSQLite3Format sql;
        // The literals are what %Q makes of each encoded text (NULL for an empty holder).
        if (!blobs.small.IsEmpty()) {
            sql.Format("insert into %s(Thumbnail,big_thumbnail,Avgl) values(%s,%s,%s);", RowTable(),
                       blobs.small.QuotedText().c_str(), blobs.large.QuotedText().c_str(),
                       blobs.signature.QuotedText().c_str());
        } else {
            sql.Format("insert into %s(big_thumbnail,Avgl) values(%s,%s);", RowTable(),
                       blobs.large.QuotedText().c_str(), blobs.signature.QuotedText().c_str());
        }
        if (m_db->Execute(sql) <= 0) return std::int64_t{0};
        return m_db->LastInsertId();
    });
}

std::int64_t CThumbTable::InsertThumbnails(const MediaThumbnails& thumbnails) {
    if (thumbnails.large.empty()) return 0;
    return DbGuard<std::int64_t>(0, [&] {
        ThumbnailBlobs blobs;
        Fill(blobs.large, thumbnails.large);
        const auto signature = SignatureBytes(thumbnails.signature);
        Fill(blobs.signature, signature);
        if (!thumbnails.small.empty()) Fill(blobs.small, thumbnails.small);
        return InsertItemThumbnails(blobs);
    });
}

BOOL CThumbTable::UpdateThumbnails(const MediaThumbnails& thumbnails, std::int64_t thumbId) {
    if (thumbnails.large.empty() || thumbId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        ThumbnailBlobs blobs;
        Fill(blobs.large, thumbnails.large);
        const auto signature = SignatureBytes(thumbnails.signature);
        Fill(blobs.signature, signature);
        CppSQLite3Format sql;
        if (!thumbnails.small.empty()) {
            Fill(blobs.small, thumbnails.small);
            sql.Format("update %s set Thumbnail=%s,big_thumbnail=%s,Avgl=%s where Thumb_id=%lld;", RowTable(),
                       blobs.small.QuotedText().c_str(), blobs.large.QuotedText().c_str(),
                       blobs.signature.QuotedText().c_str(), thumbId);
        } else {
            sql.Format("update %s set big_thumbnail=%s,Avgl=%s where Thumb_id=%lld;", RowTable(),
                       blobs.large.QuotedText().c_str(), blobs.signature.QuotedText().c_str(), thumbId);
        }
        return m_db->Execute(sql) > 0 ? TRUE : FALSE;
    });
}
