/*
 * Keeps the file facts of each media item in Tbl_Attrib: folder, name, title, sizes and times. A
 * path is stored in two parts, the file name here and the folder in Tbl_Path, so reading joins
 * them again and writing takes a folder id the caller already has. The media type (0, 1 or 2)
 * decides which of width, height and depth are written. Database work runs inside DbGuard, whose
 * first argument is the fallback result.
 */
#include "core/db/AttribTable.h"

#include <cstring>

#include <string>

#include "core/db/DbPath.h"
#include "core/db/Schema.h"
#include "platform/base/FileTime.h"

BOOL CAttribTable::Create() {
    return CreateUnlessExists({schema::kCreateAttrib, schema::kAttribIndexes[0], schema::kAttribIndexes[1],
                               schema::kAttribIndexes[2], schema::kAttribIndexes[3]});
}

// The result is local time, not UTC, so it must not be compared with UTC ticks without converting
// one of them.
std::int64_t CurrentLocalFileTime() {
    FILETIME now{};
    FILETIME local{};
    GetSystemTimeAsFileTime(&now);
    FileTimeToLocalFileTime(&now, &local);
    return static_cast<std::int64_t>(platform::FileTimeToTicks(local));
}

// Returns 0 when nothing matches, as it does for a null name or a folder id below 1; callers must
// treat 0 as "no media".
std::int64_t CAttribTable::FindMediaId(int folderId, const char* fileName) {
    if (!fileName || folderId <= 0) return 0;
    return DbGuard<std::int64_t>(0, [&] {
        // The join with tbl_media leaves out media of status 2, so a file whose row still exists
        // here can be reported as not found. The name is bound rather than written into the SQL,
        // so quotes in it need no escaping.
        CppSQLite3Statement find = m_db->Cached(
            "select a.media_id from Tbl_Attrib a,tbl_media b where a.path_id=?1 and a.file_name=?2 and "
            "b.status!=2 and a.media_id=b.media_id;");
        find.Bind(1, folderId).BindText(2, fileName, static_cast<int>(std::strlen(fileName)));
        return find.FirstInt64().value_or(0);
    });
}

// The output is cleared first, so it is empty when the folder is unknown. A folder without a name,
// or a null file name, counts as an empty part of the path.
BOOL CAttribTable::JoinFolderPath(std::string& outPath, int folderId, const char* fileName) {
    outPath.clear();
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select path_name from Tbl_Path where path_id=%d;", folderId));
        if (q.AtEnd()) return FALSE;
        const char* folder = q.ColumnText(0);
        outPath = dbpath::Join(folder ? folder : "", fileName ? fileName : "");
        return TRUE;
    });
}

// Needs two lookups: the folder id and name from Tbl_Attrib, then the folder's path through
// JoinFolderPath. Either one failing gives FALSE and an empty path.
BOOL CAttribTable::GetFilePath(std::int64_t mediaId, std::string& outPath) {
    outPath.clear();
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(
            sql.Format("select path_id,file_name from Tbl_Attrib where media_id = %lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        const int folderId = q.ColumnInt(0, 0);
        const char* name = q.ColumnText(1);
        return JoinFolderPath(outPath, folderId, name ? name : "");
    });
}

BOOL CAttribTable::LoadAttrib(CMediaRecord* record) {
    if (!record) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(
            sql.Format("select path_id,title,file_name,file_size,width,height,depth,importtime,createtime,"
                       "modifyTime from Tbl_Attrib where media_id = %lld;",
                       record->mediaId));
        if (q.AtEnd()) return FALSE;
        const char* name = q.ColumnText(2);
        std::string path;
        // The path is built in a local string before the record is touched, so a missing folder
        // row leaves the record as it was.
        if (!JoinFolderPath(path, q.ColumnInt(0, 0), name ? name : "")) return FALSE;
        record->path = std::move(path);
        const char* title = q.ColumnText(1);
        // A missing or empty title keeps whatever title the record already has; a longer one is
        // cut to kMaxTitle.
        if (title && *title) record->title = CutUtf8(title, CMediaRecord::kMaxTitle);
        record->fileSize = q.ColumnInt64(3);
        // Sizes that InsertAttrib left NULL for this kind come back as 0.
        record->width = static_cast<WORD>(q.ColumnInt(4, 0));
        record->height = static_cast<WORD>(q.ColumnInt(5, 0));
        record->depth = q.ColumnInt(6, 0);
        record->importTime = q.ColumnInt64(7);
        record->createTime = q.ColumnInt64(8);
        record->modifyTime = q.ColumnInt64(9);
        return TRUE;
    });
}

namespace {

// An empty title becomes a null pointer, so that the column holds NULL rather than an empty
// string. The pointer belongs to the record and is good only while its title is unchanged.
const char* TitleOrNull(const CMediaRecord& record) {
    return record.title.empty() ? nullptr : record.title.c_str();
}

}  // namespace

