// The frame's command 16110, import from a device: lists the sources under a new import window, asks the
// user with the import-from-device dialog and starts the transfer; registered with the import commands.
#pragma once

#include <memory>
#include <string>

class IImportHost;

// `deviceData` names the device of a device event (a mount point or a camera's port), or is null.
void RunDeviceImport(IImportHost& host, std::unique_ptr<std::string> deviceData);
