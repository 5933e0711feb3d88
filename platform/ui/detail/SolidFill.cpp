// Row fills for solid brushes. The first row of a clip rectangle is built pixel by pixel (24-bit rows by
// doubling what is already there), the rows below are copies of it.
#include "platform/ui/detail/SolidFill.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::ui::gdi {
namespace {

static_assert(std::endian::native == std::endian::little, "pixels are written as little-endian 32-bit words");

void FillRun32(std::uint8_t* out, std::uint32_t pixel, int count) {
    for (int i = 0; i < count; ++i)
        std::memcpy(out + 4 * static_cast<ptrdiff_t>(i), &pixel, 4);
}

void FillRun24(std::uint8_t* out, std::uint32_t pixel, int count) {
    out[0] = static_cast<std::uint8_t>(pixel);
    out[1] = static_cast<std::uint8_t>(pixel >> 8);
    out[2] = static_cast<std::uint8_t>(pixel >> 16);
    const size_t total = static_cast<size_t>(count) * 3;
    for (size_t done = 3; done < total;) {
        const size_t chunk = std::min(done, total - done);
        std::memcpy(out + done, out, chunk);
        done += chunk;
    }
}

}  // namespace

bool FillSolid(const Dc& dc, const Region& area, std::uint32_t pixel) {
    const PixelsGuard pixels(dc);
    const Surface t = dc.Target();
    if (!t.Valid()) return true;  // nothing to draw on, as on the per-pixel path
    if (t.mono || (t.bytesPerPixel != 3 && t.bytesPerPixel != 4)) return false;
    const Region drawn = area.Intersect(dc.Clip());
    if (drawn.IsEmpty()) return true;
    dc.Touched(drawn.Bounds());
    pixel &= 0xFFFFFF;
    for (const RECT& r : drawn.Rects()) {
        const int count = r.right - r.left;
        const size_t rowBytes = static_cast<size_t>(count) * t.bytesPerPixel;
        std::uint8_t* first = t.At(r.left, r.top);
        if (t.bytesPerPixel == 4)
            FillRun32(first, pixel, count);
        else
            FillRun24(first, pixel, count);
        for (int y = r.top + 1; y < r.bottom; ++y)
            std::memcpy(t.At(r.left, y), first, rowBytes);
    }
    return true;
}

}  // namespace platform::ui::gdi
