// Showing a file in the desktop's file manager with the file selected. A file manager that owns
// org.freedesktop.FileManager1 on the session bus gets the file's URI through its "ShowItems" call; without
// one the containing folder is opened with the user's preferred application (`xdg-open`). The path travels
// as a D-Bus string or as one program argument, never through a shell or a built command line.
#pragma once

#include <string>

#include "platform/base/Types.h"

namespace platform {

enum class RevealRoute {
    kFileManager,   // the file manager's ShowItems took the file
    kFolderOpened,  // xdg-open was started on the containing folder
    kFailed,
};

struct RevealOutcome {
    RevealRoute route = RevealRoute::kFailed;
    DWORD error = 0;  // Windows error code when failed
};

// "file://" and the absolute path, percent-encoded.
std::string FileUriOfPath(const std::string& absolutePath);

// Shows the file (an absolute path) selected in the file manager. busAddress names the session bus; empty
// takes DBUS_SESSION_BUS_ADDRESS (no bus: straight to the folder).
RevealOutcome RevealInFileManager(const std::string& path, const std::string& busAddress = {});

}  // namespace platform
