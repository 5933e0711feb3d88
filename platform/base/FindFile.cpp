/*
 * Enumerates directory entries through the Win32 find calls on top of POSIX directory reads.
 * FindFirstFileA does the whole scan at once: it splits the path into folder and mask, collects
 * the matching entries in a FindObject and registers that under a handle. FindNextFileA then hands
 * out the stored entries by index, so later changes on disk do not show up in a running search.
 * FindClose has to end a successful search, because the handle table keeps the list alive until
 * then.
 */
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/FileInfo.h"
#include "platform/base/Files.h"

namespace {

class FindObject final : public platform::KernelObject {
  public:
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry the next FindNextFileA call returns; the search is over once it reaches
    // entries.size().
    std::size_t next = 0;
};

char FoldAscii(char c) {
    // tolower is undefined for negative values, so bytes above 0x7F pass through unsigned char
    // first.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// "*" and "?" wildcard match, ASCII case-insensitive (Windows file names match without case).
bool MatchMask(const char* mask, const char* name) {
    // On a mismatch the scan goes back to the latest star and lets it take one more byte. With
    // "*.txt" and "a.b.txt" the star first takes "a", then ".b" fails against ".t", so it grows
    // until the final ".txt" lines up. Earlier stars need no second try, so one saved position is
    // enough.
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask == '?' || FoldAscii(*mask) == FoldAscii(*name)) {
            ++mask;
            ++name;
        } else if (starMask) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Leftover stars may match nothing, so "ab*" accepts "ab"; a leftover "?" may not, so "ab?"
    // rejects it.
    while (*mask == '*')
        ++mask;
    return *mask == '\0';
}

bool FillFindData(const std::string& path, std::string_view name, WIN32_FIND_DATAA& data) {
    // cFileName has MAX_PATH bytes including the terminator, so the longest name that fits has
    // MAX_PATH - 1.
    if (name.size() >= MAX_PATH) return false;
    struct statx st {};
    if (!platform::StatPath(path, st)) return false;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    platform::FillAttributeData(st, name, path, attributes);
    data = WIN32_FIND_DATAA{};
    data.dwFileAttributes = attributes.dwFileAttributes;
    data.ftCreationTime = attributes.ftCreationTime;
    data.ftLastAccessTime = attributes.ftLastAccessTime;
    data.ftLastWriteTime = attributes.ftLastWriteTime;
    data.nFileSizeHigh = attributes.nFileSizeHigh;
    data.nFileSizeLow = attributes.nFileSizeLow;
    std::memcpy(data.cFileName, name.data(), name.size());
    data.cFileName[name.size()] = '\0';
    return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    const auto native = platform::ToNativePath(pattern);
    if (!native || !data) return INVALID_HANDLE_VALUE;
    const auto slash = native->rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : native->substr(0, slash));
    std::string mask = slash == std::string::npos ? *native : native->substr(slash + 1);
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    // Without a wildcard the path is queried directly and no folder is read.
    if (mask.find_first_of("*?") == std::string::npos) {
        WIN32_FIND_DATAA entry{};
        if (!FillFindData(*native, mask, entry)) {
            SetLastError(platform::PathExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        find->entries.push_back(entry);
    } else {
        if (mask == "*.*") mask = "*";  // as on Windows, "*.*" also matches names without a dot
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                             : platform::ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            if (MatchMask(mask.c_str(), entry->d_name)) names.emplace_back(entry->d_name);
        }
        closedir(dir);
        // A stable order ("." and ".." first) keeps scans repeatable.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const int rankA = a == "." ? 0 : (a == ".." ? 1 : 2);
            const int rankB = b == "." ? 0 : (b == ".." ? 1 : 2);
            return rankA != rankB ? rankA < rankB : a < b;
        });
        for (const auto& name : names) {
            WIN32_FIND_DATAA entry{};
            const std::string full = folder == "/" ? "/" + name : folder + "/" + name;
            // An entry that disappears between readdir and this call is dropped; if none is left,
            // the search fails with ERROR_FILE_NOT_FOUND.
            if (FillFindData(full, name, entry)) find->entries.push_back(entry);
        }
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    // Entry 0 has just gone to the caller.
    find->next = 1;
    return platform::RegisterHandle(std::move(find));
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    const auto find = platform::LookupHandleAs<FindObject>(handle);
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    // CloseHandle accepts a handle of any kind, so the type is checked here to leave files and
    // events open.
    if (!platform::LookupHandleAs<FindObject>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}
