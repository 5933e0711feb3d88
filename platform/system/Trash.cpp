#include "platform/system/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/base/Errors.h"
#include "platform/base/Folders.h"
#include "platform/system/PercentEncoding.h"

namespace fs = std::filesystem;

namespace {

// A trash folder that can take the item, and how its records name the original.
struct TrashTarget {
    std::string folder;
    std::string topDirectory;  // empty for the home trash: records hold absolute paths
};

platform::TrashOutcome Failure(DWORD error, std::string reason) {
    SetLastError(error);
    platform::TrashOutcome outcome;
    outcome.error = error;
    outcome.reason = std::move(reason);
    return outcome;
}

bool IsRealFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder (mode 0700) unless a real folder is there; false when there is none afterwards.
bool EnsurePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsRealFolder(path);
}

bool EnsureTrashFolders(const std::string& trash) {
    return EnsurePrivateFolder(trash + "/files") && EnsurePrivateFolder(trash + "/info");
}

std::optional<dev_t> DeviceOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

// The path itself when it exists, else its nearest existing ancestor.
std::string NearestExisting(const std::string& path) {
    fs::path existing = path;
    while (existing.has_relative_path() && !DeviceOf(existing.string()))
        existing = existing.parent_path();
    return existing.string();
}

// The top folder of the file system that holds `folder` (its mount point).
std::string TopDirectoryOf(const fs::path& folder, dev_t device) {
    fs::path top = folder;
    while (top.has_relative_path()) {
        const fs::path parent = top.parent_path();
        const auto parentDevice = DeviceOf(parent.string());
        if (!parentDevice || *parentDevice != device) break;
        top = parent;
    }
    return top.string();
}

std::optional<TrashTarget> TopDirectoryTrash(const std::string& top) {
    const std::string uid = std::to_string(getuid());
    // An administrator's shared trash: a real folder with the sticky bit; each user has a folder in it.
    const std::string shared = (top == "/" ? "" : top) + "/.Trash";
    struct stat info {};
    if (lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) &&
        EnsurePrivateFolder(shared + "/" + uid) && EnsureTrashFolders(shared + "/" + uid))
        return TrashTarget{shared + "/" + uid, top};
    const std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
    if (EnsurePrivateFolder(own) && EnsureTrashFolders(own)) return TrashTarget{own, top};
    return std::nullopt;
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// "photo.jpg" -> "photo.2.jpg"; names without an extension (or dot files) get ".2" at the end.
std::string NumberedName(const std::string& name, int number) {
    if (number == 1) return name;
    const size_t dot = name.rfind('.');
    const std::string suffix = "." + std::to_string(number);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

namespace platform {

std::string HomeTrashFolder() {
    return DataHome() + "/Trash";
}

TrashOutcome MoveToTrash(const std::string& path) {
    if (path.empty()) return Failure(ERROR_INVALID_PARAMETER, "no path given");
    std::error_code ec;
    fs::path item = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec) return Failure(ERROR_INVALID_NAME, "cannot make the path absolute: " + path);
    if (!item.has_filename()) item = item.parent_path();  // "folder/" names the folder itself
    if (!item.has_relative_path()) return Failure(ERROR_ACCESS_DENIED, "the root cannot be trashed");
    // The folder it is in, with links resolved, decides the file system; the item itself may be a link.
    const fs::path folder = fs::canonical(item.parent_path(), ec);
    if (ec) return Failure(ERROR_PATH_NOT_FOUND, "no such folder: " + item.parent_path().string());
    item = folder / item.filename();
    const std::string itemPath = item.string();
    const auto device = DeviceOf(itemPath);
    if (!device) return Failure(ERROR_FILE_NOT_FOUND, "no such file or folder: " + itemPath);

    std::optional<TrashTarget> target;
    const std::string home = HomeTrashFolder();
    const bool homeReady =
        CreateFolderChain(DataHome()) && EnsurePrivateFolder(home) && EnsureTrashFolders(home);
    if (DeviceOf(NearestExisting(home)) == device) {
        // The home trash serves its own file system; a top-directory trash is never a stand-in for it.
        if (!homeReady) return Failure(ERROR_ACCESS_DENIED, "the trash folder " + home + " cannot be made");
        target = TrashTarget{home, ""};
    } else {
        const std::string top = TopDirectoryOf(item.parent_path(), *device);
        target = TopDirectoryTrash(top);
        if (!target)
            return Failure(ERROR_NOT_SAME_DEVICE, "no trash can take " + itemPath +
                                                      ": the home trash is on another " +
                                                      "file system and no trash can be made in " + top);
    }

    // Records name the original absolutely in the home trash, relative to the top folder elsewhere.
    const std::string recorded =
        target->topDirectory.empty() ? itemPath : item.lexically_relative(target->topDirectory).string();
    const std::string record =
        "[Trash Info]\nPath=" + PercentEncodePath(recorded) + "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string name = item.filename().string();
    for (int number = 1; number < 100000; ++number) {
        const std::string candidate = NumberedName(name, number);
        TrashOutcome outcome;
        outcome.infoPath = target->folder + "/info/" + candidate + ".trashinfo";
        outcome.trashedPath = target->folder + "/files/" + candidate;
        // The record is made first and exclusively: it reserves the name against other programs trashing now.
        const int fd = open(outcome.infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0)
            return Failure(ErrorFromErrno(errno), "cannot write the trash record " + outcome.infoPath);
        struct stat existing {};
        if (lstat(outcome.trashedPath.c_str(), &existing) == 0) {  // a left-over item without a record
            close(fd);
            unlink(outcome.infoPath.c_str());
            continue;
        }
        const bool written = WriteAll(fd, record) && fsync(fd) == 0;
        close(fd);
        if (!written) {
            const int err = errno;
            unlink(outcome.infoPath.c_str());
            return Failure(ErrorFromErrno(err), "cannot write the trash record " + outcome.infoPath);
        }
        if (rename(itemPath.c_str(), outcome.trashedPath.c_str()) != 0) {
            const int err = errno;
            unlink(outcome.infoPath.c_str());
            return Failure(ErrorFromErrno(err), "cannot move " + itemPath + " into the trash");
        }
        outcome.moved = true;
        return outcome;
    }
    return Failure(ERROR_FILE_EXISTS, "no free name in the trash for " + name);
}

bool DeletePermanently(const std::string& path) {
    std::error_code ec;
    fs::remove_all(fs::path(path), ec);
    if (ec) return FailWithErrno(ec.value());
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace platform
