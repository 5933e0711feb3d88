/*
 * Loads a photo at full size and runs queued adjustments over it on a background thread. An
 * operation travels from AddOperation through the queue to RunStep, which loads the working image
 * if needed and filters it into the result. Commit then folds the result into the working and
 * committed images, while Revert copies the committed one back. Two locks are involved: m_loadLock
 * covers loading and the refine worker, m_lock the queue and images. Where both are needed,
 * m_loadLock is taken first.
 */
#include "import/editor/EditDoc.h"

#include <chrono>
#include <thread>

#include "browse/WaitCursor.h"
#include "core/db/ThumbTable.h"
#include "import/editor/RefineWorker.h"
#include "import/editor/RefiningWnd.h"
#include "media/files/Factory.h"
#include "platform/ui/WinUser.h"
#include "shell/app/MediaImages.h"
#include "shell/app/SharedLibrary.h"

namespace {

// The thread sleeps 5 ms after each step and 10 ms per round while paused; the waiting loops also
// use the 10 ms.
constexpr auto kRunPoll = std::chrono::milliseconds(5);
constexpr auto kIdlePoll = std::chrono::milliseconds(10);
constexpr int kPreviewBits = 32;

}  // namespace

// A null source leaves the destination as it was. If the in-place copy fails, the clone takes
// over. A clone replaces the block, so pointers to the old destination are no longer valid
// afterwards.
void CopyOrCloneInto(CImgBlock* source, std::unique_ptr<CImgBlock>& destination) {
    if (!source) return;
    if (destination && destination->width == source->width && destination->height == source->height &&
        CopyBlockPixels(destination.get(), source)) {
        return;
    }
    destination = CloneBlock(source);
}

bool CEditWorker::NeedsRefineWorker(MediaFileType type, int width, int height) {
    // The product is computed in 64 bits because large dimensions would overflow int. The limit
    // itself still counts as small: 2000 x 1000 is decoded directly, 2001 x 1000 on the refine
    // worker.
    return IsRawType(type) || static_cast<long long>(width) * height > kRefinePixels;
}

CEditWorker::CEditWorker(HWND owner, const MediaObjectMaker& mediaObjects)
    : m_owner(owner), m_mediaObjects(mediaObjects) {}

// The document's thread must end before the refine worker is dropped, because a step in progress
// can still start one through EnsureWorkingImage.
CEditWorker::~CEditWorker() {
    m_abort.store(1);
    StopBeforeDestruction();
    DropRefineWorker();
}

int CEditWorker::Start() {
    return LaunchThread([this] { ThreadBody(); });
}

int CEditWorker::Stop() {
    m_abort.store(1);
    return CWorkerThread::Stop();
}

int CEditWorker::Pause(bool pause) {
    if (!HasThread()) return 0;
    // A resumed thread starts clean: a flag left from the pause would drop the next operation's load.
    m_abort.store(pause ? 1 : 0);
    return CWorkerThread::Pause(pause);
}

// The thread id is stored first so that EnsureWorkingImage can tell this thread from the UI
// thread. The thread reports itself inactive only between steps, so a step is not cut in half by a
// pause.
void CEditWorker::ThreadBody() {
    m_threadId.store(std::this_thread::get_id());
    while (GetState() != kStateStop) {
        if (GetState() != kStatePause) {
            SetActive(true);
            RunStep();
            std::this_thread::sleep_for(kRunPoll);
        } else {
            SetActive(false);
            std::this_thread::sleep_for(kIdlePoll);
        }
    }
}

