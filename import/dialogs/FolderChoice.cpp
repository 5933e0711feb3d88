/*
 * Picks the folder a chooser opens on and turns its selection into the chosen path.
 */
#include "import/dialogs/FolderChoice.h"

#include <cstdlib>
#include <filesystem>

#include "import/folders/FolderPaths.h"

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

}  // namespace

std::string InitialChooserFolder(const std::string& preselected) {
    std::string folder = preselected;
    // Climbs one level at a time: with only "/data" on disk, "/data/a/b" ends at "/data". The
    // break stops the climb where a path is its own parent.
    while (!folder.empty() && !IsFolder(folder)) {
        std::string parent = ParentFolderOf(folder);
        if (parent == folder) break;
        folder = std::move(parent);
    }
    if (IsFolder(folder)) return folder;
    const char* home = std::getenv("HOME");
    return home && IsFolder(home) ? home : "/";
}

std::string ChosenFolder(const std::string& shown, const std::vector<std::string>& selectedNames) {
    return selectedNames.size() == 1 ? JoinFolderPath(shown, selectedNames.front()) : shown;
}
