/*
 * Implements Windows-style file calls on POSIX descriptors, from opening and positioning to
 * copying and moving. Functions that take a path turn it into a Linux path with ToNativePath
 * before touching the file system. CreateFileA wraps the opened descriptor in a FileObject and
 * registers it as a handle; the read, write, seek, size and time functions get that object back
 * through FileOf. Failures are reported through the last-error value, mostly by FailWithErrno from
 * errno, so errno must be read before another call can change it. Copying, and moving across file
 * systems, both end in CopyRegularFile.
 */
#include "platform/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/Drives.h"
#include "platform/base/FileInfo.h"
#include "platform/base/ReplaceFile.h"

namespace {

// Owns an open descriptor. It is closed when the last shared_ptr to the object goes away, so a
// call that still holds one from FileOf can't have the descriptor closed, and its number reused,
// halfway through.
class FileObject final : public platform::KernelObject {
  public:
    FileObject(int fd, std::string deleteOnClose) : fd_(fd), deleteOnClose_(std::move(deleteOnClose)) {}
    ~FileObject() override {
        close(fd_);
        if (!deleteOnClose_.empty()) unlink(deleteOnClose_.c_str());
    }
    int fd() const { return fd_; }

  private:
    const int fd_;
    // Linux path to unlink once the descriptor is closed; empty means the file stays.
    const std::string deleteOnClose_;
};

// Returns null with ERROR_INVALID_HANDLE set when the handle isn't a file, so callers just return
// their own failure value. Keep the result in a local for the whole call, since it is what keeps
// the descriptor open.
std::shared_ptr<FileObject> FileOf(HANDLE handle) {
    auto file = platform::LookupHandleAs<FileObject>(handle);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Copies an open file's bytes, permissions and modification time through ReplaceFile, so a failed copy leaves
// the old destination intact.
BOOL CopyOpenFile(int in, const std::string& to) {
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Kept apart from ReplaceFile's own result: the callback can only answer false, and without
    // this a failed read of the source would be reported with the destination's error.
    int readError = 0;
    const int err = platform::ReplaceFile(to, [&](platform::ReplacementSink& out) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                readError = errno;
                return false;
            }
            if (n == 0) break;
            if (!out.Write(buffer, static_cast<std::size_t>(n))) return false;
        }
        out.SetMode(st.st_mode & 07777);  // the copy carries the source's mode, not the old destination's
        // The times go on after the last Write, because writing would move the modification time
        // to now.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out.Descriptor(), times);
        return true;
    });
    if (err) return platform::FailWithErrno(readError ? readError : err);
    return TRUE;
}

// Opens the source before the destination is touched, so an unreadable source changes nothing. The
// descriptor is closed on success and failure alike.
BOOL CopyRegularFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return platform::FailWithErrno(errno);
    const BOOL copied = CopyOpenFile(in, to);
    close(in);
    return copied;
}

// Compares device and inode numbers rather than text, so two spellings, a hard link or a symbolic
// link to the same file all match. False if either path can't be examined.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