int CEditWorker::RunStep() {
    {
        // This first look at the queue has its own scope: EnsureWorkingImage takes m_lock itself,
        // and the mutex is not recursive.
        std::lock_guard lock(m_lock);
        if (m_queue.empty()) return 0;
    }
    EnsureWorkingImage();

    std::lock_guard lock(m_lock);
    // Checked again because Revert or SetMedia may have emptied the queue during the load. From
    // here m_lock is held until the filter has returned, so AddOperation and IsIdle wait that
    // long.
    if (m_queue.empty()) return 0;
    // With codes 1, 1, 1, 64 queued, this step runs the third 1 and leaves 64 for the next step.
    EditOperation operation = std::move(m_queue.front());
    m_queue.pop_front();
    // Of a run of equal codes only the newest counts; other codes behind it wait for later steps.
    while (!m_queue.empty() && m_queue.front().code == operation.code) {
        operation = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // Cleared before the state is read, so a pause that follows still stops the filter.
    m_abort.store(0);
    // An operation that fails this test has already left the queue and is dropped, not retried.
    if (operation.code != 0 && GetState() == kStateRun && m_working) {
        // Another kind of adjustment builds on the finished one.
        if (operation.code != m_lastCode.load() && m_result) CopyBlockPixels(m_working.get(), m_result.get());
        // While the code stays the same the working image is not touched, so each run starts from
        // the same pixels: levels 60 and then 70 of one slider give 70, not one on top of the
        // other.
        m_lastCode.store(operation.code);
        m_busy.store(1);
        if (!m_result)
            m_result =
                std::make_unique<CDIB>(m_working->bitsPerPixel, m_working->width, m_working->height, false);
        // An aborted or failed filter may leave half-written pixels, so its result is dropped and
        // GetImage falls back to the working image.
        if (!RunFilter(operation, m_result.get(), m_working.get(), &m_abort)) m_result.reset();
    }
    m_abort.store(0);
    m_busy.store(0);
    return 1;
}

// Returns at once when a working image exists. The load lock covers the decision and a direct
// decode, but not the wait for the refine worker. The image may still be missing on return, after
// a failed decode or an interrupted wait, so callers check for it.
void CEditWorker::EnsureWorkingImage() {
    CRefineWorker* refine = nullptr;
    {
        std::lock_guard load(m_loadLock);
        {
            std::lock_guard lock(m_lock);
            if (m_working) return;
        }
        CWaitCursorScope cursor;
        if (!NeedsRefineWorker(m_media.fileType, m_media.width, m_media.height)) {
            DecodeDirectly();
            return;
        }
        refine = &StartRefine(false);
    }
    // On the document's thread a pause or stop (the abort flag) ends the wait; the refine worker goes on.
    const bool onDocumentThread = std::this_thread::get_id() == m_threadId.load();
    while (!refine->IsDone()) {
        if (onDocumentThread && (m_abort.load() != 0 || GetState() != kStateRun)) return;
        std::this_thread::sleep_for(kIdlePoll);
    }
}

// The callers hold m_loadLock. Decoding and cloning come before m_lock is taken, so the lock
// covers only the exchange of pointers. A failed decode leaves both images null.
void CEditWorker::DecodeDirectly() {
    auto working = DecodeFullImage(m_media, nullptr);
    std::unique_ptr<CImgBlock> committed = working ? CloneBlock(working.get()) : nullptr;
    std::lock_guard lock(m_lock);
    m_working = std::move(working);
    m_committed = std::move(committed);
}

// The caller holds m_loadLock. The record is handed over only when the worker has no thread, so it
// does not change under a running decode.
CRefineWorker& CEditWorker::StartRefine(bool restart) {
    if (!m_refine) {
        m_refine = std::make_unique<CRefineWorker>(*this);
    } else if (restart || !m_refine->Media() || m_refine->Media()->mediaId != m_media.mediaId) {
        m_refine->Stop();
    }
    // A worker that still loads this photo keeps running (and keeps the record it reads).
    if (!m_refine->HasThread()) {
        m_refine->SetMedia(m_media);
        m_refine->Start();
    }
    return *m_refine;
}

// The clone is made before the lock to keep the locked part short. Working and committed are
// replaced together, or not at all when the image is null or the load was cancelled.
void CEditWorker::InstallRefined(std::unique_ptr<CImgBlock> image, const CancelFlag& cancel) {
    std::unique_ptr<CImgBlock> committed = image ? CloneBlock(image.get()) : nullptr;
    std::lock_guard lock(m_lock);
    if (cancel.load() != 0 || !image) return;
    m_working = std::move(image);
    m_committed = std::move(committed);
}

CImgBlock* CEditWorker::GetImage(int width, int height) {
    // The images below are read without m_lock, which is why the document has to be idle first.
    WaitIdle();
    if (m_result) return m_result.get();
    if (m_working) return m_working.get();
    // The preview must be strictly larger both ways: for 1200 x 1200, a preview of 1600 x 1200 is
    // refused and the full decode follows.
    if (width > 0) {
        if (!m_preview) m_preview = LoadPreviewImage(m_media);
        if (m_preview && m_preview->width > width && m_preview->height > height) return m_preview.get();
    }
    if (NeedsRefineWorker(m_media.fileType, m_media.width, m_media.height)) {
        const CRefineWorker* refine = nullptr;
        {
            std::lock_guard load(m_loadLock);
            refine = &StartRefine(true);
        }
        if (!refine->IsDone()) WaitForRefineOnScreen(*refine);
    } else {
        std::lock_guard load(m_loadLock);
        CWaitCursorScope cursor;
        if (!m_working) DecodeDirectly();
    }
    std::lock_guard lock(m_lock);
    return m_working.get();
}

// The order matters: the result goes into the working image first, and the committed image is then
// copied from that, so both end up equal. Without a result, red-eye removal still has its changes
// in the working image to commit.
void CEditWorker::Commit(int currentTool) {
    WaitIdle();
    std::lock_guard lock(m_lock);
    const bool hadResult = m_result != nullptr;
    if (hadResult) CopyOrCloneInto(m_result.get(), m_working);
    if (currentTool == kEditToolRedEye || hadResult) CopyOrCloneInto(m_working.get(), m_committed);
    m_result.reset();
}

void CEditWorker::Revert(int currentTool) {
    // Pausing comes before the lock because a running filter holds m_lock; the abort flag makes it
    // return early.
    Pause(true);
    {
        std::lock_guard lock(m_lock);
        m_queue.clear();
        if (currentTool == kEditToolRedEye) {
            CopyOrCloneInto(m_committed.get(), m_working);
        } else if (currentTool != kEditToolCrop && currentTool != kEditToolResize && m_result) {
            CopyOrCloneInto(m_committed.get(), m_working);
        }
        m_result.reset();
    }
    Pause(false);
}

// Operations are run only by the document's thread, so a caller must not wait here with operations
// queued while the document is paused. The wait cursor is made on the first failed check, so an
// idle document shows none.
void CEditWorker::WaitIdle() {
    std::unique_ptr<CWaitCursorScope> cursor;
    while (!IsIdle()) {
        if (!cursor) cursor = std::make_unique<CWaitCursorScope>();
        std::this_thread::sleep_for(kIdlePoll);
    }
}

// Both conditions are read under m_lock. RunStep takes an operation and sets m_busy within one
// locked stretch, so no moment shows an empty queue before the filter has started.
bool CEditWorker::IsIdle() const {
    std::lock_guard lock(m_lock);
    return m_queue.empty() && m_busy.load() == 0;
}

size_t CEditWorker::QueuedOperations() const {
    std::lock_guard lock(m_lock);
    return m_queue.size();
}

void CEditWorker::AddOperation(EditOperation operation) {
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(operation));
}

