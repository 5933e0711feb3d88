// For native widgets shown inside the layer's windows (the HTML view): where the GTK backend lets them in.
#pragma once

#include <gtk/gtk.h>

#include "platform/ui/WinUser.h"

namespace platform::ui {

// The overlay of a shown top-level window, above its drawn pixels; null when the window is not on screen
// (the headless layer, or not shown yet). UI thread only.
GtkWidget* GtkOverlayOf(HWND topLevel);

}  // namespace platform::ui
