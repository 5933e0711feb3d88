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
// file there has, and announced to the window with WM_IMPORT_DEVICE_FILE. A drive that goes during the copy
// (the platform's notice, or a copy failing while its volume is no longer there) ends it; the file whose
// copy failed is not announced, and the window is told why the transfer ended early.
class DriveCopy {
  public:
    DriveCopy(TransferControl& control, HWND window, std::string root, std::string folder, bool move)
        : control_(control),
          window_(window),
          root_(std::move(root)),
          folder_(std::move(folder)),
          move_(move) {}

    // Copies the whole drive; then, unless stopped, posts WM_IMPORT_DEVICE_DONE (0, 4).
    static void CopyFromDrive(const DeviceSource& source, TransferControl& control, HWND window,
                              const std::string& folder, int option);
    // False when the transfer was stopped or the drive went.
    bool CopyFolder(const std::string& folder);
    // False when the drive went.
    bool CopyOneFile(const std::string& file);

  private:
    // After a failure: true (and the transfer marked as ended by the removal) when the drive is gone.
    bool DriveWent();

    TransferControl& control_;
    HWND window_;
    std::string root_;
    std::string folder_;
    bool move_;
};

// Whether the volume mounted at `root` is still there: its root opens and the removable table lists it.
bool IsDriveStillThere(const std::string& root);
