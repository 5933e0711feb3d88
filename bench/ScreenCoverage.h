// What a user sees of a program that has no milestone of its own: the number of screen pixels in the
// pictures' marker colour (StartupLibrary.h), grabbed from the display while the program starts. The moment
// its thumbnails are painted is the first grab that shows 90% of the marker pixels it settles on.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace bench_startup {

class ScreenCoverage {
  public:
    using Clock = std::chrono::steady_clock;

    ScreenCoverage() : display_(XOpenDisplay(nullptr)) {}
    ~ScreenCoverage() {
        if (display_) XCloseDisplay(display_);
    }
    ScreenCoverage(const ScreenCoverage&) = delete;
    ScreenCoverage& operator=(const ScreenCoverage&) = delete;
    bool Valid() const { return display_ != nullptr; }

    // Marker pixels on the screen now; -1 when the grab failed.
    long MarkerPixels() {
        const int screen = DefaultScreen(display_);
        const Window root = RootWindow(display_, screen);
        const int width = DisplayWidth(display_, screen), height = DisplayHeight(display_, screen);
        XImage* image =
            XGetImage(display_, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return -1;
        long count = 0;
        if (image->bits_per_pixel == 32) {
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    image->data + std::ptrdiff_t(y) * image->bytes_per_line);
                for (int x = 0; x < width; ++x)
                    count += IsMarker(row[x]);
            }
        }
        XDestroyImage(image);
        return count;
    }

    // Grabs until the marker count has not changed for `still` (or the deadline passes); the seconds from
    // `started` to the first grab with 90% of the last count, or -1 when no marker showed.
    double SecondsToSettledMarkers(Clock::time_point started, Clock::duration still, Clock::duration limit) {
        std::vector<std::pair<double, long>> grabs;
        auto changed = Clock::now();
        long last = -2;
        while (Clock::now() - started < limit) {
            const long count = MarkerPixels();
            const auto now = Clock::now();
            grabs.emplace_back(std::chrono::duration<double>(now - started).count(), count);
            if (count != last) {
                last = count;
                changed = now;
            } else if (count > 0 && now - changed >= still) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (last <= 0) return -1;
        for (const auto& [seconds, count] : grabs) {
            if (count * 10 >= last * 9) return seconds;
        }
        return -1;
    }

  private:
    // Close to #FF00FF after scaling and JPEG: much red and blue, little green.
    static bool IsMarker(std::uint32_t pixel) {
        const int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF, b = int(pixel) & 0xFF;
        return r > 180 && b > 180 && g < 110;
    }

    Display* display_;
};

}  // namespace bench_startup
