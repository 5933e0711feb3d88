/*
 * Reads and writes the media rows of the library and keeps them in step with the path, attribute,
 * stream and thumbnail tables. A full path is resolved to a folder id and then, together with the
 * file name, to a media id. Create makes the helper tables that finding, inserting and loading
 * rely on, and those methods give up early while a helper they need is null. Most database calls
 * run inside DbGuard, which is given the result to return on failure. Changes that span several
 * tables are grouped in a scope, and its Finish call is told whether all steps worked.
 */
#include "core/db/MediaTable.h"

#include <cstring>

#include "core/db/DbPath.h"
#include "core/db/LibraryContext.h"
#include "core/db/PlaceTable.h"
#include "core/db/Schema.h"
#include "core/db/ThumbTable.h"
#include "core/services/TextFormat.h"

namespace {

// The limits themselves are valid. The default 360.0 of a record without coordinates fails the
// test, and so does NaN, because every comparison with it is false.
bool ValidCoordinates(double longitude, double latitude) {
    return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}

}  // namespace

// ---- creation ----

BOOL CMediaTable::Create() {
    // Helpers that already exist are kept, so a repeated call does not replace them.
    if (!m_pathTable) m_pathTable = std::make_unique<CPathTable>(m_db, m_library);
    if (!m_attribTable) m_attribTable = std::make_unique<CAttribTable>(m_db, m_library);
    if (!m_avAttribTable) m_avAttribTable = std::make_unique<CAVAttribTable>(m_db, m_library);
    // The helper tables come first, and if one of them fails the media table is not attempted.
    if (!m_pathTable->Create() || !m_attribTable->Create() || !m_avAttribTable->Create()) return FALSE;
    return CreateUnlessExists({schema::kCreateMedia, schema::kMediaDeleteTrigger, schema::kMediaIndexes[0],
                               schema::kMediaIndexes[1], schema::kMediaIndexes[2], schema::kMediaIndexes[3],
                               schema::kMediaIndexes[4], schema::kMediaIndexes[5], schema::kMediaIndexes[6]});
}

BOOL CMediaTable::IsEmpty() {
    // One row is enough to decide, so nothing is counted. A database error also gives TRUE.
    return DbGuard<BOOL>(TRUE, [&] {
        CppSQLite3Query q = m_db->Query("select media_id from Tbl_Media limit 1;");
        return q.AtEnd() ? TRUE : FALSE;
    });
}

void CMediaTable::EnsureEventMediaTable() {
    // Both delete methods call this inside their transaction before they remove media rows, so the
    // event link table exists by then.
    if (!m_db->HasTable("Tbl_EventMedia")) m_db->Execute(schema::kCreateEventMedia);
}

// ---- finding ----

std::int64_t CMediaTable::FindMedia(const char* path) {
    if (!path || !m_pathTable || !m_attribTable) return 0;
    // The last argument is FALSE for a plain lookup. InsertMedia passes TRUE to add an unknown
    // folder, which a search must not do.
    const int folderId = m_pathTable->GetFolderId(path, TRUE, FALSE);
    if (folderId <= 0) return 0;
    const std::string fileName(dbpath::FileNameOf(path));
    return m_attribTable->FindMediaId(folderId, fileName.c_str());
}

// Works like FindMedia, but a path that ends without a file name returns before the folder is
// looked up.
std::int64_t CMediaTable::FindMediaByPath(const char* path) {
    if (!path || !m_pathTable || !m_attribTable) return 0;
    const std::string fileName(dbpath::FileNameOf(path));
    if (fileName.empty()) return 0;
    const int folderId = m_pathTable->GetFolderId(path, TRUE, FALSE);
    if (folderId == 0) return 0;
    return m_attribTable->FindMediaId(folderId, fileName.c_str());
}

BOOL CMediaTable::MediaExists(const char* path) {
    if (!path) return FALSE;
    return FindMedia(path) > 0 ? TRUE : FALSE;
}

