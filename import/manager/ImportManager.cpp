#include "import/manager/ImportManager.h"

#include <cstring>
#include <mutex>

#include "core/db/MediaDb.h"
#include "import/device/DeviceImportCommand.h"
#include "import/device/DeviceImporter.h"
#include "import/entry/ImportCommands.h"
#include "import/folders/ImportFoldersDlg.h"
#include "import/manager/ImportThreadSlots.h"

namespace {

std::mutex g_lock;
CImportManager* g_manager = nullptr;
int g_uses = 0;

}  // namespace

void RegisterImportServices() {
    SetDeviceImportRunner(RunDeviceImport);
    SetFolderDialogRunner(RunImportFoldersDialog);
    HandMessagesToDeviceImporter();
}

CImportManager* CImportManager::Acquire() {
    const std::lock_guard guard(g_lock);
    if (!g_manager) {
        g_manager = new CImportManager(MediaDb::Acquire());
    }
    ++g_uses;
    return g_manager;
}

void CImportManager::Release() {
    const std::lock_guard guard(g_lock);
    if (g_uses <= 0 || --g_uses > 0) return;
    delete g_manager;
    g_manager = nullptr;
    MediaDb::Release();
}

CImportManager* CImportManager::Instance() {
    const std::lock_guard guard(g_lock);
    return g_manager;
}

CImportManager::CImportManager(MediaDb* library) : m_library(library) {}

CImportManager::~CImportManager() {
    StopAndDeleteWorker();
}

void CImportManager::StopAndDeleteWorker() {
    if (!m_worker) return;
    m_worker->Stop();
    m_worker.reset();
}

int CImportManager::StartFileImport(std::unique_ptr<ImportFileList> files,
                                    std::unique_ptr<CFolderSet> folders, HWND resultWindow) {
    const bool noFolders = !folders || folders->Empty();
    const bool noFiles = !files || files->empty();
    if (noFolders && noFiles) return 0;
    return StartWorker(
        std::make_unique<CFileImportThread>(resultWindow, m_library, std::move(folders), std::move(files)));
}

int CImportManager::StartWorker(std::unique_ptr<CFileImportThread> worker) {
    StopAndDeleteWorker();
    if (!worker || !worker->Start()) return 0;
    m_worker = std::move(worker);
    return 1;
}
