// The grid's media commands (ids 6000 to 6050, from its context menu, the frame's menus and accelerators and
// the other panes) and the items of the context menu for what the grid shows.
#pragma once

#include <string>

#include "shell/skin/SkinMenu.h"

namespace gridcmd {

enum : UINT {
    kAttachTag = 6000,
    kAttachGeotag = 6001,
    kLocateOnDisk = 6002,
    kViewOrPlay = 6003,
    kOpenFile = 6004,
    kRotateClockwise = 6005,
    kRotateCounterClockwise = 6006,
    kRemoveFromLibrary = 6007,
    kUpdateThumbnail = 6008,
    kProperties = 6009,
    kExport = 6010,
    kSetWallpaper = 6011,
    kDeleteToTrash = 6012,
    kUpload = 6013,
    kDetachSelectedTag = 6014,
    kDetachAll = 6015,
    kLastMediaCommand = 6050,  // 6016 to 6050 do nothing
};

// What decides the menu's items.
struct MediaMenuState {
    bool cloud = false;       // the cloud library is shown
    int categoryKind = 1;     // 1 tags, 2 places, 3 dates
    bool picture = true;      // the clicked medium is a picture (else a video)
    bool rotatable = false;   // a picture of a file type that turns on disk
    std::string selectedTag;  // the navigation list's selected tag in the tags category (empty: none)
};

// The buffer the detach item's tag name is cut to (with an ellipsis).
inline constexpr std::size_t kDetachNameBuffer = 50;

// Whether the file type (MediaFileType, -1 unknown) turns on disk in that library.
bool IsRotatableFileType(int fileType, bool cloud);

// The context menu's items, in order, with separators.
SkinMenuItems BuildMediaMenu(const MediaMenuState& state);

}  // namespace gridcmd
