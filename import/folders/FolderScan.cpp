/*
 * Lists one folder at a time and decides which of its entries an import goes on to use.
 * ListFolderEntries reads the names, sorts them and describes each one from the file system;
 * IsScannableEntry then judges an entry by the flags and path gathered there. The listing itself
 * filters nothing, so a caller that wants only usable entries has to apply both.
 */
#include "import/folders/FolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "import/folders/FolderPaths.h"
#include "platform/base/Folders.h"

namespace {

bool IsInFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && (path == folder || IsBelowFolder(path, folder));
}

// The folders whose content is the programs' own, looked up once per process. The application-data folder
// itself stands for its parent: its parent is the home folder when the data home is moved for tests.
const std::vector<std::string>& ExcludedFolders() {
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> list;
        const std::string appData = platform::SpecialFolder(CSIDL_LOCAL_APPDATA);
        if (!appData.empty()) list.push_back(appData);
        // Only an absolute path is taken from the variable; when it is unset, empty or relative,
        // ".cache" in the home folder stands in.
        if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
            list.emplace_back(cache);
        } else if (const std::string home = platform::HomeFolder(); !home.empty()) {
            list.push_back(JoinFolderPath(home, ".cache"));
        }
        // The kernel's and the running system's own file systems hold no media and never end.
        for (const char* system : {"/proc", "/sys", "/dev", "/run"})
            list.emplace_back(system);
        return list;
    }();
    return folders;
}

FolderEntry DescribeEntry(const std::string& folder, std::string name) {
    FolderEntry entry;
    entry.fullPath = JoinFolderPath(folder, name);
    struct stat own {};
    struct stat target {};
    // lstat describes the entry itself and stat what a link leads to. For a link with no target
    // stat fails, so the entry is neither folder nor file and IsScannableEntry refuses it.
    if (lstat(entry.fullPath.c_str(), &own) == 0) {
        entry.isLink = S_ISLNK(own.st_mode);
        if (stat(entry.fullPath.c_str(), &target) == 0) {
            entry.isFolder = S_ISDIR(target.st_mode);
            entry.isFile = S_ISREG(target.st_mode);
        }
    }
    entry.isHidden = !name.empty() && name.front() == '.';
    entry.isSystem = entry.isHidden;
    // The name is moved out last, because the path and the dot test above still read it.
    entry.name = std::move(name);
    return entry;
}

}  // namespace

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return entries;
    std::vector<std::string> names;
    while (const dirent* found = readdir(dir)) {
        // The name is copied at once, since the next readdir may overwrite the entry.
        names.emplace_back(found->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    entries.reserve(names.size());
    for (auto& name : names) {
        entries.push_back(DescribeEntry(folder, std::move(name)));
    }
    return entries;
}

bool IsScannableEntry(const FolderEntry& entry) {
    if (entry.name == "." || entry.name == "..") return false;
    if (entry.isTemporary) return false;
    if (entry.isHidden && entry.isSystem) return false;
    if (!entry.isFolder && !entry.isFile) return false;
    // Only linked folders are refused; a link to a regular file passes.
    if (entry.isFolder && entry.isLink) return false;
    for (const auto& excluded : ExcludedFolders()) {
        if (IsInFolder(entry.fullPath, excluded)) return false;
    }
    return true;
}
