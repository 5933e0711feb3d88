/*
 * Keeps the process's single import manager behind a use count and lets it own one worker. Every
 * way of installing a worker first stops and deletes the previous one. The lock covers the pointer
 * and the count, not the calls that start or stop workers.
 */
#include "import/manager/ImportManager.h"

#include <cstring>
#include <mutex>

#include "core/db/MediaDb.h"

namespace {

std::mutex g_lock;
CImportManager* g_manager = nullptr;
int g_uses = 0;

}  // namespace

CImportManager* CImportManager::Acquire() {
    const std::lock_guard guard(g_lock);
    if (!g_manager) {
        // The library is acquired with the first use and given back with the last, however many
        // uses lie between.
        g_manager = new CImportManager(MediaDb::Acquire());
    }
    ++g_uses;
    return g_manager;
}

void CImportManager::Release() {
    const std::lock_guard guard(g_lock);
    // A release without a use is ignored, so the count cannot go below zero.
    if (g_uses <= 0 || --g_uses > 0) return;
    delete g_manager;
    g_manager = nullptr;
    // The library goes last, because deleting the manager may still have to stop a worker that
    // uses it.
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
                                    std::unique_ptr<CFolderSet> folders, HWND resultWindow,
                                    const MediaObjectMaker& mediaObjects) {
    const bool noFolders = !folders || folders->Empty();
    const bool noFiles = !files || files->empty();
    if (noFolders && noFiles) return 0;
    return StartWorker(std::make_unique<CFileImportThread>(resultWindow, m_library, mediaObjects,
                                                           std::move(folders), std::move(files)));
}

int CImportManager::StartWorker(std::unique_ptr<CFileImportThread> worker) {
    // The old worker must be gone before the new one starts, since both would use the same thread
    // slots.
    StopAndDeleteWorker();
    if (!worker || !worker->Start()) return 0;
    m_worker = std::move(worker);
    return 1;
}

int CImportManager::InstallWorker(std::unique_ptr<CFileImportThread> worker) {
    StopAndDeleteWorker();
    m_worker = std::move(worker);
    return m_worker ? 1 : 0;
}
