#include "shell/app/ImportService.h"

#include <climits>

#include "core/db/BlackList.h"

bool BlackListCrashingImportFile(DWORD thread, CBlackList* blackList,
                                 crash::CrashingFileFinder findCrashingFile) {
    if (!findCrashingFile || !blackList) return false;
    static char path[PATH_MAX];  // the crash path does not allocate for the lookup
    if (!findCrashingFile(thread, path, sizeof(path)) || path[0] == '\0') return false;
    blackList->Add(path);
    return true;
}
