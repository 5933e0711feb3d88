/*
 * Reads and writes the cloud library's media rows, with queries and updates run inside DbGuard,
 * which turns a database error into the method's failure value. A key may be stored without its
 * "a/" or "u/" prefix, which a status bit then records; FullObjectKey joins the two for the key
 * getters, so key and status belong together. The meaning of meta1 and meta2 depends on
 * media_type: InsertMedia encodes them, and LoadMediaItem and GetDimensions decode them by the
 * same rule. DeleteMedia and DeleteMediaList remove the rows first and the cached thumbnails, kept
 * by media id, afterwards.
 */
#include "core/db/WebMediaTable.h"

#include "core/db/LibraryContext.h"
#include "core/db/Schema.h"
#include "core/db/WebThumbTable.h"
#include "platform/base/FileTime.h"

namespace {

// Local time in FILETIME ticks of 100 ns, used as the import time of a new row. The high half is
// widened to 64 bits before the shift, because shifting a 32-bit value by 32 is undefined.
std::int64_t LocalFileTimeNow() {
    FILETIME now{}, local{};
    GetSystemTimeAsFileTime(&now);
    FileTimeToLocalFileTime(&now, &local);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(local.dwHighDateTime) << 32) |
                                     local.dwLowDateTime);
}

}  // namespace

// The table statement stands first because the trigger and indexes need the table. Indexes are
// listed one by one, so one added to the schema array is created only when it is also named here.
BOOL CWebMediaTable::Create() {
    const auto& index = schema::kWebMediaIndexes;
    return CreateUnlessExists({schema::kCreateWebMedia, schema::kWebMediaDeleteTrigger, index[0], index[1],
                               index[2], index[3], index[4], index[5], index[6], index[7]});
}

// The prefix goes on before the cut, so the limit of 83 bytes covers the whole key. Stored "x/1"
// with status 0x10 gives "a/x/1", and with neither bit set it stays "x/1". A null stored key
// counts as empty.
std::string CWebMediaTable::FullObjectKey(const char* stored, int status) {
    std::string key = (status & kElidedA) ? "a/" : (status & kElidedU) ? "u/" : "";
    key += stored ? stored : "";
    return CutUtf8(key, WebMediaInfo::kMaxKey);
}

// The key is written exactly as given, so info->status must already carry the bit for a prefix
// left out of it. Types other than photo and video are refused before any SQL runs.
BOOL CWebMediaTable::InsertMedia(WebMediaInfo* info) {
    if (!info) return FALSE;
    int meta1 = 0, meta2 = 0;
    if (info->mediaType == 0) {
        meta1 = info->width;
        meta2 = info->height;
    } else if (info->mediaType == 1) {
        // A video needs meta2 for its duration, so both sides share meta1: 1920 x 1080 becomes
        // 1080 * 65536 + 1920 = 70780800.
        meta1 = (static_cast<int>(info->height) << 16) | info->width;
        meta2 = info->duration;
    } else {
        return FALSE;
    }
    const std::string title = CutUtf8(info->title, CMediaRecord::kMaxTitle);
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        sql.Format(
            "insert into Tbl_Media(media_type,file_type,key,numb,place_id,title,size,picturetime,importtime,"
            "meta1,meta2,metanumb,status) values(%d,%d,%Q,%d,%lld,%Q,%lld,%lld,%lld,%d,%d,%d,%d);",
            info->mediaType, info->fileType, info->key.c_str(), info->numb, info->placeId, title.c_str(),
            info->size, info->pictureTime, LocalFileTimeNow(), meta1, meta2, info->metaNumb, info->status);
        if (m_db->Execute(sql) <= 0) return FALSE;
        // Read straight after the insert, since a later insert on this connection would replace
        // the value. On failure info->mediaId keeps what it held.
        info->mediaId = m_db->LastInsertId();
        return TRUE;
    });
}

BOOL CWebMediaTable::UpdateFileInfo(const CMediaRecord* record) {
    if (!record || record->mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        sql.Format("update Tbl_Media set file_type=%d,size=%lld,meta1=%d,meta2=%d where media_id=%lld;",
                   record->fileType, record->fileSize, static_cast<int>(record->width),
                   static_cast<int>(record->height), record->mediaId);
        return m_db->Execute(sql) > 0 ? TRUE : FALSE;
    });
}

