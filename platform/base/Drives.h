// The drive table. "C" is the user's home folder; D, E, ... are the other writable local mounts (real block
// devices, in mount order), flagged removable from /sys/block/<dev>/removable. The environment variable
// VISTRELLE_DRIVES="C=/tmp/a;D=/tmp/b" replaces the table; an entry "E=/tmp/c|removable" makes a removable
// drive.
#pragma once

#include <string>
#include <vector>

#include "platform/base/Types.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// Bit 0 = A, bit 2 = C, ...
DWORD GetLogicalDrives();
// "C:\<nul>D:\<nul><nul>"; returns the length without the final null, or the size needed when too small.
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer);
// Accepts "C:\", "C:/", "C:" or "C"; a null root means drive C.
UINT GetDriveTypeA(LPCSTR rootPath);
BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes);
// Label is the mount folder's name, serial a hash of the root; file system name from the mount table.
BOOL GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize);

inline constexpr auto& GetLogicalDriveStrings = GetLogicalDriveStringsA;
inline constexpr auto& GetDriveType = GetDriveTypeA;
inline constexpr auto& GetDiskFreeSpaceEx = GetDiskFreeSpaceExA;
inline constexpr auto& GetVolumeInformation = GetVolumeInformationA;

namespace platform {

struct Drive {
    char letter;       // 'C' ...
    std::string root;  // Linux folder without trailing "/" (except "/")
    UINT type;         // DRIVE_FIXED or DRIVE_REMOVABLE
};

// The table as it is now (read once, re-read by ReloadDrives, e.g. after a device arrival or in tests).
std::vector<Drive> GetDrives();
void ReloadDrives();
// Root folder of a drive letter (either case), or "" when there is no such drive.
std::string DriveRoot(char letter);
// The drive holding a Linux path (the drive with the longest root that contains it), or 0.
char DriveLetterOfPath(const std::string& nativePath);

}  // namespace platform
