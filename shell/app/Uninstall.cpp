/*
 * Deletes the program's data folders, checking each target before touching it. Paths are first
 * normalised so that links, dots and trailing slashes cannot hide where they lead, then tested for
 * name, root and home folder. The targets are handled in a fixed order, library before the drive
 * folder that holds it, because a folder removed only when empty must lose its contents first.
 * File system errors are swallowed, and only refusals are counted.
 */
#include "shell/app/Uninstall.h"

#include <filesystem>
#include <vector>

#include "platform/base/Folders.h"
#include "shell/app/LibraryFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolderName = "Vistrelle";

// Resolves links in the part of the path that exists; if that fails, it only tidies the text,
// which may leave a relative path for the caller to refuse. A trailing slash is dropped, so
// "/data/Vistrelle/" has the file name "Vistrelle" and not an empty one.
fs::path Normal(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::weakly_canonical(fs::path(path), error);
    if (error) absolute = fs::path(path).lexically_normal();
    if (absolute.has_filename() == false && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

// True when `inner` is `outer` or lies below it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Removes the regular files of the folder (not its sub-folders) for which `wanted` holds.
template <class Wanted>
void RemoveFiles(const fs::path& folder, Wanted wanted) {
    std::error_code error;
    // Paths are collected first and deleted afterwards, so the folder does not change while it is
    // being iterated.
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        // is_regular_file follows links, so links need their own test to be left in place.
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored) &&
            wanted(entry.path().filename().string()))
            doomed.push_back(entry.path());
    }
    for (const fs::path& file : doomed)
        fs::remove(file, error);
}

void RemoveIfEmpty(const fs::path& folder) {
    std::error_code ignored;
    // is_empty gives false on an error, so a folder that cannot be read stays.
    if (fs::is_empty(folder, ignored)) fs::remove(folder, ignored);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool IsDeletableProgramFolder(const std::string& path, const std::string& expectedName) {
    if (path.empty() || expectedName.empty()) return false;
    const fs::path folder = Normal(path);
    if (!folder.is_absolute() || folder == folder.root_path()) return false;
    if (folder.filename().string() != expectedName) return false;
    // The home folder, and any folder that holds it, is never the program's.
    const std::string home = platform::HomeFolder();
    if (!home.empty() && IsWithin(Normal(home), folder)) return false;
    std::error_code error;
    // The link test takes the path as given, because `folder` has already been resolved and would
    // no longer show the link.
    return fs::is_directory(folder, error) && !fs::is_symlink(fs::path(path), error);
}

int DeleteProgramFolders(const UninstallTargets& targets) {
    int refused = 0;
    std::error_code ignored;

    const fs::path library = Normal(targets.libraryFolder);
    if (IsDeletableProgramFolder(targets.libraryFolder, kLibraryFolderName) &&
        library.parent_path().filename() == kDriveDataFolderName) {
        RemoveFiles(library, [](const std::string&) { return true; });
        RemoveIfEmpty(library);
    } else {
        ++refused;
    }

    if (IsDeletableProgramFolder(targets.commonDataFolder, kAppFolderName)) {
        const fs::path common = Normal(targets.commonDataFolder);
        RemoveFiles(common, [](const std::string& name) {
            return EndsWith(name, ".ini") || name.rfind("vistrelle.", 0) == 0 || name == "blank.htm";
        });
        RemoveIfEmpty(common);
    } else {
        ++refused;
    }

    // When both targets are one folder, the selective clean-up above is all it gets: remove_all
    // would also take the files that step spares. A refusal is then counted once.
    const bool sameAsCommon = Normal(targets.userDataFolder) == Normal(targets.commonDataFolder);
    if (!sameAsCommon && IsDeletableProgramFolder(targets.userDataFolder, kAppFolderName)) {
        fs::remove_all(Normal(targets.userDataFolder), ignored);
    } else if (!sameAsCommon) {
        ++refused;
    }

    if (IsDeletableProgramFolder(targets.driveDataFolder, kDriveDataFolderName)) {
        const fs::path drive = Normal(targets.driveDataFolder);
        for (const char* name : {kDriveCacheFolderName, kDriveUpdateFolderName}) {
            const fs::path sub = drive / name;
            // A linked sub-folder is left in place, which also keeps the drive folder from being
            // empty and so from being removed.
            if (!fs::is_symlink(sub, ignored)) fs::remove_all(sub, ignored);
        }
        RemoveIfEmpty(drive);
    } else {
        ++refused;
    }
    return refused;
}
