/*
 * Reads and deletes the scene rows that belong to a video. LoadScene fetches one row by its id,
 * and LoadSceneIntoItem uses it to fill a media record. DeleteScenes spans two tables: it notes
 * the thumbnail ids, deletes the scenes, then passes the ids to the thumbnail table if the scene
 * table was given one.
 */
#include "core/db/SceneTable.h"

#include "core/db/ThumbTable.h"

BOOL GetScenes(CSceneTable* table, std::int64_t mediaId, std::vector<SceneRecord>* scenes) {
    if (!table || mediaId <= 0 || !scenes) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q =
            table->GetConnection()->Query(sql.Format("select scene_id,start_time,keyframe_time,duration from "
                                                     "Tbl_Scene where media_id=%lld order by start_time;",
                                                     mediaId));
        // The end is tested before clear(), which is what keeps the caller's list when the video
        // has no scenes.
        if (q.AtEnd()) return FALSE;
        scenes->clear();
        for (; !q.AtEnd(); q.Advance())
            scenes->push_back({q.ColumnInt(0, 0), q.ColumnInt(1, 0), q.ColumnInt(2, 0), q.ColumnInt(3, 0)});
        return TRUE;
    });
}

// Each output may be null, and none is written when the scene does not exist.
BOOL LoadScene(CSceneTable* table, int sceneId, int* startTime, int* keyframeTime, int* duration,
               int* status) {
    if (!table || sceneId <= 0) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = table->GetConnection()->Query(sql.Format(
            "select start_time,keyframe_time,duration,status from Tbl_Scene where scene_id=%d;", sceneId));
        if (q.AtEnd()) return FALSE;
        if (startTime) *startTime = q.IntByName("start_time", 0);
        if (keyframeTime) *keyframeTime = q.IntByName("keyframe_time", 0);
        if (duration) *duration = q.IntByName("duration", 0);
        if (status) *status = q.IntByName("status", 0);
        return TRUE;
    });
}

BOOL LoadSceneIntoItem(CSceneTable* table, int sceneId, CMediaRecord* record) {
    if (!table || sceneId <= 0 || !record) return FALSE;
    // Set before the row is read, so the record names this scene even when the result is FALSE;
    // its times and status change only on success.
    record->sceneId = sceneId;
    int start = 0, keyframe = 0, duration = 0, status = 0;
    if (!LoadScene(table, sceneId, &start, &keyframe, &duration, &status)) return FALSE;
    record->av.startTime = start;
    record->av.duration = duration;
    record->av.keyframeTime = keyframe;
    record->sceneStatus = status;
    return TRUE;
}

BOOL DeleteScenes(CSceneTable* table, std::int64_t mediaId) {
    if (!table || mediaId <= 0) return FALSE;
    // The ids must be collected before the delete, as the scene rows are the place they are read
    // from.
    std::vector<std::int64_t> thumbIds;
    const bool deleted = DbGuard(false, [&] {
        CppSQLite3DB* db = table->GetConnection();
        CppSQLite3Format sql;
        for (CppSQLite3Query q =
                 db->Query(sql.Format("select thumb_id from Tbl_Scene where media_id=%lld;", mediaId));
             !q.AtEnd(); q.Advance())
            thumbIds.push_back(q.ColumnInt64(0));
        db->Execute(sql.Format("delete from Tbl_Scene where media_id=%lld;", mediaId));
        return true;
    });
    if (!deleted) return FALSE;
    // Reached only after the scene rows are gone, so a failed delete keeps the thumbnails its
    // scenes still refer to.
    if (CThumbTable* thumbs = table->SceneThumbs()) thumbs->DeleteSceneThumbnails(&thumbIds);
    return TRUE;
}
