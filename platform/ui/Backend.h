// Choosing where windows appear. Without a call the layer runs headless (tests, tools). A program that
// shows windows calls StartDisplayBackend on its UI thread before it creates any window.
#pragma once

#include "platform/ui/WinUser.h"

namespace platform::ui {

// Starts the GTK 3 backend on the calling thread when a display can be opened: each top-level window then
// becomes a GTK window that shows its pixels, and GTK input, focus and the moves and resizes a user or window
// manager makes come back as messages. False when there is no display (or the build has no GTK); the layer
// stays headless.
bool StartDisplayBackend();
bool IsDisplayBackendRunning();

// True once the X server has mapped the GTK window of the top-level window (its map event has come back to
// the thread that started the backend), until it is unmapped; false without a display backend. Call it on
// that thread.
bool IsMappedOnDisplay(HWND topLevel);

// Makes MessageBoxA show a modal dialog on the display when the backend runs and the box is asked for on the
// thread that started it (other threads, and answers scripted for tests, keep the console form). The
// program calls it once after StartDisplayBackend; the layer's tests keep their scripted boxes.
void ShowMessageBoxesOnDisplay();

// Closes every message box shown on the display, each answered as if its window were closed (Cancel, No or
// Ignore, or the only button); the number closed. The boxes' callers get their answer once control is back
// in the boxes' loops. The program ends its modal loops so before it exits.
int CloseMessageBoxesOnDisplay();

// Returns once the display shows everything drawn so far: pending window changes and drawing are handed to
// GTK, GTK draws them, and a round trip to the X server confirms it ran every request. Call it on the
// thread that started the backend (it runs that thread's GTK loop; messages that arrive meanwhile stay
// queued). True when every frame reached the display (at once without a display backend); false on
// another thread or when a frame did not come within a second.
bool FlushDisplay();

// FlushDisplay, then takes in what the display sent back before its answer (moves and resizes, focus, input)
// as messages of the calling thread, queued and not yet dispatched: whatever the display would report
// about what was done until now is then in the queue. Same thread and results as FlushDisplay.
bool SyncWithDisplay();

}  // namespace platform::ui
