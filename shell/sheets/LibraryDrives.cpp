/*
 * Walks the drives in the order platform::GetDrives gives them, asks for the free space only of
 * those that pass the type and USB tests, and leaves out a drive whose free space cannot be read.
 */
#include "shell/sheets/LibraryDrives.h"

#include <cstdio>

#include "platform/base/Drives.h"

namespace {

bool FileSystemFreeSpace(char letter, std::uint64_t& bytes) {
    ULARGE_INTEGER free{}, total{}, totalFree{};
    const char root[] = {letter, ':', '\\', '\0'};
    if (!GetDiskFreeSpaceExA(root, &free, &total, &totalFree)) return false;
    // The figure available to the calling user, which quotas can make smaller than totalFree.
    bytes = free.QuadPart;
    return true;
}

}  // namespace

std::vector<LibraryDriveChoice> ListLibraryDrives(
    const std::function<bool(const std::string& root)>& isUsbDrive, const DriveFreeSpace& freeSpace) {
    constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;
    std::vector<LibraryDriveChoice> choices;
    for (const platform::Drive& drive : platform::GetDrives()) {
        if (drive.type != DRIVE_FIXED) continue;
        if (isUsbDrive && isUsbDrive(drive.root)) continue;
        std::uint64_t free = 0;
        if (freeSpace ? !freeSpace(drive.root, free) : !FileSystemFreeSpace(drive.letter, free)) continue;
        const double gigabytes = static_cast<double>(free) / kGigabyte;
        // Compared before rounding: exactly 1 GB is left out, while 1.004 GB is listed and shown
        // as 1.00.
        if (gigabytes <= 1.0) continue;
        char text[64];
        std::snprintf(text, sizeof(text), "%c: (%.2f GB Free)", drive.letter, gigabytes);
        choices.push_back(LibraryDriveChoice{drive.letter, text});
    }
    return choices;
}
