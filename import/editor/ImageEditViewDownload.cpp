// Opening a cloud photo in the image edit view: the medium downloads into the local cache under a busy popup
// with a progress caption, and shows once its bytes are all there and are the ones its key names; a failed
// piece or other bytes tell the user and close the viewer.
#include <cstdio>
#include <filesystem>

#include "browse/host/CaptionPopup.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/model/CloudMediaCache.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "core/db/WebMediaTable.h"
#include "import/editor/ImageEditView.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Messaging.h"
#include "shell/app/SharedLibrary.h"
#include "shell/popups/TipPopupWnd.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartialSuffix = ".sing";
constexpr const char* kTextCannotOpen = "Couldn't open the media.";
constexpr const char* kTextConnection = "Cloud server encountered an connection error.";
constexpr double kBytesPerMb = 1024.0 * 1024.0;

// The suffix marks a file whose bytes are not all there yet; TakeDownloadedFile strips it.
bool IsPartialDownload(const std::string& path) {
    return fs::path(path).extension() == kPartialSuffix;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

// Null when the library's media table is not a web table, which makes OpenCloudMedia return FALSE.
CMediaTable* CImageEditView::CloudMediaTable() {
    SharedLibrary library;
    return dynamic_cast<CWebMediaTable*>(library.Library().GetTable("Tbl_Media", TRUE));
}

std::unique_ptr<cloud::CCloudWorker> CImageEditView::MakeDownloadWorker() {
    cloud::CS3Storage* storage = cloud::CS3Storage::Current();
    if (!storage || storage->EnsureInitialized() != 0) return nullptr;  // 0: the client is ready
    return std::make_unique<cloud::CCloudWorker>(cloud::kDownloadQueue, true);
}

bool CImageEditView::CloudMediumOf(std::int64_t mediaId, cloud::CloudMedium* medium) {
    auto* web = dynamic_cast<CWebMediaTable*>(CloudMediaTable());
    return web && web->GetObjectKeyAndSize(mediaId, medium->objectKey, &medium->pieceCount, &medium->size);
}

cloud::MediaCacheAnswer CImageEditView::CloudCacheAnswer(const cloud::CloudMedium& medium) {
    return LocalMediaCacheAnswer(medium);
}

// TRUE means only that the download has started; the photo shows later, from the transfer
// messages. The record must be created first because StartCloudDownload fills in its path and
// size. On failure the pane and popup are put back here, without a message to the user.
BOOL CImageEditView::OpenCloudMedia() {
    Invalidate();
    CMediaTable* table = CloudMediaTable();
    if (!table) return FALSE;
    m_media = table->NewMediaItem(m_mediaId);
    if (!m_media) return FALSE;
    if (!m_document) {
        m_document = MakeDocument();
        m_document->Start();
    }
    if (!StartCloudDownload()) {
        EndCloudDownload();
        m_media.reset();
        return FALSE;
    }
    return TRUE;
}

void CImageEditView::ResumeGridLoading() {
    m_host.PauseGridThumbLoading(false);
}

void CImageEditView::StopDownloadWorker() {
    // Uploads use the same m_worker with a lower kind and are left running.
    if (!m_worker || m_worker->Kind() < cloud::kDownloadQueue) return;
    m_worker->Stop();
    // What it posted before it stopped is handled (and its tasks freed) while it still exists.
    MSG msg;
    // Dispatching re-enters this view's handlers. They still look at m_worker, so it may be reset
    // only after the queue is drained.
    while (
        ::PeekMessageA(&msg, m_hWnd, cloud::WM_TRANSFER_PROGRESS, cloud::WM_TRANSFER_PROGRESS + 5, PM_REMOVE))
        ::DispatchMessageA(&msg);
    m_worker.reset();
}

void CImageEditView::EndCloudDownload() {
    m_downloadPopup.reset();
    StopDownloadWorker();
    m_caption.reset();
    // The pane is enabled again only if this view disabled it, so a second call changes nothing.
    if (CWnd* pane = GetParent(); pane && m_paneDisabled) pane->EnableWindow(TRUE);
    m_paneDisabled = false;
}

// The early failure exits leave the pane disabled and the popup up, so a caller that gets FALSE
// must call EndCloudDownload.
BOOL CImageEditView::StartCloudDownload() {
    if (m_mediaId <= 0 || !m_media) return FALSE;
    StopDownloadWorker();
    m_received = m_finishedBytes = 0;
    m_speed = 0;
    m_downloadPopup.reset();
    m_caption.reset();

    CWnd* pane = GetParent();
    if (pane) pane->EnableWindow(FALSE);
    m_paneDisabled = pane != nullptr;
    m_downloadPopup = std::make_unique<CTipPopupWnd>();
    // The popup is optional: if it cannot be loaded or created, the download goes on without it.
    if (!m_downloadPopup->LoadImage("zemwait") ||
        !m_downloadPopup->Create(-1, -1, pane ? pane : this, m_hWnd, WS_EX_LAYERED, WS_POPUP | WS_VISIBLE,
                                 FALSE))
        m_downloadPopup.reset();
    std::unique_ptr<cloud::CCloudWorker> worker = MakeDownloadWorker();
    if (!worker) return FALSE;
    worker->SetReportsProgress(true);
    if (!worker->Start()) return FALSE;
    m_worker = std::move(worker);
    // From here on each failure exit has to resume the grid's loading; after a success
    // TakeDownloadedFile does it.
    m_host.PauseGridThumbLoading(true);

    cloud::CloudMedium medium;
    CloudMediumOf(m_mediaId, &medium);
    // Kept so that FinishCloudDownload can check the received bytes against it.
    m_cloudKey = medium.objectKey;
    std::string path;  // empty: the local cache
    m_fileSize =
        m_worker->QueueMediaDownload(path, medium, false, m_hWnd, false,
                                     [this](const cloud::CloudMedium& m) { return CloudCacheAnswer(m); });
    m_media->path = path;
    m_media->fileSize = static_cast<std::int64_t>(m_fileSize);
    // Size 0 means there is nothing to wait for, so the worker and any file already at the path
    // are removed.
    if (m_fileSize == 0) {
        ResumeGridLoading();
        m_worker.reset();
        if (!path.empty()) std::remove(path.c_str());
        return FALSE;
    }
    if (FileExists(path) && !IsPartialDownload(path)) return TRUE;  // complete: the worker reports it
    // A partial file must exist by now and its caption must come up; otherwise the start counts as
    // failed.
    if (FileExists(path)) {
        m_totalMb = double(m_fileSize) / kBytesPerMb;
        char text[64];
        std::snprintf(text, sizeof text, "0.00/%.2fMB", m_totalMb);
        auto caption = std::make_unique<CCaptionPopup>(text);
        CRect client;
        GetClientRect(&client);
        ClientToScreen(&client);
        // One pixel inside the client's top left corner, in screen coordinates: a client at 200,
        // 100 puts the caption at 201, 101. The width starts at zero and FitToText sets it.
        const CRect at(client.left + 1, client.top + 1, client.left + 1,
                       client.top + 1 + CCaptionPopup::kHeight);
        if (caption->Create(this, at)) {
            caption->FitToText();
            caption->SetWindowPos(nullptr, at.left, at.top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            m_caption = std::move(caption);
            m_startTick = ::GetTickCount();
            return TRUE;
        }
    }
    ResumeGridLoading();
    m_worker.reset();
    return FALSE;
}

void CImageEditView::TakeDownloadedFile() {
    if (IsPartialDownload(m_media->path)) {
        // Only the last extension goes, so "a.jpg.sing" becomes "a.jpg". If the rename fails, the
        // record keeps the partial name, where the bytes still are.
        const std::string complete = fs::path(m_media->path).replace_extension().string();
        std::error_code error;
        fs::rename(m_media->path, complete, error);
        if (!error) m_media->path = complete;
    }
    ResumeGridLoading();
}

LRESULT CImageEditView::OnTransferProgress(WPARAM received, LPARAM takenBack) {
    if (!m_caption) return 0;
    if (takenBack) {
        // The count is unsigned, so the subtraction is capped at what has been received to keep it
        // from wrapping.
        m_received -= std::min<std::uint64_t>(m_received, std::uint64_t(takenBack));
        // The start moves forward by the time those bytes took at the last speed, so the shown
        // speed does not drop. For 512 KB taken back at 256 KB/s that is 2000 ms.
        if (m_speed > 0) m_startTick += DWORD(double(takenBack) / 1024.0 / m_speed * 1000.0);
    }
    m_received += received;
    double doneMb = m_totalMb;
    // Past the file size the caption shows the full total and keeps the last speed.
    if (m_received <= m_fileSize) {
        const double kb = double(m_received) / 1024.0;
        const double seconds = double(::GetTickCount() - m_startTick) / 1000.0;
        // Within the first 10 ms the old speed stays, as dividing by almost nothing would give a
        // huge one.
        if (seconds > 0.01) m_speed = kb / seconds;
        doneMb = kb / 1024.0;
    }
    char text[200];
    std::snprintf(text, sizeof text, "%.2f/%.2fMB, %.2fKB/S", doneMb, m_totalMb, m_speed);
    m_caption->SetText(text);
    return 0;
}

LRESULT CImageEditView::OnTransferItemDone(WPARAM complete, LPARAM lParam) {
    // Adopted before any return, so the task is freed on every path.
    std::unique_ptr<cloud::CTransferTask> task = platform::ui::AdoptPayload<cloud::CTransferTask>(lParam);
    if (complete) {
        auto object = m_media
                          ? m_host.MediaObjects().CreateMediaObject(m_media->fileType, m_media->path.c_str())
                          : nullptr;
        if (object && object->LoadThumbnail(0, 0, TRUE, FALSE, 0, 0, 10)) {
            object->title.clear();
            m_media->CopyFrom(object.get());
            // CopyFrom may replace the id with that of an object made from a bare file, so the
            // library's id is set again.
            m_media->mediaId = m_mediaId;
            if (ShowLoadedMedia()) return 0;
        }
        FailCloudDownload(0);
        return 0;
    }
    if (!task) return 0;
    // Pieces that arrive while the worker stops, or after the last byte was counted, are dropped,
    // so the download cannot finish twice.
    if (!m_worker || m_worker->IsStopping() || m_finishedBytes >= m_fileSize) return 0;
    if (task->status != cloud::s3::S3Status::OK) {
        FailCloudDownload(static_cast<int>(task->status));
        return 0;
    }
    // Counts finished pieces only, apart from m_received, which just drives the caption. With a
    // size of 8,000,000, pieces of 5,000,000 and 3,000,000 finish on the second.
    m_finishedBytes += task->received;
    if (m_finishedBytes >= m_fileSize) FinishCloudDownload();
    return 0;
}

void CImageEditView::FinishCloudDownload() {
    // Bytes that are not the ones the key names never show nor enter the cache.
    if (!cloud::layout::MediumMatchesItsKey(m_media->path, m_cloudKey)) {
        std::error_code ignored;
        fs::remove(m_media->path, ignored);
        EndCloudDownloadWith(cloud::kTextMediaIncomplete);
        return;
    }
    if (!ShowLoadedMedia()) FailCloudDownload(0);
}

void CImageEditView::FailCloudDownload(int status) {
    using cloud::s3::S3Status;
    const auto code = static_cast<S3Status>(status);
    std::string text = kTextConnection;
    // The callers pass 0 when the file arrived but could not be opened. Other values are transfer
    // statuses, and those without a case below get the connection text.
    if (status == 0) {
        text = kTextCannotOpen;
    } else if (code == S3Status::ErrorNoSuchKey || code == S3Status::InvalidBucketNameTooShort) {
        text = cloud::MediaDownloadErrorText(code);
        if (CSingleBrowserWnd* single = m_host.GetSingleBrowser()) single->MarkViewedMediaMissing();
    } else if (code == S3Status::ErrorUnknown) {
        text = cloud::kTextAccessDisabled;
    }
    EndCloudDownloadWith(text);
}

void CImageEditView::EndCloudDownloadWith(const std::string& text) {
    // Comes first because the message box runs its own message loop: by then the worker is gone
    // and the pane works again. The worker no longer exists after this call, so callers return
    // without using it.
    EndCloudDownload();
    MessageBoxA(GetSafeHwnd(), text.c_str(), "Vistrelle", MB_OK | MB_ICONERROR);
    PostCloseViewerCommand();
}
