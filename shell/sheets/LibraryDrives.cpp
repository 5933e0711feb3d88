#include "shell/sheets/LibraryDrives.h"

#include <cstdio>

#include "platform/base/Drives.h"

std::vector<LibraryDriveChoice> ListLibraryDrives(
    const std::function<bool(const std::string& root)>& isUsbDrive) {
    constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;
    std::vector<LibraryDriveChoice> choices;
    for (const platform::Drive& drive : platform::GetDrives()) {
        if (drive.type != DRIVE_FIXED) continue;
        if (isUsbDrive && isUsbDrive(drive.root)) continue;
        ULARGE_INTEGER free{}, total{}, totalFree{};
        const char root[] = {drive.letter, ':', '\\', '\0'};
        if (!GetDiskFreeSpaceExA(root, &free, &total, &totalFree)) continue;
        const double gigabytes = static_cast<double>(free.QuadPart) / kGigabyte;
        if (gigabytes <= 1.0) continue;
        char text[64];
        std::snprintf(text, sizeof(text), "%c: (%.2f GB Free)", drive.letter, gigabytes);
        choices.push_back(LibraryDriveChoice{drive.letter, text});
    }
    return choices;
}
