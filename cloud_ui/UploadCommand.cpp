/*
 * Takes media from the library through checks, video parsing and the upload window, in that order.
 * RunUploadCommand builds the batch with MakeUploadObject and passes it to SendUploadBatch, which
 * also accepts a batch made elsewhere. The batch owns its entries until the upload window takes it
 * over, and the parse window works on those same entries beforehand. A step that does not succeed
 * ends the command with its own value, and the batch is destroyed.
 */
#include "cloud_ui/UploadCommand.h"

#include <filesystem>

#include "cloud/client/AccountInfo.h"
#include "cloud/worker/UploadBatch.h"
#include "cloud_ui/ParseVideoWnd.h"
#include "cloud_ui/UploadProgressWnd.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "media/items/MediaObjectMaker.h"
#include "media/items/MediaRecordInfo.h"
#include "platform/base/MessageBox.h"
#include "shell/app/WaitCursorScope.h"

namespace cloud::ui {
namespace {

// A missing table, or one of another class, counts as 0 bytes. A negative total is raised to 0
// first, because -1 cast to unsigned would become 18446744073709551615.
std::uint64_t CloudLibraryBytes(MediaDb& database) {
    auto* web = dynamic_cast<CWebMediaTable*>(database.GetTable("Tbl_Media", TRUE));
    return web ? static_cast<std::uint64_t>(std::max<std::int64_t>(web->TotalFileSize(), 0)) : 0;
}

}  // namespace

std::unique_ptr<CMediaObject> MakeUploadObject(MediaDb& database, std::int64_t mediaId,
                                               const MediaObjectMaker& mediaObjects) {
    auto* media = dynamic_cast<CMediaTable*>(database.GetTable("Tbl_Media", FALSE));
    std::unique_ptr<CMediaRecord> record = media ? media->NewMediaItem(mediaId) : nullptr;
    // With an error code passed in, a file system error makes the test false instead of throwing,
    // so an unreadable path drops just this medium.
    std::error_code error;
    // A file that is not there (a drive not plugged in) is left out; its medium stays in the library.
    if (!record || !std::filesystem::is_regular_file(record->path, error)) return nullptr;
    std::unique_ptr<CMediaObject> object =
        mediaObjects.CreateMediaObject(static_cast<MediaFileType>(record->fileType), record->path.c_str());
    if (!object) return nullptr;
    object->CopyFrom(record.get());
    // Set after CopyFrom, so the record's values stand whatever the copy left here; pictureTime
    // must be in place before the zero test below.
    object->mediaId = record->mediaId;
    object->pictureTime = record->pictureTime;
    object->importTime = record->importTime;
    object->status = record->status;
    object->longitude = record->longitude;
    object->latitude = record->latitude;
    // The library's picture time is the date the picture was taken when the file told it; the file's own
    // times stand in only for a medium stored without one.
    if (object->pictureTime == 0) ChoosePictureTime(object.get());
    return object;
}

UploadCommandEnd RunUploadCommand(CWnd& frame, const CloudTransfers& transfers,
                                  const std::vector<std::int64_t>& mediaIds,
                                  const MediaObjectMaker& mediaObjects, const UploadCommandParts& parts) {
    CAccountInfo* account = CAccountInfo::Current();
    if (!account || !account->IsLoggedIn() || !parts.database) return UploadCommandEnd::NotLoggedIn;
    const CWaitCursorScope wait;
    const int keyMode = static_cast<int>(account->UploadKeyMode());
    UploadList batch;
    for (const std::int64_t id : mediaIds)
        if (std::unique_ptr<CMediaObject> object = MakeUploadObject(*parts.database, id, mediaObjects))
            batch.push_back(std::make_unique<CUploadEntry>(std::move(object), keyMode));
    return SendUploadBatch(frame, transfers, std::move(batch), parts);
}

UploadCommandEnd SendUploadBatch(CWnd& frame, const CloudTransfers& transfers, UploadList batch,
                                 const UploadCommandParts& parts) {
    CAccountInfo* account = CAccountInfo::Current();
    // Checked again because a caller may come here without RunUploadCommand, and both pointers are
    // dereferenced next.
    if (!account || !account->IsLoggedIn() || !parts.database) return UploadCommandEnd::NotLoggedIn;
    if (const std::string refusal = CheckUploadBatch(batch, CloudLibraryBytes(*parts.database), *account);
        !refusal.empty()) {
        MessageBoxA(frame.GetSafeHwnd(), refusal.c_str(), "Vistrelle", MB_OK | MB_ICONINFORMATION);
        return UploadCommandEnd::Refused;
    }
    if (parts.afterChecks) parts.afterChecks();
    // Raw pointers to entries the batch still owns. They stay valid because the parse window is
    // destroyed at the end of its block, before the batch is moved.
    std::vector<CUploadEntry*> videos;
    for (const auto& entry : batch)
        if (entry && entry->media && entry->media->mediaType == 1) videos.push_back(entry.get());
    if (!videos.empty()) {
        if (parts.beforeParse) parts.beforeParse();
        CParseVideoWnd parse(videos, parts.makeScanner ? parts.makeScanner() : nullptr);
        if (parse.DoModal(&frame) != 1) return UploadCommandEnd::ParseCancelled;
    }
    CUploadProgressWnd upload(transfers.host, transfers.makeUploadWorker, std::move(batch));
    upload.DoModal(&frame, TRUE);
    if (!frame.IsWindowEnabled()) frame.EnableWindow(TRUE);
    // Means the upload window was run; its modal result is not read, so a cancelled upload returns
    // this too.
    return UploadCommandEnd::Uploaded;
}

}  // namespace cloud::ui