// Compares stored facts and never the name or folder, so a renamed or moved copy still matches.
// Two 800 x 600 pictures of 1000 bytes with the same modify time count as duplicates, even if
// their pixels differ. Other kinds must also agree in frame rate, duration, codecs and audio
// facts.
BOOL CMediaTable::FindDuplicate(const CMediaRecord* record) {
    if (!record) return FALSE;
    const CMediaRecord& r = *record;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        if (r.mediaType == 0) {
            sql.Format(
                "select media_id from Tbl_Attrib where width=%d and height=%d and file_size=%lld and "
                "modifytime=%lld;",
                r.width, r.height, r.fileSize, r.modifyTime);
        } else {
            // The file facts and the stream facts must belong to the same medium.
            sql.Format(
                "select a.media_id from Tbl_Attrib a,Tbl_AVAttrib v where a.width=%d and a.height=%d and "
                "a.file_size=%lld and a.modifytime=%lld and v.media_id=a.media_id and v.fps=%f and "
                "v.duration=%d and v.video_codecid=%d and v.audio_codecid=%d and v.audio_freq=%d and "
                "v.audio_channels=%d and v.audio_bitrate=%d;",
                r.width, r.height, r.fileSize, r.modifyTime, r.av.fps, r.av.duration, r.av.videoCodecId,
                r.av.audioCodecId, r.av.audioFreq, r.av.audioChannels, r.av.audioBitrate);
        }
        CppSQLite3Query q = m_db->Query(sql);
        return q.AtEnd() ? FALSE : TRUE;
    });
}

// ---- inserting ----

std::int64_t CMediaTable::InsertMedia(CMediaRecord* record, const MediaThumbnails& thumbnails) {
    if (!record || !m_pathTable || !m_attribTable || !m_avAttribTable) return 0;
    // All rows of one medium or none: a savepoint inside the caller's transaction (an import holds one for
    // thousands of files), else a transaction of its own. Taking the write lock first also makes the
    // already-in-library check and the insert one step for concurrent importers.
    CAtomicScope atomic(m_db);
    if (!atomic.Ok()) return 0;

    const auto fail = [&] {
        // A late failure comes after the media insert has set the id, so it is cleared here along
        // with undoing the rows.
        record->mediaId = 0;
        atomic.Finish(false);
        return std::int64_t{0};
    };
    const std::string fileName(dbpath::FileNameOf(record->path));
    if (fileName.empty()) return fail();
    // A known folder may already hold the file; a new folder cannot.
    int folderId = m_pathTable->GetFolderId(record->path.c_str(), TRUE, FALSE);
    if (folderId > 0) {
        if (const std::int64_t existing = m_attribTable->FindMediaId(folderId, fileName.c_str());
            existing != 0) {
            // Nothing has been written yet, but the scope still has to be closed. The record's own
            // mediaId is not changed here, so the caller has to use the returned id.
            atomic.Finish(true);
            return existing;
        }
    } else {
        // The second lookup may add the folder, so 0 now means that even adding it failed.
        folderId = m_pathTable->GetFolderId(record->path.c_str(), TRUE, TRUE);
        if (folderId == 0) return fail();
    }

    std::int64_t thumbId = 0;
    if (record->mediaType != 2) {
        auto* thumbTable =
            m_library ? dynamic_cast<CThumbTable*>(m_library->GetTable("thumbdb.Tbl_Thumb", FALSE)) : nullptr;
        if (!thumbTable) return fail();
        // The thumbnails are stored before the medium because the media row holds their id. If a
        // later step fails, fail() undoes them too.
        thumbId = thumbTable->InsertThumbnails(thumbnails);
        if (thumbId <= 0) return fail();
    }

    const bool inserted = DbGuard(false, [&] {
        std::int64_t placeId = 0;  // videos have none
        if (record->mediaType == 0) {
            // A picture without valid coordinates is still inserted, with place id 0.
            if (ValidCoordinates(record->longitude, record->latitude)) {
                // m_library cannot be null at this point: a picture gets here only after its
                // thumbnail table was found through it.
                auto* places = dynamic_cast<CPlaceTable*>(m_library->GetTable("Tbl_Place", FALSE));
                PlaceInfo place;
                place.name = FormatCoordinatesText(record->longitude, record->latitude);
                place.longitude = record->longitude;
                place.latitude = record->latitude;
                place.zoomLevel = 13;
                // Failing to find or make the place does not stop the insert; placeId simply stays
                // 0.
                if (places && GetOrInsertPlace(&place, places)) placeId = place.id;
            }
        } else if (record->mediaType != 1) {
            return false;  // no importer makes other kinds
        }
        CppSQLite3Statement insert = m_db->Cached(
            "insert into Tbl_Media(media_type,file_type,place_id,thumb_id,picturetime) "
            "values(?1,?2,?3,?4,?5);");
        insert.Bind(1, record->mediaType).Bind(2, record->fileType).Bind(3, placeId).Bind(4, thumbId);
        if (insert.Bind(5, record->pictureTime).Execute() <= 0) return false;
        // The id has to be read before the attribute rows are added, because the next insert on
        // this connection can replace it.
        record->mediaId = m_db->LastInsertId();
        return true;
    });
    if (!inserted) return fail();

    // Both attribute inserts receive the new media id only through the record, so they must follow
    // the media insert. Only kinds other than pictures get a row of stream facts.
    if (!m_attribTable->InsertAttrib(record, folderId)) return fail();
    if (record->mediaType != 0 && !m_avAttribTable->InsertAVAttrib(record)) return fail();

    // When the commit fails no row was kept, so the id already stored in the record must not
    // survive either.
    if (!atomic.Finish(true)) {
        record->mediaId = 0;
        return 0;
    }
    return record->mediaId;
}

