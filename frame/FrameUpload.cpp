// The upload command (120, and the grid's upload): the selected media of the local library go to the cloud.
#include "frame/FrameUpload.h"

#include "browse/grid/GridContextMenu.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/model/WebLibraryUploadRecorder.h"
#include "browse/web/ContactPageWnd.h"
#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/LoginWnd.h"
#include "cloud_ui/UploadCommand.h"
#include "frame/MainFrame.h"
#include "playback/VideoParseScanner.h"
#include "shell/app/LibraryMode.h"

std::unique_ptr<cloud::CUploadWorker> CFrameUploads::MakeWorker(int kind) {
    auto worker = std::make_unique<cloud::CUploadWorker>(kind, true);
    WebLibraryBatch batch;
    batch.cloudShown = IsCloudLibraryShown();
    // The frame takes the recorder's library changes too (a library the job put back is read again).
    const HWND frame = m_frame.GetSafeHwnd();
    worker->SetLibrary(MakeCloudUploadLibrary(&m_library.Library(), frame, frame, batch));
    return worker;
}

void CMyFrameWnd::InitUploads() {
    m_uploads = std::make_unique<CFrameUploads>(*this);
}

void CMyFrameWnd::OnUpload() {
    CMediaGridView* grid = GetMediaGrid();
    if (grid && grid->GetSafeHwnd()) grid->OnMediaCommand(gridcmd::kUpload);
}

void CMyFrameWnd::UploadSelectedMedia(const std::vector<std::int64_t>& mediaIds) {
    if (mediaIds.empty() || IsCloudLibraryShown() || !m_uploads) return;
    // Like every cloud command, the upload asks for a login when nobody is logged in.
    SetPopupActive(TRUE);
    const int loggedIn = cloud::ui::EnsureLogin(
        this, &m_uploads->Library(), [this] { return IsWebDbDirty() != FALSE; }, true,
        InviteSiteContactPages());
    SetPopupActive(FALSE);
    if (!loggedIn) return;
    cloud::ui::UploadCommandParts parts;
    parts.database = &m_uploads->Library();
    parts.makeScanner = [this] { return MakeVideoScanner(); };
    parts.beforeParse = [this] {
        // The parse window runs over the grid, not over a medium being shown.
        if (CSingleBrowserWnd* single = GetSingleBrowser();
            single && single->GetSafeHwnd() && single->IsWindowVisible())
            single->SendMessage(WM_COMMAND, 103);
    };
    cloud::ui::RunUploadCommand(*this, Transfers(), mediaIds, MediaObjects(), parts);
}

std::unique_ptr<cloud::VideoScanner> CMyFrameWnd::MakeVideoScanner() {
    return std::make_unique<CVideoParseScanner>();
}
