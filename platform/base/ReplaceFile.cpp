#include "platform/base/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace platform {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp";
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a write through `path` lands on: symbolic links followed one by one, so that a link to a file
// that does not exist yet still leads to where that file will be.
std::optional<std::string> FollowLinks(std::string path, int* error) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) {
            *error = length < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        std::string next(link, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    *error = ELOOP;
    return std::nullopt;
}

// The start of a temporary's name: the target's name, cut so that the temporary's whole name still fits in
// NAME_MAX bytes (a target near the limit would otherwise have no temporary at all).
std::string_view TemporaryStem(std::string_view targetName) {
    return targetName.substr(0, NAME_MAX - kTemporaryInfix.size() - kTemporarySuffixLength);
}

bool IsTemporaryName(std::string_view name, std::string_view targetName) {
    const std::string_view stem = TemporaryStem(targetName);
    if (name.size() != stem.size() + kTemporaryInfix.size() + kTemporarySuffixLength) return false;
    if (!name.starts_with(stem) || name.substr(stem.size(), kTemporaryInfix.size()) != kTemporaryInfix) {
        return false;
    }
    return name.substr(stem.size() + kTemporaryInfix.size()).find_first_not_of(kSuffixLetters) ==
           std::string_view::npos;
}

// Creates "<target>.tmpXXXXXX" (the target's name cut to fit) exclusively with the given mode (less the
// umask). -1 with errno on failure.
int CreateTemporary(const std::string& target, mode_t mode, std::string* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kTemporarySuffixLength];
        if (const ssize_t got = getrandom(random, sizeof random, 0);
            got != static_cast<ssize_t>(sizeof random)) {
            if (got >= 0) errno = EAGAIN;
            return -1;
        }
        std::string candidate = FolderOf(target) + "/";
        candidate += TemporaryStem(NameOf(target));
        candidate += kTemporaryInfix;
        for (const unsigned char byte : random)
            candidate += kSuffixLetters[byte % kSuffixLetters.size()];
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// The temporary file: closed and removed unless committed.
class Temporary {
  public:
    Temporary(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~Temporary() {
        if (fd_ >= 0) close(fd_);
        if (!committed_) unlink(path_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }
    // Closes the file; errno of a failed close, or 0.
    int Close() {
        const int result = close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    int RenameOver(const std::string& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) return errno;
        committed_ = true;
        return 0;
    }

  private:
    int fd_;
    std::string path_;
    bool committed_ = false;
};

// Gives the temporary file the old file's owner (where permitted) and the chosen mode, the old file's by
// default. This comes after the writes and the owner before the mode: both a write and a change of owner
// clear the set-id bits that the mode then puts back.
int KeepOwnerAndMode(int fd, const std::optional<struct stat>& old, std::optional<mode_t> mode) {
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
        // An ordinary user cannot give files away, but may keep a group it belongs to.
        [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    if (!mode && old) mode = old->st_mode & 07777;
    if (!mode) return 0;  // a new file keeps what open gave it
    return fchmod(fd, *mode) == 0 ? 0 : errno;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename has already happened: a folder that cannot be synced (some file systems refuse) does not
    // undo it, so the replacement still counts as done.
    fsync(fd);
    close(fd);
}

}  // namespace

bool ReplacementSink::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0 && error_ == 0) {
        const ssize_t written = write(descriptor_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}

int ReplaceFile(const std::string& requested, const ReplacementWriter& writer) {
    int error = 0;
    const auto target = FollowLinks(requested, &error);
    if (!target) return error;

    std::optional<struct stat> old;
    if (struct stat st{}; stat(target->c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        old = st;
    } else if (errno != ENOENT) {
        return errno;
    }

    std::string path;
    const int fd = CreateTemporary(*target, old ? old->st_mode & 0777 : 0666, &path);
    if (fd < 0) return errno;
    Temporary temporary(fd, std::move(path));

    ReplacementSink sink(fd);
    if (!writer(sink)) return sink.Error() ? sink.Error() : ECANCELED;
    if (sink.Error()) return sink.Error();
    if ((error = KeepOwnerAndMode(fd, old, sink.Mode())) != 0) return error;
    if (fsync(fd) != 0) return errno;
    if ((error = temporary.Close()) != 0) return error;
    if ((error = temporary.RenameOver(*target)) != 0) return error;
    SyncFolder(FolderOf(*target));
    return 0;
}

int ReplaceFile(const std::string& target, std::string_view content) {
    return ReplaceFile(target, [content](ReplacementSink& sink) { return sink.Write(content); });
}

int ReplaceFileThroughStream(const std::string& target,
                             const std::function<bool(std::FILE* stream)>& writer) {
    int closeError = 0;
    const int error = ReplaceFile(target, [&](ReplacementSink& sink) {
        // The stream closes a descriptor of its own; ReplaceFile keeps the sink's for the sync and rename.
        const int descriptor = fcntl(sink.Descriptor(), F_DUPFD_CLOEXEC, 0);
        std::FILE* stream = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
        if (!stream) {
            closeError = errno;
            if (descriptor >= 0) close(descriptor);
            return false;
        }
        const bool written = writer(stream);
        if (std::fclose(stream) != 0) closeError = errno;
        return written && closeError == 0;
    });
    return error == ECANCELED && closeError != 0 ? closeError : error;
}

int RemoveStaleReplacements(const std::string& requested) {
    int error = 0;
    const auto target = FollowLinks(requested, &error);
    if (!target) return 0;
    const std::string folder = FolderOf(*target);
    const std::string name = NameOf(*target);
    // A writer hands its temporary to the target's owner just before the rename: such a one is ours too.
    struct stat targetStat {};
    const uid_t targetOwner = stat(target->c_str(), &targetStat) == 0 ? targetStat.st_uid : geteuid();
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (!listing) return 0;
    const int folderFd = dirfd(listing.get());
    int removed = 0;
    while (const dirent* entry = readdir(listing.get())) {
        if (!IsTemporaryName(entry->d_name, name)) continue;
        struct stat st {};
        if (fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || (st.st_uid != geteuid() && st.st_uid != targetOwner)) continue;
        if (unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
