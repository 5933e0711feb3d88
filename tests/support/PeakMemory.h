// Peak memory of a piece of work, measured in a child process so that what the test program held before
// (and its own high-water mark) does not hide what the work takes.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

struct PeakMemory {
    long growthKb = -1;  // the child's high-water mark after the work, less its resident size before it
    int result = -1;     // what the work returned
};

// Runs `work` in a forked child. growthKb stays -1 when the child does not report.
inline PeakMemory MeasurePeakMemory(const std::function<int()>& work) {
    PeakMemory measured;
    int channel[2];
    if (pipe(channel) != 0) return measured;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // A forked child starts with its high-water mark at its resident size.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const int result = work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const PeakMemory report{after.ru_maxrss - before.ru_maxrss, result};
        const ssize_t written = write(channel[1], &report, sizeof report);
        _exit(written == sizeof report ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0) {
        PeakMemory report;
        if (read(channel[0], &report, sizeof report) == sizeof report) measured = report;
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(channel[0]);
    return measured;
}

}  // namespace test_support