// ---- loading ----

BOOL CMediaTable::LoadMediaItem(CMediaRecord* record) {
    // mediaId is the input and the other fields are filled from the tables. On FALSE the record
    // may be half filled, for example with type and status set but no attributes.
    if (!record || record->mediaId <= 0 || !m_attribTable || !m_avAttribTable) return FALSE;
    const bool found = DbGuard(false, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(
            sql.Format("select media_type,file_type,picturetime,status from Tbl_Media where media_id = %lld;",
                       record->mediaId));
        if (q.AtEnd()) return false;
        record->mediaType = q.ColumnInt(0, 0);
        record->fileType = q.ColumnInt(1, 0);
        record->pictureTime = q.ColumnInt64(2);
        record->status = q.ColumnInt(3, 0);
        return true;
    });
    if (!found || !m_attribTable->LoadAttrib(record)) return FALSE;
    // This has to follow the media row, whose type decides whether stream facts are expected.
    if (record->mediaType != 0 && !m_avAttribTable->LoadAVAttrib(record)) return FALSE;
    return TRUE;
}

BOOL CMediaTable::LoadMediaItemById(std::int64_t mediaId, CMediaRecord* record) {
    if (!record || mediaId <= 0) return FALSE;
    // The id stays in the record even when loading fails.
    record->mediaId = mediaId;
    return LoadMediaItem(record);
}

std::unique_ptr<CMediaRecord> CMediaTable::NewMediaItem(std::int64_t mediaId) {
    auto record = std::make_unique<CMediaRecord>();
    record->mediaId = mediaId;
    // A failed load drops the whole record, so the caller gets either a complete one or null.
    if (!LoadMediaItem(record.get())) return nullptr;
    return record;
}

// The title wins, and without one the file name is used up to its last dot: "trip.2.jpg" gives
// "trip.2", while a name without a dot stays whole. outName is empty when the medium is not found.
BOOL CMediaTable::GetDisplayName(std::int64_t mediaId, std::string& outName) {
    outName.clear();
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select title,file_name from Tbl_Attrib where media_id = %lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        const char* title = q.ColumnText(0);
        // A null title is treated like an empty one, so both lead to the file name below. A long
        // title is cut at a character boundary.
        outName = CutUtf8(title ? title : "", MAX_PATH - 1);
        if (outName.empty()) {
            const char* fileName = q.ColumnText(1);
            outName = fileName ? fileName : "";
            if (const size_t dot = outName.rfind('.'); dot != std::string::npos) outName.erase(dot);
        }
        return TRUE;
    });
}

std::int64_t CMediaTable::TotalFileSize() {
    return DbGuard<std::int64_t>(0, [&] {
        // In SQL, sum() over no rows still returns one row holding null, so an empty library does
        // not normally end in the AtEnd case.
        CppSQLite3Query q = m_db->Query("select sum(file_size) from Tbl_Attrib;");
        return q.AtEnd() ? std::int64_t{0} : q.ColumnInt64(0);
    });
}

