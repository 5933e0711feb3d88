/*
 * Starts programs with posix_spawn and exposes them as waitable objects in the handle table. Spawn
 * does the work for both StartProcess and RunProgram; after a successful start a detached thread
 * blocks in waitpid, stores the exit code and wakes the waiters. The handle functions look the
 * same object up again to read its code or pid or to kill it. RunProgram builds on all of this: it
 * finds the program, drains its output if asked, waits for the end and closes both handles.
 */
#include "platform/system/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/base/Errors.h"
#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "platform/system/CrashHandler.h"

extern char** environ;

namespace {

std::atomic<int> gLiveProcessObjects{0};

// Shared by the reaping thread and the handles: it outlives closed handles until Reap returns, and
// the exit code of an ended process stays readable while a handle is open.
class ChildProcess final : public platform::KernelObject {
  public:
    explicit ChildProcess(pid_t pid) : pid_(pid) { gLiveProcessObjects.fetch_add(1); }
    ~ChildProcess() override { gLiveProcessObjects.fetch_sub(1); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return ended_.load(); }

    pid_t Pid() const { return pid_; }
    DWORD ExitCode() const { return ended_.load() ? exitCode_.load() : STILL_ACTIVE; }

    // Blocks until the process ends, then records its code and wakes the waiters.
    void Reap() {
        int status = 0;
        pid_t reaped;
        do {
            reaped = waitpid(pid_, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        DWORD code = 0;
        if (reaped < 0) {
            code = platform::ErrorFromErrno(errno);
        } else if (WIFEXITED(status)) {
            code = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            // A child killed by SIGKILL (9) reports 128 + 9 = 137.
            code = 128 + static_cast<DWORD>(WTERMSIG(status));
        }
        // The code goes in before the flag: ExitCode reads it only once ended_ is true, so an
        // ended process does not show the initial STILL_ACTIVE. Waiters are woken last, when
        // IsSignaled already answers true.
        exitCode_.store(code);
        ended_.store(true);
        platform::NotifyWaiters();
    }

  private:
    const pid_t pid_;
    std::atomic<bool> ended_{false};
    std::atomic<DWORD> exitCode_{STILL_ACTIVE};
};

// The spawn attributes and file actions, released on every path.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_init(&actions_);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        // The two sets above take effect only with these flags. Blocked and ignored signals
        // survive an exec, so without the resets the child would inherit this process's settings.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// Starts the process; `outputFd` (when not -1) becomes its standard output.
DWORD Spawn(const platform::ProcessStart& start, int outputFd, platform::StartedProcess& started) {
    if (start.argv.empty() || start.argv.front().empty()) return ERROR_INVALID_PARAMETER;
    SpawnSetup setup;
    if (!start.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions_, start.workingFolder.c_str());
    if (start.quiet || outputFd >= 0) {
        posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0);
        if (outputFd >= 0) {
            // The copy made by dup2 does not carry close-on-exec, so descriptor 1 stays open in
            // the program while the pipe's own descriptors close.
            posix_spawn_file_actions_adddup2(&setup.actions_, outputFd, 1);
        } else {
            posix_spawn_file_actions_addopen(&setup.actions_, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&setup.actions_, 2, "/dev/null", O_WRONLY, 0);
    }
    // A relative program path names a file from this process's folder, not from the child's working folder.
    std::error_code ec;
    const std::string program = std::filesystem::absolute(start.argv.front(), ec).string();
    if (ec) return ERROR_INVALID_NAME;
    std::vector<char*> argv;
    argv.reserve(start.argv.size() + 1);
    for (const auto& argument : start.argv)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int err =
        posix_spawn(&pid, program.c_str(), &setup.actions_, &setup.attributes_, argv.data(), environ);
    if (err != 0) return platform::ErrorFromErrno(err);

    auto child = std::make_shared<ChildProcess>(pid);
    try {
        std::thread([child] { child->Reap(); }).detach();
    } catch (const std::system_error&) {
        // No thread to watch it: wait here rather than leave a process nobody reaps.
        child->Reap();
    }
    started.processId = static_cast<DWORD>(pid);
    // Two separate handles to one object; the caller has to close both before the object can go
    // away.
    started.process = platform::RegisterHandle(child);
    started.thread = platform::RegisterHandle(child);
    return 0;
}

}  // namespace

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    const auto child = platform::LookupHandleAs<ChildProcess>(process);
    if (!child || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = child->ExitCode();
    return TRUE;
}

DWORD GetProcessId(HANDLE process) {
    const auto child = platform::LookupHandleAs<ChildProcess>(process);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(child->Pid());
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process == GetCurrentProcess()) {
        platform::EndByCrashIfCrashing();
        // _exit does not flush stdio, so buffered output is written out first. Only the low 8 bits
        // of the code are kept: 256 would end as 0.
        std::fflush(nullptr);
        _exit(static_cast<int>(exitCode & 0xFF));
    }
    const auto child = platform::LookupHandleAs<ChildProcess>(process);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Once the process is reaped its pid may belong to another one, so no signal is sent.
    if (child->IsSignaled()) return TRUE;
    // ESRCH means the process is already gone, which counts as success.
    if (kill(child->Pid(), SIGKILL) != 0 && errno != ESRCH) {
        SetLastError(platform::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

namespace platform {

int LiveProcessObjects() {
    return gLiveProcessObjects.load();
}

DWORD StartProcess(const ProcessStart& start, StartedProcess& started) {
    return Spawn(start, -1, started);
}

std::optional<std::string> FindProgram(const std::string& name) {
    const auto runnable = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) return runnable(name) ? std::optional(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    // "<=" lets an empty last entry count, and an empty entry means the current folder: "/bin:"
    // has size 5, so the second round starts at 5, finds no text and tries "./name". The round
    // after that starts at 6 and ends the loop.
    while (begin <= folders.size()) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + name;
        if (runnable(candidate)) return candidate;
        begin = end + 1;
    }
    return std::nullopt;
}

std::optional<DWORD> RunProgram(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty()) return std::nullopt;
    const auto program = FindProgram(argv.front());
    if (!program) return std::nullopt;
    ProcessStart start{argv, "", true};
    // Spawn does no PATH search, so the path found here replaces the bare name; the program sees
    // it as its argv[0] as well.
    start.argv.front() = *program;

    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    StartedProcess started;
    const DWORD error = Spawn(start, output ? pipeFds[1] : -1, started);
    if (output) {
        // This process's copy of the write end has to go first, or the read below would never see
        // the end of the output.
        close(pipeFds[1]);
        if (error == 0) {
            char buffer[4096];
            ssize_t n;
            // The output is drained before the wait: a child writing more than the pipe holds
            // would block, and waiting for it first would never end.
            while ((n = read(pipeFds[0], buffer, sizeof buffer)) != 0) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                output->append(buffer, static_cast<size_t>(n));
            }
        }
        close(pipeFds[0]);
    }
    if (error != 0) return std::nullopt;
    WaitForSingleObject(started.process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.process, &code);
    CloseHandle(started.process);
    CloseHandle(started.thread);
    return code;
}

}  // namespace platform
