/*
 * Reads the import options of Option.ini and settles the folder for device imports. Load has to
 * run first, because it builds the ini path that GetImportDestination and SaveImportDestination
 * take from the options object. An import folder counts only when it exists on a fixed drive;
 * otherwise one is made on the library drive and remembered in the ini file.
 */
#include "shell/app/OptionConfig.h"

#include "shell/app/MyApp.h"

#include <vector>

#include "core/db/MediaDb.h"
#include "platform/base/Win32.h"
#include "shell/app/AppFolders.h"

namespace {

constexpr const char* kFileTypeSection = "FileType";
constexpr const char* kImportSection = "Import";
constexpr const char* kImportFolderName = "Vistrelle Imports";
constexpr DWORD kPathBufferSize = 4096;

int ReadInt(const char* section, const char* key, int defaultValue, const std::string& file) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, file.c_str()));
}

// True when the path exists and its drive is a fixed one.
bool IsOnFixedDrive(const std::string& path) {
    if (path.empty() || !PathFileExistsA(path.c_str())) return false;
    const char letter = platform::DriveLetterOfPath(path);
    if (letter == 0) return false;
    const char root[2] = {letter, '\0'};
    return GetDriveTypeA(root) == DRIVE_FIXED;
}

// A missing key gives an empty string, which IsOnFixedDrive refuses. The length returned leaves
// out the closing NUL.
std::string ReadSaveInPath(const std::string& file) {
    std::vector<char> buffer(kPathBufferSize);
    const DWORD length = GetPrivateProfileStringA(kImportSection, "SaveInPath", "", buffer.data(),
                                                  kPathBufferSize, file.c_str());
    return std::string(buffer.data(), length);
}

}  // namespace

COptionConfig& GetAppOptionConfig() {
    if (CMyApp* app = GetMyApp()) return app->OptionConfig();
    static COptionConfig options;  // tools and tests without an application object
    return options;
}

BOOL COptionConfig::Load(MediaDb& library) {
    m_iniPath = GetIniPath("Option.ini", true, true);
    if (m_iniPath.empty()) return 0;
    const std::string& file = m_iniPath;
    // A missing key gives -1, which as a DWORD is 0xFFFFFFFF, the same as kAllTypes, so nothing is
    // filtered out.
    m_pictureTypeMask = static_cast<DWORD>(ReadInt(kFileTypeSection, "SupportImageFileType", -1, file));
    m_videoTypeMask = static_cast<DWORD>(ReadInt(kFileTypeSection, "SupportAVFileType", -1, file));
    library.m_minPictureWidth = ReadInt(kFileTypeSection, "MinWidth", 70, file);
    library.m_minPictureHeight = ReadInt(kFileTypeSection, "MinHeight", 70, file);
    library.m_minVideoWidth = ReadInt(kFileTypeSection, "MinVideoWidth", 20, file);
    library.m_minVideoHeight = ReadInt(kFileTypeSection, "MinVideoHeight", 20, file);
    m_driveLetter = ReadInt("Library", "Driver", 0, file);
    return 1;
}

BOOL GetImportDestination(const COptionConfig& options, std::string& path) {
    path = ReadSaveInPath(options.m_iniPath);
    if (IsOnFixedDrive(path)) return 1;
    // Drops the refused path, so the failure returns below leave it empty.
    path.clear();
    const std::string root =
        options.m_driveLetter > 0 ? platform::DriveRoot(static_cast<char>(options.m_driveLetter)) : "";
    if (root.empty()) return 0;
    // Avoids a double slash: the root "/" gives "/Vistrelle Imports", and "/mnt/d" gives
    // "/mnt/d/Vistrelle Imports".
    const std::string folder = (root == "/" ? root : root + "/") + kImportFolderName;
    if (!platform::CreateFolderChain(folder)) return 0;
    // Written only once the folder exists, so the next call finds it through the first test.
    WritePrivateProfileStringA(kImportSection, "SaveInPath", folder.c_str(), options.m_iniPath.c_str());
    path = folder;
    return 1;
}

// A refused path leaves the stored value unchanged.
BOOL SaveImportDestination(const COptionConfig& options, const char* path) {
    if (!path || !IsOnFixedDrive(path)) return 0;
    return WritePrivateProfileStringA(kImportSection, "SaveInPath", path, options.m_iniPath.c_str()) ? 1 : 0;
}
