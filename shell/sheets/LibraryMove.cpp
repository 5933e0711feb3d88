#include "shell/sheets/LibraryMove.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/ui/WinUser.h"
#include "shell/app/LibraryFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingSuffix = ".moving";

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
    if (ec) error = "The library could not be put in place on the new drive: " + ec.message() + ".";
    return !ec;
}

}  // namespace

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
    fs::copy(from, staging, fs::copy_options::recursive, ec);
    if (ec) {
        result.error = "The library could not be copied: " + ec.message() + ".";
    } else if (SameTree(from, staging, result.error) && PutInPlace(staging, to, result.error)) {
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
    if (!host.OpenLibraryOn(toLetter)) return LibraryMoveOutcome::ReopenFailed;
    DeleteDriveDataDir(fromLetter);
    return LibraryMoveOutcome::Moved;
}
