// What the import-from-device dialog decides without its window: which source a device event preselects,
// which characters a tag name may hold, and where the media go.
#pragma once

#include <string>
#include <vector>

#include "import/device/DeviceSource.h"

// What started the device import: nothing, a code (4 a drive, any other below 16 a camera), or a text naming
// the device (a mount point, which begins with "/", or a camera's port).
struct DeviceEventData {
    int code = 0;
    std::string text;
};

// The index of the source to show first: the named drive or camera when there is one and more than one
// source, else 0.
int PreselectSourceIndex(const std::vector<DeviceSource>& sources, const DeviceEventData& data);

// False for the characters a folder name cannot hold in the libraries people share media through:
// " * . / : < > ? \ |
bool IsTagNameCharacter(unsigned character);

// The text with blanks cut at both ends.
std::string TrimBlanks(const std::string& text);

// "<folder>/<name>", or the folder alone for an empty name.
std::string DeviceDestinationPath(const std::string& folder, const std::string& name);
