// The process's crash handler. On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, and on an exception that leaves
// a thread (std::terminate), it writes a report folder $XDG_STATE_HOME/Vistrelle/crashes/<UTC time>-<pid>/
// with async-signal-safe calls only (buffers and paths are prepared when it is installed), then calls the
// program's crash callback on the crashing thread with the crash state below.
//
// A crash always ends the process with a failure status: when the callback returns, the crash's signal is
// raised again with its default action; while the callback runs, exit, quick_exit and main returning on any
// thread, and the program's TerminateProcess of itself (through platform::EndByCrashIfCrashing), end the same
// way whatever code they pass. A second crash while the
// report is written or the callback runs ends the process at once; a crash of another thread meanwhile waits
// for the first one's end.
//
// Report files: crash_description.xml (application, version, signal, fault address, thread, time, reason,
// and the user's e-mail and problem text once added), backtrace.txt (the crashing thread's frames, symbol
// names where the program exports them, e.g. linked with -rdynamic), maps.txt (a copy of /proc/self/maps),
// and crash_report.txt, the single file to mail: a plain-text concatenation of the three (no archive
// format, which would need a compression library in the crash path).
#pragma once

#include <limits.h>
#include <sys/types.h>

#include "platform/base/Types.h"

// The size the install record declares in its first field. It names the record's layout (11 fields, as on the
// 32-bit system the program was first written for), not sizeof on this machine.
inline constexpr DWORD kCrInstallInfoSize = 52;
inline constexpr UINT kCrMaxReportFiles = 3;

struct CR_REPORT_FILE {
    char path[PATH_MAX];
    char description[64];
};

// What the crash callback receives. Filled in the crash path, valid until the process ends.
struct CR_CRASH_STATE {
    UINT fileCount;  // the report's files, in this order
    CR_REPORT_FILE files[kCrMaxReportFiles];
    char reportFile[PATH_MAX];  // the single file to mail
    BOOL reportFailed;          // the report folder or a file of it could not be written
    char folder[PATH_MAX];      // the report folder ("" when it could not be made)
    int signal;                 // the crash's signal (SIGABRT for an exception that left a thread)
    void* faultAddress;         // si_addr of the signal (null for an exception)
    pid_t threadId;             // kernel id of the crashing thread
};

using PFN_CRASH_CALLBACK = BOOL(CALLBACK*)(CR_CRASH_STATE* state);

struct CR_INSTALL_INFOA {
    DWORD size;  // kCrInstallInfoSize
    LPCSTR appName;
    LPCSTR appVersion;
    LPCSTR emailTo;       // where the program mails reports (the library itself mails nothing)
    LPCSTR emailSubject;  // likewise
    LPCSTR url;           // upload address: none here, must be null
    LPCSTR senderFolder;  // folder of a separate sender program: none here, must be null
    PFN_CRASH_CALLBACK crashCallback;
    UINT priorities[3];  // delivery priorities of HTTP, SMTP and Simple MAPI (likewise)
    DWORD flags;         // 0
    LPCSTR privacyPolicyUrl;
};

// Installs the process-wide handler (and the calling thread's alternate signal stack). 0 when installed;
// otherwise non-zero with the reason for crGetLastErrorMsgA: a bad record, already installed, or a signal
// that another runtime keeps for itself (e.g. AddressSanitizer with allow_user_segv_handler=0).
int crInstallA(const CR_INSTALL_INFOA* info);
// Restores the signal actions and terminate handler found at install. 0 on success, 1 when not installed.
int crUninstall();
// Gives the calling thread an alternate signal stack, so its stack overflow is reported too. Threads without
// one still get reports of every other crash through the process-wide handler. 0 on success, 1 when the
// handler is not installed or the stack cannot be made. The stack goes when the thread ends.
int crInstallToCurrentThread();
int crInstallToCurrentThread2(DWORD flags);  // flags must be 0
// Removes the calling thread's alternate stack; the process-wide handler stays. 0 on success.
int crUninstallFromCurrentThread();
// Removes every per-thread handler of the calling thread (here: its alternate stack). 0 on success.
int crUnsetAllThreadHandlers();
// After a crash, from the callback: adds the user's e-mail and problem text to the crash description and
// rebuilds the single report file. 0 on success.
int crAddUserInfoToCrashDescriptorXML(CR_CRASH_STATE* state, LPCSTR email, LPCSTR description);
// Copies the last error text of this library into the buffer; returns its length (cut to the buffer).
int crGetLastErrorMsgA(LPSTR buffer, UINT size);

inline constexpr auto& crInstall = crInstallA;
inline constexpr auto& crGetLastErrorMsg = crGetLastErrorMsgA;

namespace platform {
// While a crash is handled, ends the process by the crash's signal (on the crashing thread) or waits for that
// end (on any other thread); otherwise returns. exit, quick_exit and main returning pass through it; the
// program's own ending of the process (TerminateProcess of itself) calls it first, so a crash callback that
// ends the process with code 0 still ends it as a crash.
void EndByCrashIfCrashing();
}  // namespace platform
