// WM_ACTIVATEAPP: the program as a whole gains activation when its first window becomes active while none
// was, and loses it when the last active window goes without another taking its place. Every top-level
// window of the program hears of it, as on the desktop the original interface comes from; the other
// program's thread id in lParam is 0 (the layer knows no other program).
#include <vector>

#include "platform/ui/detail/Internal.h"

namespace platform::ui::detail {

void NotifyAppActivation(bool active) {
    std::vector<HWND> windows;
    {
        std::lock_guard lock(S().mutex);
        for (HWND h : S().topLevels)
            if (const Window* w = FindLocked(h); w && !w->destroying) windows.push_back(h);
    }
    for (HWND h : windows)
        if (IsWindow(h)) SendNotifyMessageA(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

}  // namespace platform::ui::detail
