// The process's text clipboard and the warning beep.
#include <atomic>
#include <mutex>

#include "platform/ui/AfxControls.h"

namespace {

std::mutex gMutex;
std::string gText;
std::atomic<int> gBeeps{0};

}  // namespace

namespace platform::ui {

void SetClipboardText(const std::string& text) {
    std::lock_guard lock(gMutex);
    gText = text;
}

std::string GetClipboardText() {
    std::lock_guard lock(gMutex);
    return gText;
}

int BeepCount() {
    return gBeeps.load();
}

}  // namespace platform::ui

BOOL MessageBeep(UINT) {
    ++gBeeps;
    return TRUE;
}
