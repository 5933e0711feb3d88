/*
 * Builds the data folder paths on a drive and decides which drive holds the library. The path
 * builder is the common base: creating, searching and cache deletion go through it, and an empty
 * path from it means there is no usable drive.
 */
#include "shell/app/LibraryFolder.h"

#include <filesystem>

#include "platform/base/Drives.h"
#include "platform/base/Folders.h"
#include "platform/base/Profile.h"
#include "shell/app/AppFolders.h"
#include "shell/app/OptionConfig.h"

namespace fs = std::filesystem;

std::string DriveDataDir(const char* subFolder, int driveLetter) {
    if (driveLetter <= 0 || driveLetter > 0x7F) return {};
    const std::string root = platform::DriveRoot(static_cast<char>(driveLetter));
    if (root.empty()) return {};
    // A root of "/" is dropped before joining, which gives "/Vistrelle.dirs" rather than
    // "//Vistrelle.dirs".
    std::string path = (root == "/" ? std::string() : root) + "/" + kDriveDataFolderName;
    if (subFolder && *subFolder) path += std::string("/") + subFolder;
    return path;
}

BOOL CreateDriveDataDir(const char* subFolder, std::string& path, int driveLetter) {
    path = DriveDataDir(subFolder, driveLetter);
    if (path.empty()) return 0;
    return platform::CreateFolderChain(path) ? 1 : 0;
}

BOOL ChooseLibraryDrive(std::string& libraryFolder) {
    const std::vector<platform::Drive> drives = platform::GetDrives();
    char chosen = 0;
    for (const platform::Drive& drive : drives) {
        // With the error_code overload, a drive that cannot be examined counts as having no
        // library instead of throwing.
        std::error_code error;
        if (drive.type == DRIVE_FIXED &&
            fs::is_directory(DriveDataDir(kLibraryFolderName, drive.letter), error)) {
            chosen = drive.letter;
            break;
        }
    }
    if (!chosen) {
        std::uintmax_t best = 0;
        for (const platform::Drive& drive : drives) {
            if (drive.type != DRIVE_FIXED || drive.letter == 'C') continue;
            std::error_code error;
            const fs::space_info space = fs::space(drive.root, error);
            // The comparison is strict, so on equal space the earlier drive stays chosen, and a
            // drive with no free space is not picked.
            if (!error && space.available > best) {
                best = space.available;
                chosen = drive.letter;
            }
        }
    }
    if (!chosen) chosen = platform::DriveLetterOfPath(GetProgramFilePath(""));
    if (!chosen) chosen = 'C';
    CreateDriveDataDir(kLibraryFolderName, libraryFolder, chosen);
    COptionConfig& options = GetAppOptionConfig();
    options.m_driveLetter = chosen;
    // The letter is written as its character number, so drive D is stored as "68". Without an ini
    // path only the settings in memory change.
    if (!options.m_iniPath.empty())
        WritePrivateProfileStringA("Library", "Driver", std::to_string(int{chosen}).c_str(),
                                   options.m_iniPath.c_str());
    return 1;
}

void DeleteDriveCache(int driveLetter) {
    const std::string cache = DriveDataDir(kDriveCacheFolderName, driveLetter);
    if (cache.empty()) return;
    std::error_code ignored;
    fs::remove_all(cache, ignored);
}
