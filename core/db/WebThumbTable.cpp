/*
 * Stores cloud thumbnails as encoded blob text, one row per media id, and decodes them again on
 * loading. SaveThumbnail is the entry for new bytes and hands over to UpdateThumbnail when the
 * medium already has a row. CWebMediaTable calls the two deletes after its own rows are gone, so
 * they accept ids that have no thumbnail.
 */
#include "core/db/WebThumbTable.h"

#include "core/db/LibraryContext.h"
#include "core/db/Schema.h"

BOOL CWebThumbTable::Create() {
    return CreateUnlessExists({schema::kCreateWebThumb, schema::kWebThumbIndex});
}

BOOL CWebThumbTable::SaveThumbnail(std::int64_t mediaId, std::span<const BYTE> bytes) {
    if (mediaId <= 0 || bytes.empty()) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // The query is a temporary that is destroyed at the end of this statement, so it is no
        // longer open when the update or insert runs.
        const bool exists =
            !m_db->Query(sql.Format("select media_id from Tbl_WebThumb where media_id=%lld;", mediaId))
                 .AtEnd();
        if (exists) return UpdateThumbnail(mediaId, bytes);
        CppSQLite3Blob blob;
        blob.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
        // The values are given by position, so the table's columns must stay in the order media
        // id, thumbnail.
        return m_db->Execute(
                   sql.Format("insert into Tbl_WebThumb values(%lld,%Q);", mediaId, blob.EncodedText())) > 0
                   ? TRUE
                   : FALSE;
    });
}

BOOL CWebThumbTable::UpdateThumbnail(std::int64_t mediaId, std::span<const BYTE> bytes) {
    if (mediaId <= 0 || bytes.empty()) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Blob blob;
        blob.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
        CppSQLite3Format sql;
        // FALSE also when the medium has no row; nothing is inserted here.
        return m_db->Execute(sql.Format("update Tbl_WebThumb set thumbnail=%Q where media_id=%lld;",
                                        blob.EncodedText(), mediaId)) > 0
                   ? TRUE
                   : FALSE;
    });
}

bool CWebThumbTable::LoadThumbnailBytes(std::int64_t mediaId, std::vector<BYTE>& bytes) {
    bytes.clear();
    if (mediaId <= 0) return false;
    return DbGuard(false, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select thumbnail from Tbl_WebThumb where media_id=%lld;", mediaId));
        if (q.AtEnd() || q.ColumnIsNull(0)) return false;
        CppSQLite3Blob blob;
        blob.SetEncodedText(q.ColumnText(0));
        const BYTE* data = blob.Bytes();  // decodes; the count is known afterwards
        bytes.assign(data, data + blob.ByteCount());
        return true;
    });
}

BOOL CWebThumbTable::DeleteThumbnail(std::int64_t mediaId) {
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // TRUE means that the statement ran, not that a row existed.
        m_db->Execute(sql.Format("delete from Tbl_WebThumb where media_id=%lld;", mediaId));
        return TRUE;
    });
}

BOOL CWebThumbTable::DeleteThumbnails(const std::vector<std::int64_t>* mediaIds) {
    if (!mediaIds) return FALSE;
    CTransactionScope transaction(m_library, m_db);
    if (!transaction.Ok()) return FALSE;
    const bool ok = DbGuard(false, [&] {
        CppSQLite3Format sql;
        // The first database error ends the loop, and Finish then receives false for the whole
        // list.
        for (const std::int64_t id : *mediaIds)
            m_db->Execute(sql.Format("delete from Tbl_WebThumb where media_id=%lld;", id));
        return true;
    });
    return transaction.Finish(ok);
}
