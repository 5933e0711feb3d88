// The library's place on a drive: "<drive root>/Vistrelle.dirs" holds the library folder ".lib", the media
// cache ".cache" and the update folder ".update". Drive letters are those of the drive table
// (platform/base/Drives.h).
#pragma once

#include <string>

#include "platform/base/Types.h"

inline constexpr const char* kDriveDataFolderName = "Vistrelle.dirs";
inline constexpr const char* kLibraryFolderName = ".lib";
inline constexpr const char* kDriveCacheFolderName = ".cache";
inline constexpr const char* kDriveUpdateFolderName = ".update";

// "<root of drive>/Vistrelle.dirs[/<subFolder>]" made when missing, into `path`. 0 for a drive letter of 0 or
// below, a drive the table does not have, or a folder that cannot be made; else 1.
BOOL CreateDriveDataDir(const char* subFolder, std::string& path, int driveLetter);
// The same path without making anything; "" for an unknown drive.
std::string DriveDataDir(const char* subFolder, int driveLetter);

// Finds the library folder: the first fixed drive that holds "Vistrelle.dirs/.lib"; else the fixed drive
// other than C with the most free space; else the program's drive (C when the program lies on none). The
// folder is made when missing, the drive letter stored in the option settings and as [Library] Driver of
// Option.ini. Always 1.
BOOL ChooseLibraryDrive(std::string& libraryFolder);

// Deletes "<drive>/Vistrelle.dirs/.cache" permanently; a drive of 0 does nothing.
void DeleteDriveCache(int driveLetter);
