// Row copies for SRCCOPY transfers. The per-pixel path reads a pixel's B, G and R bytes and writes them with
// a zero X byte; these loops do the same a run at a time, so the compiler can vectorise them.
#include "platform/ui/detail/BlockCopy.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace platform::ui::gdi {
namespace {

// Copies a rectangle of 24- or 32-bit pixels, with the caller's column and row functions choosing
// the source pixel for each destination pixel. CopyPixels turns those functions into index tables
// over the clipped bounds, takes a snapshot if source and target share memory, then picks a row
// loop to suit the column table. A false result means no pixel was written, so the caller can
// still draw another way. A true result also covers having nothing to draw.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian 32-bit words");

constexpr std::uint32_t kColorBits = 0x00FFFFFF;

// Going through memcpy lets p have any alignment and avoids aliasing trouble.
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
// Touches exactly three bytes, so the last pixel of a row is not read past. Bytes 11 22 33 (hex)
// give 0x00332211, with the top byte already zero, so callers need no mask.
inline std::uint32_t Load24(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
inline void Store24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

// `count` pixels in a row from `in` to `out`.
void CopyRun(std::uint8_t* out, int outBytes, const std::uint8_t* in, int inBytes, int count) {
    if (outBytes == 4 && inBytes == 4) {
        for (int i = 0; i < count; ++i)
            Store32(out + 4 * i, Load32(in + 4 * i) & kColorBits);
    } else if (outBytes == 3 && inBytes == 3) {
        std::memcpy(out, in, static_cast<size_t>(count) * 3);
    } else if (outBytes == 4) {
        for (int i = 0; i < count; ++i)
            Store32(out + 4 * i, Load24(in + 3 * i));
    } else {
        // Only 4-byte to 3-byte copies are left here. Store24 drops the fourth byte, so masking is
        // unnecessary.
        for (int i = 0; i < count; ++i)
            Store24(out + 3 * i, Load32(in + 4 * i));
    }
}

// `count` pixels from the source row's `columns` (no negative entries) to `out`.
void GatherRun(std::uint8_t* out, int outBytes, const std::uint8_t* row, int inBytes, const int* columns,
               int count) {
    if (outBytes == 4 && inBytes == 4) {
        for (int i = 0; i < count; ++i)
            Store32(out + 4 * i, Load32(row + 4 * static_cast<ptrdiff_t>(columns[i])) & kColorBits);
    } else if (outBytes == 4) {
        for (int i = 0; i < count; ++i)
            Store32(out + 4 * i, Load24(row + 3 * static_cast<ptrdiff_t>(columns[i])));
    } else {
        // Load24 serves both source sizes, since the wanted bytes come first in each and inBytes
        // only scales the offset.
        for (int i = 0; i < count; ++i)
            Store24(out + 3 * i, Load24(row + inBytes * static_cast<ptrdiff_t>(columns[i])));
    }
}

// Compares whole memory extents, not the pixels actually copied, so it can report an overlap where
// the rectangles themselves are apart. The lower of the first and last row addresses is taken as
// the start because rows may run upwards in memory.
bool Overlaps(const SourcePixels& source, const Surface& target) {
    const std::uint8_t* first = target.At(0, 0);
    const std::uint8_t* last = target.At(0, target.height - 1);
    const std::uint8_t* begin = std::min(first, last);
    const std::uint8_t* end =
        std::max(first, last) + static_cast<ptrdiff_t>(target.width) * target.bytesPerPixel;
    return source.memoryBegin < end && begin < source.memoryEnd;
}

// The first and one-past-last index with a non-negative entry, and whether every entry between is one.
struct Span {
    int first = 0, end = 0;
    bool dense = true;
};
// For {-1, 4, -1, 6} this gives first 1, end 4 and dense false; for {-1, 4, 5, -1} it gives 1, 3
// and true. With no valid entry the span is empty.
Span ValidSpan(const std::vector<int>& indices) {
    Span s;
    const auto valid = [](int v) { return v >= 0; };
    const auto first = std::find_if(indices.begin(), indices.end(), valid);
    if (first == indices.end()) return Span{0, 0, true};
    const auto last = std::find_if(indices.rbegin(), indices.rend(), valid).base();
    s.first = static_cast<int>(first - indices.begin());
    s.end = static_cast<int>(last - indices.begin());
    s.dense = std::all_of(first, last, valid);
    return s;
}

}  // namespace

SourcePixels SourcePixels::Of(const Surface& s) {
    SourcePixels p;
    p.base = s.bits;
    p.stride = s.stride;
    p.bytesPerPixel = s.bytesPerPixel;
    const std::uint8_t* first = s.At(0, 0);
    const std::uint8_t* last = s.At(0, s.height - 1);
    p.memoryBegin = std::min(first, last);
    p.memoryEnd = std::max(first, last) + static_cast<ptrdiff_t>(s.width) * s.bytesPerPixel;
    return p;
}

bool CopyPixels(const Dc& dst, const RECT& area, const SourcePixels& source, const SourceIndex& column,
                const SourceIndex& row, WhenOverlapping overlap) {
    const PixelsGuard pixels(dst);
    const Surface t = dst.Target();
    if (!t.Valid()) return true;  // nothing to draw on, as on the per-pixel path
    if (t.mono || (t.bytesPerPixel != 3 && t.bytesPerPixel != 4)) return false;
    if (source.bytesPerPixel != 3 && source.bytesPerPixel != 4) return false;
    const Region region = Region(area).Intersect(dst.Clip());
    if (region.IsEmpty()) return true;
    dst.Touched(region.Bounds());
    // Tables over the part of the area the clip leaves, so a huge area costs no more than the surface.
    const RECT bounds = region.Bounds();
    std::vector<int> columns(static_cast<size_t>(bounds.right - bounds.left));
    std::vector<int> rows(static_cast<size_t>(bounds.bottom - bounds.top));
    // Offsets count from the area's edge, not the clipped one, so clipping doesn't shift the
    // image. With area.left 10 and bounds.left 15, the first entry is column(5). A negative result
    // means there is no source pixel.
    for (int x = bounds.left; x < bounds.right; ++x)
        columns[x - bounds.left] = column(x - area.left);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        rows[y - bounds.top] = row(y - area.top);

    SourcePixels from = source;
    std::vector<std::uint8_t> snapshot;
    if (Overlaps(source, t)) {
        if (overlap == WhenOverlapping::Decline) return false;
        // Copy the source rectangle that is read, then read from the copy.
        constexpr int kNone = std::numeric_limits<int>::max();
        // These start values make the first valid index replace both ends, and a right or bottom
        // still at -1 shows that none was found.
        int left = kNone, right = -1, top = kNone, bottom = -1;
        for (const int c : columns) {
            if (c < 0) continue;
            left = std::min(left, c);
            right = std::max(right, c);
        }
        for (const int r : rows) {
            if (r < 0) continue;
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
        if (right < 0 || bottom < 0) return true;  // no source pixel: nothing changes
        const int bytes = source.bytesPerPixel;
        const size_t rowBytes = static_cast<size_t>(right - left + 1) * bytes;
        snapshot.resize(rowBytes * static_cast<size_t>(bottom - top + 1));
        // Rows are packed top down without padding, whatever the sign of the source stride.
        // Columns 3 to 7 at 4 bytes each make rows of 20 bytes.
        for (int r = top; r <= bottom; ++r)
            std::memcpy(snapshot.data() + (r - top) * rowBytes,
                        source.base + r * source.stride + static_cast<ptrdiff_t>(left) * bytes, rowBytes);
        // Indices now count from the snapshot's corner: with left 3, column 7 becomes 4. Negative
        // entries must stay as they are, since they still mark pixels to skip.
        for (int& c : columns)
            if (c >= 0) c -= left;
        for (int& r : rows)
            if (r >= 0) r -= top;
        from.base = snapshot.data();
        from.stride = static_cast<ptrdiff_t>(rowBytes);
    }

    const Span span = ValidSpan(columns);
    bool unitSteps = span.dense;
    // Only a plain left-to-right run such as {4, 5, 6} passes. Stretched {4, 4, 5} or mirrored {6,
    // 5, 4} columns have to be gathered by index.
    for (int k = span.first; unitSteps && k + 1 < span.end; ++k)
        unitSteps = columns[k + 1] == columns[k] + 1;
    // An empty span makes both limits equal, so every rectangle is skipped below.
    const int validLeft = bounds.left + span.first, validRight = bounds.left + span.end;
    for (const RECT& r : region.Rects()) {
        const int left = std::max<int>(r.left, validLeft), right = std::min<int>(r.right, validRight);
        if (left >= right) continue;
        for (int y = r.top; y < r.bottom; ++y) {
            const int sourceRow = rows[y - bounds.top];
            if (sourceRow < 0) continue;
            const std::uint8_t* in = from.base + sourceRow * from.stride;
            std::uint8_t* out = t.At(left, y);
            // The row above must lie in the same rectangle, or it may not have been written over
            // this span. The span must be dense too, because gaps would carry over the old target
            // pixels of the row above. With rows {0, 0, 1, 1}, the second and fourth are copied
            // this way.
            if (span.dense && y > r.top && rows[y - 1 - bounds.top] == sourceRow) {
                // Enlarged: the row just written shows the same source row over the same span.
                std::memcpy(out, t.At(left, y - 1), static_cast<size_t>(right - left) * t.bytesPerPixel);
            } else if (unitSteps) {
                CopyRun(out, t.bytesPerPixel,
                        in + static_cast<ptrdiff_t>(columns[left - bounds.left]) * from.bytesPerPixel,
                        from.bytesPerPixel, right - left);
            } else if (span.dense) {
                GatherRun(out, t.bytesPerPixel, in, from.bytesPerPixel, &columns[left - bounds.left],
                          right - left);
            } else {
                // Columns with gaps go pixel by pixel, leaving the target unchanged wherever the
                // index is negative.
                for (int x = left; x < right; ++x) {
                    const int c = columns[x - bounds.left];
                    if (c >= 0)
                        GatherRun(t.At(x, y), t.bytesPerPixel, in, from.bytesPerPixel,
                                  &columns[x - bounds.left], 1);
                }
            }
        }
    }
    return true;
}

}  // namespace platform::ui::gdi
