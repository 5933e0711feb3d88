/*
 * Turns paths into media objects on a worker thread and gives the results to a window as posted
 * messages. ThreadMain installs the progress hook, walks the files and then the folders, drains
 * the pool and posts the end with the number of scheduled tasks. A file that is accepted passes
 * through ImportOneFile to a pool thread, whose reports come back through the hook and
 * g_currentWorker to OnThumbnailProgress. The pool has to be finished while the hook is still
 * installed, or its last reports would find no receiver.
 */
#include "import/manager/FileImportThread.h"

#include <chrono>
#include <set>
#include <thread>

#include "core/db/MediaDb.h"
#include "import/ImportMessages.h"
#include "import/ImportProgress.h"
#include "import/folders/FolderPaths.h"
#include "import/folders/FolderScan.h"
#include "import/folders/TreeTopFolders.h"
#include "import/manager/ImportThreadSlots.h"
#include "import/manager/SkipReason.h"
#include "import/manager/ThumbnailPool.h"
#include "media/files/MediaFileType.h"
#include "media/items/ImportProgressHook.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Paths.h"
#include "platform/base/Sync.h"
#include "platform/system/CrashHandler.h"
#include "platform/ui/Messaging.h"
#include "shell/app/MediaFileTypes.h"

namespace {

// The hook's function gets no worker as an argument, so the pool threads find theirs here.
std::atomic<CFileImportThread*> g_currentWorker{nullptr};

void ReportToCurrentWorker(CMediaObject* object, int code) {
    if (CFileImportThread* worker = g_currentWorker.load()) {
        worker->OnThumbnailProgress(object, code);
    } else if (code != kImportProgressStarted) {
        delete object;  // no worker takes it
    }
}

void SleepFor(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool HasUsableExtension(const char* path) {
    const char* extension = PathFindExtensionA(path);
    return extension && extension[0] == '.' && extension[1] != '\0';
}

}  // namespace

CFileImportThread* CurrentImportWorker() {
    return g_currentWorker.load();
}

CFileImportThread::CFileImportThread(HWND resultWindow, MediaDb* library,
                                     const MediaObjectMaker& mediaObjects,
                                     std::unique_ptr<CFolderSet> folders,
                                     std::unique_ptr<ImportFileList> files)
    : CWorkerThread(kWaitWithoutLimit),
      m_resultWindow(resultWindow),
      m_library(library),
      m_mediaObjects(mediaObjects),
      m_folders(std::move(folders)),
      m_files(std::move(files)) {}

CFileImportThread::~CFileImportThread() {
    // ThreadMain uses the members, so the thread must be over before they are destroyed.
    StopBeforeDestruction();
    CFileImportThread* self = this;
    // Cleared only while it still names this worker; one that has taken the place since keeps it.
    g_currentWorker.compare_exchange_strong(self, nullptr);
}

int CFileImportThread::Start() {
    if (HasThread()) return 0;
    // Set before the launch, so that the first pool report already finds this worker.
    g_currentWorker.store(this);
    return LaunchThread([this] { ThreadMain(); });
}

void CFileImportThread::ThreadMain() {
    crInstallToCurrentThread();
    // The slots must be emptied before the pool exists, because its threads register themselves
    // with their first report.
    CurrentImportSlots().Reset(GetCurrentThreadId());
    m_scheduled = 0;
    {
        const ImportProgressScope hook(ReportToCurrentWorker);
        Walk();
        FinishPool();
    }
    m_folders.reset();
    crUnsetAllThreadHandlers();
    // Comes after FinishPool, so the messages of the pool's tasks are posted ahead of the end
    // message.
    PostFinished();
}

// Does what Start and ThreadMain do for a worker with its own thread. The hook's scope is kept in
// a member because it must last beyond this call, until EndReports.
void CFileImportThread::BeginReports() {
    g_currentWorker.store(this);
    m_scheduled = 0;
    m_reportScope = std::make_unique<ImportProgressScope>(ReportToCurrentWorker);
}

void CFileImportThread::EndReports() {
    m_reportScope.reset();
}

void CFileImportThread::Walk() {
    WalkFiles();
    WalkFolders();
}

// Polls the state, so a stop during a pause is noticed after one turn. The active flag is set
// again only when the walk goes on.
bool CFileImportThread::WaitWhilePaused() {
    for (;;) {
        const int state = GetState();
        if (state == kStateStop) return false;
        if (state != kStatePause) break;
        SetActive(false);
        SleepFor(10);
    }
    SetActive(true);
    return true;
}

void CFileImportThread::WalkFiles() {
    if (!m_files || m_files->empty()) return;
    PostFolderStatus(ParentFolderOf(m_files->front()));
    for (const auto& path : *m_files) {
        if (!WaitWhilePaused()) return;
        TestAndImport(path);
        SleepFor(1);
    }
}

void CFileImportThread::WalkFolders() {
    if (!m_folders || m_folders->Empty()) return;
    for (const auto& entry : *m_folders) {
        if (!WaitWhilePaused()) return;
        // A path that does not exist is passed over without a skip message.
        if (PathFileExistsA(entry.path.c_str())) ScanFolder(entry.path, entry.includeSubfolders != 0);
        SleepFor(5);
    }
}

void CFileImportThread::TestAndImport(const std::string& path) {
    if (IsSupportedMediaFile(path.c_str())) {
        ImportOneFile(path.c_str());
    } else {
        PostSkipped(kImportStatusSkipped, path, kUnsupportedTypeReason);
    }
}

void CFileImportThread::PostSkipped(WPARAM kind, const std::string& path, std::string reason) {
    platform::ui::PostOwned(m_resultWindow, WM_IMPORT_STATUS, kind,
                            std::make_unique<SkippedFile>(SkippedFile{path, std::move(reason)}));
}

void CFileImportThread::PostFailed(const std::string& path, int mediaType) {
    // Type 0 takes the picture limits, any other the video limits. Without a library both limits
    // are 0, so no size counts as too small.
    const bool picture = mediaType == 0;
    const int minWidth = !m_library ? 0 : picture ? m_library->m_minPictureWidth : m_library->m_minVideoWidth;
    const int minHeight = !m_library ? 0
                          : picture  ? m_library->m_minPictureHeight
                                     : m_library->m_minVideoHeight;
    PostSkipped(kImportStatusFailed, path, WhyNotImported(path, minWidth, minHeight));
}

// Takes the files of a folder while listing it and enters the subfolders afterwards, in
// FolderNameOrder. With a.jpg, a folder B and c.png, both files are handled before anything in B.
void CFileImportThread::ScanFolder(const std::string& folder, bool includeSubfolders) {
    PostFolderStatus(folder);
    std::set<std::string, FolderNameOrder> subfolders;
    for (const auto& entry : ListFolderEntries(folder)) {
        if (Stopping()) break;
        if (!IsScannableEntry(entry)) continue;
        if (entry.isFile) {
            TestAndImport(entry.fullPath);
        } else if (entry.isFolder && includeSubfolders) {
            subfolders.insert(entry.fullPath);
        }
        SleepFor(1);
    }
    for (const auto& subfolder : subfolders) {
        if (Stopping()) return;
        // Only subfolders are tested, so a top folder that is itself an entry of the folder set is
        // still scanned.
        if (!IsTreeTopFolder(subfolder)) ScanFolder(subfolder, includeSubfolders);
    }
}

int CFileImportThread::ImportOneFile(const char* path) {
    if (!path) return 0;
    if (m_library) {
        // A black-listed file is refused without a message, unlike the refusals below, which post
        // a reason.
        if (const CBlackList* blackList = m_library->GetBlackList();
            blackList && blackList->Find(path) >= 0) {
            return 0;
        }
    }
    if (!HasUsableExtension(path)) {
        PostSkipped(kImportStatusFailed, path, kUnsupportedTypeReason);
        return 0;
    }
    std::unique_ptr<CMediaObject> object = m_mediaObjects.CreateMediaObject(kMediaTypeUnknown, path);
    if (!object) {
        PostFailed(path, VideoTypeFromExtension(path) >= 0 ? 1 : 0);
        return 0;
    }
    // Made for the first file that needs it, so an import that yields no object starts no pool
    // threads.
    if (!m_pool) m_pool = std::make_unique<ThumbnailPool>(kPoolThreads);
    // The object still belongs to the unique_ptr here, so a stop deletes it. The result is 1
    // although m_scheduled does not count it.
    if (Stopping()) return 1;
    ++m_scheduled;
    // Leaves room for the task about to be added: it waits until at most 9 are pending, and
    // Schedule then brings them to 10 at most.
    m_pool->WaitUntilPendingAtMost(kMaxPendingTasks - 1);
    // A std::function must be copyable and so cannot hold a unique_ptr. The raw pointer passes to
    // the task, and the final report takes over the ownership.
    m_pool->Schedule([task = object.release()] { task->PrepareThumbnails(); });
    return 1;
}

// A started report leaves the object with its task. Any other code ends that: the object goes to
// the window when it is done and is deleted otherwise.
void CFileImportThread::OnThumbnailProgress(CMediaObject* object, int code) {
    auto& slots = CurrentImportSlots();
    const DWORD thread = GetCurrentThreadId();
    if (code == kImportProgressStarted) {
        int slot = slots.SlotOf(thread);
        // Below 1 the thread has no pool slot yet, so this branch runs on its first report and
        // installs the crash handler for it once.
        if (slot < 1) {
            slot = slots.RegisterPoolThread(thread);
            if (slot >= 1) crInstallToCurrentThread();
        }
        if (slot >= 1 && object) slots.SetPath(slot, object->path.c_str());
        return;
    }
    // The file is read to its end: a later crash of this thread is not its fault.
    if (const int slot = slots.SlotOf(thread); slot >= 1) slots.SetPath(slot, nullptr);
    if (code == kImportProgressDone && object) {
        platform::ui::PostOwned(m_resultWindow, WM_IMPORT_ITEM, 0, std::unique_ptr<CMediaObject>(object));
    } else {
        // Why, before the result that counts it: the window has the reason when the import ends.
        if (object) PostFailed(object->path, object->mediaType);
        delete object;
        // The null object stands for a file that failed, so that failures reach the window as
        // results too.
        PostMessageA(m_resultWindow, WM_IMPORT_ITEM, 0, 0);
    }
}

void CFileImportThread::FinishPool() {
    if (!m_pool) return;
    m_pool->WaitIdle();
    m_pool.reset();
}

void CFileImportThread::PostFinished() {
    PostMessageA(m_resultWindow, WM_IMPORT_FINISHED, static_cast<WPARAM>(m_scheduled.load()), 0);
}

void CFileImportThread::PostFolderStatus(const std::string& folder) {
    platform::ui::PostOwned(m_resultWindow, WM_IMPORT_STATUS, kImportStatusFolder,
                            std::make_unique<std::string>(folder));
}
