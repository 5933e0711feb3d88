/*
 * Picks the settings tool of the running desktop and changes the wallpaper by running that tool as
 * a child process. FindDesktopWallpaperSetter reads XDG_CURRENT_DESKTOP, checks that the tool can
 * be found and returns one of two setters, or null. Apply then lists the desktop's own keys or
 * properties and writes the placement ahead of the picture. A command that fails ends Apply with
 * false, and values written before it stay as they are.
 */
#include "platform/system/Wallpaper.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/system/PercentEncoding.h"
#include "platform/system/Process.h"

namespace platform {
namespace {

// A run that yields no exit code counts as a failure, just like a non-zero code.
bool Succeeds(const std::vector<std::string>& argv, std::string* output = nullptr) {
    const auto code = RunProgram(argv, output);
    return code && *code == 0;
}

struct GsettingsSchema {
    const char* schema;
    const char* pictureKey;
    bool pictureIsUri;  // MATE keeps a plain file name
};

// Gnome leaves the switch for the final return, so a value outside the enum gets the GNOME schema
// too.
GsettingsSchema SchemaOf(GsettingsDesktop desktop) {
    switch (desktop) {
        case GsettingsDesktop::Cinnamon:
            return {"org.cinnamon.desktop.background", "picture-uri", true};
        case GsettingsDesktop::Mate:
            return {"org.mate.background", "picture-filename", false};
        case GsettingsDesktop::Gnome:
            break;
    }
    return {"org.gnome.desktop.background", "picture-uri", true};
}

bool SchemaInstalled(const char* schema, std::string* keys = nullptr) {
    return Succeeds({"gsettings", "list-keys", schema}, keys);
}

class GsettingsWallpaperSetter final : public WallpaperSetter {
  public:
    explicit GsettingsWallpaperSetter(GsettingsDesktop desktop) : schema_(SchemaOf(desktop)) {}

    bool Apply(const std::string& picture, WallpaperStyle style) override {
        std::string keys;
        if (!SchemaInstalled(schema_.schema, &keys)) return false;
        // A URI cannot hold a raw space or "#", so the path is percent-encoded for it; the plain
        // file name key takes the path unchanged.
        const std::string value = schema_.pictureIsUri ? "file://" + PercentEncodePath(picture) : picture;
        // The options first, so the desktop never shows the new picture with the old placement.
        if (!Succeeds(
                {"gsettings", "set", schema_.schema, "picture-options", GsettingsPictureOption(style)}) ||
            !Succeeds({"gsettings", "set", schema_.schema, schema_.pictureKey, value}))
            return false;
        // GNOME shows a second picture with its dark style; both become this one.
        std::istringstream lines(keys);
        // Setting a key the schema lacks would fail, so the dark key is written only when the
        // listing names it.
        for (std::string key; std::getline(lines, key);) {
            if (key == "picture-uri-dark") return Succeeds({"gsettings", "set", schema_.schema, key, value});
        }
        return true;
    }

  private:
    GsettingsSchema schema_;
};

class XfconfWallpaperSetter final : public WallpaperSetter {
  public:
    bool Apply(const std::string& picture, WallpaperStyle style) override {
        std::string properties;
        if (!Succeeds({"xfconf-query", "-c", "xfce4-desktop", "-l"}, &properties)) return false;
        // One backdrop per monitor and workspace: every one that shows a picture gets this one.
        const std::string suffix = "/last-image";
        // Stays false when no property ends in the suffix, so Apply reports failure if there was
        // no backdrop to change.
        bool any = false;
        std::istringstream lines(properties);
        for (std::string property; std::getline(lines, property);) {
            // The size test comes first because the subtraction after it would wrap around for a
            // shorter name. It also skips a bare "/last-image", whose base would be empty.
            if (property.size() <= suffix.size() ||
                property.compare(property.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string base = property.substr(0, property.size() - suffix.size());
            // The style may not exist yet: -n creates it, and a new property needs its type. The
            // picture property came from the listing, so it is simply set.
            if (!Succeeds({"xfconf-query", "-c", "xfce4-desktop", "-p", base + "/image-style", "-n", "-t",
                           "int", "-s", std::to_string(XfconfImageStyle(style))}) ||
                !Succeeds({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", picture}))
                return false;
            any = true;
        }
        return any;
    }
};

// Compares whole entries, case included: "ubuntu:GNOME" matches "GNOME", but "X-Cinnamon" does not
// match "Cinnamon". An empty list matches nothing.
bool DesktopIs(const std::string& desktops, const std::vector<std::string>& names) {
    std::istringstream parts(desktops);
    for (std::string part; std::getline(parts, part, ':');) {
        for (const auto& name : names) {
            if (part == name) return true;
        }
    }
    return false;
}

}  // namespace

const char* GsettingsPictureOption(WallpaperStyle style) {
    switch (style) {
        case WallpaperStyle::Tile:
            return "wallpaper";
        case WallpaperStyle::Centre:
            return "centered";
        case WallpaperStyle::Stretch:
            break;
    }
    return "stretched";
}

// The enum's own numbers differ from these (Tile is 0 but maps to 2), so a cast would not do.
int XfconfImageStyle(WallpaperStyle style) {
    switch (style) {
        case WallpaperStyle::Tile:
            return 2;
        case WallpaperStyle::Centre:
            return 1;
        case WallpaperStyle::Stretch:
            break;
    }
    return 3;
}

std::unique_ptr<WallpaperSetter> MakeGsettingsWallpaperSetter(GsettingsDesktop desktop) {
    return std::make_unique<GsettingsWallpaperSetter>(desktop);
}

std::unique_ptr<WallpaperSetter> MakeXfconfWallpaperSetter() {
    return std::make_unique<XfconfWallpaperSetter>();
}

std::unique_ptr<WallpaperSetter> FindDesktopWallpaperSetter() {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string desktops = current ? current : "";
    if (DesktopIs(desktops, {"XFCE"}))
        return FindProgram("xfconf-query") ? MakeXfconfWallpaperSetter() : nullptr;
    std::optional<GsettingsDesktop> kind;
    // Tested before the GNOME group, so a list naming both Cinnamon and GNOME gets Cinnamon's
    // schema.
    if (DesktopIs(desktops, {"X-Cinnamon", "Cinnamon"})) {
        kind = GsettingsDesktop::Cinnamon;
    } else if (DesktopIs(desktops, {"MATE"})) {
        kind = GsettingsDesktop::Mate;
    } else if (DesktopIs(desktops, {"GNOME", "Unity", "Budgie", "Pantheon", "ubuntu", "GNOME-Flashback"})) {
        kind = GsettingsDesktop::Gnome;
    }
    // The order matters: kind must be set before it is dereferenced, and gsettings must be found
    // before it is run to look up the schema.
    if (!kind || !FindProgram("gsettings") || !SchemaInstalled(SchemaOf(*kind).schema)) return nullptr;
    return MakeGsettingsWallpaperSetter(*kind);
}

}  // namespace platform
