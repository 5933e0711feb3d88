/*
 * Builds the paths of the program's folders and files. GetIniPath also prepares the place: it
 * creates the folder when one is asked for and lifts a read-only attribute that would block
 * writing the file.
 */
#include "shell/app/AppFolders.h"

#include "platform/base/Win32.h"

namespace {
constexpr const char* kAppFolderName = "/Vistrelle";
}  // namespace

std::string GetCommonDataFolder() {
    return platform::ConfigHome() + kAppFolderName;
}

std::string GetUserDataFolder() {
    return platform::DataHome() + kAppFolderName;
}

std::string GetIniPath(const char* fileName, bool common, bool inFolder) {
    std::string path = fileName ? fileName : "";
    if (inFolder) {
        const std::string folder = common ? GetCommonDataFolder() : GetUserDataFolder();
        platform::CreateFolderChain(folder);
        path = folder + "/" + path;
    }
    // A file that does not exist yet gives INVALID_FILE_ATTRIBUTES, which has the read-only bit
    // set as well, so it must be ruled out first.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return path;
}

std::string GetProgramFilePath(const char* fileName) {
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    // A length of MAX_PATH means the path was cut off; the caller gets an empty string instead of
    // a wrong path.
    if (length == 0 || length >= MAX_PATH) return {};
    PathRemoveFileSpecA(program);
    return std::string(program) + "/" + (fileName ? fileName : "");
}
