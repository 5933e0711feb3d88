/*
 * Turns udev monitor messages into DeviceEvent values. The constructor builds context, monitor and
 * filter in turn and starts a PollThread last; a step that fails returns early with `thread_`
 * still null, which Running reports as false. Receive and the handler run on that thread, so the
 * handler must guard what it shares with others and must not destroy the watcher, whose destructor
 * joins the thread.
 */
#include "platform/devices/UdevWatcher.h"

#include <libudev.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/devices/PollThread.h"

namespace platform::devices {
namespace {

bool ParseNumber(const char* text, unsigned long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    // The whole text must be a number, so "7a" fails, and the limit keeps it within the three
    // digits of the port format.
    return *end == '\0' && value < 1000;
}

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

std::string UsbPortOf(const char* busNumber, const char* deviceNumber) {
    unsigned long bus = 0, device = 0;
    if (!ParseNumber(busNumber, bus) || !ParseNumber(deviceNumber, device)) return {};
    char port[32];
    std::snprintf(port, sizeof port, "usb:%03lu,%03lu", bus, device);
    return port;
}

UdevWatcher::UdevWatcher(const std::string& source, const std::string& subsystem, const std::string& devType,
                         Handler onEvent)
    : onEvent_(std::move(onEvent)) {
    udev_ = udev_new();
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, source.c_str());
    if (!monitor_) return;
    // The filter is set before receiving is enabled, so messages of other subsystems do not queue
    // up first.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, subsystem.c_str(),
                                                        devType.empty() ? nullptr : devType.c_str()) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0)
        return;
    thread_ = std::make_unique<PollThread>(udev_monitor_get_fd(monitor_), static_cast<short>(POLLIN),
                                           [this] { Receive(); });
}

UdevWatcher::~UdevWatcher() {
    // The thread goes first, because Receive uses `monitor_` until the join is done.
    thread_.reset();
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

bool UdevWatcher::Running() const {
    return thread_ && thread_->Running();
}

void UdevWatcher::Receive() {
    udev_device* device = udev_monitor_receive_device(monitor_);
    // A wake-up can bring no device, for instance when the message did not pass the filter.
    if (!device) return;
    DeviceEvent event;
    event.action = OrEmpty(udev_device_get_action(device));
    event.sysName = OrEmpty(udev_device_get_sysname(device));
    event.port = UsbPortOf(udev_device_get_property_value(device, "BUSNUM"),
                           udev_device_get_property_value(device, "DEVNUM"));
    // The texts belong to the device, so they are copied into `event` before this release.
    udev_device_unref(device);
    onEvent_(event);
}

std::string DefaultUdevSource() {
    struct stat info {};
    // The socket in /run/udev shows that a udev daemon is there to send the "udev" events.
    return stat("/run/udev/control", &info) == 0 ? "udev" : "kernel";
}

}  // namespace platform::devices
