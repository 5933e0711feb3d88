// Removable volumes and cameras plugged in while the program runs start a device import, as a device event
// handed over by the desktop does: each arrival reaches the frame on its UI thread as WM_FORWARD_COMMANDLINE
// (kForwardedDevice, the mount point or camera port as the device), which opens the import-from-device
// dialog with that source chosen. Arrivals while the frame is disabled (a modal window is up) are not passed
// on. A device that goes is told to the device importer, whose transfer from it then ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/devices/DeviceArrivals.h"
#include "platform/ui/WinUser.h"

// Called on the watcher's thread with the mount point or port of a device that went.
using DeviceGoneHandler = std::function<void(const std::string& name)>;

// Watches until the returned object is destroyed. `isCamera` as in DeviceArrivalWatcher; `onGone` is the
// application's device importer (TheDeviceImporter) unless a test gives its own.
std::unique_ptr<platform::devices::DeviceArrivalWatcher> WatchDeviceArrivals(
    HWND frame, platform::devices::DeviceArrivalWatcher::CameraCheck isCamera = {},
    DeviceGoneHandler onGone = {});