BOOL CWebMediaTable::SetObjectKey(std::int64_t mediaId, const char* key, int numb, BYTE mode) {
    if (mediaId <= 0 || !key) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // The bit is set by SQLite within the same update that writes the key, so the row's other
        // status bits survive without a separate read.
        if (mode == 1 || mode == 2) {
            sql.Format("update Tbl_Media set key=%Q,numb=%d,status=status|%d where media_id=%lld;", key, numb,
                       mode == 1 ? kElidedA : kElidedU, mediaId);
        } else {
            // A full key clears both prefix bits and keeps the others: status 0x13 becomes 0x03.
            sql.Format("update Tbl_Media set key=%Q,numb=%d,status=status&%d where media_id=%lld;", key, numb,
                       ~(kElidedA | kElidedU), mediaId);
        }
        return m_db->Execute(sql) > 0 ? TRUE : FALSE;
    });
}

BOOL CWebMediaTable::GetObjectKey(std::int64_t mediaId, std::string& key, int* numb) {
    key.clear();
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // numb is selected last and only when asked for, so key and status have the same column
        // numbers in both forms of the query. When no row is found, *numb is left unchanged.
        CppSQLite3Query q = m_db->Query(
            numb ? sql.Format("select key,status,numb from Tbl_Media where media_id=%lld;", mediaId)
                 : sql.Format("select key,status from Tbl_Media where media_id=%lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        key = FullObjectKey(q.ColumnText(0), q.ColumnInt(1, 0));
        if (numb) *numb = q.ColumnInt(2, 0);
        return TRUE;
    });
}

BOOL CWebMediaTable::GetObjectKeyAndSize(std::int64_t mediaId, std::string& key, int* numb,
                                         std::int64_t* size) {
    key.clear();
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // size is selected even when the caller passes no pointer for it, which keeps status at
        // column 2 and numb at column 3.
        CppSQLite3Query q = m_db->Query(
            numb ? sql.Format("select key,size,status,numb from Tbl_Media where media_id=%lld;", mediaId)
                 : sql.Format("select key,size,status from Tbl_Media where media_id=%lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        key = FullObjectKey(q.ColumnText(0), q.ColumnInt(2, 0));
        if (numb) *numb = q.ColumnInt(3, 0);
        if (size) *size = q.ColumnInt64(1);
        return TRUE;
    });
}

int CWebMediaTable::GetMetaNumb(std::int64_t mediaId) {
    if (mediaId <= 0) return 0;
    return DbGuard(0, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select metanumb from Tbl_Media where media_id=%lld;", mediaId));
        // A missing row, a bad id and a database error all give 0, the same as a medium with no
        // metadata items.
        return q.AtEnd() ? 0 : q.ColumnInt(0, 0);
    });
}

int CWebMediaTable::DeleteUnprefixedMedia() {
    return DbGuard(-1, [&] {
        EnsureEventMediaTable();  // named by the delete trigger
        // In LIKE, "_" stands for exactly one character: "a/1" stays, while "12/x" and an empty
        // key are deleted. A NULL key makes the test NULL, so that row stays too.
        return m_db->Execute("delete from Tbl_Media where key not like '_/%';");
    });
}

BOOL CWebMediaTable::LoadMediaItem(CMediaRecord* record) {
    if (!record || record->mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format(
            "select media_type,file_type,title,size,picturetime,importtime,meta1,meta2,status from "
            "Tbl_Media where media_id = %lld;",
            record->mediaId));
        if (q.AtEnd()) return FALSE;
        // An empty or NULL title leaves the one already in the record.
        if (const char* title = q.ColumnText(2); title && *title)
            record->title = CutUtf8(title, CMediaRecord::kMaxTitle);
        record->mediaType = q.ColumnInt(0, 0);
        record->fileType = q.ColumnInt(1, 0);
        record->fileSize = q.ColumnInt64(3);
        record->pictureTime = q.ColumnInt64(4);
        record->importTime = q.ColumnInt64(5);
        const int meta1 = q.ColumnInt(6, 0);
        const int meta2 = q.ColumnInt(7, 0);
        // Decodes what InsertMedia stored. For a media type other than 0 or 1, the record keeps
        // its previous width, height and duration.
        if (record->mediaType == 0) {
            record->width = static_cast<WORD>(meta1);
            record->height = static_cast<WORD>(meta2);
        } else if (record->mediaType == 1) {
            record->width = static_cast<WORD>(meta1 & 0xFFFF);
            record->height = static_cast<WORD>(static_cast<unsigned>(meta1) >> 16);
            record->av.duration = meta2;
            record->av.duration2 = meta2;
        }
        record->status = q.ColumnInt(8, 0);
        return TRUE;
    });
}

