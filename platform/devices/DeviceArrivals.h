// Removable volumes and cameras coming and going, from the mount table's change mark and udev's USB events.
// A USB device counts as a camera only when libgphoto2 finds one on its port.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/devices/MountWatcher.h"
#include "platform/devices/UdevWatcher.h"

namespace platform::devices {

struct DeviceArrival {
    enum class Kind { Volume, Camera };
    Kind kind = Kind::Volume;
    bool arrived = true;  // false: it went
    std::string name;     // a volume's mount point or a camera's port
};

class DeviceArrivalWatcher {
  public:
    using Handler = std::function<void(const DeviceArrival&)>;
    using CameraCheck = std::function<bool(const std::string& port)>;

    // Calls `onChange` on a watcher thread for every volume and camera that comes or goes. `isCamera` decides
    // whether a USB port that appeared is a camera (default: libgphoto2 lists a camera on it).
    explicit DeviceArrivalWatcher(Handler onChange, CameraCheck isCamera = {});
    ~DeviceArrivalWatcher();
    DeviceArrivalWatcher(const DeviceArrivalWatcher&) = delete;
    DeviceArrivalWatcher& operator=(const DeviceArrivalWatcher&) = delete;

    bool WatchesVolumes() const { return volumes_.Running(); }
    bool WatchesCameras() const { return usb_.Running(); }

    // What the USB thread does with each event: an added port with a camera arrives, a removed port that
    // arrived as a camera goes, every other device is passed over. Public for tests, which have no USB bus to
    // plug into and call it while no USB device comes or goes.
    void OnUsbEvent(const DeviceEvent& event);

  private:
    Handler onChange_;
    CameraCheck isCamera_;
    std::set<std::string> cameraPorts_;  // the cameras reported as arrived (the USB thread's alone)
    MountWatcher volumes_;
    UdevWatcher usb_;
};

// Whether libgphoto2 lists a camera on `port` now.
bool IsCameraOnPort(const std::string& port);

}  // namespace platform::devices
