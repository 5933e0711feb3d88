#include "platform/system/CrashHandler.h"

#include <cxxabi.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/system/CrashReport.h"
#include "platform/system/SignalSafeText.h"
#include "platform/system/ThreadAltStack.h"

namespace {

using platform::crash_handler::InstallThreadAltStack;
using platform::crash_handler::RemoveThreadAltStack;

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct Installation {
    PFN_CRASH_CALLBACK callback = nullptr;
    std::array<struct sigaction, kCrashSignals.size()> previous{};
    std::terminate_handler previousTerminate = nullptr;
};

std::mutex g_installLock;  // guards installation changes (never taken in the crash path)
std::atomic<bool> g_installed{false};
Installation g_installation;
CR_CRASH_STATE g_state;
std::atomic<pid_t> g_crashingThread{0};
std::atomic<int> g_crashSignal{0};
char g_reason[2048];

std::mutex g_errorLock;
std::string g_lastError;

void SetLastError(std::string text) {
    std::lock_guard lock(g_errorLock);
    g_lastError = std::move(text);
}

pid_t CurrentThreadId() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Ends the process by the signal's default action; never returns and never reports success.
[[noreturn]] void EndBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);  // a signal whose default action does not end the process
}

// An exception that leaves the callback ends in std::terminate here, instead of unwinding through the signal
// frame into the code that crashed.
void RunCallback() noexcept {
    if (g_installation.callback) g_installation.callback(&g_state);
}

// The crash path: one crash is handled, by the thread that crashed first.
[[noreturn]] void HandleCrash(int signal, void* faultAddress, const char* reason) {
    const pid_t self = CurrentThreadId();
    pid_t expected = 0;
    if (!g_crashingThread.compare_exchange_strong(expected, self)) {
        // A crash while writing the report or in the callback ends the process as the first crash.
        if (expected == self) EndBySignal(g_crashSignal.load() != 0 ? g_crashSignal.load() : signal);
        for (;;)
            pause();  // another thread's crash is being handled; the process ends with it
    }
    g_crashSignal = signal;
    platform::crash_report::Write(g_state, signal, faultAddress, self, reason);
    RunCallback();
    EndBySignal(signal);
}

void OnCrashSignal(int signal, siginfo_t* info, void*) {
    // si_addr means something only for a fault the kernel raised; a sent signal (abort) carries a sender
    // there.
    const bool fault = info && info->si_code > 0 && signal != SIGABRT;
    HandleCrash(signal, fault ? info->si_addr : nullptr, "fatal signal");
}

// The text of the exception that ended the thread: its type and, for a std::exception, what().
std::string DescribeCurrentException() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "terminate called without an active exception";
    std::string text = "uncaught exception of type ";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    text += status == 0 && demangled ? demangled : type->name();
    std::free(demangled);
    try {
        throw;
    } catch (const std::exception& e) {
        text += std::string(": ") + e.what();
    } catch (...) {
    }
    return text;
}

[[noreturn]] void OnTerminate() {
    // Not a signal context: the exception's text may be built with the heap.
    if (g_crashingThread.load() == 0) {
        const std::string reason = platform::crash_report::XmlEscape(DescribeCurrentException());
        platform::signal_safe::CopyText(g_reason, sizeof g_reason, reason.c_str());
    }
    HandleCrash(SIGABRT, nullptr, g_reason);
}

bool IsOurs(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
           current.sa_sigaction == OnCrashSignal;
}

void RestoreSignals(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        sigaction(kCrashSignals[i], &g_installation.previous[i], nullptr);
}

const char* InstallError(const CR_INSTALL_INFOA* info) {
    if (!info) return "No install information was given.";
    if (info->size != kCrInstallInfoSize) return "The install information has an unknown size.";
    if (info->url || info->senderFolder) return "An upload address or sender program is not supported.";
    if (info->flags != 0) return "Unknown install flags.";
    return nullptr;
}

}  // namespace

void platform::EndByCrashIfCrashing() {
    const pid_t crashing = g_crashingThread.load();
    if (crashing == 0) return;
    if (crashing != CurrentThreadId()) {
        for (;;)
            pause();  // the crashing thread ends the process
    }
    EndBySignal(g_crashSignal.load());
}

int crInstallA(const CR_INSTALL_INFOA* info) {
    std::lock_guard lock(g_installLock);
    if (const char* error = InstallError(info)) {
        SetLastError(error);
        return 1;
    }
    if (g_installed) {
        SetLastError("The crash handler is already installed.");
        return 1;
    }
    if (!platform::crash_report::Prepare(info->appName ? info->appName : "",
                                         info->appVersion ? info->appVersion : "")) {
        SetLastError("The application name, version or report folder is too long.");
        return 1;
    }
    if (!InstallThreadAltStack()) {
        SetLastError("The signal stack of the installing thread could not be made.");
        return 1;
    }
    g_installation.callback = info->crashCallback;
    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    // SA_NODEFER: a fault inside the handler or the callback reaches the handler again, which then ends the
    // process at once instead of leaving it to a blocked signal.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        // A runtime that keeps a signal for itself accepts the call and ignores it: check what holds it.
        if (sigaction(kCrashSignals[i], &action, &g_installation.previous[i]) != 0 ||
            !IsOurs(kCrashSignals[i])) {
            RestoreSignals(i + 1);
            RemoveThreadAltStack();
            SetLastError(std::string("Another handler keeps ") + strsignal(kCrashSignals[i]) +
                         " (under AddressSanitizer set allow_user_segv_handler=1).");
            return 1;
        }
    }
    g_installation.previousTerminate = std::set_terminate(OnTerminate);
    static const bool exitHooks = [] {
        std::atexit(platform::EndByCrashIfCrashing);
        std::at_quick_exit(platform::EndByCrashIfCrashing);
        return true;
    }();
    (void)exitHooks;
    g_installed = true;
    return 0;
}

int crUninstall() {
    std::lock_guard lock(g_installLock);
    if (!g_installed) {
        SetLastError("The crash handler is not installed.");
        return 1;
    }
    std::set_terminate(g_installation.previousTerminate);
    RestoreSignals(kCrashSignals.size());
    RemoveThreadAltStack();
    g_installation = {};
    g_installed = false;
    return 0;
}

int crInstallToCurrentThread2(DWORD flags) {
    if (!g_installed) {
        SetLastError("The crash handler is not installed.");
        return 1;
    }
    if (flags != 0) {
        SetLastError("Unknown thread install flags.");
        return 1;
    }
    if (!InstallThreadAltStack()) {
        SetLastError("The thread's signal stack could not be made.");
        return 1;
    }
    return 0;
}

int crInstallToCurrentThread() {
    return crInstallToCurrentThread2(0);
}

int crUninstallFromCurrentThread() {
    RemoveThreadAltStack();
    return 0;
}

int crUnsetAllThreadHandlers() {
    return crUninstallFromCurrentThread();
}

int crAddUserInfoToCrashDescriptorXML(CR_CRASH_STATE* state, LPCSTR email, LPCSTR description) {
    if (!state) {
        SetLastError("No crash state was given.");
        return 1;
    }
    if (platform::crash_report::AddUserInfo(*state, email ? email : "", description ? description : "") !=
        0) {
        SetLastError("The crash description could not be completed.");
        return 1;
    }
    return 0;
}

int crGetLastErrorMsgA(LPSTR buffer, UINT size) {
    if (!buffer || size == 0) return 0;
    std::lock_guard lock(g_errorLock);
    platform::signal_safe::CopyText(buffer, size, g_lastError.c_str());
    return static_cast<int>(platform::signal_safe::Length(buffer));
}
