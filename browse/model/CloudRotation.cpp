/*
 * Prepares a photo's rotation and runs the rotate window. The medium's key, sizes and file type
 * are read from the library first, then a cached file is checked, so a photo that cannot be turned
 * is refused before any transfer. The window is given LocalMediaCacheAnswer to find the file in
 * the cache.
 */
#include "browse/model/CloudRotation.h"

#include <filesystem>

#include "browse/model/CloudMediaCache.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/RotateProgressWnd.h"
#include "core/db/WebMediaTable.h"
#include "media/edit/ImageFileRotation.h"
#include "platform/ui/Afx.h"
#include "shell/app/MediaRotation.h"
#include "shell/app/SharedLibrary.h"

int RotateCloudPhoto(const CloudRotationRequest& request, const cloud::ui::CloudTransfers& transfers) {
    cloud::ui::RotateMedium medium;
    medium.mediaId = request.mediaId;
    {
        // The block ends the use of the shared library before the modal window runs; what is
        // needed later is copied into medium.
        SharedLibrary library;
        auto* web = dynamic_cast<CWebMediaTable*>(library.Library().GetTable("Tbl_Media", TRUE));
        CMediaRecord record;
        if (!web || !web->LoadMediaItemById(request.mediaId, &record) ||
            !web->GetObjectKeyAndSize(request.mediaId, medium.objects.objectKey, &medium.objects.pieceCount,
                                      &medium.objects.size))
            return 0;
        medium.fileType = record.fileType;
    }
    std::error_code error;
    // Without a cached file there is nothing to check yet, so the rotation goes on to the window.
    if (!request.cachedPath.empty() && std::filesystem::exists(request.cachedPath, error) &&
        CanRotateImageFile(request.cachedPath.c_str()) != kRotatable) {
        if (request.tell) request.tell(RotationFailureText(medium.fileType));
        return 0;
    }
    int result = cloud::ui::CRotateProgressWnd::kLoadFailed;
    {
        cloud::ui::CRotateProgressWnd window(transfers.host, transfers.makeUploadWorker, medium,
                                             request.counterClockwise, transfers.account.AccountKeyMode(),
                                             LocalMediaCacheAnswer);
        result = window.DoModal(request.owner, FALSE);
    }
    if (request.owner && request.owner->GetSafeHwnd() && !request.owner->IsWindowEnabled())
        request.owner->EnableWindow(TRUE);
    // The objects may be half replaced: the library database must go up again.
    if (result == cloud::ui::CRotateProgressWnd::kUploadFailed) transfers.host.SetWebDbDirty(true);
    // The window's own result is passed on, so callers compare with 1 and do not treat every
    // nonzero value as success.
    return result;
}
