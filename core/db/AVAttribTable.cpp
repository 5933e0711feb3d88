/*
 * Moves the audio and video facts of a media item between the `av` part of its record and its
 * Tbl_AVAttrib row. The row is found by media id, so the record must carry its id before either
 * call. Database work runs inside DbGuard with FALSE as the fallback result.
 */
#include "core/db/AVAttribTable.h"

#include "core/db/Schema.h"

BOOL CAVAttribTable::Create() {
    return CreateUnlessExists({schema::kCreateAVAttrib, schema::kAVAttribIndex});
}

BOOL CAVAttribTable::InsertAVAttrib(const CMediaRecord* record) {
    if (!record) return FALSE;
    const MediaAVAttributes& av = record->av;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        // The values follow the column list one by one, and each placeholder must fit its
        // argument's type: the media id and audioLayout are 64-bit and need %lld.
        const int changed = m_db->Execute(sql.Format(
            "insert into "
            "Tbl_AVAttrib(media_id,fps,start_time,duration,keyframe_time,video_codecid,audio_codecid,"
            "audio_freq,audio_channels,audio_bits,audio_bitrate,audio_layout) "
            "values(%lld,%f,%d,%d,%d,%d,%d,%d,%d,%d,%d,%lld);",
            record->mediaId, av.fps, av.startTime, av.duration, av.keyframeTime, av.videoCodecId,
            av.audioCodecId, av.audioFreq, av.audioChannels, av.audioBits, av.audioBitrate, av.audioLayout));
        // Success means that a row was really added.
        return changed > 0 ? TRUE : FALSE;
    });
}

BOOL CAVAttribTable::LoadAVAttrib(CMediaRecord* record) {
    if (!record) return FALSE;
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        CppSQLite3Query q = m_db->Query(sql.Format(
            "select fps,start_time,duration,keyframe_time,video_codecid,audio_codecid,audio_freq,"
            "audio_channels,audio_bits,audio_bitrate,audio_layout from Tbl_AVAttrib where media_id = "
            "%lld;",
            record->mediaId));
        // Without a row the record's `av` keeps its former values.
        if (q.AtEnd()) return FALSE;
        MediaAVAttributes& av = record->av;
        av.fps = q.DoubleByName("fps", 0.0);
        av.startTime = q.IntByName("start_time");
        av.duration = q.IntByName("duration");
        // duration2 has no column of its own, so it is set from the stored duration.
        av.duration2 = av.duration;
        av.keyframeTime = q.IntByName("keyframe_time");
        av.videoCodecId = q.IntByName("video_codecid");
        av.audioCodecId = q.IntByName("audio_codecid");
        av.audioFreq = q.IntByName("audio_freq");
        av.audioChannels = q.IntByName("audio_channels");
        av.audioBits = q.IntByName("audio_bits");
        av.audioBitrate = q.IntByName("audio_bitrate");
        av.audioLayout = q.Int64ByName("audio_layout");
        return TRUE;
    });
}
