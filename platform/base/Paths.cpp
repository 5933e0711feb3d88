/*
 * Path functions of the Windows API for paths with either separator and with drive prefixes; where
 * they add a separator it is "/". Most only edit text: PathCombineA joins and canonicalises, and
 * PathAppendA and GetTempFileNameA build on it, while the small helpers at the top decide what
 * counts as a root. The functions that look up or create a file convert the path with
 * platform::ToNativePath first. Those that take a buffer length return the length without the
 * terminator on success.
 */
#include "platform/base/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Folders.h"
#include "platform/base/Text.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasDrivePrefix(const char* path) {
    return path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Length of the root part that PathRemoveFileSpec and friends never remove: "/", "\", "C:\", "C:".
std::size_t RootLength(const char* path) {
    // The path must not be null. "C:\x" gives 3, "C:x" 2, "/x" 1 and "a/b" 0; for a bare "C:" the
    // character tested is the terminator, so the result is 2.
    if (HasDrivePrefix(path)) return IsSeparator(path[2]) ? 3 : 2;
    return IsSeparator(path[0]) ? 1 : 0;
}

// A drive prefix is enough, even without a separator: PathCombineA takes "C:x" alone and drops the
// directory.
bool IsAbsolute(const char* path) {
    return path && (IsSeparator(path[0]) || HasDrivePrefix(path));
}

// Resolves "." and ".." components and doubled separators; ".." never climbs above the root.
std::string Canonicalize(const std::string& path) {
    std::string text = path;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    const std::size_t rootLength = RootLength(text.c_str());
    std::string root = text.substr(0, rootLength);
    std::vector<std::string> parts;
    std::size_t pos = rootLength;
    // The last round may start at the very end of the text; its part is then empty and is skipped.
    while (pos <= text.size()) {
        const std::size_t next = std::min(text.find('/', pos), text.size());
        const std::string part = text.substr(pos, next - pos);
        if (part == "..") {
            // A relative path keeps the ".." it cannot resolve, so "a/../../b" becomes "../b".
            // Under a root they are dropped: "/../b" becomes "/b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (root.empty()) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    // A final separator survives, but not when no component is left: "/a/b/../" becomes "/a/",
    // "/a/.." becomes "/" without a second separator, and "a/.." becomes empty.
    const bool trailing = !text.empty() && text.back() == '/' && !parts.empty();
    if (trailing) out += '/';
    return out;
}

bool CopyIfFits(LPSTR destination, const std::string& text, std::size_t size) {
    // An equal size is refused too, since the terminator needs a byte. The destination is left
    // untouched then.
    if (text.size() >= size) return false;
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return true;
}

// Only compared, not read through: it must differ from null so that callers can tell it from a
// failed lookup.
const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x400000));

}  // namespace

// access follows symbolic links, so a link whose target is gone counts as not existing.
BOOL PathFileExistsA(LPCSTR path) {
    const auto native = platform::ToNativePath(path);
    return native && access(native->c_str(), F_OK) == 0 ? TRUE : FALSE;
}

// Success is FILE_ATTRIBUTE_DIRECTORY, not TRUE, so callers must test for nonzero rather than
// compare with TRUE.
BOOL PathIsDirectoryA(LPCSTR path) {
    const auto native = platform::ToNativePath(path);
    struct stat st {};
    return native && stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                                                                            : FALSE;
}

BOOL PathIsRelativeA(LPCSTR path) {
    return path && !IsAbsolute(path) ? TRUE : FALSE;
}

// Cuts in place and stops at the root: "/a/b" becomes "/a", then "/", and a further call returns
// FALSE. With a final separator only that goes: "a/b/" becomes "a/b".
BOOL PathRemoveFileSpecA(LPSTR path) {
    if (!path || !*path) return FALSE;
    const std::size_t rootLength = RootLength(path);
    std::size_t cut = std::strlen(path);
    while (cut > rootLength && !IsSeparator(path[cut - 1]))
        --cut;  // the last component
    std::size_t end = cut;
    while (end > rootLength && IsSeparator(path[end - 1]))
        --end;  // its separators
    if (path[end] == '\0') return FALSE;
    path[end] = '\0';
    return TRUE;
}

