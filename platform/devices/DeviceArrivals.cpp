/*
 * Joins two watchers into one stream of arrivals and departures: mount changes become volume
 * events and USB events become camera events. The camera check runs only for an added port; a
 * removed device can no longer be asked, so the remembered ports decide.
 */
#include "platform/devices/DeviceArrivals.h"

#include "platform/devices/Cameras.h"

namespace platform::devices {

bool IsCameraOnPort(const std::string& port) {
    for (const CameraInfo& camera : ListCameras())
        if (camera.port == port) return true;
    return false;
}

// volumes_ and usb_ are declared last, so the handlers and cameraPorts_ exist before a watcher can
// call back and are destroyed after both watchers.
DeviceArrivalWatcher::DeviceArrivalWatcher(Handler onChange, CameraCheck isCamera)
    : onChange_(std::move(onChange)),
      isCamera_(isCamera ? std::move(isCamera) : CameraCheck(IsCameraOnPort)),
      volumes_(ListRemovableRoots,
               [this](const NameChanges& changes) {
                   for (const std::string& root : changes.arrived)
                       onChange_({DeviceArrival::Kind::Volume, true, root});
                   for (const std::string& root : changes.gone)
                       onChange_({DeviceArrival::Kind::Volume, false, root});
               }),
      usb_(DefaultUdevSource(), "usb", "usb_device",
           [this](const DeviceEvent& event) { OnUsbEvent(event); }) {}

DeviceArrivalWatcher::~DeviceArrivalWatcher() = default;

void DeviceArrivalWatcher::OnUsbEvent(const DeviceEvent& event) {
    if (event.port.empty()) return;
    if (event.action == "add" && isCamera_(event.port)) {
        cameraPorts_.insert(event.port);
        onChange_({DeviceArrival::Kind::Camera, true, event.port});
    } else if (event.action == "remove" && cameraPorts_.erase(event.port) > 0) {
        onChange_({DeviceArrival::Kind::Camera, false, event.port});
    }
}

}  // namespace platform::devices