// Either pointer may be null if that size is not wanted. When there is no such medium both outputs
// keep their old values.
BOOL CMediaTable::GetDimensions(std::int64_t mediaId, int* width, int* height) {
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select width,height from Tbl_Attrib where media_id = %lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        if (width) *width = q.ColumnInt(0, 0);
        if (height) *height = q.ColumnInt(1, 0);
        return TRUE;
    });
}

BOOL CMediaTable::GetFilePath(std::int64_t mediaId, std::string& outPath) {
    if (!m_attribTable) return FALSE;
    return m_attribTable->GetFilePath(mediaId, outPath);
}

// Ids whose path cannot be read are skipped, so the result can be shorter than mediaIds and
// positions in the two lists need not match.
void CMediaTable::GetFilePaths(const IdList& mediaIds, CStringSlotArray& paths) {
    if (!m_attribTable) return;
    for (const std::int64_t id : mediaIds) {
        std::string path;
        if (!m_attribTable->GetFilePath(id, path)) continue;
        auto text = std::make_unique<char[]>(path.size() + 1);
        std::memcpy(text.get(), path.c_str(), path.size() + 1);
        // Ownership passes to the array only when Add reports a slot. Otherwise text keeps the
        // copy and frees it at the end of the loop body.
        if (paths.Add(text.get()) >= 0) text.release();
    }
}

BOOL CMediaTable::GetPictureTime(std::int64_t mediaId, std::int64_t* pictureTime) {
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select pictureTime from Tbl_Media where media_id = %lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        // The output is written only when a row was found, unlike in GetPosition, which sets it to
        // 0 first.
        if (pictureTime) *pictureTime = q.ColumnInt64(0);
        return TRUE;
    });
}

// An id of 0 or less, an unknown medium and a database error all give -1, so the caller cannot
// tell them apart.
int CMediaTable::GetFileType(std::int64_t mediaId) {
    if (mediaId <= 0) return -1;
    return DbGuard(-1, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select file_type from Tbl_Media where media_id = %lld;", mediaId));
        return q.AtEnd() ? -1 : q.ColumnInt(0, -1);
    });
}

BOOL CMediaTable::GetPosition(std::int64_t mediaId, std::int64_t* position) {
    // Cleared before the query, so the caller reads 0 whenever the method returns FALSE.
    if (position) *position = 0;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            m_db->Query(sql.Format("select position from tbl_media where media_id = %lld;", mediaId));
        if (q.AtEnd()) return FALSE;
        if (position) *position = q.ColumnInt64(0);
        return TRUE;
    });
}

// A null pointer skips that count and its query. Media of kinds other than 0 and 1 appear in
// neither number.
BOOL CMediaTable::CountMedia(int* photos, int* videos) {
    return DbGuard<BOOL>(FALSE, [&] {
        if (photos) *photos = m_db->QueryInt("select count(*) from Tbl_Media where media_type=0");
        if (videos) *videos = m_db->QueryInt("select count(*) from Tbl_Media where media_type=1");
        return TRUE;
    });
}

BOOL CMediaTable::GetMediaTags(std::int64_t mediaId, IdList* eventIds, std::int64_t* placeId) {
    if (mediaId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // Ids are appended, and whatever the list already holds stays. A medium without events
        // adds nothing and is not an error.
        if (eventIds) {
            CppSQLite3Query q =
                m_db->Query(sql.Format("select id from Tbl_EventMedia where media_id = %lld;", mediaId));
            for (; !q.AtEnd(); q.Advance())
                eventIds->push_back(q.ColumnInt64(0));
        }
        if (placeId) {
            *placeId = 0;
            CppSQLite3Query q =
                m_db->Query(sql.Format("select place_id from Tbl_Media where media_id = %lld;", mediaId));
            // The media row itself is looked up only when placeId is wanted, so only then does an
            // unknown medium give FALSE.
            if (q.AtEnd()) return FALSE;
            *placeId = q.ColumnInt64(0);
        }
        return TRUE;
    });
}

// ---- single-row updates ----

namespace {

// TRUE needs at least one affected row, so an update for an unknown media id gives FALSE. SQLite
// counts a matched row even if its value stays the same, so writing the current position again
// still gives TRUE.
BOOL ExecuteChanged(CppSQLite3DB* db, const char* sql) {
    return DbGuard<BOOL>(FALSE, [&] { return db->Execute(sql) > 0 ? TRUE : FALSE; });
}

// Here it is enough that the statement ran without an error, so removing a link that does not
// exist still gives TRUE.
BOOL ExecuteRan(CppSQLite3DB* db, const char* sql) {
    return DbGuard<BOOL>(FALSE, [&] {
        db->Execute(sql);
        return TRUE;
    });
}

}  // namespace

