// The drives the library may be moved to: fixed drives that are not on a USB device and have more than
// 1 GB free for the user, each shown as "D: (12.34 GB Free)".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LibraryDriveChoice {
    char letter;
    std::string text;
};

// Bytes free for the user on a drive's root folder; false when unknown.
using DriveFreeSpace = std::function<bool(const std::string& root, std::uint64_t& bytes)>;

// `freeSpace` null: the file system's own figure.
std::vector<LibraryDriveChoice> ListLibraryDrives(
    const std::function<bool(const std::string& root)>& isUsbDrive,
    const DriveFreeSpace& freeSpace = nullptr);
