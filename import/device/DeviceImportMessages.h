// The messages a device transfer posts to the import window.
#pragma once

#include <string>

#include "platform/ui/WinUser.h"

// One copied file: wParam the kind of source (DeviceSource flag 1 camera, 2 scanner, 4 drive), lParam an
// owned DeviceFileRecord (platform::ui::PostOwned / AdoptPayload).
#define WM_IMPORT_DEVICE_FILE (WM_USER + 218)
// The transfer ended: wParam the number of items received, lParam the kind of source.
#define WM_IMPORT_DEVICE_DONE (WM_USER + 219)

struct DeviceFileRecord {
    std::string path;  // the file as written in the destination folder
    int index = 0;     // running number of the item (camera), index of its name (scanner), else 0
    int count = 0;     // items of the transfer (camera), else 0
};