void CEditWorker::SetResult(std::unique_ptr<CImgBlock> image) {
    std::lock_guard lock(m_lock);
    m_result = std::move(image);
}

void CEditWorker::SetMedia(CMediaRecord* media, MediaFileType type) {
    // No step may be using the images or the queue while they are replaced.
    Pause(true);
    // The refine worker is stopped before the lock is taken: its hand-over takes the lock.
    DropRefineWorker();
    {
        std::lock_guard lock(m_lock);
        FreeImages();
        m_queue.clear();
        if (media) {
            if (type < 0) type = MediaTypeFromExtension(media->path.c_str());
            media->fileType = type;
            m_media = *media;
        } else {
            m_media = CMediaRecord();
        }
    }
    Pause(false);
}

// The caller holds m_lock.
void CEditWorker::FreeImages() {
    m_preview.reset();
    m_working.reset();
    m_result.reset();
    m_committed.reset();
}

// The load lock keeps StartRefine from creating or restarting the worker while it is being
// removed.
void CEditWorker::DropRefineWorker() {
    std::lock_guard load(m_loadLock);
    if (m_refine) m_refine->Stop();
    m_refine.reset();
}

std::unique_ptr<CImgBlock> CEditWorker::DecodeFullImage(const CMediaRecord& media, const CancelFlag* cancel) {
    return LoadMediaImage(m_mediaObjects, cancel, media.path.c_str(), media.mediaId, -1, -1, media.fileType);
}

std::unique_ptr<CImgBlock> CEditWorker::LoadPreviewImage(const CMediaRecord& media) {
    if (auto embedded = LoadEmbeddedPreview(media.path.c_str(), 0, 0, media.fileType)) return embedded;
    // Only a positive media id can have a stored thumbnail to look up; other photos have just the
    // embedded preview.
    if (media.mediaId <= 0) return nullptr;
    SharedLibrary library;
    CThumbTable* thumbs = library.LocalThumbs();
    if (!thumbs) return nullptr;
    return thumbs->LoadThumbnailImage(media.mediaId, 0, 0, TRUE, kPreviewBits, 0, nullptr, nullptr);
}

int CEditWorker::RunFilter(const EditOperation& operation, CImgBlock* result, CImgBlock* working,
                           const CancelFlag* cancel) {
    return RunEditFilter(operation.code, operation.params, result, working, cancel);
}

void CEditWorker::WaitForRefineOnScreen(const CRefineWorker& refine) {
    // The lambda refers to the worker, which therefore has to exist until the window is done.
    ShowRefiningWindow(m_owner, [&refine] { return refine.IsDone(); });
}
