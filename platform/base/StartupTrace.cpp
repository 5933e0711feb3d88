/*
 * Writes timed start-up milestones to the file named by an environment variable, which is read and
 * opened once, at the first call of Enabled or Mark. Opening empties an earlier report. Without
 * the file, Mark returns before reading any clock.
 */
#include "platform/base/StartupTrace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace startup_trace {
namespace {

struct TraceFile {
    TraceFile() {
        const char* path = std::getenv("VISTRELLE_STARTUP_REPORT");
        if (path && *path) file = std::fopen(path, "w");
    }
    ~TraceFile() {
        if (file) std::fclose(file);
    }
    std::FILE* file = nullptr;
    std::mutex mutex;
};

long long Nanoseconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

TraceFile& Trace() {
    static TraceFile trace;
    return trace;
}

}  // namespace

bool Enabled() {
    return Trace().file != nullptr;
}

void Mark(const char* milestone) {
    TraceFile& trace = Trace();
    if (!trace.file) return;
    // Both clocks are read before the lock, so waiting for another thread's line does not distort
    // the times.
    const long long now = Nanoseconds(CLOCK_MONOTONIC);
    const long long processor = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const std::lock_guard lock(trace.mutex);
    std::fprintf(trace.file, "%lld %s %lld\n", now, milestone, processor);
    std::fflush(trace.file);
}

}  // namespace startup_trace
