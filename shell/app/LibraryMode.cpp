/*
 * Holds one process-wide atomic flag, initially false, so threads can share it without a lock.
 */
#include "shell/app/LibraryMode.h"

#include <atomic>

namespace {
std::atomic<bool> g_cloudLibraryShown{false};
}  // namespace

bool IsCloudLibraryShown() {
    return g_cloudLibraryShown.load();
}

void SetCloudLibraryShown(bool shown) {
    g_cloudLibraryShown.store(shown);
}
