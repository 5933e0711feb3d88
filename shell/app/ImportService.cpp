#include "shell/app/ImportService.h"

#include <atomic>
#include <climits>

#include "core/db/BlackList.h"

namespace {
std::atomic<void (*)()> g_acquire{nullptr};
std::atomic<void (*)()> g_release{nullptr};
std::atomic<bool (*)(DWORD, char*, std::size_t)> g_findCrashingFile{nullptr};
}  // namespace

void RegisterImportServiceHooks(const ImportServiceHooks& hooks) {
    g_acquire.store(hooks.acquire);
    g_release.store(hooks.release);
    g_findCrashingFile.store(hooks.findCrashingFile);
}

void AcquireImportService() {
    if (auto acquire = g_acquire.load()) acquire();
}

void ReleaseImportService() {
    if (auto release = g_release.load()) release();
}

bool FindCrashingImportFile(DWORD thread, char* path, std::size_t size) {
    const auto finder = g_findCrashingFile.load();
    return finder && size > 0 && finder(thread, path, size) && path[0] != '\0';
}

bool BlackListCrashingImportFile(DWORD thread, CBlackList* blackList) {
    const auto finder = g_findCrashingFile.load();
    if (!finder || !blackList) return false;
    static char path[PATH_MAX];  // the crash path does not allocate for the lookup
    if (!finder(thread, path, sizeof(path)) || path[0] == '\0') return false;
    blackList->Add(path);
    return true;
}
