// For native widgets shown inside the layer's windows (the HTML view), and presenting the layer's pixels.
#pragma once

#include <gtk/gtk.h>

#include "platform/ui/WinUser.h"

namespace platform::ui {

// The overlay of a shown top-level window, above its drawn pixels; null when the window is not on screen
// (the headless layer, or not shown yet). UI thread only.
GtkWidget* GtkOverlayOf(HWND topLevel);

// Paints a top-level window's pixels onto cr as they stand between two drawing calls, whichever thread
// draws into them (the GTK backend's draw handler).
void PresentWindowPixels(HWND topLevel, cairo_t* cr);

}  // namespace platform::ui
