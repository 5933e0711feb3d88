/*
 * Stores thumbnails as encoded text and reads them back by thumbnail id, or through the media or
 * scene row that points to them. Writers fill a ThumbnailBlobs, BindEncoded binds its three parts
 * to fixed parameter numbers, and the statement comes from the connection's cache. Readers pick
 * the small or the large picture and decode it. KeepIdsOfMediaRows sets m_idsAbove, which the
 * insert consults, so it has to run before inserts whose ids must stay clear of those that media
 * rows still name.
 */
#include "core/db/ThumbTable.h"

#include <bit>

#include "core/db/Schema.h"

BOOL CThumbTable::Create() {
    // The check made before creating goes through the Exists below, so it looks in thumbdb.
    return CreateUnlessExists({schema::kCreateThumb});
}

BOOL CThumbTable::Exists() {
    // An unqualified sqlite_master would list the main database's tables only. A failing query
    // counts as a missing table.
    return DbGuard<BOOL>(FALSE, [&] {
        return m_db->QueryInt(
                   "select count(*) from thumbdb.sqlite_master where type='table' and "
                   "name='Tbl_Thumb'") > 0
                   ? TRUE
                   : FALSE;
    });
}

// The bits are shifted out lowest byte first, so the result does not depend on the machine's byte
// order. 1.0 has the bits 0x3FF0000000000000 and becomes six zero bytes, then F0 and 3F; value i
// starts at byte 8 * i.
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

// ?1 the small thumbnail, ?2 the large one, ?3 the signature, each as its encoded text (NULL when empty);
// a statement that leaves one out still numbers the others so.
void BindEncoded(CppSQLite3Statement& statement, ThumbnailBlobs& blobs) {
    CppSQLite3Blob* holders[] = {&blobs.small, &blobs.large, &blobs.signature};
    for (int i = 0; i < 3; ++i) {
        // An empty part is bound as NULL and not skipped, so a reused statement carries nothing
        // over from an earlier row. Binding ?1 is valid even where the text lacks it, because
        // SQLite counts parameters up to the highest number used.
        const char* text = holders[i]->IsEmpty() ? nullptr : holders[i]->EncodedText();
        statement.BindText(i + 1, text, text ? holders[i]->EncodedLength() : 0);
    }
}

}  // namespace

std::int64_t CThumbTable::InsertItemThumbnails(ThumbnailBlobs& blobs) {
    if (blobs.large.IsEmpty() && blobs.small.IsEmpty()) return 0;
    return DbGuard<std::int64_t>(0, [&] {
        // The encoded texts are bound, not copied into SQL text; the statement is kept by the connection.
        CppSQLite3Format sql;
        // With m_idsAbove 50 and a highest stored id of 20 the new row gets 51; the next insert
        // finds 51 in the table and gives 52.
        if (m_idsAbove > 0) {
            sql.Format(
                "insert into %Q(Thumb_id,Thumbnail,big_thumbnail,Avgl) values(max(?4,(select "
                "ifnull(max(Thumb_id),0) from %Q))+1,?1,?2,?3);",
                RowTable(), RowTable());
        } else if (!blobs.small.IsEmpty()) {
            sql.Format("insert into %Q(Thumbnail,big_thumbnail,Avgl) values(?1,?2,?3);", RowTable());
        } else {
            // The small column is left out and takes its default.
            sql.Format("insert into %Q(big_thumbnail,Avgl) values(?2,?3);", RowTable());
        }
        CppSQLite3Statement insert = m_db->Cached(sql);
        BindEncoded(insert, blobs);
        if (m_idsAbove > 0) insert.Bind(4, m_idsAbove);
        if (insert.Execute() <= 0) return std::int64_t{0};
        // Read at once, before another insert on this connection replaces it.
        return m_db->LastInsertId();
    });
}

std::int64_t CThumbTable::InsertThumbnails(const MediaThumbnails& thumbnails) {
    // The large picture is required here, while InsertItemThumbnails accepts either one alone.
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
            sql.Format("update %Q set Thumbnail=?1,big_thumbnail=?2,Avgl=?3 where Thumb_id=?4;", RowTable());
        } else {
            // The numbers stay the same without ?1, so BindEncoded and the id at ?4 serve both
            // forms; the Thumbnail column is not written.
            sql.Format("update %Q set big_thumbnail=?2,Avgl=?3 where Thumb_id=?4;", RowTable());
        }
        CppSQLite3Statement update = m_db->Cached(sql);
        BindEncoded(update, blobs);
        update.Bind(4, thumbId);
        // FALSE when no row has the id; none is inserted.
        return update.Execute() > 0 ? TRUE : FALSE;
    });
}

BOOL CThumbTable::LoadThumbnailBlobs(std::int64_t thumbId, ThumbnailBlobs* blobs) {
    if (thumbId <= 0 || !blobs) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format(
            "select Thumbnail,big_thumbnail,Avgl from %Q where Thumb_id=%lld;", RowTable(), thumbId));
        if (q.AtEnd()) return FALSE;
        CppSQLite3Blob* holders[] = {&blobs->small, &blobs->large, &blobs->signature};
        for (int column = 0; column < 3; ++column) {
            // Cleared first, so a NULL column gives an empty blob and not the caller's old
            // content. When the row is missing, the blobs are not touched at all.
            holders[column]->Clear();
            if (const char* text = q.ColumnText(column)) holders[column]->SetEncodedText(text);
        }
        return TRUE;
    });
}

