// The shell's registration point for the import, which stands above it: the library start-up acquires the
// import manager and the application's end releases it, and the crash callback asks which file the crashing
// thread was importing so that it goes on the black list. The import fills the hooks at program start
// (RegisterImportServices in import/); without them the shell does without.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

class CBlackList;

struct ImportServiceHooks {
    void (*acquire)() = nullptr;
    void (*release)() = nullptr;
    // Copies the path the thread was importing into `path`; false when the thread imports nothing or the
    // answer cannot be had safely while the process is failing.
    bool (*findCrashingFile)(DWORD thread, char* path, std::size_t size) = nullptr;
};

void RegisterImportServiceHooks(const ImportServiceHooks& hooks);

void AcquireImportService();
void ReleaseImportService();

// crash: the path the thread was importing, through the import's hook (which reads its table under a lock it
// only tries for a bounded time, so it is safe on a crashing thread). False when there is none.
bool FindCrashingImportFile(DWORD thread, char* path, std::size_t size);

// From the crash callback: adds the file the crashing thread was importing to the black list. True when a
// file was added.
bool BlackListCrashingImportFile(DWORD thread, CBlackList* blackList);
