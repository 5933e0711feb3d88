// Choosing where windows appear. Without a call the layer runs headless (tests, tools). A program that
// shows windows calls StartDisplayBackend on its UI thread before it creates any window.
#pragma once

namespace platform::ui {

// Starts the GTK 3 backend on the calling thread when a display can be opened: each top-level window then
// becomes a GTK window that shows its pixels, and GTK input comes back as messages. False when there is no
// display (or the build has no GTK); the layer stays headless.
bool StartDisplayBackend();
bool IsDisplayBackendRunning();

}  // namespace platform::ui
