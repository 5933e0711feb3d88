// Choosing how a medium becomes the desktop wallpaper: the file (the photo itself, or a JPEG copy fitted to
// the screen when it is too large to show directly) and the style.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Types.h"

class MediaObjectMaker;

// Wallpaper styles.
inline constexpr int kWallpaperTile = 0;
inline constexpr int kWallpaperCentre = 1;
inline constexpr int kWallpaperStretch = 2;

struct WallpaperChoice {
    std::string path;
    int style = kWallpaperCentre;
    bool isCopy = false;  // a fitted copy in the temporary folder
};

// Sets the wallpaper (style, path): 1 on success.
using WallpaperSetter = std::function<BOOL(int style, const char* path)>;

// The file name of the fitted copies in the temporary folder ("<name>.jpg", "<name>(1).jpg", ...).
inline constexpr const char* kWallpaperCopyName = "Vistrelle Wallpaper";

// Local library only: the medium's file when it exists and its stored sizes are known. Pictures of a type the
// desktop shows (BMP, JPEG, PNG, GIF) and at most twice the screen's area are used as they are; others are
// written as a JPEG of quality 90 fitted to the screen. Stretched when wider and taller than the screen,
// else centred. The setter (when given) is called with the choice; once the wallpaper is set (or, without a
// setter, chosen) the fitted copies of earlier wallpapers are deleted. Nothing when any step fails.
std::optional<WallpaperChoice> SetMediaAsWallpaper(std::int64_t mediaId, const MediaObjectMaker& mediaObjects,
                                                   const WallpaperSetter& setter = {});
