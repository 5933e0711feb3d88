// Reading back pixels: a window's part of its top-level pixels, the composed screen, PNG files.
#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/ui/Headless.h"
#include "platform/ui/detail/Internal.h"

namespace platform::ui::headless {

using namespace platform::ui::detail;

// Drains the calling thread's paint messages and leaves its other messages queued. The window
// procedures run here call back into functions that take S().mutex, so both captures call this
// before they lock.
void PaintPending() {
    MSG msg;
    // A window that never validates would repaint forever; a bound keeps a faulty one from hanging tests.
    for (int i = 0; i < 100000 && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT);
         ++i)
        DispatchMessageA(&msg);
}

// Repaints first, then copies the window's rectangle out of its top-level window's pixels, because
// a child keeps no capture source of its own. A handle that names no window gives an empty image.
Image CaptureWindow(HWND hwnd) {
    PaintPending();
    std::lock_guard lock(S().mutex);
    Image image;
    Window* w = FindLocked(hwnd);
    if (!w) return image;
    const auto backing = RootLocked(w)->backing;
    const POINT o = OriginInRootLocked(w);
    image.width = w->Width();
    image.height = w->Height();
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // With the window's corner at (10, 20) in its root, its pixel (3, 4) is read from (13,
            // 24) of the backing. Parts of the window beyond the backing keep the zero, black,
            // filled in above.
            const int sx = o.x + x, sy = o.y + y;
            if (sx < 0 || sy < 0 || sx >= backing->width || sy >= backing->height) continue;
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                backing->pixels[static_cast<size_t>(sy) * backing->width + sx] & 0xFFFFFF;
        }
    return image;
}

// Composes the visible top-level windows over a black screen, applying their regions, color keys
// and alpha.
Image CaptureScreen() {
    PaintPending();
    std::lock_guard lock(S().mutex);
    Image screen;
    screen.width = S().screenWidth;
    screen.height = S().screenHeight;
    screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
    const auto& order = S().topLevels;
    // The list runs from front to back, as HitTestLocked relies on too, so walking it in reverse
    // lays the rear windows down first and lets nearer ones cover them.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* w = FindLocked(*it);
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !w->backing) continue;
        const bool layered = w->exStyle & WS_EX_LAYERED;
        const bool keyed = layered && (w->layeredFlags & LWA_COLORKEY);
        const int alpha = layered && (w->layeredFlags & LWA_ALPHA) ? w->alpha : 255;
        // A COLORREF holds red in its low byte while backing pixels hold blue there, so the key is
        // swapped before comparing: 0x0080FF becomes 0xFF8000.
        const std::uint32_t key =
            ((w->colorKey & 0xFF) << 16) | (w->colorKey & 0xFF00) | ((w->colorKey >> 16) & 0xFF);
        for (int y = 0; y < w->backing->height; ++y) {
            const int sy = w->rect.top + y;
            if (sy < 0 || sy >= screen.height) continue;
            for (int x = 0; x < w->backing->width; ++x) {
                const int sx = w->rect.left + x;
                if (sx < 0 || sx >= screen.width) continue;
                if (w->windowRegion && !w->windowRegion->Contains(x, y)) continue;
                const std::uint32_t src =
                    w->backing->pixels[static_cast<size_t>(y) * w->backing->width + x] & 0xFFFFFF;
                // A pixel of the key color is a hole: whatever the windows behind have drawn
                // stays.
                if (keyed && src == key) continue;
                std::uint32_t& dst = screen.pixels[static_cast<size_t>(sy) * screen.width + sx];
                if (alpha == 255) {
                    dst = src;
                    continue;
                }
                std::uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
                    // Signed arithmetic lets a channel move either way: at alpha 200, a source of
                    // 255 over 0 gives 200, and 0 over 255 gives 55.
                    out |= static_cast<std::uint32_t>(d + (s - d) * alpha / 255) << shift;
                }
                dst = out;
            }
        }
    }
    return screen;
}

// Writes 8-bit RGB rows without alpha. The size is checked before the file is opened, so an empty
// image creates no file; the FILE closes itself on each return.
bool WritePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Allocated before setjmp, so an error jump out of the writing loop does not skip the vector's
    // construction or destruction.
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    // libpng reports errors by jumping back here, with setjmp then returning nonzero. Any failing
    // call below ends in this branch, which frees both structs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
            row[x * 3] = (p >> 16) & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = p & 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// False also when the handle names no window, since the capture is then empty and WritePng refuses
// it.
bool RenderWindowToPng(HWND hwnd, const std::string& path) {
    return WritePng(CaptureWindow(hwnd), path);
}
bool RenderScreenToPng(const std::string& path) {
    return WritePng(CaptureScreen(), path);
}

}  // namespace platform::ui::headless
