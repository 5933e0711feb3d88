#include "import/device/DeviceArrivalNotices.h"

#include "platform/ui/Messaging.h"
#include "shell/app/SingleInstance.h"

using platform::devices::DeviceArrival;
using platform::devices::DeviceArrivalWatcher;

std::unique_ptr<DeviceArrivalWatcher> WatchDeviceArrivals(HWND frame,
                                                          DeviceArrivalWatcher::CameraCheck isCamera) {
    auto notify = [frame](const DeviceArrival& change) {
        if (!change.arrived || !::IsWindow(frame) || !::IsWindowEnabled(frame)) return;
        auto command = std::make_unique<ForwardedCommand>(ForwardedCommand{"", change.name, "connected"});
        platform::ui::PostOwned(frame, WM_FORWARD_COMMANDLINE, kForwardedDevice, std::move(command));
    };
    return std::make_unique<DeviceArrivalWatcher>(notify, std::move(isCamera));
}