namespace platform {

// With a drive root of "/data", "C:\x\y" first becomes "C:/x/y"; the prefix and leading slashes
// are cut to leave "x/y", and the result is "/data/x/y". "C:" and "C:\" give the root itself, and
// "C:x" is also taken from the root. A path without a drive prefix only has its separators
// changed, so relative paths stay relative.
std::optional<std::string> ToNativePath(const char* path) {
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    // The cast matters because isalpha is undefined for negative char values, which bytes above
    // 127 are where char is signed.
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const std::string root = DriveRoot(text[0]);
        if (root.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        std::string rest = text.substr(2);
        const auto start = rest.find_first_not_of('/');
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        if (rest.empty()) return root;
        // A root of "/" already ends in the separator; joining as usual would give "//x".
        return root == "/" ? "/" + rest : root + "/" + rest;
    }
    return text;
}

// Unlike FileOf, leaves the last error alone when the handle isn't a file. The descriptor still
// belongs to the handle, so callers must not close it.
int FileDescriptorOf(HANDLE file) {
    const auto object = LookupHandleAs<FileObject>(file);
    return object ? object->fd() : -1;
}

}  // namespace platform

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    const auto native = platform::ToNativePath(path);
    if (!native) return INVALID_HANDLE_VALUE;
    // GENERIC_ALL counts as both read and write. A request for neither falls through to O_RDONLY,
    // since open needs some access mode.
    const bool read = access & (GENERIC_READ | GENERIC_ALL);
    const bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    int flags = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW:
            // O_EXCL makes the existence check and the creation one atomic step; an existing name
            // fails with EEXIST.
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            // POSIX leaves O_TRUNC on a read-only open unspecified, so truncation without write
            // access is refused up front.
            if (!write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            flags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // Must be sampled before open, which may create the file and make the answer true in every
    // case.
    const bool existed = platform::PathExists(*native);
    // The process umask still applies. With 0444 the descriptor that creates the file can write to
    // it; only later opens are held to the mode.
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = -1;
    do {
        fd = open(native->c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) {
            SetLastError(ERROR_PATH_NOT_FOUND);  // the file would be created: its folder is missing
        } else if (err == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
        } else {
            platform::FailWithErrno(err);
        }
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // Linux lets a directory be opened read-only, so it has to be turned away here unless the
    // caller asked for it with FILE_FLAG_BACKUP_SEMANTICS.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::string deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? *native : std::string();
    const HANDLE handle =
        platform::RegisterHandle(std::make_shared<FileObject>(fd, std::move(deleteOnClose)));
    const bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    // The last error is set on success too: it is how a caller of CREATE_ALWAYS or OPEN_ALWAYS
    // learns whether the file was already there.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Loops until the request is filled, because read may return less. End of file is a success with a
// short count: asking for 4096 bytes of a 100-byte file reads 100, then 0, and returns TRUE with
// 100. Only synchronous calls are supported, so an OVERLAPPED is rejected.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    if (bytesRead) *bytesRead = 0;
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    if (overlapped || (!buffer && bytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    while (total < bytesToRead) {
        const ssize_t n = read(file->fd(), static_cast<char*>(buffer) + total, bytesToRead - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Bytes read before the error are still reported, as the file position has moved past
            // them.
            if (bytesRead) *bytesRead = total;
            return platform::FailWithErrno(errno);
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (bytesRead) *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    if (overlapped || (!buffer && bytesToWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    while (total < bytesToWrite) {
        const ssize_t n = write(file->fd(), static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes 0 bytes leaves errno unset and would loop forever, so it is reported
        // as a full disk.
        if (n <= 0) {
            if (bytesWritten) *bytesWritten = total;
            return platform::FailWithErrno(n < 0 ? errno : ENOSPC);
        }
        total += static_cast<DWORD>(n);
    }
    if (bytesWritten) *bytesWritten = total;
    return TRUE;
}

namespace {

// Moves the position; fills `position` with the new one. Fails without moving on a negative target.
BOOL MovePointer(int fd, std::int64_t distance, DWORD method, std::int64_t& position) {
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = lseek(fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        base = fstat(fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // errno still comes from the lseek or fstat above; a pipe, for example, can't be positioned
    // and ends here.
    if (base < 0) return platform::FailWithErrno(errno);
    const std::int64_t target = base + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    // A target beyond the end is allowed and doesn't change the file's size.
    if (lseek(fd, target, SEEK_SET) < 0) return platform::FailWithErrno(errno);
    position = target;
    return TRUE;
}

}  // namespace

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    const auto file = FileOf(handle);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With a high half the two parts form one signed 64-bit number, so low -1 and high -1 mean one
    // byte back. The casts to DWORD stop a negative low half from spreading its sign over the high
    // half. Without it the low half alone is signed.
    const std::int64_t move =
        distanceHigh ? static_cast<std::int64_t>(
                           (static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                           static_cast<DWORD>(distance))
                     : static_cast<std::int64_t>(distance);
    std::int64_t position = 0;
    if (!MovePointer(file->fd(), move, moveMethod, position)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) {
        *distanceHigh = static_cast<LONG>(position >> 32);
    } else if (position > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);  // cannot be reported without the high half
        return INVALID_SET_FILE_POINTER;
    }
    SetLastError(ERROR_SUCCESS);  // a low half of 0xFFFFFFFF is then known to be a real position
    return static_cast<DWORD>(position);
}

// The position travels in full 64 bits, apart from the BOOL result, so no value doubles as an
// error mark as in SetFilePointer.
BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod) {
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    std::int64_t position = 0;
    if (!MovePointer(file->fd(), distance.QuadPart, moveMethod, position)) return FALSE;
    if (newPosition) newPosition->QuadPart = position;
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    const auto file = FileOf(handle);
    struct stat st {};
    if (!file) return INVALID_FILE_SIZE;
    if (fstat(file->fd(), &st) != 0) {
        platform::FailWithErrno(errno);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the cleared error tells
    // the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    const auto file = FileOf(handle);
    struct stat st {};
    if (!file || !size) return FALSE;
    if (fstat(file->fd(), &st) != 0) return platform::FailWithErrno(errno);
    size->QuadPart = st.st_size;
    return TRUE;
}

// Cuts or extends the file to the current position, so callers seek first. Extending fills with
// zeros: at position 10 in a 4-byte file, 6 zero bytes are added.
BOOL SetEndOfFile(HANDLE handle) {
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    const off_t position = lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd(), position) != 0) return platform::FailWithErrno(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    if (fsync(file->fd()) != 0) return platform::FailWithErrno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    struct statx st {};
    // The empty path with AT_EMPTY_PATH makes statx examine the descriptor itself, so a rename
    // since opening doesn't matter.
    if (statx(file->fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        return platform::FailWithErrno(errno);
    }
    if (lastWrite) *lastWrite = platform::FileTimeFromStatx(st.stx_mtime);
    if (lastAccess) *lastAccess = platform::FileTimeFromStatx(st.stx_atime);
    // stx_mask tells whether the file system supplied a birth time; if not, the modification time
    // stands in.
    if (creation)
        *creation = (st.stx_mask & STATX_BTIME) ? platform::FileTimeFromStatx(st.stx_btime)
                                                : platform::FileTimeFromStatx(st.stx_mtime);
    return TRUE;
}

// The creation time cannot be set on Linux and is ignored.
BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
    const auto file = FileOf(handle);
    if (!file) return FALSE;
    const auto toTimespec = [](const FILETIME* ft) {
        // A null or all-zero FILETIME means "leave this time as it is", which UTIME_OMIT passes on
        // to futimens.
        if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0)) return timespec{0, UTIME_OMIT};
        const std::uint64_t ticks = platform::FileTimeToTicks(*ft);
        const auto unixTicks =
            static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(platform::kFileTimeUnixEpoch);
        std::int64_t seconds = unixTicks / 10'000'000;
        std::int64_t rest = unixTicks % 10'000'000;
        // Division rounds toward zero, but tv_nsec must not be negative. One tick before 1970
        // gives 0 seconds and rest -1, corrected to -1 seconds and 9,999,999 ticks, or 999,999,900
        // ns.
        if (rest < 0) rest += 10'000'000, --seconds;
        return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
    };
    const timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
    if (futimens(file->fd(), times) != 0) return platform::FailWithErrno(errno);
    return TRUE;
}

// On failure the last error is the one left by GetFileAttributesExA.
DWORD GetFileAttributesA(LPCSTR path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExA(path, GetFileExInfoStandard, &data) ? data.dwFileAttributes
                                                                    : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    const auto native = platform::ToNativePath(path);
    if (!native) return FALSE;
    if (level != GetFileExInfoStandard || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct statx st {};
    if (!platform::StatPath(*native, st)) return platform::FailWithErrno(errno);
    platform::FillAttributeData(st, platform::BaseName(*native), *native,
                                *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information));
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    const auto native = platform::ToNativePath(path);
    if (!native) return FALSE;
    struct stat st {};
    if (stat(native->c_str(), &st) != 0) return platform::FailWithErrno(errno);
    if (S_ISDIR(st.st_mode)) return TRUE;  // read-only means nothing for folders
    // Read-only removes write permission for everyone, but clearing it gives it back to the owner
    // alone: 0664 becomes 0444, then 0644.
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                                               : (st.st_mode | S_IWUSR);
    if (chmod(native->c_str(), mode & 07777) != 0) return platform::FailWithErrno(errno);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    const auto native = platform::ToNativePath(path);
    if (!native) return FALSE;
    if (mkdir(native->c_str(), 0777) != 0) {
        const int err = errno;
        return platform::FailWithErrno(err == ENOENT ? ENOTDIR : err);  // a missing parent: path not found
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    const auto native = platform::ToNativePath(path);
    if (!native) return FALSE;
    if (rmdir(native->c_str()) != 0) {
        const int err = errno;
        // POSIX lets rmdir report a non-empty folder as either code; both are brought to one.
        return platform::FailWithErrno(err == EEXIST ? ENOTEMPTY : err);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    const auto native = platform::ToNativePath(path);
    if (!native) return FALSE;
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link to a folder can be deleted like a file.
    // If it fails, unlink below fails too and supplies the error.
    if (lstat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(native->c_str()) != 0) return platform::FailWithErrno(errno);
    return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR newFile, BOOL failIfExists) {
    const auto from = platform::ToNativePath(existing);
    const auto to = platform::ToNativePath(newFile);
    if (!from || !to) return FALSE;
    if (!platform::PathExists(*from)) return platform::FailWithErrno(ENOENT);
    if (platform::PathExists(*to)) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (SameFile(*from, *to)) {
            SetLastError(ERROR_SHARING_VIOLATION);  // copying a file onto itself would destroy it
            return FALSE;
        }
        // Takes newFile, not the native path, because GetFileAttributesA converts it itself. A
        // dangling link also ends here: the lookup fails and INVALID_FILE_ATTRIBUTES has every bit
        // set, read-only included.
        if (GetFileAttributesA(newFile) & FILE_ATTRIBUTE_READONLY) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    return CopyRegularFile(*from, *to);
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR newFile, DWORD flags) {
    const auto from = platform::ToNativePath(existing);
    const auto to = platform::ToNativePath(newFile);
    if (!from || !to) return FALSE;
    struct stat st {};
    if (lstat(from->c_str(), &st) != 0) return platform::FailWithErrno(errno);
    // Folders are never allowed to replace something, whatever the flags say.
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) && !S_ISDIR(st.st_mode);
    // A target that is the source itself doesn't count as taken, so moving a file onto its own
    // name succeeds.
    if (platform::PathExists(*to) && !SameFile(*from, *to)) {
        if (!replace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        struct stat target {};
        if (stat(to->c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    if (rename(from->c_str(), to->c_str()) == 0) return TRUE;
    // Only EXDEV, a target on another file system, leads on to the copy; other errors are final.
    if (errno != EXDEV) return platform::FailWithErrno(errno);
    // Across file systems only files move, by copy and delete, and only when the caller allows it.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    // The source is removed only after the copy has succeeded. If the removal fails, the call
    // returns FALSE and both files exist.
    if (!CopyRegularFile(*from, *to)) return FALSE;
    if (unlink(from->c_str()) != 0) return platform::FailWithErrno(errno);
    return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING, a target that exists and isn't the source fails with
// ERROR_ALREADY_EXISTS.
BOOL MoveFileA(LPCSTR existing, LPCSTR newFile) {
    return MoveFileExA(existing, newFile, MOVEFILE_COPY_ALLOWED);
}
