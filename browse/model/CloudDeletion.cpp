/*
 * Runs the modal windows that delete cloud media and upload the library database.
 * DeleteCloudObjects narrows the ids to items with something to delete, asks the user, and lets
 * the window fill the list of deleted ids. UploadCloudLibrary is a separate step that the caller
 * starts. Both enable the owner again once their window object is gone.
 */
#include "browse/model/CloudDeletion.h"

#include <cstdio>

#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/DeleteProgressWnd.h"
#include "cloud_ui/SinglePutProgressWnd.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "platform/ui/Afx.h"

namespace {

// Enables the owner only if it still has a window and was left disabled, since it may have been
// closed meanwhile.
void EnableAgain(CWnd* owner) {
    if (owner && owner->GetSafeHwnd() && !owner->IsWindowEnabled()) owner->EnableWindow(TRUE);
}

}  // namespace

std::optional<std::vector<std::int64_t>> DeleteCloudObjects(MediaDb& library,
                                                            const std::vector<std::int64_t>& ids, CWnd* owner,
                                                            const CloudDeleteQuestion& ask,
                                                            const cloud::ui::CloudTransfers& transfers) {
    auto* web = dynamic_cast<CWebMediaTable*>(library.GetTable("Tbl_Media", TRUE));
    if (!web) return std::nullopt;
    std::vector<cloud::ui::CloudDeleteItem> items = cloud::ui::LoadCloudDeleteItems(*web, ids);
    std::vector<std::int64_t> deleted;
    if (items.empty()) return deleted;
    char text[96];
    if (items.size() == 1)
        snprintf(text, sizeof text, "Are you sure you want to delete the media?");
    else
        snprintf(text, sizeof text, "Are you sure you want to delete these %d media?",
                 static_cast<int>(items.size()));
    // An empty ask means no question is put and the deletion goes ahead.
    if (ask && !ask(text, "Delete Media")) return deleted;
    int result = -1;
    {
        // The window writes the ids through the pointer, so deleted must outlive it.
        cloud::ui::CDeleteProgressWnd window(transfers.host, std::move(items), &deleted);
        result = window.DoModal(owner, FALSE);
    }
    EnableAgain(owner);
    if (result < 0) return std::nullopt;
    return deleted;
}

void UploadCloudLibrary(MediaDb& library, CWnd* owner, const cloud::ui::CloudTransfers& transfers) {
    int result = -1;
    {
        cloud::ui::CLibraryUpdateProgressWnd window(transfers.host, library.Paths().webdb,
                                                    transfers.account.AccountKeyPrefix());
        result = window.DoModal(owner, TRUE);
    }
    EnableAgain(owner);
    // The result starts at -1, and any value but 1 marks the database as changed, so that the
    // upload is still known to be due.
    if (result != 1) transfers.host.SetWebDbDirty(true);
}
