// Device events from udev: a thread waits on libudev's monitor and reports each device that is added or
// removed in one subsystem. Cameras arrive as USB devices ("usb", "usb_device"), whose bus and device numbers
// make the libgphoto2 port ("usb:001,007").
#pragma once

#include <functional>
#include <memory>
#include <string>

struct udev;
struct udev_monitor;

namespace platform::devices {

class PollThread;

struct DeviceEvent {
    std::string action;  // "add", "remove", "change", ...
    std::string sysName;
    std::string port;  // "usb:BBB,DDD" for a USB device, else empty
};

// "usb:001,007" from the BUSNUM and DEVNUM properties of a USB device; empty when either is missing or not
// a number.
std::string UsbPortOf(const char* busNumber, const char* deviceNumber);

class UdevWatcher {
  public:
    using Handler = std::function<void(const DeviceEvent&)>;

    // `source` is "udev" (events after udev's rules ran: device nodes exist) or "kernel" (the kernel's own
    // events, where no udev daemon runs). `devType` may be empty for every type of the subsystem.
    UdevWatcher(const std::string& source, const std::string& subsystem, const std::string& devType,
                Handler onEvent);
    ~UdevWatcher();
    UdevWatcher(const UdevWatcher&) = delete;
    UdevWatcher& operator=(const UdevWatcher&) = delete;

    // False when the monitor could not be made (no netlink socket, no permission).
    bool Running() const;

  private:
    void Receive();

    Handler onEvent_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<PollThread> thread_;
};

// The source the running system delivers: "udev" when a udev daemon runs, else "kernel".
std::string DefaultUdevSource();

}  // namespace platform::devices
