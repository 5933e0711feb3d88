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
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::lock_guard lock(trace.mutex);
    std::fprintf(trace.file, "%lld %s\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec,
                 milestone);
    std::fflush(trace.file);
}

}  // namespace startup_trace
