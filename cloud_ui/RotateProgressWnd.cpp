/*
 * Turns a picture stored in the cloud by downloading it, rotating the local file and uploading it
 * again. Start queues the download, OnItemDone counts the pieces and checks the whole file, and
 * RotateAndUpload then swaps the download worker for an upload worker whose messages arrive in
 * OnPhase, OnProgress and OnFinished. Failures pass through Fail, which sets m_result and posts a
 * cancel; Cancel stops the workers and ends the window with that result. m_path names the local
 * file throughout, and m_rotated records that its content has been changed.
 */
#include "cloud_ui/RotateProgressWnd.h"

#include <cassert>
#include <cstdio>
#include <filesystem>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud_ui/UploadProgressWnd.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "shell/app/MediaRotation.h"

namespace fs = std::filesystem;

namespace cloud::ui {

namespace {

constexpr int kThumbnailBox = 128;
constexpr int kThumbnailMinimum = 10;

}  // namespace

CRotateProgressWnd::CRotateProgressWnd(ITransferHost& host, UploadWorkerMaker makeUpload, RotateMedium medium,
                                       bool counterClockwise, int keyMode, MediaCacheLookup cache)
    : CTransferProgressWnd(host),
      m_makeUpload(std::move(makeUpload)),
      m_medium(std::move(medium)),
      m_counterClockwise(counterClockwise),
      m_keyMode(keyMode),
      m_cache(std::move(cache)) {
    assert(m_makeUpload && "the rotate window makes its re-upload worker");
    SetTitle("Rotate Media");
}

// The workers go first, while the window's other members still exist.
CRotateProgressWnd::~CRotateProgressWnd() {
    m_download.reset();
    m_upload.reset();
}

// Failures also return true: the cancel has been posted by then, and the window reports them
// through its result.
bool CRotateProgressWnd::Start() {
    SetStatusText("Loading");
    SetProgressRange(0, TransferRate::kProgressRange);
    m_download = std::make_unique<CCloudWorker>(kDownloadQueue, true);
    if (!StartWorker(*m_download, false, kTextServerInternal)) {
        m_result = kLoadFailed;
        PostCancel();
        return true;  // the window ends at once through Cancel, with the result
    }
    m_path.clear();  // the local cache
    // The call fills in m_path, which the later steps use, and returns the number of bytes to
    // expect; 0 means nothing could be queued.
    m_size = m_download->QueueMediaDownload(m_path, m_medium.objects, false, m_hWnd, false, m_cache);
    if (m_size == 0) {
        Fail(kTextLocalInternal, kLoadFailed);
        return true;
    }
    m_rate.Begin(m_size, Now());
    return true;
}

// The result must be set before the cancel is posted, because Cancel ends the window with whatever
// m_result holds.
void CRotateProgressWnd::Fail(const std::string& text, int result) {
    TellTransfer(m_hWnd, text, MB_ICONERROR);
    m_result = result;
    // The turned file no longer matches the stored objects: the next opening fetches them again.
    if (m_rotated && !m_path.empty()) {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    PostCancel();
}

void CRotateProgressWnd::ShowRate() {
    ShowRateLine(m_rate, "%.1f/%.1fKB transfered at %.1fKB/S", true);
}

// The two amounts go to the rate separately, bytes moved and bytes taken back. Without an upload
// worker or a known total there is nothing to measure against.
void CRotateProgressWnd::OnProgress(WPARAM moved, LPARAM takenBack) {
    if (!m_upload || m_rate.Total() == 0) return;  // the download counts finished pieces instead
    m_rate.Add(moved, static_cast<std::uint64_t>(takenBack), Now());
    ShowRate();
}

// A medium already in the cache skips the piece counting and is turned at once. Otherwise each
// call reports one piece, and pieces that come in after the download was stopped or the file was
// turned are ignored.
void CRotateProgressWnd::OnItemDone(WPARAM fromCache, std::unique_ptr<CTransferTask> task) {
    if (fromCache == 1) {
        if (!RotateAndUpload()) Fail(kTextLocalInternal, kLoadFailed);
        return;
    }
    if (!m_download || m_download->IsStopping() || m_rotated) return;
    if (!task) {
        Fail(kTextLocalInternal, kLoadFailed);
        return;
    }
    if (task->status != s3::S3Status::OK) {
        Fail(TransferStatusText(task->status), kLoadFailed);
        return;
    }
    m_rate.Add(task->received, 0, Now());
    ShowRate();
    // Waits for the remaining pieces: with 10 MB expected, a first piece of 4 MB returns here, and
    // the one that brings the sum to 10 MB goes on to the check.
    if (static_cast<std::uint64_t>(m_rate.Received()) < m_size) return;
    // Bytes that are not the ones the key names never enter the cache.
    if (!layout::MediumMatchesItsKey(m_path, m_medium.objects.objectKey)) {
        std::error_code ignored;
        fs::remove(m_path, ignored);
        Fail(kTextMediaIncomplete, kLoadFailed);
        return;
    }
    // The download is complete: the cache file loses its partial-download extension.
    const std::string complete = fs::path(m_path).replace_extension().string();
    std::error_code error;
    // Dropping the last extension turns a name like a.jpg.tmp into a.jpg. m_path takes the new
    // name after the rename has worked, so it keeps naming the file that exists.
    fs::rename(m_path, complete, error);
    if (error) {
        Fail(kTextLocalInternal, kLoadFailed);
        return;
    }
    m_path = complete;
    if (!RotateAndUpload()) Fail(kTextLocalInternal, kLoadFailed);
}

// False asks the caller to report a general error; true means the upload is running or the failure
// has been told already. Returning false after telling would show the user two messages.
bool CRotateProgressWnd::RotateAndUpload() {
    if (m_path.empty()) return false;
    BOOL failed = FALSE;
    // No row is touched: a cloud medium has none in the local library, whose ids are another numbering.
    RotateMediaFile(m_path.c_str(), 0, m_counterClockwise, &failed,
                    static_cast<MediaFileType>(m_medium.fileType));
    if (failed) return false;
    // Set as soon as the file has changed, so that any later failure makes Fail delete the cached
    // copy.
    m_rotated = true;
    // The turned file is a still picture (only pictures are turned).
    auto object = CreatePictureObject(static_cast<MediaFileType>(m_medium.fileType), m_path.c_str());
    if (!object || !object->LoadThumbnail(kThumbnailBox, kThumbnailBox, TRUE, FALSE, kThumbnailMinimum,
                                          kThumbnailMinimum, kThumbnailMinimum))
        return false;
    // The new object carries the cloud medium's id, so the upload concerns the existing medium.
    object->mediaId = m_medium.mediaId;
    UploadList list;
    list.push_back(std::make_unique<CUploadEntry>(std::move(object), m_keyMode));
    // The download worker is finished with before the upload worker is made; the list and the
    // window must be set before Start.
    if (m_download) m_download->Stop();
    m_download.reset();
    m_upload = m_makeUpload(kReUploadJob);
    if (!m_upload) return false;
    m_upload->SetUploadList(std::move(list));
    m_upload->SetWindow(m_hWnd);
    if (m_upload->Start()) return true;
    // Nothing went up: the stored medium is as it was.
    const std::string text = m_upload->ErrorText();
    // The error text was copied above because the worker that holds it goes away here.
    m_upload.reset();
    Fail(text.empty() ? std::string(kTextLocalInternal) : text, kLoadFailed);
    return true;  // told already
}

// Phase 1 just changes the status line. Any other phase restarts the rate and the bar for the
// upload, so that the downloaded bytes do not count towards its total.
void CRotateProgressWnd::OnPhase(WPARAM phase, LPARAM) {
    if (phase == 1) {
        SetStatusText("Updating media library...");
        return;
    }
    m_rate.Begin(m_upload ? m_upload->TotalBytes() : 0, Now());
    SetProgressPos(0);
}

void CRotateProgressWnd::OnFinished(WPARAM uploaded, LPARAM) {
    if (!m_upload) return;  // a download worker's end is told by its pieces
    if (uploaded > 0) {
        const UploadList& entries = m_upload->Entries();
        const CMediaObject* object = entries.empty() ? nullptr : entries.front()->media.get();
        if (object) {
            // The large thumbnail is used if it has both data and a size, else the small one. The
            // pixels belong to the upload list, so the grid is updated while the worker still
            // exists.
            const bool large = object->thumbnail && object->thumbnailSize > 0;
            Host().UpdateGridThumbnail(
                m_medium.mediaId, large ? object->thumbnail.get() : object->smallThumbnail.get(),
                static_cast<std::size_t>(large ? object->thumbnailSize : object->smallThumbnailSize));
        }
        m_result = kDone;
        EndModalLoop(kDone);
        return;
    }
    Fail(m_upload->ErrorText().empty() ? std::string(kTextLocalInternal) : m_upload->ErrorText(),
         kUploadFailed);
}

// Serves the user's cancel and the one posted by Fail. The upload worker is stopped but kept until
// the destructor.
void CRotateProgressWnd::Cancel() {
    if (m_download) m_download->Stop();
    m_download.reset();
    if (m_upload) m_upload->Stop();
    EndModalLoop(m_result);
}

}  // namespace cloud::ui
