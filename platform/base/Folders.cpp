/*
 * Works out where settings, data, state, temporary files and user documents live, from environment
 * variables, the user-dirs.dirs file and the password database. The config, data and state
 * functions try VISTRELLE_HOME first, then their XDG variable, then a folder below HomeFolder.
 * SpecialFolder maps a CSIDL to one of these results, and the SHGet functions copy it into the
 * caller's buffer and create the folder on request. Nothing is cached, so a changed variable takes
 * effect on the next call.
 */
#include "platform/base/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/base/Errors.h"
#include "platform/base/Paths.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore look the same to callers.
    return value ? std::string(value) : std::string();
}

// XDG variables count only when they hold an absolute path.
std::string AbsoluteEnv(const char* name) {
    std::string value = Env(name);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
    // A lone "/" is kept, since an empty result would read as "not set".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string VistrelleHome() {
    return WithoutTrailingSlash(AbsoluteEnv("VISTRELLE_HOME"));
}

// The value of one XDG_*_DIR line of user-dirs.dirs ("$HOME/Pictures" or an absolute path), or "".
std::string UserDirFromFile(const std::string& key) {
    // Going through ConfigHome means that VISTRELLE_HOME also selects its own user-dirs.dirs.
    std::ifstream in(platform::ConfigHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // Comparing the "=" as well keeps a key from matching a longer one that starts the same.
        // The first line with the key decides: if its value is unusable, later lines are not
        // tried.
        if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(start + key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Backslash escapes per the file's shell-like quoting.
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        // "$HOME" is 5 characters long, so with a home of "/home/u" the value "$HOME/Pictures"
        // becomes "/home/u" + "/Pictures". HomeFolder stands in for the variable so that
        // VISTRELLE_HOME applies here too.
        if (unescaped.rfind("$HOME", 0) == 0) return platform::HomeFolder() + unescaped.substr(5);
        if (!unescaped.empty() && unescaped[0] == '/') return WithoutTrailingSlash(unescaped);
        return {};
    }
    return {};
}

std::string UserDir(const char* key, const char* fallback) {
    std::string dir = UserDirFromFile(key);
    // A user dir equal to home means "disabled" in the XDG scheme; use the conventional folder instead.
    if (dir.empty() || WithoutTrailingSlash(dir) == platform::HomeFolder()) {
        // A value of "$HOME/" also lands here, because its slash is removed before the comparison.
        dir = platform::HomeFolder() + "/" + fallback;
    }
    return WithoutTrailingSlash(dir);
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    PathRemoveFileSpecA(path);
    return path;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace platform {

std::string HomeFolder() {
    if (const std::string home = VistrelleHome(); !home.empty()) return home + "/home";
    if (const std::string home = AbsoluteEnv("HOME"); !home.empty()) return WithoutTrailingSlash(home);
    // Covers processes started without a usable HOME.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return WithoutTrailingSlash(pw->pw_dir);
    return "/";
}

std::string ConfigHome() {
    if (const std::string home = VistrelleHome(); !home.empty()) return home + "/config";
    if (const std::string dir = AbsoluteEnv("XDG_CONFIG_HOME"); !dir.empty())
        return WithoutTrailingSlash(dir);
    return HomeFolder() + "/.config";
}

std::string DataHome() {
    if (const std::string home = VistrelleHome(); !home.empty()) return home + "/data";
    if (const std::string dir = AbsoluteEnv("XDG_DATA_HOME"); !dir.empty()) return WithoutTrailingSlash(dir);
    return HomeFolder() + "/.local/share";
}

std::string StateHome() {
    if (const std::string home = VistrelleHome(); !home.empty()) return home + "/state";
    if (const std::string dir = AbsoluteEnv("XDG_STATE_HOME"); !dir.empty()) return WithoutTrailingSlash(dir);
    return HomeFolder() + "/.local/state";
}

std::string TempFolder() {
    const std::string dir = AbsoluteEnv("TMPDIR");
    return dir.empty() ? std::string("/tmp") : WithoutTrailingSlash(dir);
}

std::string SpecialFolder(int csidl) {
    // Flag bits sit above the folder number, so 0x801a (create + CSIDL_APPDATA) is looked up as
    // 0x1a.
    switch (csidl & ~CSIDL_FLAG_MASK) {
        case CSIDL_COMMON_APPDATA:
            return ConfigHome();
        case CSIDL_APPDATA:
        case CSIDL_LOCAL_APPDATA:
            return DataHome();
        case CSIDL_PERSONAL:
        case CSIDL_COMMON_DOCUMENTS:
            return UserDir("XDG_DOCUMENTS_DIR", "Documents");
        case CSIDL_MYPICTURES:
            return UserDir("XDG_PICTURES_DIR", "Pictures");
        case CSIDL_MYVIDEO:
            return UserDir("XDG_VIDEOS_DIR", "Videos");
        case CSIDL_MYMUSIC:
            return UserDir("XDG_MUSIC_DIR", "Music");
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
            return UserDir("XDG_DESKTOP_DIR", "Desktop");
        case CSIDL_PROFILE:
            return HomeFolder();
        case CSIDL_PROGRAM_FILES:
            return ProgramFolder();
        default:
            return {};
    }
}

bool CreateFolderChain(const std::string& nativePath) {
    if (nativePath.empty()) return false;
    // For "/a/b/c" the loop makes "/a" and "/a/b", and the call after it makes "/a/b/c". The
    // search starts at 1 to step over the root slash.
    for (std::size_t pos = nativePath.find('/', 1); pos != std::string::npos;
         pos = nativePath.find('/', pos + 1)) {
        mkdir(nativePath.substr(0, pos).c_str(), 0777);
    }
    mkdir(nativePath.c_str(), 0777);
    // The mkdir results are ignored because existing parents fail with EEXIST; only the final
    // state counts. A plain file of that name gives false.
    return IsDirectory(nativePath);
}

}  // namespace platform

HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path) {
    if (!path) return E_INVALIDARG;
    // Callers that ignore the result read an empty string after a failure, not stale bytes.
    path[0] = '\0';
    const std::string folder = platform::SpecialFolder(csidl);
    // The size must stay below MAX_PATH to leave room for the terminator copied below.
    if (folder.empty() || folder.size() >= MAX_PATH) return E_INVALIDARG;
    if ((csidl & CSIDL_FLAG_CREATE) && !platform::CreateFolderChain(folder)) return E_FAIL;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    // With S_FALSE the path has still been written.
    return IsDirectory(folder) ? S_OK : S_FALSE;
}

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
    const HRESULT hr = SHGetFolderPathA(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path);
    // S_FALSE counts as failure here, so a folder that does not exist gives FALSE even though
    // `path` is filled.
    return hr == S_OK ? TRUE : FALSE;
}
