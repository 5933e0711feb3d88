/*
 * Builds the status line in two steps: MediaStatusText loads the record and display name from the
 * local or cloud table, and FormatMediaStatus joins them into text without touching the database.
 */
#include "frame/MediaStatus.h"

#include "core/db/MediaDb.h"
#include "core/db/MediaRecord.h"
#include "core/db/MediaTable.h"
#include "core/services/TextFormat.h"
#include "media/files/MediaFileType.h"
#include "media/items/MediaRecordInfo.h"

std::string FormatMediaStatus(const CMediaRecord& record, const std::string& displayName) {
    char format[16] = {};
    MediaTypeToFormatName(static_cast<MediaFileType>(record.fileType), format);
    std::string text = displayName + ", " + format + " " + FormatFileTimeText(record.pictureTime, 1);
    // One unknown side drops the whole size: 320 by 0 adds nothing.
    if (record.width != 0 && record.height != 0)
        text += " " + std::to_string(record.width) + "x" + std::to_string(record.height) + " pixels";
    if (record.av.duration != 0) text += " " + FormatDuration(static_cast<std::uint32_t>(record.av.duration));
    return text + " " + FormatFileSize(record.fileSize);
}

std::string MediaStatusText(MediaDb& library, bool cloud, std::int64_t mediaId) {
    auto* media = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", cloud ? TRUE : FALSE));
    const std::unique_ptr<CMediaRecord> record = media ? media->NewMediaItem(mediaId) : nullptr;
    // Covers both a missing table and an unknown id, so media is not null below.
    if (!record) return {};
    std::string name;
    media->GetDisplayName(mediaId, name);
    return FormatMediaStatus(*record, name);
}
