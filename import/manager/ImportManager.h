// The one import manager of the process: it owns at most one import worker. Starting an import stops and
// deletes the previous worker first. Use-counted: the library start-up acquires it, the application's end
// releases it.
#pragma once

#include <memory>

#include "import/manager/FileImportThread.h"

class MediaDb;

class CImportManager {
  public:
    // Makes the manager on first use (with the shared library object, no worker) and counts one use.
    static CImportManager* Acquire();
    // Counts one use down; at zero stops and deletes the running worker, then the manager.
    static void Release();
    // The manager while it exists, else null.
    static CImportManager* Instance();

    explicit CImportManager(MediaDb* library);
    ~CImportManager();
    CImportManager(const CImportManager&) = delete;
    CImportManager& operator=(const CImportManager&) = delete;

    // Takes both lists, also when it fails. 0 when both are missing or empty (nothing starts) or the worker
    // cannot start; 1 when the worker runs. The worker makes its media objects with the maker.
    int StartFileImport(std::unique_ptr<ImportFileList> files, std::unique_ptr<CFolderSet> folders,
                        HWND resultWindow, const MediaObjectMaker& mediaObjects);
    // Installs a device-import worker (which has no thread to start) after stopping the running one; 1.
    int InstallWorker(std::unique_ptr<CFileImportThread> worker);
    // Installs a worker made elsewhere (the device import) after stopping the running one; 1 when it
    // started, 0 (and no worker) when it did not.
    int StartWorker(std::unique_ptr<CFileImportThread> worker);

    // The running worker (null when none): a stopped worker stays until it is stopped and deleted.
    CFileImportThread* Worker() const { return m_worker.get(); }
    // Stops the worker (waiting for its thread) and deletes it.
    void StopAndDeleteWorker();

    MediaDb* Library() const { return m_library; }

  private:
    MediaDb* m_library;
    std::unique_ptr<CFileImportThread> m_worker;
};
