// Cameras as device sources, and the transfer of every picture and video of one camera into the destination
// folder (run on the transfer thread). Reached through platform/devices (libgphoto2).
#pragma once

#include <string>
#include <vector>

#include "import/device/DeviceSource.h"
#include "import/device/TransferControl.h"
#include "platform/base/Types.h"

// The extension a camera file of this MIME type is saved with, or null for a type that is not transferred.
const char* CameraFileExtension(const std::string& mimeType);

class CCameraAgent {
  public:
    // Lists the connected cameras (flags 0x1001, label the model, device id the port). Always S_OK.
    HRESULT EnumDevices();
    const std::vector<DeviceSource>& Devices() const { return devices_; }

    // Copies every file of a known type from the camera into `folder`, announcing each to `window`
    // (WM_IMPORT_DEVICE_FILE, wParam 1) and, with `deleteAfter`, deleting it from the camera once its copy is
    // written and synced to disk. S_OK, or E_FAIL when the camera cannot be opened or listed, has nothing to
    // transfer, or a file cannot be read or written (what arrived before stays). A camera that goes during
    // the transfer (the platform's notice, or a download failing while the camera is no longer listed) ends
    // it, and the control records that it was cut short by the removal.
    static HRESULT Transfer(TransferControl& control, const DeviceSource& camera, HWND window,
                            const std::string& folder, bool deleteAfter);

  private:
    std::vector<DeviceSource> devices_;
};

// Writes the bytes to a new file and syncs it; false (and no file left behind) when any step fails.
bool WriteFileSynced(const std::string& path, const void* data, std::size_t size);
