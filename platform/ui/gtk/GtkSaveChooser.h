// The GTK backend's save-file chooser (the toolkit's own file chooser dialog).
#pragma once

namespace platform::ui {

// Makes GetSaveFileName show the GTK file chooser. UI thread (the thread that started the backend).
void InstallGtkSaveFileChooser();

}  // namespace platform::ui
