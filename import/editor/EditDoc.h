// The edit document: the pictures of the photo being edited and the worker that computes adjustments on the
// full image. It holds four images: a quick preview (the file's embedded preview or the stored thumbnail),
// the full-resolution working image, the result of the adjustment in progress and the committed image (the
// state after the last Apply). The view queues adjustments (EditOperation.h); the document's thread takes
// only the newest of a run of equal codes and runs its filter over the working image into the result.
// There is one level of history: Commit (Apply) makes the result the new working and committed image,
// Revert (Cancel) brings the working image back to the committed one.
//
// Threads: the UI thread calls every public operation; the document's thread runs the steps; the refine
// worker decodes camera RAW files and photos above kRefinePixels. The UI thread reads the images only after
// WaitIdle (GetImage and Commit wait themselves), so a filter never runs under a reader.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/db/MediaRecord.h"
#include "core/services/WorkerThread.h"
#include "import/editor/EditOperation.h"
#include "media/files/MediaFileType.h"
#include "media/image/ImgBlock.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Types.h"

class CRefineWorker;

class CEditWorker : public CWorkerThread {
  public:
    // Photos with more pixels than this, and camera RAW files, are decoded on the refine worker.
    static constexpr int kRefinePixels = 2000000;
    static bool NeedsRefineWorker(MediaFileType type, int width, int height);

    // owner: the edit view's window (placement and focus of the Refining strip); may be null. The photo is
    // decoded through the maker's media objects.
    CEditWorker(HWND owner, const MediaObjectMaker& mediaObjects);
    ~CEditWorker() override;

    // Starts the document's thread: 1 on success.
    int Start() override;
    // Sets the abort flag, so a running filter returns early, then stops the thread.
    int Stop() override;
    // Pausing sets the abort flag first; then the base's handshake.
    int Pause(bool pause) override;

    // Makes the document edit another photo: every image and queued operation of the previous one is dropped.
    // A negative type is taken from the path's extension; the type is stored in `media` and in the document's
    // copy of it. The last operation code stays.
    void SetMedia(CMediaRecord* media, MediaFileType type);
    // The document's copy of the photo's record.
    const CMediaRecord& Media() const { return m_media; }

    // Decodes the working image (and its committed copy) when absent, on the refine worker for slow decodes.
    void EnsureWorkingImage();
    // After WaitIdle: the result, else the working image. Without either: for width > 0 the preview when it
    // is larger than width x height in both directions; otherwise the full decode (the Refining strip shows
    // while the refine worker loads). width -1 asks for the full image. Null when nothing could be decoded.
    // The image stays the document's.
    CImgBlock* GetImage(int width, int height);
    // Apply: the result becomes the working image; the committed image follows when a result existed or the
    // current tool is red-eye removal (which changes the working image in place).
    void Commit(int currentTool);
    // Cancel: queued operations are dropped; the working image returns to the committed one (red-eye
    // removal always, crop and resize never, other tools when a result existed); the result is freed.
    void Revert(int currentTool);
    // Waits until the queue is empty and no filter runs.
    void WaitIdle();

    // Appends an adjustment at the back of the queue (the queue owns it from now on).
    void AddOperation(EditOperation operation);
    // The view's own output (blur or sharpen, crop, resize) replaces the result. Only after GetImage, that is
    // while the document is idle.
    void SetResult(std::unique_ptr<CImgBlock> image);

    // The images, for the UI thread after WaitIdle; null when absent.
    CImgBlock* Result() const { return m_result.get(); }
    CImgBlock* Working() const { return m_working.get(); }
    CImgBlock* Committed() const { return m_committed.get(); }
    CImgBlock* Preview() const { return m_preview.get(); }
    bool HasWorkingImage() const { return m_working != nullptr; }
    // The code of the operation whose filter ran last (0 at first).
    int LastOperationCode() const { return m_lastCode.load(); }
    // No queued operation and no filter running.
    bool IsIdle() const;
    size_t QueuedOperations() const;

  protected:
    // The full-resolution picture of the photo; the decode gives up once `cancel` is set. Runs on the refine
    // thread for slow decodes, else on the calling thread.
    virtual std::unique_ptr<CImgBlock> DecodeFullImage(const CMediaRecord& media, const CancelFlag* cancel);
    // The embedded preview of the file, else the stored thumbnail; null when neither exists.
    virtual std::unique_ptr<CImgBlock> LoadPreviewImage(const CMediaRecord& media);
    // Runs the filter of an adjustment (RunEditFilter); 1 done, 0 aborted or failed.
    virtual int RunFilter(const EditOperation& operation, CImgBlock* result, CImgBlock* working,
                          const CancelFlag* cancel);
    // Called by GetImage on the UI thread while the refine worker loads: shows the Refining strip under the
    // owner view and repaints until the worker is done.
    virtual void WaitForRefineOnScreen(const CRefineWorker& refine);

    HWND Owner() const { return m_owner; }

  private:
    friend class CRefineWorker;

    void ThreadBody();
    // One unit of the thread's work: takes the newest of the leading run of equal codes and runs its filter.
    // 1 when an operation was taken.
    int RunStep();
    // Starts (or leaves running when it loads this photo already) the refine worker; `restart` stops it
    // first.
    CRefineWorker& StartRefine(bool restart);
    void DecodeDirectly();
    // The refine thread's hand-over of a decoded picture; dropped when `cancel` was set meanwhile.
    void InstallRefined(std::unique_ptr<CImgBlock> image, const CancelFlag& cancel);
    void DropRefineWorker();
    void FreeImages();

    HWND m_owner = nullptr;
    const MediaObjectMaker m_mediaObjects;
    mutable std::mutex m_lock;       // the queue and the images while a step runs or operations are added
    std::mutex m_loadLock;           // one load of the working image at a time (UI and document thread)
    CancelFlag m_abort{0};           // handed to every filter
    std::atomic<int> m_busy{0};      // 1 while a filter runs
    std::atomic<int> m_lastCode{0};  // code of the operation whose filter ran last
    std::atomic<std::thread::id> m_threadId{};
    std::unique_ptr<CRefineWorker> m_refine;
    CMediaRecord m_media;
    std::deque<EditOperation> m_queue;
    std::unique_ptr<CImgBlock> m_preview;
    std::unique_ptr<CImgBlock> m_working;
    std::unique_ptr<CImgBlock> m_result;
    std::unique_ptr<CImgBlock> m_committed;
};

// When both exist with equal sizes the source's pixels are copied into the destination; otherwise the
// destination is replaced by a clone of the source.
void CopyOrCloneInto(CImgBlock* source, std::unique_ptr<CImgBlock>& destination);
