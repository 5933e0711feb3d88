// What the application object asks of the import, which stands above the shell: the library start-up
// acquires the import manager, the application's end releases it, and the crash callback asks which file the
// crashing thread was importing so that it goes on the black list. The program's main makes them from the
// import and hands them to the application object at its construction; without them the shell does without.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"
#include "shell/crash/CrashCallback.h"

class CBlackList;

struct ImportServices {
    void (*acquire)() = nullptr;
    void (*release)() = nullptr;
    // Copies the path the thread was importing into `path`; false when the thread imports nothing or the
    // answer cannot be had safely while the process is failing (it runs in the crash callback).
    crash::CrashingFileFinder findCrashingFile = nullptr;
};

// Adds the file the thread was importing, as the import's finder names it, to the black list. True when a
// file was added.
bool BlackListCrashingImportFile(DWORD thread, CBlackList* blackList,
                                 crash::CrashingFileFinder findCrashingFile);
