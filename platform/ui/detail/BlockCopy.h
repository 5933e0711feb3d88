// Plain copies of colour pixels onto a DC: the fast form of SRCCOPY block transfers. Rows are copied or
// converted a clip rectangle at a time instead of going through the per-pixel raster-operation path, with
// exactly the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/ui/detail/Gdi.h"

namespace platform::ui::gdi {

// Rows of 24-bit B,G,R or 32-bit B,G,R,X source pixels.
struct SourcePixels {
    const std::uint8_t* base = nullptr;  // row 0, column 0
    std::ptrdiff_t stride = 0;           // negative for rows stored bottom-up
    int bytesPerPixel = 4;
    const std::uint8_t* memoryBegin = nullptr;  // the bytes the rows live in, to notice a copy onto itself
    const std::uint8_t* memoryEnd = nullptr;

    static SourcePixels Of(const Surface& surface);
};

// What to do when source and destination share memory.
enum class WhenOverlapping {
    Snapshot,  // read the needed source pixels first (block transfers read all before writing)
    Decline,   // leave it to the per-pixel path
};

// Destination offset i (from the area's left edge) to a source column, or -1 where no source pixel exists;
// likewise for rows (j from the top edge to a source row index).
using SourceIndex = std::function<int(int)>;

// Copies source pixels onto `area` (surface coordinates) of the destination within the DC's clip: the pixel
// at offset (i, j) becomes source pixel (column(i), row(j)); pixels without a source stay as they are, and
// 32-bit destinations get 0 in their X byte. Mapped columns and rows run in steps of +1 at 1:1, any way
// when stretched or mirrored. False (nothing written) when the destination is not a 24/32-bit colour
// surface or the overlap is declined: the caller then takes the per-pixel path.
bool CopyPixels(const Dc& dst, const RECT& area, const SourcePixels& source, const SourceIndex& column,
                const SourceIndex& row, WhenOverlapping overlap);

}  // namespace platform::ui::gdi