BOOL CMediaTable::SetPosition(std::int64_t mediaId, std::int64_t position) {
    CppSQLite3Format sql;
    return ExecuteChanged(
        m_db, sql.Format("update Tbl_Media set position=%lld where media_id = %lld;", position, mediaId));
}

// The database does the addition itself, so the old value need not be read first: position 4
// becomes 5 in a single statement.
BOOL CMediaTable::ShiftPosition(std::int64_t mediaId) {
    CppSQLite3Format sql;
    return ExecuteChanged(
        m_db, sql.Format("update Tbl_Media set position=position+%d where media_id = %lld;", 1, mediaId));
}

// Only the kMissingFlag bit changes and the other status bits stay. If the flag were 4, setting it
// would turn status 3 into 7, and clearing it would turn 7 back into 3.
BOOL CMediaTable::SetMissingFlag(std::int64_t mediaId, BOOL set) {
    CppSQLite3Format sql;
    return ExecuteChanged(
        m_db,
        set ? sql.Format("update Tbl_Media set status=status|%d where media_id=%lld;", kMissingFlag, mediaId)
            : sql.Format("update Tbl_Media set status=status&~%d where media_id=%lld;", kMissingFlag,
                         mediaId));
}

BOOL CMediaTable::SetImportTime(std::int64_t mediaId, std::int64_t importTime) {
    CppSQLite3Format sql;
    // The import time is kept in the attribute row, not in Tbl_Media like the picture time.
    return ExecuteChanged(
        m_db, sql.Format("update Tbl_Attrib set importtime=%lld where media_id=%lld;", importTime, mediaId));
}

BOOL CMediaTable::SetFileName(const char* fileName, std::int64_t mediaId) {
    if (!fileName) return FALSE;
    CppSQLite3Format sql;
    // Changes only the stored name and leaves the file on disk alone. %Q adds the quotes and
    // doubles those inside the name, so a name such as it's.jpg does not end the SQL text early.
    return ExecuteRan(
        m_db, sql.Format("update Tbl_Attrib set file_name=%Q where media_id=%lld;", fileName, mediaId));
}

// ---- tags ----

BOOL CMediaTable::AddMediaToTags(std::int64_t mediaId, const IdList* eventIds, std::int64_t placeId) {
    // No transaction is opened here, so a caller that needs all links or none has to hold one
    // around the call.
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        if (eventIds) {
            for (const std::int64_t eventId : *eventIds)
                m_db->Execute(sql.Format("insert into Tbl_EventMedia values(%lld,%lld);", eventId, mediaId));
        }
        // A placeId of 0 or less leaves the stored place as it is. Otherwise the update must hit a
        // row, so an unknown medium gives FALSE.
        if (placeId > 0 && m_db->Execute(sql.Format("update Tbl_Media set place_id=%lld where media_id=%lld;",
                                                    placeId, mediaId)) <= 0)
            return FALSE;
        return TRUE;
    });
}

// An event is a link row of its own, so removing it deletes that row. A place is a single column
// of the media row, so removing it sets the column to 0.
BOOL CMediaTable::RemoveFromTag(int kind, std::int64_t tagId, std::int64_t mediaId) {
    if (tagId <= 0 || mediaId <= 0) return FALSE;
    CppSQLite3Format sql;
    if (kind == kEventTag)
        return ExecuteRan(
            m_db, sql.Format("delete from Tbl_EventMedia where id=%lld and media_id=%lld;", tagId, mediaId));
    if (kind == kPlaceTag)
        return ExecuteRan(m_db, sql.Format("update Tbl_Media set place_id=0 where media_id=%lld;", mediaId));
    return FALSE;
}

BOOL CMediaTable::RemoveListFromTag(std::int64_t tagId, int kind, const MediaList* media) {
    // Checking kind up front lets the loop treat everything that is not an event as a place.
    if (tagId <= 0 || !media || (kind != kEventTag && kind != kPlaceTag)) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        for (const CMedia* entry : *media) {
            if (!entry) continue;
            m_db->Execute(
                kind == kEventTag
                    ? sql.Format("delete from Tbl_EventMedia where id=%lld and media_id=%lld;", tagId,
                                 entry->mediaId)
                    : sql.Format("update Tbl_Media set place_id=0 where media_id=%lld;", entry->mediaId));
        }
        return TRUE;
    });
}

