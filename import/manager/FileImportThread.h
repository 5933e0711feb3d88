// The file-import worker: walks a list of files and a folder set on its own thread, turns every supported
// file into a media object and schedules its thumbnails on a pool of 5 threads. Each finished object is
// posted to the import window (WM_IMPORT_ITEM), which hands it to the library on the user-interface thread.
// The device-import worker derives from it and reuses its pool, its thread slots and ImportOneFile.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/services/WorkerThread.h"
#include "import/folders/FolderSet.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Types.h"

class CMediaObject;
class ImportProgressScope;
class MediaDb;
class ThumbnailPool;

using ImportFileList = std::vector<std::string>;

class CFileImportThread : public CWorkerThread {
  public:
    static constexpr int kPoolThreads = 5;
    // ImportOneFile waits while this many tasks are active or queued.
    static constexpr std::size_t kMaxPendingTasks = 10;

    // Either list may be null. The worker owns both. Its media objects come from the maker (videos only when
    // it makes them).
    CFileImportThread(HWND resultWindow, MediaDb* library, const MediaObjectMaker& mediaObjects,
                      std::unique_ptr<CFolderSet> folders, std::unique_ptr<ImportFileList> files);
    ~CFileImportThread() override;

    // Creates the thread: 0 when one exists already. The worker becomes the one the pool reports to.
    int Start() override;
    // Stop waits for the thread without a time limit (the thread itself waits for its pool).

    // Makes the media object for the file and schedules its thumbnails: 1 scheduled (or dropped because the
    // import is stopping), 0 refused (black-listed, no extension, unknown type). Blocks while the pool holds
    // kMaxPendingTasks tasks.
    int ImportOneFile(const char* path);

    int ScheduledCount() const { return m_scheduled.load(); }
    HWND ResultWindow() const { return m_resultWindow; }

    // The import window's WM_IMPORT_DEVICE_DONE: the device worker waits for its pool and posts its end;
    // the file worker ends by itself and does nothing here.
    virtual void FinishFromWindow() {}

    // The pool's report on one object (the import progress hook of the media objects).
    void OnThumbnailProgress(CMediaObject* object, int code);

  protected:
    // The walk of the thread, between its set-up and its end (the device worker replaces it).
    virtual void Walk();
    // Waits until the pool has no task, then deletes it.
    void FinishPool();
    void PostFinished();
    void PostFolderStatus(const std::string& folder);
    // Tells the window of a file the import did not take (kImportStatusSkipped or kImportStatusFailed).
    void PostSkipped(WPARAM kind, const std::string& path, std::string reason);
    // A supported file that gave no medium: the reason is worked out from the file.
    void PostFailed(const std::string& path, int mediaType);
    // For a worker without a thread of its own (the device import): from BeginReports to EndReports it is
    // the worker the pool reports to, with the media objects' progress hook installed.
    void BeginReports();
    void EndReports();
    // Honours a pause (10 ms turns with the active flag cleared); false when the worker is asked to stop.
    bool WaitWhilePaused();
    bool Stopping() const { return GetState() == kStateStop; }

  private:
    void ThreadMain();
    void WalkFiles();
    void WalkFolders();
    void ScanFolder(const std::string& folder, bool includeSubfolders);
    void TestAndImport(const std::string& path);

    HWND m_resultWindow;
    MediaDb* m_library;
    const MediaObjectMaker m_mediaObjects;
    std::unique_ptr<CFolderSet> m_folders;
    std::unique_ptr<ImportFileList> m_files;
    std::unique_ptr<ThumbnailPool> m_pool;
    std::atomic<int> m_scheduled{0};
    std::unique_ptr<ImportProgressScope> m_reportScope;
};

// The worker the pool's reports go to: the last one started (null once it is destroyed).
CFileImportThread* CurrentImportWorker();