BOOL CWebMediaTable::DeleteMedia(std::int64_t mediaId) {
    // No row has such an id; saying it was deleted would let a caller drop a medium it still shows.
    if (mediaId <= 0) return FALSE;
    const BOOL deleted = DbGuard<BOOL>(FALSE, [&] {
        EnsureEventMediaTable();  // named by the delete trigger
        CppSQLite3Format sql;
        // The row count is ignored: an id without a row still counts as deleted, and its cached
        // thumbnail is dropped as well.
        m_db->Execute(sql.Format("delete from Tbl_Media where media_id=%lld;", mediaId));
        return TRUE;
    });
    if (!deleted) return FALSE;
    // Reached only once the delete has run without a database error, so a medium that could not be
    // deleted keeps its thumbnail. The result of the thumbnail delete does not change the return
    // value.
    if (CWebThumbTable* thumbs = m_library ? m_library->GetWebThumbTable() : nullptr)
        thumbs->DeleteThumbnail(mediaId);
    return TRUE;
}

BOOL CWebMediaTable::DeleteMediaList(const IdList* mediaIds, const IdList* /*thumbIds*/) {
    if (!mediaIds) return FALSE;
    IdList deleted;
    {
        // The inner block ends this transaction before DeleteThumbnails opens its own scope.
        CTransactionScope transaction(m_library, m_db, TRUE);
        if (!transaction.Ok()) return FALSE;
        const bool ok = DbGuard(false, [&] {
            // SQLite compiles the delete trigger together with the delete, so a missing table
            // named there would make the statement fail.
            EnsureEventMediaTable();
            CppSQLite3Format sql;
            for (const std::int64_t id : *mediaIds) {
                m_db->Execute(sql.Format("delete from Tbl_Media where media_id=%lld;", id));
                deleted.push_back(id);
            }
            return true;
        });
        // Leaving here on failure keeps the thumbnails of media whose deletion did not go through.
        if (!transaction.Finish(ok)) return FALSE;
    }
    if (CWebThumbTable* thumbs = m_library ? m_library->GetWebThumbTable() : nullptr)
        thumbs->DeleteThumbnails(&deleted);
    return TRUE;
}

std::int64_t CWebMediaTable::FindMedia(const char* key) {
    if (!key) return 0;
    return DbGuard<std::int64_t>(0, [&] {
        CppSQLite3Format sql;
        // Without an ordering, which row is returned for a duplicated key is not fixed. 0 means
        // not found or a database error.
        CppSQLite3Query q =
            m_db->Query(sql.Format("select media_id from Tbl_Media where key=%Q limit 1;", key));
        return q.AtEnd() ? 0 : q.ColumnInt64(0);
    });
}

BOOL CWebMediaTable::GetDisplayName(std::int64_t mediaId, std::string& outName) {
    outName.clear();
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select title from Tbl_Media where media_id=%lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        const char* title = q.ColumnText(0);
        // 259 bytes, so the name and its terminator fit a MAX_PATH buffer. A NULL title gives an
        // empty name and still TRUE.
        outName = CutUtf8(title ? title : "", MAX_PATH - 1);
        return TRUE;
    });
}

std::int64_t CWebMediaTable::TotalFileSize() {
    return DbGuard<std::int64_t>(0, [&] {
        CppSQLite3Query q = m_db->Query("select sum(size) from Tbl_Media;");
        return q.AtEnd() ? 0 : q.ColumnInt64(0);
    });
}

BOOL CWebMediaTable::GetDimensions(std::int64_t mediaId, int* width, int* height) {
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(
            sql.Format("select media_type,meta1,meta2 from Tbl_Media where media_id = %lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        const int meta1 = q.ColumnInt(1, 0);
        const int meta2 = q.ColumnInt(2, 0);
        // For other media types the outputs stay untouched although the result is TRUE, so callers
        // should set them beforehand.
        if (q.ColumnInt(0, 0) == 0) {
            if (width) *width = meta1;
            if (height) *height = meta2;
        } else if (q.ColumnInt(0, 0) == 1) {
            if (width) *width = meta1 & 0xFFFF;
            // The unsigned shift keeps tall videos positive: a height of 40000 makes meta1
            // negative, and a signed shift would return -25536.
            if (height) *height = static_cast<int>(static_cast<unsigned>(meta1) >> 16);
        }
        return TRUE;
    });
}
