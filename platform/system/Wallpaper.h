// Setting the desktop's wallpaper. Each desktop keeps its wallpaper in its own settings, so the picture and
// its placement go through a setter for the running desktop: GNOME (and desktops that share its settings),
// Cinnamon and MATE through `gsettings`, XFCE through `xfconf-query`. With no known desktop there is no
// setter and setting the wallpaper fails; nothing is written elsewhere in its place.
#pragma once

#include <memory>
#include <string>

namespace platform {

enum class WallpaperStyle { Tile = 0, Centre = 1, Stretch = 2 };

class WallpaperSetter {
  public:
    virtual ~WallpaperSetter() = default;
    // Shows the picture (an absolute path) on the desktop; false when the desktop's settings refused it.
    virtual bool Apply(const std::string& picture, WallpaperStyle style) = 0;
};

// The gsettings schemas that hold a desktop's wallpaper.
enum class GsettingsDesktop { Gnome, Cinnamon, Mate };
// "wallpaper", "centered" or "stretched": the picture-options value of a style (the same in the three
// schemas).
const char* GsettingsPictureOption(WallpaperStyle style);
std::unique_ptr<WallpaperSetter> MakeGsettingsWallpaperSetter(GsettingsDesktop desktop);
// XFCE's image-style values: 2 tiled, 1 centred, 3 stretched.
int XfconfImageStyle(WallpaperStyle style);
std::unique_ptr<WallpaperSetter> MakeXfconfWallpaperSetter();

// The setter of the running desktop, chosen by XDG_CURRENT_DESKTOP, when its settings tool and schema are
// installed; null otherwise.
std::unique_ptr<WallpaperSetter> FindDesktopWallpaperSetter();

}  // namespace platform
