/*
 * Keeps two independent process-wide flags as atomics, so one thread can read while another
 * writes; both start out false.
 */
#include "shell/popups/DragState.h"

#include <atomic>

namespace shell {
namespace {
std::atomic<bool> gTagDrag{false};
std::atomic<bool> gMediaDrag{false};
}  // namespace

bool IsTagDragActive() {
    return gTagDrag.load();
}
void SetTagDragActive(bool active) {
    gTagDrag.store(active);
}
bool IsMediaDragActive() {
    return gMediaDrag.load();
}
void SetMediaDragActive(bool active) {
    gMediaDrag.store(active);
}

}  // namespace shell
