// Reading the display in the program's on-screen tests: command output, a pixel of a screenshot, how much two
// screenshots differ, how many pixels have a colour, a window's geometry by xdotool, and waiting until the
// screen shows a colour somewhere.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/tests/Child.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"

namespace app_test {

using namespace std::chrono_literals;

// The colour of a pixel of a picture file as ImageMagick gives it: "srgb(r,g,b)".
inline std::string PixelOf(const std::string& picture, int x, int y) {
    return OutputOf(test_support::MagickProgram("convert") + " " + test_support::Quote(picture) +
                    " -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]' info:-");
}

// How many pixels of the width x height rectangle at (ax, ay) of screenshot a differ from those of the one at
// (bx, by) of screenshot b.
inline int DifferingPixelsBetween(const std::string& a, int ax, int ay, const std::string& b, int bx, int by,
                                  int width, int height) {
    const auto crop = [&](int x, int y) {
        return " -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
               "+" + std::to_string(y) + " +repage ";
    };
    const std::string count =
        OutputOf(test_support::MagickProgram("compare") + " -metric AE \\( " + test_support::Quote(a) +
                 crop(ax, ay) + "\\) \\( " + test_support::Quote(b) + crop(bx, by) + "\\) null: 2>&1");
    return std::atoi(count.c_str());
}

// How many pixels of the rectangle differ between two screenshots.
inline int DifferingPixels(const std::string& a, const std::string& b, int x, int y, int width, int height) {
    return DifferingPixelsBetween(a, x, y, b, x, y, width, height);
}

// How many pixels of the rectangle have that colour ("#rrggbb"), within `fuzzPercent` of it.
inline int PixelsOfColour(const std::string& picture, int x, int y, int width, int height,
                          const std::string& colour, int fuzzPercent = 0) {
    const std::string count = OutputOf(
        test_support::MagickProgram("convert") + " " + test_support::Quote(picture) + " -crop " +
        std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
        std::to_string(y) + " +repage -fuzz " + std::to_string(fuzzPercent) + "% -fill black +opaque '" +
        colour + "' -fill white -opaque '" + colour + "' -format '%[fx:round(mean*w*h)]' info:-");
    return std::atoi(count.c_str());
}

struct WindowGeometry {
    int x = -1, y = -1, width = 0, height = 0;
};

inline WindowGeometry GeometryOf(const std::string& window) {
    const std::string shell = OutputOf("xdotool getwindowgeometry --shell " + window);
    WindowGeometry g;
    const size_t start = shell.find("X=");
    if (start != std::string::npos)
        std::sscanf(shell.substr(start).c_str(), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.width,
                    &g.height);
    return g;
}

// Takes screenshots into the file until the condition holds of one; false when none did before a deadline
// that only ends a test that hangs (60 s).
inline bool ShootUntil(const std::string& shot, const std::function<bool(const std::string&)>& condition) {
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
        if (condition(shot)) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

// A left click at a point of the window (coordinates from its top left corner); false when xdotool failed.
inline bool ClickInWindow(const WindowGeometry& window, int x, int y) {
    return std::system(("xdotool mousemove --sync " + std::to_string(window.x + x) + " " +
                        std::to_string(window.y + y) + " click 1")
                           .c_str()) == 0;
}

// Takes screenshots into the file until the pixel has the colour (at most 30 s); the colour last seen.
inline std::string WaitForPixel(const std::string& shot, int x, int y, const std::string& colour) {
    std::string seen;
    for (const auto deadline = app_test::Clock::now() + 30s;
         seen != colour && app_test::Clock::now() < deadline;) {
        test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
        seen = PixelOf(shot, x, y);
        if (seen != colour) std::this_thread::sleep_for(200ms);
    }
    return seen;
}

// Takes screenshots into the file until the pixel has lost the colour (what showed there has gone, at most
// 60 s); the colour last seen.
inline std::string WaitForPixelNot(const std::string& shot, int x, int y, const std::string& colour) {
    std::string seen = colour;
    ShootUntil(shot, [&](const std::string& taken) {
        seen = PixelOf(taken, x, y);
        return !seen.empty() && seen != colour;
    });
    return seen;
}

// How many different colours the rectangle of a picture holds.
inline int ColoursIn(const std::string& picture, int x, int y, int width, int height) {
    const std::string count =
        OutputOf(test_support::MagickProgram("convert") + " " + test_support::Quote(picture) + " -crop " +
                 std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                 std::to_string(y) + " +repage -format %k info:-");
    return std::atoi(count.c_str());
}

// Waits until the rectangle of the screen shows a picture: a photo's thumbnail (or a painted dialog, with its
// smoothed text) has many colours where an empty grid or an unpainted window has a few. False when it never
// did.
inline bool WaitForPicture(const std::string& shot, int x, int y, int width, int height) {
    return ShootUntil(shot,
                      [&](const std::string& taken) { return ColoursIn(taken, x, y, width, height) >= 64; });
}

// Waits until the window (an xdotool id) shows painted: its rectangle holds the many colours of drawn
// controls and smoothed text, not the few of a window mapped but not drawn yet. False when it never did.
inline bool WaitForWindowPainted(const std::string& shot, const std::string& window) {
    return ShootUntil(shot, [&](const std::string& taken) {
        const WindowGeometry box = GeometryOf(window);
        return box.width > 0 && ColoursIn(taken, box.x, box.y, box.width, box.height) >= 64;
    });
}

// Shoots the screen, runs the action (a click, a key) and waits until the rectangle looks different from
// before: the program has taken the input and drawn its answer. More than `atLeast` pixels must differ (by
// default 50, or a fiftieth of the rectangle when that is more). False when the action failed or nothing
// changed.
inline bool ActAndWaitForChange(const std::string& shot, int x, int y, int width, int height,
                                const std::function<bool()>& action, int atLeast = 0) {
    const std::string before = shot + ".before.png";
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(before));
    if (!action()) return false;
    const int enough = atLeast > 0 ? atLeast : std::max(50, width * height / 50);
    return ShootUntil(shot, [&](const std::string& taken) {
        return DifferingPixels(before, taken, x, y, width, height) > enough;
    });
}

// The middle of the grid's first cell in a 1280 x 800 main frame: right of the left view, under the search
// bar and the first group's band.
inline constexpr int kFirstCellX = 330, kFirstCellY = 170;

// Waits until the grid's first cell shows a thumbnail (the sample library has been read and drawn).
inline bool WaitForGridPictures(const std::string& shot, const WindowGeometry& frame) {
    return WaitForPicture(shot, frame.x + kFirstCellX - 40, frame.y + kFirstCellY - 30, 80, 60);
}

// Clicks the title bar's Tools button of a 1280-wide main frame and waits until its menu shows (it opens
// under the button, over the right of the frame); false when it never did.
inline bool OpenToolsMenu(const std::string& shot, const WindowGeometry& frame) {
    return ActAndWaitForChange(shot, frame.x + 980, frame.y + 24, 290, 150, [&] {
        return std::system(("xdotool mousemove " + std::to_string(frame.x + 1122) + " " +
                            std::to_string(frame.y + 12) + " click 1")
                               .c_str()) == 0;
    });
}

// Clicks the toolbar's Import button of a 1280-wide main frame, waits until its menu shows under it and
// clicks the menu's second item, Import From Files; the chooser's window id once it shows painted, or empty.
inline std::string OpenImportFilesChooser(Child& program, const std::string& shot,
                                          const WindowGeometry& frame) {
    const auto click = [&](int x, int y) {
        return std::system(("xdotool mousemove " + std::to_string(frame.x + x) + " " +
                            std::to_string(frame.y + y) + " click 1")
                               .c_str()) == 0;
    };
    if (!ActAndWaitForChange(shot, frame.x + 10, frame.y + 68, 200, 120, [&] { return click(50, 48); }) ||
        !click(90, 102))
        return {};
    const std::string chooser = WaitForWindow(program, "Import files");
    if (chooser.empty() || !WaitForWindowPainted(shot, chooser)) return {};
    return chooser;
}

// In the import-files chooser, clicks the list's first row (a folder or a picture) and waits until it is
// drawn selected; false when it never was.
inline bool ChooseFirstRowOfChooser(const std::string& shot, const std::string& chooser) {
    const WindowGeometry box = GeometryOf(chooser);
    return ActAndWaitForChange(shot, box.x + 10, box.y + 40, 300, 30, [&] {
        return std::system(("xdotool mousemove " + std::to_string(box.x + 60) + " " +
                            std::to_string(box.y + 54) + " click 1")
                               .c_str()) == 0;
    });
}

// The skinned menu's background.
inline const std::string kSkinMenuBack = "srgb(82,92,115)";

// Right-clicks the grid's first cell and waits until the context menu shows at the click; false when it never
// did.
inline bool OpenFirstCellMenu(const std::string& shot, const WindowGeometry& frame) {
    const int x = frame.x + kFirstCellX, y = frame.y + kFirstCellY;
    if (std::system(
            ("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3").c_str()) != 0)
        return false;
    return WaitForPixel(shot, x + 30, y + 8, kSkinMenuBack) == kSkinMenuBack;
}

}  // namespace app_test
