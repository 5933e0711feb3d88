// Helpers shared by the files of the window layer (not part of its interface).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/detail/State.h"

namespace platform::ui::detail {

// After a window that was active is hidden or destroyed: activates its owner or the next top-level window.
void ActivateAnother(HWND leaving);
// Tells every top-level window that the program gained (the first window became active while none was) or
// lost (no window is active any more) activation: WM_ACTIVATEAPP.
void NotifyAppActivation(bool active);
// After a window was hidden, disabled or is being destroyed: focus and capture inside it are given up.
void DropFocusInside(HWND hwnd, bool releaseCapture);
// Resizes the root's backing store to the window size, keeping the pixels that still fit.
void ResizeBackingLocked(Window* root) VISTRELLE_REQUIRES(S().mutex);
// The brush a class background value names (a brush handle, or a system colour index + 1).
HBRUSH ClassBackgroundBrush(HBRUSH value);
// Registers a window class for the layer's own windows unless it exists already.
void RegisterLayerClass(const char* name, WNDPROC procedure, UINT style = 0, HCURSOR cursor = nullptr);
// The shape handed to the display backend while ShowCursor's count is negative.
HCURSOR HiddenCursorShape();
// The picture of a cursor made from bitmaps: RGBA bytes with straight alpha, top-down. False for the system
// cursors and for handles that name no cursor.
struct CursorPicture {
    int width = 0;
    int height = 0;
    POINT hotspot{};
    std::vector<std::uint8_t> rgba;
};
bool GetCursorPicture(HCURSOR cursor, CursorPicture* out);

}  // namespace platform::ui::detail
