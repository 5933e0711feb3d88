/*
 * Looks up complete copies of cloud media in the local cache and empties a folder on request. A
 * lookup turns an object key into a file name, accepts the file only at the expected size and
 * removes whatever else lies at that path. Emptying first asks the protection check, which
 * compares resolved paths, not the text it was given, with the home folders.
 */
#include "browse/model/MediaCacheFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cloud/layout/ObjectKeys.h"
#include "platform/base/Folders.h"

namespace fs = std::filesystem;

namespace {

// Links are resolved for the part of the path that exists; on an error the path is only tidied as
// text, without the disk.
fs::path Resolved(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

// The home folders a user could mean: the program's, $HOME's and the account's.
std::vector<fs::path> HomeFolders() {
    std::vector<fs::path> homes{platform::HomeFolder()};
    if (const char* home = std::getenv("HOME"); home && *home == '/') homes.emplace_back(home);
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        homes.emplace_back(account->pw_dir);
    return homes;
}

// Whether `folder` is `home` or lies above it.
bool HoldsOrIs(const fs::path& folder, const fs::path& home) {
    // Expects folder to be resolved already. For folder /home and home /home/u the relative path
    // is u, so true; for folder /home/u/x it is .., so false.
    const fs::path relative = Resolved(home).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool IsProtectedFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return true;
    const fs::path resolved = Resolved(folder);
    if (resolved == resolved.root_path()) return true;
    for (const fs::path& home : HomeFolders())
        if (HoldsOrIs(resolved, home)) return true;
    return false;
}

bool FindInMediaCache(const std::string& objectKey, std::string* outPath, const std::string& cacheFolder,
                      std::int64_t expectedSize) {
    const std::optional<std::string> name = cloud::layout::MediaCacheFileName(objectKey);
    if (!name || cacheFolder.empty()) {
        if (outPath) outPath->clear();
        return false;
    }
    const fs::path path = fs::path(cacheFolder) / *name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // The status is that of the entry itself, so a link fails here even when its target has the
    // right size.
    if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error && size > 0 && expectedSize > 0 && size == static_cast<std::uintmax_t>(expectedSize)) {
            if (outPath) *outPath = path.string();
            return true;
        }
    }
    if (fs::exists(status)) fs::remove(path, error);  // a broken copy (a link is removed, not followed)
    if (outPath) *outPath = path.string() + ".sing";
    return false;
}

bool DeleteFolderContents(const std::string& folder) {
    if (IsProtectedFolder(folder)) return false;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return false;
    bool all = true;
    // A failed removal does not stop the loop, while a failed step of the iterator does; either
    // makes the result false.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code removal;
        fs::remove_all(it->path(), removal);
        if (removal) all = false;
    }
    return all && !error;
}