bool CThumbTable::LoadThumbnailBlob(std::int64_t mediaId, std::vector<BYTE>& bytes, BOOL small,
                                    CppSQLite3DB* db) {
    bytes.clear();
    CppSQLite3DB* connection = db ? db : m_db;
    return DbGuard(false, [&] {
        CppSQLite3Format sql;
        // One of two fixed names, put in with %s because %Q would quote it as a string value.
        const char* column = small ? "Thumbnail" : "big_thumbnail";
        // For scene thumbnails mediaId is a scene id, looked up in Tbl_Scene.
        if (m_kind == kSceneThumbs) {
            sql.Format(
                "select a.%s from Tbl_SceneThumb a, Tbl_Scene b where b.scene_id=%d and a.Thumb_id = "
                "b.thumb_id;",
                column, static_cast<int>(mediaId));
        } else {
            sql.Format(
                "select a.%s from Tbl_Thumb a, Tbl_Media b where b.media_id=%lld and a.Thumb_id = "
                "b.Thumb_id;",
                column, mediaId);
        }
        CppSQLite3Query q = connection->Query(sql);
        if (q.AtEnd() || q.ColumnIsNull(0)) return false;
        CppSQLite3Blob blob;
        blob.SetEncodedText(q.ColumnText(0));
        const BYTE* data = blob.Bytes();  // decodes; the count is known afterwards
        bytes.assign(data, data + blob.ByteCount());
        return true;
    });
}

// A side of 0 sets no bound. Boxes of 128 x 128 and 0 x 100 take the small picture, 129 x 50 the
// large one, and for 0 x 0 preferLarge decides.
bool CThumbTable::PrefersSmall(int width, int height, BOOL preferLarge) {
    constexpr int kSmallBox = 128;
    if (width != 0) return width <= kSmallBox && height <= kSmallBox;
    if (height != 0) return height <= kSmallBox;
    return !preferLarge;
}

bool CThumbTable::LoadThumbnailForBox(std::int64_t mediaId, int width, int height, BOOL preferLarge,
                                      std::vector<BYTE>& bytes, CppSQLite3DB* db) {
    if (PrefersSmall(width, height, preferLarge)) {
        CppSQLite3DB* connection = db ? db : m_db;
        // No row at all: nothing to fall back to. A NULL small column: the picture fitted the small box.
        const bool hasRow = DbGuard(false, [&] {
            CppSQLite3Format sql;
            return !connection
                        ->Query(
                            sql.Format(m_kind == kSceneThumbs
                                           ? "select 1 from Tbl_SceneThumb a, Tbl_Scene b where "
                                             "b.scene_id=%lld and a.Thumb_id = b.thumb_id;"
                                           : "select 1 from Tbl_Thumb a, Tbl_Media b where b.media_id=%lld "
                                             "and a.Thumb_id = b.Thumb_id;",
                                       mediaId))
                        .AtEnd();
        });
        if (!hasRow) return false;
        if (LoadThumbnailBlob(mediaId, bytes, TRUE, db)) return true;
    }
    // Reached when the box wants the large picture or the small one could not be loaded; there is
    // no step back from large to small.
    return LoadThumbnailBlob(mediaId, bytes, FALSE, db);
}

BOOL CThumbTable::DeleteSceneThumbnails(const std::vector<std::int64_t>* thumbIds) {
    if (!thumbIds) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // Each id is a statement of its own and no transaction is opened here: a failure stops the
        // loop, and earlier deletions stay unless a transaction of the caller undoes them. An id
        // without a row is no failure.
        for (const std::int64_t id : *thumbIds)
            m_db->Execute(sql.Format("delete from Tbl_SceneThumb where Thumb_id=%lld;", id));
        return TRUE;
    });
}

void CThumbTable::KeepIdsOfMediaRows() {
    if (m_kind != kMediaThumbs) return;
    DbGuard(false, [&] {
        // With 120 as the highest id in media rows and 90 in Tbl_Thumb, new ids start at 121, so a
        // new thumbnail cannot turn up under a media row whose own is gone. With 90 and 120 the
        // value is 0 and the insert leaves the numbering to SQLite. When a query fails, m_idsAbove
        // keeps its former value.
        const std::int64_t used = m_db->QueryInt64("select ifnull(max(thumb_id),0) from Tbl_Media;");
        const std::int64_t stored = m_db->QueryInt64("select ifnull(max(Thumb_id),0) from Tbl_Thumb;");
        m_idsAbove = used > stored ? used : 0;
        return true;
    });
}

std::vector<std::int64_t> CThumbTable::MediaWithoutThumbnails() {
    std::vector<std::int64_t> ids;
    if (m_kind != kMediaThumbs) return ids;
    DbGuard(false, [&] {
        // A thumb_id of 0 or NULL fails the first test, so the list holds just the media that name
        // a thumbnail which is not there.
        CppSQLite3Query q = m_db->Query(
            "select media_id from Tbl_Media m where thumb_id>0 and not exists (select 1 from Tbl_Thumb t "
            "where "
            "t.Thumb_id=m.thumb_id) order by media_id;");
        for (; !q.AtEnd(); q.Advance())
            ids.push_back(q.ColumnInt64(0));
        return true;
    });
    // The guard's result is not used, so after a failure this holds the ids read until then.
    return ids;
}
