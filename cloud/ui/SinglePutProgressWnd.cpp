/*
 * Uploads a single object while a progress window is shown. The thumbnail and library windows each
 * build a transfer task in Start, one from memory and one from a packed temporary file, and pass
 * it to StartPut, which gives it to a worker. Progress and completion come back through OnProgress
 * and OnFinished, and the latter calls Finished before it ends the window with 1 or 2.
 */
#include "cloud/ui/SinglePutProgressWnd.h"

#include <cstdio>
#include <filesystem>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "platform/base/MessageBox.h"
#include "platform/system/LzmaFile.h"

namespace fs = std::filesystem;

namespace cloud::ui {

bool CSinglePutProgressWnd::StartPut(std::unique_ptr<CTransferTask> task) {
    EnableCancel(false);
    SetStatusText("Prepare for update");
    SetProgressRange(0, TransferRate::kProgressRange);
    // Reads the length before the task is moved into the worker below; after that the pointer is
    // empty.
    m_rate.Begin(task->contentLength, Now());
    m_worker = std::make_unique<CCloudWorker>(kSinglePut, false);
    m_worker->SetSinglePutTask(std::move(task));
    return StartWorker(*m_worker, true, kTextServerInternal, kTextLocalInternal);
}

void CSinglePutProgressWnd::OnProgress(WPARAM moved, LPARAM takenBack) {
    m_rate.AddWithoutRate(moved, static_cast<std::uint64_t>(takenBack));
    SetProgressPos(m_rate.Position());
    char text[96];
    snprintf(text, sizeof text, "%.2f/%.2fKB transfered", m_rate.ReceivedKb(), m_rate.TotalKb());
    SetStatusText(text);
}

// Only 1 counts as done. A failure is told while the window still exists to own the message, then
// Finished runs in both cases before the loop ends.
void CSinglePutProgressWnd::OnFinished(WPARAM done, LPARAM) {
    if (done != 1)
        TellTransferFailure(m_hWnd, m_worker ? m_worker->ErrorText() : std::string(), kTextServerInternal);
    Finished(done == 1);
    EndModalLoop(done == 1 ? 1 : 2);
}

CThumbUpdateProgressWnd::CThumbUpdateProgressWnd(std::vector<char> thumbnail, std::string videoKey)
    : m_thumbnail(std::move(thumbnail)), m_videoKey(std::move(videoKey)) {
    SetTitle("Update Video Thumbnail");
}

bool CThumbUpdateProgressWnd::Start() {
    // Without image bytes or a video key there is nothing to send or nowhere to put it, so no
    // worker is made.
    if (m_thumbnail.empty() || m_videoKey.empty()) return false;
    auto task = std::make_unique<CTransferTask>();
    task->objectKey = layout::ThumbObjectName(m_videoKey);
    // The size has to be taken before the next line moves the bytes out.
    task->contentLength = m_thumbnail.size();
    task->data = std::move(m_thumbnail);
    return StartPut(std::move(task));
}

// The library database object has the file codec's ".lzma" container, as the upload job writes it and the
// login unpacks it; the buffer codec (no size field) serves the video maps only.
bool PackFileLzma(const std::string& source, const std::string& target) {
    return platform::LzmaFileCompress(source, target);
}

CLibraryUpdateProgressWnd::CLibraryUpdateProgressWnd(std::string webdbPath, std::string keyPrefix)
    : m_webdbPath(std::move(webdbPath)), m_keyPrefix(std::move(keyPrefix)) {
    SetTitle("Update Media Library");
}

CLibraryUpdateProgressWnd::~CLibraryUpdateProgressWnd() {
    // The error_code overload does not throw, which matters in a destructor. A file that is
    // already gone is no problem.
    std::error_code ignored;
    if (!m_packed.empty()) fs::remove(m_packed, ignored);
}

std::string CLibraryUpdateProgressWnd::PackedPath(const std::string& webdbPath) {
    // Replaces the extension or adds one: "lib.db" becomes "lib.zzzz" and "webdb" becomes
    // "webdb.zzzz", in the same folder as the source.
    return fs::path(webdbPath).replace_extension(".zzzz").string();
}

bool CLibraryUpdateProgressWnd::Start() {
    EnableCancel(false);
    const std::string packed = PackedPath(m_webdbPath);
    // An empty prefix stops before any packing. The digest is taken from the packed file, since
    // those are the bytes that are sent.
    const std::optional<std::string> md5 = !m_keyPrefix.empty() && PackFileLzma(m_webdbPath, packed)
                                               ? layout::ComputeFileContentMd5(packed)
                                               : std::nullopt;
    std::error_code error;
    const auto size = md5 ? fs::file_size(packed, error) : 0;
    if (!md5 || error) {
        // Packing may have left a partial file, and m_packed is not set yet, so the destructor
        // would not remove it.
        fs::remove(packed, error);
        TellTransfer(Owner(), kTextLocalInternal, MB_ICONERROR);
        return false;
    }
    m_packed = packed;  // removed with the window, whatever the put did
    auto task = std::make_unique<CTransferTask>();
    task->localPath = packed;
    task->objectKey = layout::LibraryDatabaseKey(m_keyPrefix);
    task->contentMd5 = *md5;
    task->contentLength = size;
    return StartPut(std::move(task));
}

void CLibraryUpdateProgressWnd::Finished(bool done) {
    // A failed put leaves the dirty flag alone, so the library still counts as not uploaded.
    if (done) TransferHost().SetWebDbDirty(false);
}

}  // namespace cloud::ui