// The record must already have its media id, because the row is stored under it. Only the file
// name is taken from the path; the folder is whatever `folderId` says.
BOOL CAttribTable::InsertAttrib(CMediaRecord* record, int folderId) {
    if (!record) return FALSE;
    const std::string fileName(dbpath::FileNameOf(record->path));
    // The time is set on the record itself, replacing any earlier value, so the caller's copy
    // agrees with the row.
    record->importTime = CurrentLocalFileTime();
    const CMediaRecord& r = *record;
    if (r.mediaType < 0 || r.mediaType > 2) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        // One statement for every kind: the sizes a kind has no use for stay NULL (videos keep no depth,
        // other files no dimensions), as the columns left out of an insert do.
        CppSQLite3Statement insert = m_db->Cached(
            "insert into Tbl_Attrib(media_id,path_id,title,file_name,file_size,width,height,depth,importtime,"
            "createTime,modifyTime) values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11);");
        const char* title = TitleOrNull(r);
        insert.Bind(1, r.mediaId).Bind(2, folderId);
        insert.BindText(3, title, title ? static_cast<int>(r.title.size()) : 0);
        insert.BindText(4, fileName.c_str(), static_cast<int>(fileName.size()));
        insert.Bind(5, r.fileSize);
        // Type 0 fills width, height and depth, type 1 only width and height, type 2 none of them.
        // A type 1 record thus skips parameter 8.
        if (r.mediaType != 2) insert.Bind(6, r.width).Bind(7, r.height);
        if (r.mediaType == 0) insert.Bind(8, r.depth);
        insert.Bind(9, r.importTime).Bind(10, r.createTime).Bind(11, r.modifyTime);
        insert.Execute();
        return TRUE;
    });
}

// Rewrites the row of an existing media item, including its folder and name, but not its import
// time, which stays as InsertAttrib set it. TRUE means the statement ran, not that a row with this
// id was found.
BOOL CAttribTable::UpdateAttrib(CMediaRecord* record, int folderId) {
    if (folderId <= 0 || !record || record->mediaId <= 0) return FALSE;
    const std::string fileName(dbpath::FileNameOf(record->path));
    const CMediaRecord& r = *record;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // The type picks the columns, as in InsertAttrib. In these formats %Q adds the quotes,
        // doubles those inside the text and writes NULL for a null title.
        switch (r.mediaType) {
            case 0:
                sql.Format(
                    "update Tbl_Attrib set "
                    "path_id=%d,title=%Q,file_name=%Q,file_size=%lld,width=%d,height=%d,"
                    "depth=%d,createTime=%lld,modifyTime=%lld where media_id=%lld;",
                    folderId, TitleOrNull(r), fileName.c_str(), r.fileSize, r.width, r.height, r.depth,
                    r.createTime, r.modifyTime, r.mediaId);
                break;
            case 1:
                sql.Format(
                    "update Tbl_Attrib set "
                    "path_id=%d,title=%Q,file_name=%Q,file_size=%lld,width=%d,height=%d,"
                    "createTime=%lld,modifyTime=%lld where media_id=%lld;",
                    folderId, TitleOrNull(r), fileName.c_str(), r.fileSize, r.width, r.height, r.createTime,
                    r.modifyTime, r.mediaId);
                break;
            case 2:
                sql.Format(
                    "update Tbl_Attrib set path_id=%d,title=%Q,file_name=%Q,file_size=%lld,createTime=%lld,"
                    "modifyTime=%lld where media_id=%lld;",
                    folderId, TitleOrNull(r), fileName.c_str(), r.fileSize, r.createTime, r.modifyTime,
                    r.mediaId);
                break;
            default:
                // An unknown type leaves before Execute, so no unfilled statement is run.
                return FALSE;
        }
        m_db->Execute(sql);
        return TRUE;
    });
}

// Updates only what changes with the file's content: size, dimensions and modify time. Folder,
// name, title and create time stay, so no folder id is needed.
BOOL CAttribTable::UpdateAttribSizes(CMediaRecord* record) {
    if (!record || record->mediaId <= 0) return FALSE;
    const CMediaRecord& r = *record;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        if (r.mediaType == 0) {
            sql.Format(
                "update Tbl_Attrib set file_size=%lld,width=%d,height=%d,depth=%d,modifyTime=%lld where "
                "media_id=%lld;",
                r.fileSize, r.width, r.height, r.depth, r.modifyTime, r.mediaId);
        } else if (r.mediaType == 1) {
            sql.Format(
                "update Tbl_Attrib set file_size=%lld,width=%d,height=%d,modifyTime=%lld where "
                "media_id=%lld;",
                r.fileSize, r.width, r.height, r.modifyTime, r.mediaId);
        } else {
            // Type 2 is refused here too, although UpdateAttrib accepts it, because it has no
            // dimensions to store.
            return FALSE;
        }
        m_db->Execute(sql);
        return TRUE;
    });
}
