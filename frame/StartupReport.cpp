#include "frame/StartupReport.h"

#include <time.h>

#include <cstdlib>
#include <fstream>

#include "platform/ui/Backend.h"

void ReportFirstFramePresented() {
    const char* path = std::getenv("VISTRELLE_STARTUP_REPORT");
    if (!path || !*path) return;
    platform::ui::FlushDisplay();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::ofstream(path) << static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec << "\n";
}
