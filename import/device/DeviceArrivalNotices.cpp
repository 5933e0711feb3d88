/*
 * Sorts the watcher's notices into two paths. A departure goes straight to the gone handler on the
 * notifying thread, while an arrival is posted to the frame as an owned command, so the import
 * dialog opens from the frame's own message loop.
 */
#include "import/device/DeviceArrivalNotices.h"

#include "import/device/DeviceImporter.h"
#include "platform/ui/Messaging.h"
#include "shell/app/SingleInstance.h"

using platform::devices::DeviceArrival;
using platform::devices::DeviceArrivalWatcher;

std::unique_ptr<DeviceArrivalWatcher> WatchDeviceArrivals(HWND frame,
                                                          DeviceArrivalWatcher::CameraCheck isCamera,
                                                          DeviceGoneHandler onGone) {
    if (!onGone) onGone = [](const std::string& name) { TheDeviceImporter().OnDeviceGone(name); };
    auto notify = [frame, onGone = std::move(onGone)](const DeviceArrival& change) {
        // Handled before the window check below, so a running transfer hears of its device going
        // even while a modal window keeps the frame disabled.
        if (!change.arrived) {
            onGone(change.name);
            return;
        }
        if (!::IsWindow(frame) || !::IsWindowEnabled(frame)) return;
        auto command = std::make_unique<ForwardedCommand>(ForwardedCommand{"", change.name, "connected"});
        platform::ui::PostOwned(frame, WM_FORWARD_COMMANDLINE, kForwardedDevice, std::move(command));
    };
    return std::make_unique<DeviceArrivalWatcher>(notify, std::move(isCamera));
}
