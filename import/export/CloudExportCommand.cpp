/*
 * Runs a cloud export as a chain of steps, each of which returns 0 when it has nothing to go on
 * with: no ids, a cancelled dialog, no destination folder, no media loaded. Only a chain that
 * reaches the export window can report a count.
 */
#include "import/export/CloudExportCommand.h"

#include <filesystem>

#include "browse/model/CloudMediaCache.h"
#include "cloud_ui/ExportProgressWnd.h"
#include "cloud_ui/TransferHost.h"
#include "core/db/WebMediaTable.h"
#include "import/export/ExportDialog.h"
#include "platform/devices/RemovableVolumes.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/SharedLibrary.h"

int RunCloudExportCommand(CWnd* frame, cloud::ui::ITransferHost& host,
                          const std::vector<std::int64_t>& mediaIds, const std::string& selectionTagName,
                          const CloudExportHooks& hooks) {
    if (mediaIds.empty()) return 0;
    // Lives to the end of the function, so the loader stays paused through both dialogs and on
    // every later return.
    const cloud::ui::ThumbLoaderPause paused(host);
    CWebExportDialog dialog(frame, selectionTagName, GetAppOptionConfig().m_iniPath,
                            platform::devices::ListRemovableVolumes());
    if ((hooks.runDialog ? hooks.runDialog(dialog) : static_cast<int>(dialog.DoModal())) != IDOK) return 0;
    const std::string destination = dialog.Destination();
    if (destination.empty()) return 0;  // a drive export without a drive
    std::error_code error;
    std::filesystem::create_directories(destination, error);
    // Tests the result and not the error code, so a folder that already exists passes.
    if (!std::filesystem::is_directory(destination, error)) return 0;
    std::vector<cloud::ui::ExportMedium> media;
    {
        // The block ends the SharedLibrary object's life before the long modal export starts.
        SharedLibrary library;
        if (auto* web = dynamic_cast<CWebMediaTable*>(library.Library().GetTable("Tbl_Media", TRUE)))
            media = cloud::ui::LoadExportMedia(*web, mediaIds);
    }
    if (media.empty()) return 0;
    int exported = 0;
    {
        cloud::ui::CExportProgressWnd window(host, std::move(media), destination, LocalMediaCacheAnswer);
        window.DoModal(frame, FALSE);
        exported = window.Exported();
    }
    if (exported > 0 && hooks.openFolder) hooks.openFolder(destination);
    if (frame && frame->GetSafeHwnd() && !frame->IsWindowEnabled()) frame->EnableWindow(TRUE);
    return exported;
}
