// Removable volumes: the mounted file systems a user can take media from (cards, USB sticks and disks, CDs).
// A mount point stands where a drive root stood. The table comes from the mount list and the block devices'
// entries under /sys; tests point it at their own files with VISTRELLE_MOUNTS (a mount list) and
// VISTRELLE_SYSFS (a /sys tree), or give removable drives in VISTRELLE_DRIVES (platform/base/Drives.h).
#pragma once

#include <string>
#include <vector>

namespace platform::devices {

struct RemovableVolume {
    std::string root;  // mount point, no trailing "/"
    bool writable = false;
    bool cdrom = false;
};

// What the block device under a mount says of itself.
struct BlockDeviceFacts {
    bool found = false;      // the device has an entry under <sys>/class/block
    bool usb = false;        // it hangs off a USB bus
    bool removable = false;  // its disk has removable media
    bool hasMedia = false;   // its size is above 0 sectors
    bool cdrom = false;      // an optical drive (srN)
};

BlockDeviceFacts ProbeBlockDevice(const std::string& deviceName, const std::string& sysRoot);

// The removable volumes of a mount list (the /proc/self/mounts format) whose block devices lie under
// `sysRoot`: USB disks (fixed or not), removable disks with media, optical drives. Read-only mounts and
// mount points the process cannot write are listed without `writable`.
std::vector<RemovableVolume> ParseRemovableVolumes(const std::string& mountList, const std::string& sysRoot);

// The volumes as they are now (see the top of this file for the test hooks).
std::vector<RemovableVolume> ListRemovableVolumes();

// Whether the volume mounted at `root` is on a USB device; false when no mounted block device holds it.
bool IsUsbVolume(const std::string& root);

}  // namespace platform::devices
