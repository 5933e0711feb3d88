#include "shell/sheets/LibraryMove.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/base/Profile.h"
#include "platform/ui/WinUser.h"
#include "shell/app/LibraryFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingSuffix = ".moving";

// Copies one file's bytes with plain reads and writes, so a full disk is told as such (the library's copy
// routine reports it as an input/output error).
bool CopyFileBytes(const fs::path& from, const fs::path& to, std::error_code& ec) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) ec.assign(errno, std::generic_category());
    char buffer[65536];
    while (!ec) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) ec.assign(errno, std::generic_category());
            break;
        }
        for (ssize_t done = 0; done < got && !ec;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ec.assign(put < 0 ? errno : ENOSPC, std::generic_category());
            done += put > 0 ? put : 0;
        }
    }
    if (out >= 0 && ::close(out) != 0 && !ec) ec.assign(errno, std::generic_category());
    ::close(in);
    return !ec;
}

// The folder `from` with everything in it as `to`.
bool CopyTree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) return false;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        // The step to the next entry clears its error code: an entry's failure ends the walk here.
        std::error_code entry;
        const fs::path place = to / fs::relative(it->path(), from, entry);
        if (!entry && it->is_symlink(entry)) {
            fs::copy_symlink(it->path(), place, entry);
        } else if (!entry && it->is_directory(entry)) {
            fs::create_directory(place, entry);
        } else if (!entry) {
            CopyFileBytes(it->path(), place, entry);
        }
        if (entry) {
            ec = entry;
            return false;
        }
    }
    return !ec;
}

// Flushes a file or folder to the disk; a folder's flush makes the names in it (renames included) durable.
bool Sync(const fs::path& path, bool folder, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0 || ::fsync(fd) != 0) ec.assign(errno, std::generic_category());
    if (fd >= 0) ::close(fd);
    return !ec;
}

// Every file and folder of the copy, the copy's folder and the folder holding it reach the disk before the
// original may go: a crash or power loss afterwards finds the whole library on the new drive.
bool SyncTree(const fs::path& root, std::string& error) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const bool folder = it->is_directory(ec);
        if (ec || (!folder && !it->is_regular_file(ec))) continue;
        if (!Sync(it->path(), folder, ec)) break;
    }
    if (!ec) Sync(root, true, ec);
    if (!ec && root.has_parent_path()) Sync(root.parent_path(), true, ec);
    if (ec) error = "The copy could not be written to the new drive: " + FileErrorText(ec) + ".";
    return !ec;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    if (!left || !right) return false;
    char x[65536], y[65536];
    for (;;) {
        left.read(x, sizeof(x));
        right.read(y, sizeof(y));
        if (left.gcount() != right.gcount()) return false;
        if (left.gcount() == 0) return left.eof() && right.eof();
        if (!std::equal(x, x + left.gcount(), y)) return false;
    }
}

// Every file under `from` has an identical file at the same place under `to`.
bool SameTree(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path copy = to / fs::relative(it->path(), from, ec);
        if (ec || !SameBytes(it->path(), copy)) {
            error = "The copy of " + it->path().string() + " differs from the original.";
            return false;
        }
    }
    if (ec) error = "The library folder could not be read: " + ec.message() + ".";
    return !ec;
}

// Moves the entries of the checked copy into "<drive>/Vistrelle.dirs", replacing entries of the same name.
bool PutInPlace(const fs::path& staging, const fs::path& target, std::string& error) {
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        fs::rename(staging, target, ec);
    } else {
        for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path place = target / it->path().filename();
            fs::remove_all(place, ec);
            if (!ec) fs::rename(it->path(), place, ec);
            if (ec) break;
        }
        if (!ec) fs::remove_all(staging, ec);
    }
    if (ec) error = "The library could not be put in place on the new drive: " + FileErrorText(ec) + ".";
    return !ec;
}

}  // namespace

std::string FileErrorText(const std::error_code& error) {
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT) return "disk full";
    return error.message();
}

bool WriteLibraryDriveSetting(const std::string& iniPath, int driveLetter, std::string& error) {
    if (iniPath.empty()) return true;  // a run without a settings file keeps the drive for itself
    if (::WritePrivateProfileStringA("Library", "Driver", std::to_string(driveLetter).c_str(),
                                     iniPath.c_str()))
        return true;
    const DWORD code = ::GetLastError();
    error = "The settings could not be saved: " +
            (code == ERROR_DISK_FULL ? std::string("disk full") : "error " + std::to_string(code)) + ".";
    return false;
}

LibraryCopyResult CopyDriveDataDir(int fromLetter, int toLetter) {
    LibraryCopyResult result;
    const std::string from = DriveDataDir(nullptr, fromLetter);
    const std::string to = DriveDataDir(nullptr, toLetter);
    if (from.empty() || to.empty() || from == to) {
        result.error = "There is no such drive.";
        return result;
    }
    const fs::path staging = to + kStagingSuffix;
    std::error_code ec;
    fs::remove_all(staging, ec);  // what an earlier, interrupted move left
    CopyTree(from, staging, ec);
    if (ec) {
        result.error = "The library could not be copied: " + FileErrorText(ec) + ".";
    } else if (SameTree(from, staging, result.error) && PutInPlace(staging, to, result.error) &&
               SyncTree(to, result.error)) {
        result.ok = true;
        return result;
    }
    fs::remove_all(staging, ec);
    return result;
}

bool DeleteDriveDataDir(int driveLetter) {
    const std::string folder = DriveDataDir(nullptr, driveLetter);
    if (folder.empty()) return false;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !ec && !fs::exists(folder, ec);
}

bool LibraryMoveThread::Start(HWND window, int fromLetter, int toLetter) {
    if (started_) return false;
    started_ = true;
    thread_ = std::thread([this, window, fromLetter, toLetter] {
        result_ = CopyDriveDataDir(fromLetter, toLetter);
        ::PostMessageA(window, WM_LIBRARY_MOVED, result_.ok ? 1 : 0, 0);
    });
    return true;
}

void LibraryMoveThread::Join() {
    if (thread_.joinable()) thread_.join();
}

LibraryMoveOutcome MoveLibrary(ILibraryHost& host, int toLetter, HWND window,
                               const std::function<void(const std::function<void()>& start)>& runBusy,
                               LibraryMoveThread& thread, std::string& error) {
    const int fromLetter = host.LibraryDrive();
    host.CloseLibrary();
    runBusy([&] { thread.Start(window, fromLetter, toLetter); });
    thread.Join();
    if (!thread.Started() || !thread.Result().ok) {
        error = thread.Started() ? thread.Result().error : "The library could not be moved.";
        return host.OpenLibraryOn(fromLetter) ? LibraryMoveOutcome::CopyFailed
                                              : LibraryMoveOutcome::ReopenFailed;
    }
    // The next start must find the library where it now is; until the settings say so, the original stays
    // the library (the copy on the new drive is left for a later move to replace).
    if (!host.SaveLibraryDrive(toLetter, error))
        return host.OpenLibraryOn(fromLetter) ? LibraryMoveOutcome::CopyFailed
                                              : LibraryMoveOutcome::ReopenFailed;
    if (!host.OpenLibraryOn(toLetter)) return LibraryMoveOutcome::ReopenFailed;
    DeleteDriveDataDir(fromLetter);
    return LibraryMoveOutcome::Moved;
}
