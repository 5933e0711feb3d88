// Removable volumes and cameras plugged in while the program runs start a device import, as a device event
// handed over by the desktop does: each arrival reaches the frame on its UI thread as WM_FORWARD_COMMANDLINE
// (kForwardedDevice, the mount point or camera port as the device), which opens the import-from-device
// dialog with that source chosen. Arrivals while the frame is disabled (a modal window is up) and devices
// that go are not passed on.
#pragma once

#include <memory>

#include "platform/devices/DeviceArrivals.h"
#include "platform/ui/WinUser.h"

// Watches until the returned object is destroyed. `isCamera` as in DeviceArrivalWatcher.
std::unique_ptr<platform::devices::DeviceArrivalWatcher> WatchDeviceArrivals(
    HWND frame, platform::devices::DeviceArrivalWatcher::CameraCheck isCamera = {});
