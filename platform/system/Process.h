// Child processes started from an argument vector, never through a shell: every argument reaches the program
// exactly as given. A started process is named by a HANDLE of the base layer's handle table; the handle is
// signaled when the process has ended, so WaitForSingleObject and MsgWaitForMultipleObjects work on it, and
// GetExitCodeProcess reads its code (STILL_ACTIVE while it runs).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

// A process ended by a signal reports 128 + the signal number, as the shells do.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);
// Ends a process. The own process (GetCurrentProcess()) first passes through platform::EndByCrashIfCrashing,
// so ending itself from a crash callback still ends as the crash; then it ends at once with the code, without
// running exit handlers. A started child is killed (SIGKILL); its handle becomes signaled when it is reaped.
// FALSE with ERROR_INVALID_HANDLE for any other handle.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

namespace platform {

struct ProcessStart {
    std::vector<std::string> argv;  // argv[0] is the program's path (no PATH search), relative to this
                                    // process's current folder
    std::string workingFolder;      // empty: this process's current folder
    bool quiet = false;             // standard input, output and error on /dev/null
};

struct StartedProcess {
    HANDLE process = nullptr;
    // The main thread. A Linux process has no separate thread object to hand out: this second handle names
    // the same process object (signaled when the process ends) and is closed on its own.
    HANDLE thread = nullptr;
    DWORD processId = 0;
};

// Starts the program with default signal handling and an empty signal mask (what a fresh process expects);
// it inherits the environment. 0 with `started` filled, or the Windows error code of the failure
// (ERROR_FILE_NOT_FOUND for a missing program or working folder, ERROR_ACCESS_DENIED for one that may not
// run). The caller closes both handles.
DWORD StartProcess(const ProcessStart& start, StartedProcess& started);

// The process objects alive: one lives while a handle names it or its process still runs, so a count that
// does not come back down after the processes ended shows a handle nobody closed.
int LiveProcessObjects();

// The full path of a program of that name found on PATH (a name with "/" is taken as a path), or nothing.
std::optional<std::string> FindProgram(const std::string& name);

// Runs a program found on PATH to its end with no input; its exit code, or nothing when it could not start.
// `output` receives its standard output when given; standard error is discarded.
std::optional<DWORD> RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace platform