// Clears one kind of tag completely for each medium. If a medium is linked to events 3 and 8,
// kEventTag deletes both links here, while RemoveListFromTag deletes only the one for its tagId.
BOOL CMediaTable::RemoveListFromAllTags(int kind, const MediaList* media) {
    if (!media || (kind != kEventTag && kind != kPlaceTag)) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        for (const CMedia* entry : *media) {
            if (!entry) continue;
            m_db->Execute(
                kind == kEventTag
                    ? sql.Format("delete from Tbl_EventMedia where media_id=%lld;", entry->mediaId)
                    : sql.Format("update Tbl_Media set place_id=0 where media_id=%lld;", entry->mediaId));
        }
        return TRUE;
    });
}

BOOL CMediaTable::AddListToTag(std::int64_t tagId, int kind, const MediaList* media, BOOL cloud) {
    if (tagId <= 0 || !media) return FALSE;
    // The scope gets either the library or the bare database, never both. All links of the list
    // then succeed or fail together.
    CTransactionScope transaction(m_library, m_library ? nullptr : m_db, cloud);
    if (!transaction.Ok()) return FALSE;
    // An unknown kind returns false at the first entry and so fails the whole call. With an empty
    // list kind is not looked at.
    const bool ok = DbGuard(false, [&] {
        CppSQLite3Format sql;
        for (const CMedia* entry : *media) {
            const std::int64_t mediaId = entry ? entry->mediaId : 0;
            if (kind == kEventTag)
                m_db->Execute(sql.Format("insert into Tbl_EventMedia values(%lld,%lld);", tagId, mediaId));
            else if (kind == kPlaceTag)
                m_db->Execute(
                    sql.Format("update Tbl_Media set place_id=%lld where media_Id=%lld;", tagId, mediaId));
            else
                return false;
        }
        return true;
    });
    return transaction.Finish(ok);
}

// ---- deleting ----

std::int64_t CMediaTable::ThumbIdOf(std::int64_t mediaId) {
    // Returns -1 when the medium does not exist and 0 when it has no thumbnail. There is no
    // DbGuard in here, so callers wrap the call and choose their own value for an error.
    CppSQLite3Format sql;
    CppSQLite3Query q =
        m_db->Query(sql.Format("select thumb_id from Tbl_Media where media_id = %lld;", mediaId));
    return q.AtEnd() ? -1 : q.ColumnInt64(0);
}

BOOL CMediaTable::DeleteMedia(std::int64_t mediaId) {
    if (mediaId <= 0) return FALSE;
    // The thumbnail id is read while the media row still exists, since that row is what links the
    // two. An error and an unknown medium both give -1 and end the call.
    const std::int64_t thumbId = DbGuard<std::int64_t>(-1, [&] { return ThumbIdOf(mediaId); });
    if (thumbId < 0) return FALSE;
    return DeleteMediaRow(mediaId, thumbId);
}

BOOL CMediaTable::DeleteMediaRow(std::int64_t mediaId, std::int64_t thumbId) {
    // A medium without a thumbnail row (thumb_id 0) is deleted too; only its thumbnail step is skipped.
    if (mediaId <= 0 || thumbId < 0) return FALSE;
    CTransactionScope transaction(nullptr, m_db);
    if (!transaction.Ok()) return FALSE;
    const bool ok = DbGuard(false, [&] {
        // Scenes of videos have no table in this library (nothing makes Tbl_Scene), so there is no scene
        // step.
        EnsureEventMediaTable();
        CppSQLite3Format sql;
        if (thumbId > 0) m_db->Execute(sql.Format("delete from Tbl_Thumb where Thumb_id=%lld;", thumbId));
        m_db->Execute(sql.Format("delete from tbl_media where media_id=%lld;", mediaId));
        return true;
    });
    return transaction.Finish(ok);
}

