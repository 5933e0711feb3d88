/*
 * Cancels the modal loop of each top-level MFC window known to the calling thread and counts those
 * asked; the loops unwind after return.
 */
#include "shell/frame/ModalLoops.h"

#include "platform/ui/Afx.h"

int EndModalLoops() {
    int asked = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM count) -> BOOL {
            if (CWnd* window = CWnd::FromHandlePermanent(hwnd); window && window->ContinueModal()) {
                window->EndModalLoop(IDCANCEL);
                ++*reinterpret_cast<int*>(count);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&asked));
    return asked;
}
