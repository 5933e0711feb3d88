// What a device transfer posts to the import window with WM_IMPORT_DEVICE_FILE (import/ImportMessages.h):
// wParam the kind of source (DeviceSource flag 1 camera, 2 scanner, 4 drive), lParam an owned
// DeviceFileRecord (platform::ui::PostOwned / AdoptPayload). WM_IMPORT_DEVICE_DONE carries the number of
// items received in wParam and the kind of source in lParam; a transfer cut short because its device went
// posts WM_IMPORT_STATUS kImportStatusSourceGone just before it.
#pragma once

#include <string>

#include "import/ImportMessages.h"
#include "import/device/DeviceSource.h"

struct DeviceFileRecord {
    std::string path;  // the file as written in the destination folder
    int index = 0;     // running number of the item (camera), index of its name (scanner), else 0
    int count = 0;     // items of the transfer (camera), else 0
};

// What the user is told of a device that went during its transfer.
inline constexpr const char* kSourceGoneReason = "the device was removed before all its media were copied";

// Tells the import window that the transfer from `source` was cut short because the device went.
void PostSourceGone(HWND window, const DeviceSource& source);