// The destination must hold MAX_PATH characters. It may be the same buffer as either input,
// because the result is built in a string before anything is written on the success path.
LPSTR PathCombineA(LPSTR destination, LPCSTR directory, LPCSTR file) {
    if (!destination) return nullptr;
    if (!directory && !file) {
        destination[0] = '\0';
        return nullptr;
    }
    std::string joined;
    if (file && IsAbsolute(file)) {
        joined = file;
    } else {
        joined = directory ? directory : "";
        if (file && *file) {
            if (!joined.empty() && !IsSeparator(joined.back())) joined += '/';
            joined += file;
        }
    }
    const std::string result = Canonicalize(joined);
    if (!CopyIfFits(destination, result, MAX_PATH)) {
        destination[0] = '\0';
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return destination;
}

BOOL PathAppendA(LPSTR path, LPCSTR more) {
    if (!path || !more) return FALSE;
    // With its leading separators "/b" would count as absolute and replace the base; without them
    // "/a" and "/b" give "/a/b".
    while (IsSeparator(*more))
        ++more;
    // PathCombineA empties its destination when the result is too long, so a local buffer keeps
    // the caller's path unchanged on failure.
    char result[MAX_PATH];
    const std::string base = path;
    if (!PathCombineA(result, base.c_str(), more)) return FALSE;
    std::memcpy(path, result, std::strlen(result) + 1);
    return TRUE;
}

LPSTR PathFindFileNameA(LPCSTR path) {
    if (!path) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        // A separator that ends the path does not start a new component ("a/b/" names "b/").
        if (IsSeparator(*p) && p[1] && !IsSeparator(p[1])) name = p + 1;
    }
    // "C:foo" has no separator but names "foo"; a bare "C:" is returned whole.
    if (HasDrivePrefix(path) && name == path && path[2]) name = path + 2;
    return const_cast<LPSTR>(name);
}

// Without an extension the result points at the terminator, so callers can write there without a
// check. A dot in a folder name does not count: "dir.d/file" has none, and "a.tar.gz" gives ".gz".
LPSTR PathFindExtensionA(LPCSTR path) {
    if (!path) return nullptr;
    const char* dot = nullptr;
    const char* p = path;
    for (; *p; ++p) {
        if (IsSeparator(*p)) {
            dot = nullptr;
        } else if (*p == '.') {
            dot = p;
        } else if (*p == ' ') {
            dot = nullptr;  // "a.b c" has no extension
        }
    }
    return const_cast<LPSTR>(dot ? dot : p);
}

void PathRemoveExtensionA(LPSTR path) {
    if (!path) return;
    *PathFindExtensionA(path) = '\0';
}

BOOL PathRenameExtensionA(LPSTR path, LPCSTR extension) {
    if (!path || !extension) return FALSE;
    char* dot = PathFindExtensionA(path);
    const std::size_t keep = static_cast<std::size_t>(dot - path);
    // The dot is supplied when missing, so "a.txt" with "bak" becomes "a.bak". The copy also lets
    // the extension point into the path being rewritten.
    const std::string ext =
        extension[0] == '.' || extension[0] == '\0' ? extension : std::string(".") + extension;
    if (keep + ext.size() >= MAX_PATH) return FALSE;
    std::memcpy(dot, ext.c_str(), ext.size() + 1);
    return TRUE;
}

// Returns the position of the terminator, ready for appending. An empty path stays empty, as a
// lone separator would turn it into the root. The buffer must hold MAX_PATH characters.
LPSTR PathAddBackslashA(LPSTR path) {
    if (!path) return nullptr;
    const std::size_t length = std::strlen(path);
    if (length > 0 && IsSeparator(path[length - 1])) return path + length;
    if (length + 1 >= MAX_PATH) return nullptr;
    if (length == 0) return path;
    path[length] = '/';
    path[length + 1] = '\0';
    return path + length + 1;
}

LPSTR PathRemoveBackslashA(LPSTR path) {
    if (!path) return nullptr;
    const std::size_t length = std::strlen(path);
    if (length == 0) return path;
    if (IsSeparator(path[length - 1]) && length > RootLength(path)) {
        path[length - 1] = '\0';
        return path + length - 1;
    }
    // The result points at the terminator, except when a root such as "/" keeps its separator:
    // then it points at that separator.
    return path + length - (IsSeparator(path[length - 1]) ? 1 : 0);
}

