// Files from other programs under the GTK backend: XDND drops on the layer's windows and the display's
// clipboard. UI thread (the thread that started the backend) only.
#pragma once

#include <gtk/gtk.h>

#include "platform/ui/WinUser.h"

namespace platform::ui {

// Makes the drawing area of a top-level window a drop site for text/uri-list.
void AttachDropSite(GtkWidget* area, HWND hwnd);
// Hands the drags the GTK signals noted to the layer's drop targets; called when the UI thread's wait ends,
// never inside a GTK signal.
void DeliverDropSiteEvents();
// Makes the clipboard's files (GetClipboardFileData) those of the display's clipboard.
void InstallDisplayClipboardReader();

}  // namespace platform::ui
