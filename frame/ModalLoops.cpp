/*
 * Both functions walk the top-level windows and test each for a running modal loop; one ends the
 * loops and counts them, the other stops at the first.
 */
#include "frame/ModalLoops.h"

#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"

int EndModalLoops() {
    int asked = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM count) -> BOOL {
            // Windows without a permanent CWnd, such as those of other programs, give null and are
            // skipped.
            if (CWnd* window = CWnd::FromHandlePermanent(hwnd); window && window->ContinueModal()) {
                window->EndModalLoop(IDCANCEL);
                ++*reinterpret_cast<int*>(count);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&asked));
    // Plain message boxes on the display run the toolkit's own loop.
    return asked + platform::ui::CloseMessageBoxesOnDisplay();
}

bool ModalLoopRunning() {
    bool running = false;
    EnumWindows(
        [](HWND hwnd, LPARAM found) -> BOOL {
            CWnd* window = CWnd::FromHandlePermanent(hwnd);
            if (!window || !window->ContinueModal()) return TRUE;
            *reinterpret_cast<bool*>(found) = true;
            // FALSE stops the enumeration, as one loop is enough.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&running));
    return running;
}
