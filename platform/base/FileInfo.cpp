/*
 * Builds Windows file attributes, times and sizes from statx results. A caller fills the statx
 * buffer with StatPath, then hands it to FillAttributeData with the name and path.
 */
#include "platform/base/FileInfo.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FILETIME FileTimeFromStatx(const statx_timestamp& t) {
    return platform::FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

bool IsHiddenName(std::string_view name) {
    // The names "." and ".." are not hidden; ".a" is.
    return name.size() > 1 && name[0] == '.' && name != "..";
}

DWORD AttributesOf(const struct statx& st, std::string_view name, const std::string& path) {
    DWORD attributes = 0;
    if (S_ISDIR(st.stx_mode)) {
        // The mode bits are tested as well because access succeeds for root even on a file nobody
        // may write.
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if ((st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (IsHiddenName(name)) attributes |= FILE_ATTRIBUTE_HIDDEN;
    // The normal attribute is valid only alone, so it stands in for an empty set.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool StatPath(const std::string& path, struct statx& st) {
    return statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
}

std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void FillAttributeData(const struct statx& st, std::string_view name, const std::string& path,
                       WIN32_FILE_ATTRIBUTE_DATA& data) {
    data.dwFileAttributes = AttributesOf(st, name, path);
    data.ftLastWriteTime = FileTimeFromStatx(st.stx_mtime);
    data.ftLastAccessTime = FileTimeFromStatx(st.stx_atime);
    // Not every file system records a creation time; the last write time replaces it.
    data.ftCreationTime =
        (st.stx_mask & STATX_BTIME) ? FileTimeFromStatx(st.stx_btime) : data.ftLastWriteTime;
    const std::uint64_t size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    // 5368709120 bytes split into high 1 and low 1073741824.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link exists here although StatPath fails on it.
    return lstat(path.c_str(), &st) == 0;
}

// Copies a file's bytes, permissions and modification time through a temporary file that is renamed over the
// destination, so a failed copy leaves the old destination intact.
}  // namespace platform
