// The desktop's trash as freedesktop.org desktops share it: items move into a trash folder's "files" with an
// "info/<name>.trashinfo" record (Path=, percent-encoded; DeletionDate=, local time) that file managers read
// to list and restore them. An item on the home trash's file system goes to the home trash
// ($XDG_DATA_HOME/Trash); one on another file system goes to that file system's top-directory trash
// ($topdir/.Trash/$uid when an administrator made $topdir/.Trash, else $topdir/.Trash-$uid). When no trash
// can take the item it stays where it is and the call fails: nothing is ever deleted in place of trashing.
#pragma once

#include <string>

#include "platform/base/Types.h"

namespace platform {

struct TrashOutcome {
    bool moved = false;
    DWORD error = 0;          // Windows error code when not moved (also set as the last error)
    std::string reason;       // a readable reason when not moved
    std::string trashedPath;  // where the item is now: <trash>/files/<name>
    std::string infoPath;     // its record: <trash>/info/<name>.trashinfo
};

// The home trash folder: DataHome() + "/Trash".
std::string HomeTrashFolder();

// Moves a file, a folder (with its contents) or a symbolic link (the link itself) into the trash. A name
// already in the trash gets a free one ("photo.2.jpg", "photo.3.jpg", ...).
TrashOutcome MoveToTrash(const std::string& path);

// Deletes a file, symbolic link or folder with everything below it, following no links; true when the path
// is gone (the last error is set otherwise).
bool DeletePermanently(const std::string& path);

}  // namespace platform
