// Finding things on the display by their colour in the program's on-screen tests: screenshots, the box of a
// colour in a region, waiting until a colour shows, and xdotool run with screen coordinates.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/tests/Child.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"

namespace app_test {

struct Box {
    int x = -1, y = -1, width = 0, height = 0;
    bool Found() const { return width > 0 && height > 0; }
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

inline void Shoot(const std::string& shot) {
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
}

inline bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

inline std::string At(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// The bounding box, in screen pixels, of the pixels near a colour inside a region of the screenshot.
inline Box FindColour(const std::string& shot, const std::string& colour, int left, int top, int width,
                      int height, const std::string& fuzz = "12%") {
    const std::string box =
        OutputOf(test_support::MagickProgram("convert") + " " + test_support::Quote(shot) + " -crop " +
                 std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" +
                 std::to_string(top) + " +repage -alpha off -fuzz " + fuzz + " -transparent " +
                 test_support::Quote(colour) +
                 // The matches' transparency becomes a white mask on black, so white already on the
                 // screen never counts as the colour.
                 " -alpha extract -negate -bordercolor black -border 1 -format %@ info:");
    Box found;
    if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &found.width, &found.height, &found.x, &found.y) != 4)
        return {};
    found.x += left - 1;
    found.y += top - 1;
    return found;
}

// Takes screenshots until the colour shows in the region over at least minSide x minSide (at most 30 s).
inline Box WaitForColour(const std::string& shot, const std::string& colour, int left, int top, int width,
                         int height, const std::string& fuzz = "12%", int minSide = 1) {
    using namespace std::chrono_literals;
    Box found;
    for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
        Shoot(shot);
        found = FindColour(shot, colour, left, top, width, height, fuzz);
        if (found.width >= minSide && found.height >= minSide) break;
        std::this_thread::sleep_for(300ms);
    }
    return found;
}

}  // namespace app_test
