// Removable drives as device sources, and the copy of one drive's media into the destination folder.
#pragma once

#include <string>
#include <vector>

#include "import/device/DeviceSource.h"
#include "import/device/TransferControl.h"
#include "platform/base/Types.h"
#include "platform/devices/RemovableVolumes.h"

// The source of a removable volume: flags 4, 0x1000 when writable, 0x2000 and "(CD Drive)" for a disc.
DeviceSource MakeDriveSource(const platform::devices::RemovableVolume& volume);
// 1 with `source` filled when the volume mounted at `root` is one to list, 0 when it is not removable.
int GetRemovableDriveInfo(const std::string& root, DeviceSource& source);
// 1 with `usb` set to whether the folder's volume is on a USB device; 0 when the folder does not exist.
int IsUsbDrive(const std::string& root, int* usb);

class CDriveAgent {
  public:
    // Lists the removable volumes; E_FAIL when the mount list cannot be read.
    HRESULT EnumDrives();
    const std::vector<DeviceSource>& Drives() const { return drives_; }

  private:
    std::vector<DeviceSource> drives_;
};

// The copy of one drive, run on the transfer thread: every file of a known media type below the root is
// copied (or moved, when the option asks and the drive is writable) into the folder under a name no other
// file there has, and announced to the window with WM_IMPORT_DEVICE_FILE.
class DriveCopy {
  public:
    DriveCopy(const TransferControl& control, HWND window, std::string folder, bool move)
        : control_(control), window_(window), folder_(std::move(folder)), move_(move) {}

    // Copies the whole drive; then, unless stopped, posts WM_IMPORT_DEVICE_DONE (0, 4).
    static void CopyFromDrive(const DeviceSource& source, const TransferControl& control, HWND window,
                              const std::string& folder, int option);
    // False when the transfer was stopped.
    bool CopyFolder(const std::string& folder);
    void CopyOneFile(const std::string& file);

  private:
    const TransferControl& control_;
    HWND window_;
    std::string folder_;
    bool move_;
};
