/*
 * Runs the windows that send one object and end by themselves. A kind's Start builds its task or
 * library write, a new worker receives it, and Begin resets the byte count and starts that worker.
 * Its messages then come back through the base window: progress moves the bar and the kilobyte
 * text, and the finish reports a failure, calls the kind's Finished hook and ends the modal loop
 * with 1 or 2.
 */
#include "cloud_ui/SinglePutProgressWnd.h"

#include <cstdio>
#include <filesystem>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "platform/base/MessageBox.h"
#include "platform/system/LzmaFile.h"

namespace fs = std::filesystem;

namespace cloud::ui {

bool CSinglePutProgressWnd::Begin(std::uint64_t size) {
    EnableCancel(false);
    SetStatusText("Prepare for update");
    SetProgressRange(0, TransferRate::kProgressRange);
    // The count needs its total before the worker starts, because progress is ignored while the
    // total is 0.
    m_rate.Begin(size, Now());
    return StartWorker(*m_worker, true, kTextServerInternal, kTextLocalInternal);
}

bool CSinglePutProgressWnd::StartPut(std::unique_ptr<CTransferTask> task) {
    // The size is read first, since the task is moved into the worker before Begin needs it.
    const std::uint64_t size = task->contentLength;
    m_worker = std::make_unique<CCloudWorker>(kSinglePut, false);
    m_worker->SetSinglePutTask(std::move(task));
    return Begin(size);
}

bool CSinglePutProgressWnd::StartLibraryWrite(CloudLibraryWrite write, std::uint64_t size) {
    m_worker = std::make_unique<CCloudWorker>(kSinglePut, false);
    m_worker->SetLibraryWrite(std::move(write));
    return Begin(size);
}

void CSinglePutProgressWnd::OnProgress(WPARAM moved, LPARAM takenBack) {
    m_rate.AddWithoutRate(moved, static_cast<std::uint64_t>(takenBack));
    SetProgressPos(m_rate.Position());
    char text[96];
    // With 1536 of 4096 bytes moved the line reads "1.50/4.00KB transfered".
    snprintf(text, sizeof text, "%.2f/%.2fKB transfered", m_rate.ReceivedKb(), m_rate.TotalKb());
    SetStatusText(text);
}

void CSinglePutProgressWnd::OnFinished(WPARAM done, LPARAM) {
    if (done != 1)
        TellTransferFailure(m_hWnd, m_worker ? m_worker->ErrorText() : std::string(), kTextServerInternal);
    // Finished runs before the modal loop ends, so a message box it opens can still have this
    // window as its owner.
    Finished(done == 1);
    EndModalLoop(done == 1 ? 1 : 2);
}

CThumbUpdateProgressWnd::CThumbUpdateProgressWnd(ITransferHost& host, std::vector<char> thumbnail,
                                                 std::string videoKey)
    : CSinglePutProgressWnd(host), m_thumbnail(std::move(thumbnail)), m_videoKey(std::move(videoKey)) {
    SetTitle("Update Video Thumbnail");
}

bool CThumbUpdateProgressWnd::Start() {
    if (m_thumbnail.empty() || m_videoKey.empty()) return false;
    auto task = std::make_unique<CTransferTask>();
    task->objectKey = layout::ThumbObjectName(m_videoKey);
    task->contentLength = m_thumbnail.size();
    task->data = std::move(m_thumbnail);
    return StartPut(std::move(task));
}

// The library database object has the file codec's ".lzma" container, as the upload job writes it and the
// login unpacks it; the buffer codec (no size field) serves the video maps only.
bool PackFileLzma(const std::string& source, const std::string& target) {
    return platform::LzmaFileCompress(source, target);
}

CLibraryUpdateProgressWnd::CLibraryUpdateProgressWnd(ITransferHost& host, std::string webdbPath,
                                                     std::string keyPrefix)
    : CSinglePutProgressWnd(host), m_webdbPath(std::move(webdbPath)), m_keyPrefix(std::move(keyPrefix)) {
    SetTitle("Update Media Library");
}

bool CLibraryUpdateProgressWnd::Start() {
    EnableCancel(false);
    std::error_code error;
    // With the error code a missing or unreadable file makes no exception, but the local failure
    // message below.
    const auto size = fs::file_size(m_webdbPath, error);
    if (m_keyPrefix.empty() || error) {
        TellTransfer(Owner(), kTextLocalInternal, MB_ICONERROR);
        return false;
    }
    CloudLibraryWrite write;
    write.objectKey = layout::LibraryDatabaseKey(m_keyPrefix);
    write.webdb = m_webdbPath;
    return StartLibraryWrite(std::move(write), size);
}

void CLibraryUpdateProgressWnd::Finished(bool done) {
    const CCloudWorker* worker = Worker();
    // This comes before the test of `done`: merged changes are announced even when the write
    // itself failed.
    if (worker && worker->TookOtherChanges()) Host().CloudLibraryMerged();
    if (!done) return;
    // Reached on success only, so a failed write leaves the pending update flag as it was.
    Host().SetWebDbDirty(false);
    if (const std::string lost = LostChangesText(worker ? worker->LostChanges() : 0); !lost.empty())
        TellTransfer(m_hWnd, lost, MB_ICONWARNING);
}

}  // namespace cloud::ui
