#include "shell/crash/CrashCallback.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>

#include "platform/system/SignalSafeText.h"
#include "shell/crash/CrashBlackList.h"
#include "shell/popups/DragState.h"

extern char** environ;

namespace crash {
namespace {

namespace safe = platform::signal_safe;

// Filled before any crash; only read in the crash path.
char g_blackListPath[PATH_MAX];
char g_reporterPath[PATH_MAX];
char g_crashingFile[PATH_MAX];
std::atomic<CrashingFileFinder> g_findCrashingFile{nullptr};  // lock-free: safe in the handler

// The file the crashing thread was importing, when it still exists.
void BlackListCrashingImport(const CR_CRASH_STATE& state) {
    const CrashingFileFinder find = g_findCrashingFile.load();
    if (!g_blackListPath[0] || !find ||
        !find(static_cast<DWORD>(state.threadId), g_crashingFile, sizeof g_crashingFile) ||
        !g_crashingFile[0])
        return;
    if (access(g_crashingFile, F_OK) == 0) AddToBlackListFile(g_blackListPath, g_crashingFile);
}

// A child of its own session (it outlives this process) that runs the reporter. _Fork runs no fork handlers,
// which could wait for locks the crashed thread holds.
void StartReporter(CR_CRASH_STATE& state) {
    if (!g_reporterPath[0]) return;
    const bool plain = state.reportFailed || shell::IsTagDragActive() || shell::IsMediaDragActive();
    char* argv[] = {g_reporterPath,   const_cast<char*>("--folder"),
                    state.folder,     const_cast<char*>("--file"),
                    state.reportFile, plain ? const_cast<char*>("--plain") : nullptr,
                    nullptr};
    const pid_t child = _Fork();
    if (child == 0) {
        setsid();
        execve(g_reporterPath, argv, environ);
        _exit(127);
    }
}

}  // namespace

void PrepareCrashCallback(const std::string& blackListPath, const std::string& reporterPath,
                          CrashingFileFinder findCrashingFile) {
    g_findCrashingFile.store(findCrashingFile);
    safe::CopyText(g_blackListPath, sizeof g_blackListPath, blackListPath.c_str());
    safe::CopyText(g_reporterPath, sizeof g_reporterPath, reporterPath.c_str());
}

BOOL CALLBACK ProgramCrashCallback(CR_CRASH_STATE* state) {
    if (!state) return TRUE;
    BlackListCrashingImport(*state);
    StartReporter(*state);
    return TRUE;
}

}  // namespace crash
