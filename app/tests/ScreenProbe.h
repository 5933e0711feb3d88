// Reading the display in the program's on-screen tests: command output, a pixel of a screenshot, how much two
// screenshots differ, how many pixels have a colour, a window's geometry by xdotool, and waiting until the
// screen shows a colour somewhere.
#pragma once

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

// How many pixels of the rectangle differ between two screenshots.
inline int DifferingPixels(const std::string& a, const std::string& b, int x, int y, int width, int height) {
    const std::string crop = " -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(x) + "+" + std::to_string(y) + " +repage ";
    const std::string count =
        OutputOf(test_support::MagickProgram("compare") + " -metric AE \\( " + test_support::Quote(a) + crop +
                 "\\) \\( " + test_support::Quote(b) + crop + "\\) null: 2>&1");
    return std::atoi(count.c_str());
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

// Takes screenshots into the file until the condition holds of one (at most 30 s); false when none did.
inline bool ShootUntil(const std::string& shot, const std::function<bool(const std::string&)>& condition) {
    for (const auto deadline = app_test::Clock::now() + 30s; app_test::Clock::now() < deadline;) {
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

}  // namespace app_test
