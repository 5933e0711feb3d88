/*
 * Runs ReadInfo in a forked child and carries its answer back through a pipe, so a hang or crash
 * in LibRaw costs the program one child process. ReadInfoGuarded looks the path up in the shared
 * state, calls ReadInfoInChild without holding the lock, then remembers and reports a file that
 * hung or crashed. ReadInfoInChild polls the pipe up to the deadline, kills a late child and reaps
 * it in each case.
 */
#include "media/files/raw/RawOpenGuard.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>

namespace rawdecode {
namespace {

struct GuardState {
    // Guards both fields below. It is held for short lookups and updates, not while a child runs
    // or the callback is called.
    std::mutex mutex;
    OpenGuardSettings settings;
    std::set<std::string> unreadable;
};

GuardState& State() {
    static GuardState state;
    return state;
}

// What the child writes back: whether ReadInfo succeeded and what it read.
struct ChildAnswer {
    // This int and RawInfo's ints cross the pipe as raw bytes, which works because both ends are
    // the same program with the same layout.
    int read = 0;
    RawInfo info;
};

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

[[noreturn]] void RunChild(const char* path, int answerFd) {
    // A crash here ends this child only: the program's crash handling stays with the parent.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::signal(signal, SIG_DFL);
    ChildAnswer answer;
    answer.read = ReadInfo(path, &answer.info) ? 1 : 0;
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed twice.
    _exit(WriteAll(answerFd, &answer, sizeof answer) ? 0 : 1);
}

// Reads the answer until it is whole, the child closes its end, or the deadline passes.
enum class Wait { Whole, Closed, Late };
Wait ReadAnswer(int fd, ChildAnswer* answer, std::chrono::steady_clock::time_point deadline) {
    auto* bytes = reinterpret_cast<char*>(answer);
    size_t got = 0;
    while (got < sizeof *answer) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is cut to whole milliseconds, so less than one millisecond left
        // already counts as late.
        if (left.count() <= 0) return Wait::Late;
        pollfd ready{fd, POLLIN, 0};
        // The cap keeps the wait within poll's int argument; a wait that ends with nothing to read
        // just goes round and checks the deadline again.
        const int polled = ::poll(&ready, 1, int(std::min<int64_t>(left.count(), 60000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return Wait::Closed;
        if (polled == 0) continue;
        const ssize_t n = ::read(fd, bytes + got, sizeof *answer - got);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes is end of file: the child ended before its answer was whole.
        if (n <= 0) return Wait::Closed;
        got += size_t(n);
    }
    return Wait::Whole;
}

// Blocks until the child has ended and clears its process entry, so a child that may be looping
// must be killed first.
void Reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void SetOpenGuardSettings(OpenGuardSettings settings) {
    GuardState& state = State();
    std::lock_guard lock(state.mutex);
    state.settings = std::move(settings);
}

OpenOutcome ReadInfoInChild(const char* path, RawInfo* info, std::chrono::milliseconds timeLimit) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return OpenOutcome::Refused;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return OpenOutcome::Refused;
    }
    if (child == 0) {
        ::close(channel[0]);
        RunChild(path, channel[1]);
    }
    ::close(channel[1]);
    // The parent's own write end had to be closed first: while it is open the pipe cannot reach
    // end of file, and a crashed child would look like a hanging one.
    ChildAnswer answer;
    const Wait wait = ReadAnswer(channel[0], &answer, deadline);
    ::close(channel[0]);
    if (wait == Wait::Late) ::kill(child, SIGKILL);
    Reap(child);
    if (wait == Wait::Late) return OpenOutcome::TimedOut;
    if (wait == Wait::Closed) return OpenOutcome::Crashed;
    if (!answer.read) return OpenOutcome::Refused;
    *info = answer.info;
    return OpenOutcome::Read;
}

bool ReadInfoGuarded(const char* path, RawInfo* info) {
    if (!path) return false;
    GuardState& state = State();
    std::chrono::milliseconds timeLimit;
    {
        std::lock_guard lock(state.mutex);
        if (state.unreadable.count(path)) return false;
        timeLimit = state.settings.timeLimit;
    }
    const OpenOutcome outcome = ReadInfoInChild(path, info, timeLimit);
    if (outcome == OpenOutcome::Read) return true;
    // A refusal is not remembered, since it also covers a failed pipe or fork; the next open tries
    // again.
    if (outcome == OpenOutcome::Refused) return false;
    std::function<void(const std::string&)> report;
    {
        std::lock_guard lock(state.mutex);
        if (!state.unreadable.insert(path).second) return false;  // another thread reported it
        // Copied so that it can be called after the lock is released; a callback that changes the
        // settings would otherwise deadlock.
        report = state.settings.onUnreadableFile;
    }
    if (report) report(path);
    return false;
}

}  // namespace rawdecode