BOOL CMediaTable::DeleteMediaList(const IdList* mediaIds, const IdList* thumbIds) {
    // thumbIds may be null, but mediaIds may not. An empty mediaIds list is accepted.
    if (!mediaIds) return FALSE;
    CTransactionScope transaction(nullptr, m_db);
    if (!transaction.Ok()) return FALSE;
    const bool ok = DbGuard(false, [&] {
        EnsureEventMediaTable();
        CppSQLite3Format sql;
        // Given thumbnail ids are deleted as they stand and are not compared with mediaIds, so the
        // caller must pass lists that belong together. Without them each thumbnail is found
        // through its media row.
        if (thumbIds) {
            for (const std::int64_t thumbId : *thumbIds)
                m_db->Execute(sql.Format("delete from Tbl_Thumb where Thumb_id=%lld;", thumbId));
        } else {
            for (const std::int64_t mediaId : *mediaIds)
                m_db->Execute(
                    sql.Format("delete from tbl_Thumb where Thumb_id in (select thumb_id from Tbl_Media "
                               "where media_id = %lld);",
                               mediaId));
        }
        // The media rows must go last, because the subquery above reads thumb_id from them.
        for (const std::int64_t mediaId : *mediaIds)
            m_db->Execute(sql.Format("delete from tbl_media where media_id=%lld;", mediaId));
        return true;
    });
    return transaction.Finish(ok);
}

// ---- updating a stored medium ----

BOOL CMediaTable::UpdateThumbnail(CMediaRecord* record, const MediaThumbnails& thumbnails, BOOL alsoSizes) {
    if (!record || record->mediaType == 2 || !m_attribTable) return FALSE;
    const std::int64_t thumbId = DbGuard<std::int64_t>(0, [&] { return ThumbIdOf(record->mediaId); });
    // Only an existing thumbnail row can be updated. An unknown medium (-1), one without a
    // thumbnail (0) and a database error (0) all stop here, before a transaction is opened.
    if (thumbId <= 0) return FALSE;
    auto* thumbTable =
        m_library ? dynamic_cast<CThumbTable*>(m_library->GetTable("thumbdb.Tbl_Thumb", FALSE)) : nullptr;
    if (!thumbTable) return FALSE;
    CTransactionScope transaction(nullptr, m_db);
    if (!transaction.Ok()) return FALSE;
    bool ok = thumbTable->UpdateThumbnails(thumbnails, thumbId) != FALSE;
    // The sizes are written only after the thumbnails succeeded, and a failure here is passed to
    // Finish so that both changes are undone.
    if (ok && alsoSizes) ok = m_attribTable->UpdateAttribSizes(record) != FALSE;
    return transaction.Finish(ok);
}

// Overwrites the file type, thumbnails and attributes of a stored medium while its media id and
// thumbnail id stay the same. The statement on Tbl_Media sets file_type only, so place, picture
// time and status keep their values.
BOOL CMediaTable::UpdateMediaRecord(CMediaRecord* record, const MediaThumbnails& thumbnails) {
    if (!record || !m_pathTable || !m_attribTable) return FALSE;
    const std::int64_t thumbId = DbGuard<std::int64_t>(0, [&] { return ThumbIdOf(record->mediaId); });
    if (thumbId <= 0) return FALSE;
    auto* thumbTable =
        m_library ? dynamic_cast<CThumbTable*>(m_library->GetTable("thumbdb.Tbl_Thumb", FALSE)) : nullptr;
    if (!thumbTable) return FALSE;
    CTransactionScope transaction(nullptr, m_db);
    if (!transaction.Ok()) return FALSE;
    bool ok = DbGuard(false, [&] {
        CppSQLite3Format sql;
        m_db->Execute(sql.Format("update Tbl_Media set file_type=%d where media_id=%lld;", record->fileType,
                                 record->mediaId));
        return true;
    });
    // From here on each step runs only if the earlier ones worked, and the first failure carries
    // through to Finish, which then gets false.
    ok = ok && thumbTable->UpdateThumbnails(thumbnails, thumbId);
    int folderId = 0;
    // The path in the record may name a folder the library does not know yet, so it may be added.
    // The added folder belongs to the same transaction as the other changes.
    if (ok) folderId = m_pathTable->GetFolderId(record->path.c_str(), TRUE, TRUE);
    ok = ok && folderId > 0 && m_attribTable->UpdateAttrib(record, folderId);
    return transaction.Finish(ok);
}