void PathStripPathA(LPSTR path) {
    if (!path) return;
    const char* name = PathFindFileNameA(path);
    // Source and destination overlap in the same buffer, which memcpy does not allow.
    if (name != path) std::memmove(path, name, std::strlen(name) + 1);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return kProgramModule;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (module && module != kProgramModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    char path[PATH_MAX];
    ssize_t length;
    if (const char* programDir = std::getenv("VISTRELLE_PROGRAM_DIR"); programDir && *programDir) {
        // Tests and tools run from the build tree as if they were the program in its folder.
        length = std::snprintf(path, sizeof path, "%s/vistrelle", programDir);
        // snprintf returns the length the full text would have had, so a value of the buffer size
        // or more means it was cut.
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
    } else {
        // readlink writes no terminator; one byte is held back for the one added below.
        length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length < 0) {
            platform::FailWithErrno(errno);
            return 0;
        }
        path[length] = '\0';
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A path as long as the buffer does not fit either, because of the terminator. The caller gets
    // a cut, terminated copy, and a result equal to the size tells it so.
    if (static_cast<DWORD>(length) >= size) {
        lstrcpynA(fileName, path, static_cast<int>(size));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path, static_cast<std::size_t>(length) + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(length);
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    const std::string path = platform::TempFolder() + (platform::TempFolder() == "/" ? "" : "/");
    // Too small a buffer is left untouched and the result is the size needed, terminator included;
    // for "/tmp/" that is 6, against 5 on success.
    if (!buffer || bufferLength <= path.size()) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string start = std::string(prefix ? prefix : "").substr(0, 3);
    const auto nameFor = [&](UINT number) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%X.tmp", start.c_str(), number & 0xFFFF);
        char combined[MAX_PATH];
        return PathCombineA(combined, pathName, name) ? std::string(combined) : std::string();
    };
    // A number given by the caller only forms the name: no file is created and none is looked for.
    // Prefix "abc" and 0x1A2B give "abc1A2B.tmp".
    if (unique != 0) {
        const std::string name = nameFor(unique);
        if (name.empty()) return 0;
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return unique & 0xFFFF;
    }
    // Mixing in the process id makes it likely that processes started together begin at different
    // numbers.
    UINT number = (GetTickCount() ^ static_cast<UINT>(getpid())) & 0xFFFF;
    for (int attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFF) {
        // 0 is the failure result, so it cannot serve as a number. The loop tries each other
        // 16-bit value at most once.
        if (number == 0) continue;
        const std::string name = nameFor(number);
        const auto native = platform::ToNativePath(name.c_str());
        if (name.empty() || !native) return 0;
        // O_EXCL makes the test and the creation one step, so two processes cannot be given the
        // same name. The empty file stays behind to hold the name.
        const int fd = open(native->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a taken name is worth another number; an error such as a missing folder would come
        // back for each one.
        if (errno != EEXIST) {
            platform::FailWithErrno(errno);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    char path[PATH_MAX];
    if (!getcwd(path, sizeof path)) {
        platform::FailWithErrno(errno);
        return 0;
    }
    const std::size_t length = std::strlen(path);
    if (!buffer || bufferLength <= length) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, path, length + 1);
    return static_cast<DWORD>(length);
}

// Works on the text alone, so the file need not exist: "../x" in "/home/u" gives "/home/x". When
// the buffer is too small, neither it nor filePart is written.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full;
    if (IsAbsolute(fileName)) {
        full = Canonicalize(fileName);
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        full = Canonicalize(std::string(cwd) + "/" + fileName);
    }
    if (!buffer || bufferLength <= full.size()) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart) {
        // filePart points into the caller's buffer: at "b" for "/a/b", and null for "/a/b/", which
        // ends in a separator and so names no file.
        char* name = PathFindFileNameA(buffer);
        *filePart = (*name && !IsSeparator(buffer[full.size() - 1])) ? name : nullptr;
    }
    return static_cast<DWORD>(full.size());
}
