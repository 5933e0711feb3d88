// Drawing into a DC: raster operations, brushes, pens, shapes, fills and block transfers. Every primitive
// first becomes the set of pixels it covers, so raster operations such as XOR touch each pixel once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/WinUser.h"
#include "platform/ui/detail/BlockCopy.h"
#include "platform/ui/detail/Gdi.h"
#include "platform/ui/detail/Internal.h"
#include "platform/ui/detail/SolidFill.h"

namespace platform::ui::gdi {
namespace {

// `mode` runs from 1 to 16, and mode - 1 is a truth table with one bit for each pair of pen and
// destination bits. R2_XORPEN is 7, so t = 6 sets the two middle terms, where pen and destination
// differ; R2_COPYPEN is 13, so t = 12 gives the pen alone.
std::uint32_t Rop2(int mode, std::uint32_t pen, std::uint32_t dst) {
    const unsigned t = static_cast<unsigned>(mode - 1);
    std::uint32_t r = 0;
    if (t & 1) r |= ~pen & ~dst;
    if (t & 2) r |= ~pen & dst;
    if (t & 4) r |= pen & ~dst;
    if (t & 8) r |= pen & dst;
    return r & 0xFFFFFF;
}

// Bit i of the code is the result for pattern bit i >> 2, source bit (i >> 1) & 1 and destination
// bit i & 1. SRCCOPY's 0xCC has bits 2, 3, 6 and 7 set, exactly those where the source bit is 1,
// so the source comes through unchanged.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

// The source matters if some pair of table entries differing only in the source bit disagrees.
// Shifting by 2 lines the pairs up: 0xCC ^ 0x33 leaves bits under the mask, while PATCOPY's 0xF0 ^
// 0x3C = 0xCC leaves none.
bool UsesSource(std::uint8_t code) {
    return ((code >> 2) ^ code) & 0x33;
}
// The same test for the pattern, whose table entries lie four bits apart.
bool UsesPattern(std::uint8_t code) {
    return ((code >> 4) ^ code) & 0x0F;
}

constexpr std::uint32_t kWhite = 0xFFFFFF;

// What a brush puts at a pixel.
struct Paint {
    enum class Kind { None, Solid, Pattern, Hatch } kind = Kind::None;
    std::uint32_t color = 0;
    std::uint32_t fore = 0, back = kWhite;  // pattern: monochrome 0 and 1 bits; hatch: lines and gaps
    // False for a hatch drawn with a transparent background: At then refuses the gap pixels and
    // the destination shows through.
    bool fillGaps = true;
    std::shared_ptr<Bitmap> pattern;
    int hatch = 0;
    POINT org{0, 0};  // surface coordinates of the brush origin

    // False means that the pixel must be left as it is; `out` is not written then.
    bool At(int x, int y, std::uint32_t& out) const {
        switch (kind) {
            case Kind::None:
                return false;
            case Kind::Solid:
                out = color;
                return true;
            case Kind::Pattern: {
                Surface s = pattern->View();
                // C++ remainders take the sign of the dividend, so the width is added to keep
                // tiles regular left of the origin: offset -3 with width 8 gives (-3 + 8) % 8 = 5.
                const int px = ((x - org.x) % s.width + s.width) % s.width;
                const int py = ((y - org.y) % s.height + s.height) % s.height;
                const std::uint32_t v = s.Get(px, py);
                // In a monochrome pattern the set bits take the background colour and the clear
                // bits the text colour; a colour pattern is used as it is.
                out = s.mono ? (v ? back : fore) : v;
                return true;
            }
            case Kind::Hatch: {
                const int hx = ((x - org.x) % 8 + 8) % 8, hy = ((y - org.y) % 8 + 8) % 8;
                bool line = false;
                switch (hatch) {
                    case HS_HORIZONTAL:
                        line = hy == 7;
                        break;
                    case HS_VERTICAL:
                        line = hx == 7;
                        break;
                    case HS_FDIAGONAL:
                        // Surface rows grow downwards, so equal offsets give the line that falls
                        // to the right.
                        line = hx == hy;
                        break;
                    case HS_BDIAGONAL:
                        line = hx == 7 - hy;
                        break;
                    case HS_CROSS:
                        line = hx == 7 || hy == 7;
                        break;
                    case HS_DIAGCROSS:
                        line = hx == hy || hx == 7 - hy;
                        break;
                }
                if (line)
                    out = color;
                else if (fillGaps)
                    out = back;
                return line || fillGaps;
            }
        }
        return false;
    }
};

// A null brush, or a style without a case, gives a Paint of kind None, which paints nothing.
Paint BrushPaint(const Dc& dc, const Brush* brush, HGDIOBJ handle) {
    Paint p;
    if (!brush) return p;
    const auto& s = dc.state;
    // Patterns are aligned to the DC's origin plus its brush origin, not to the filled shape, so
    // neighbouring fills join without a seam.
    p.org = POINT{dc.origin.x + s.brushOrg.x, dc.origin.y + s.brushOrg.y};
    switch (brush->brush.lbStyle) {
        case BS_SOLID:
            p.kind = Paint::Kind::Solid;
            // The stock DC_BRUSH is recognized by its handle because its colour is kept in each DC
            // and not in the shared brush object.
            p.color =
                ColorToPixel(handle == GetStockObject(DC_BRUSH) ? s.dcBrushColor : brush->brush.lbColor);
            break;
        case BS_PATTERN:
            p.kind = Paint::Kind::Pattern;
            p.pattern = brush->pattern;
            p.fore = ColorToPixel(s.textColor);
            p.back = ColorToPixel(s.bkColor);
            break;
        case BS_HATCHED:
            p.kind = Paint::Kind::Hatch;
            p.color = ColorToPixel(brush->brush.lbColor);
            p.hatch = static_cast<int>(brush->brush.lbHatch);
            p.back = ColorToPixel(s.bkColor);
            p.fillGaps = s.bkMode == OPAQUE;
            break;
    }
    return p;
}

Paint CurrentBrush(const Dc& dc) {
    return BrushPaint(dc, dc.state.brush.get(), dc.state.brushHandle);
}

// DC_PEN works like DC_BRUSH: its colour comes from the DC's state.
std::uint32_t PenPixel(const Dc& dc) {
    return ColorToPixel(dc.state.penHandle == GetStockObject(DC_PEN) ? dc.state.dcPenColor
                                                                     : dc.state.pen->pen.lopnColor);
}

// Calls f for each pixel of the area that survives the DC's clip, in surface coordinates, with the
// pixel guard held throughout. Since the clipping is done here, callers can pass areas that reach
// outside; they must not write around the area they passed, because only its clipped bounds are
// reported to Touched.
template <class F>
void ForEachPixel(const Dc& dc, const Region& area, F&& f) {
    const gdi::PixelsGuard pixels(dc);
    const Surface t = dc.Target();
    if (!t.Valid()) return;
    const Region drawn = area.Intersect(dc.Clip());
    dc.Touched(drawn.Bounds());
    for (const RECT& r : drawn.Rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                f(t, x, y);
}

void FillWithRop2(const Dc& dc, const Region& area, const Paint& paint) {
    const int mode = dc.state.rop2;
    // The shortcut applies only where the result does not depend on the old pixel. If FillSolid
    // returns false, the per-pixel loop does the same work.
    if (mode == R2_COPYPEN && paint.kind == Paint::Kind::Solid && FillSolid(dc, area, paint.color)) return;
    ForEachPixel(dc, area, [&](const Surface& t, int x, int y) {
        std::uint32_t p;
        if (paint.At(x, y, p)) t.Set(x, y, Rop2(mode, p, t.Get(x, y)));
    });
}

// The truth table of a ternary raster operation sits in bits 16 to 23 of the DWORD: PATCOPY
// 0x00F00021 gives 0xF0.
constexpr std::uint8_t kPatCopy = PATCOPY >> 16;

// The DC's drawing mode (rop2) plays no part here; `code` alone decides. The source operand is
// fixed at 0, so codes that need a source belong to Transfer.
void FillWithRop3(const Dc& dc, const Region& area, const Paint& paint, std::uint8_t code) {
    if (code == kPatCopy && paint.kind == Paint::Kind::Solid && FillSolid(dc, area, paint.color)) return;
    ForEachPixel(dc, area, [&](const Surface& t, int x, int y) {
        std::uint32_t p = 0;
        // The paint is consulted only if the code depends on it, so an inversion works with an
        // empty Paint.
        if (UsesPattern(code) && !paint.At(x, y, p)) return;
        std::uint32_t v = Rop3(code, p, 0, t.Get(x, y));
        // A monochrome surface takes just two values; a result that is not fully white becomes
        // black.
        if (t.mono) v = v == kWhite ? kWhite : 0;
        t.Set(x, y, v);
    });
}

// Pixels of a line from a to b without b (surface coordinates).
void LinePixels(POINT a, POINT b, std::vector<POINT>& out) {
    // This is Bresenham's method with dy kept negative, so one error term serves all directions.
    // From (0,0) to (3,1) err starts at 3 - 1 = 2, and the pixels are (0,0), (1,0) and (2,1).
    // Equal endpoints give nothing.
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    while (x != b.x || y != b.y) {
        out.push_back(POINT{x, y});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Lengths in pixels, drawn and skipped in turn, starting with a drawn run. An empty list means a
// solid line.
std::vector<int> DashPattern(int style) {
    switch (style) {
        case PS_DASH:
            return {18, 6};
        case PS_DOT:
            return {3, 3};
        case PS_DASHDOT:
            return {9, 6, 3, 6};
        case PS_DASHDOTDOT:
            return {9, 3, 3, 3, 3, 3};
    }
    return {};
}

// Draws pen pixels along a path of surface points; styled pens alternate dashes and gaps along it.
void Stroke(const Dc& dc, const std::vector<POINT>& path, bool closed) {
    const auto& pen = *dc.state.pen;
    const int style = pen.Style();
    if (style == PS_NULL || path.empty()) return;
    std::vector<POINT> pixels;
    // Each segment leaves out its end, which the next one starts with, so joints are collected
    // once; an open path therefore lacks its final point. Closing the path adds the segment back
    // to the start.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        LinePixels(path[i], path[i + 1], pixels);
    if (closed && path.size() > 1) LinePixels(path.back(), path.front(), pixels);
    const int width = std::max<int>(1, pen.pen.lopnWidth.x);
    // Dashes apply to one-pixel pens only; a wider pen of the same style draws solid.
    const auto dashes = width == 1 ? DashPattern(style) : std::vector<int>{};
    std::vector<Region::RowSpan> on, off;
    int cycle = 0;
    for (int d : dashes)
        cycle += d;
    for (size_t i = 0; i < pixels.size(); ++i) {
        bool isOn = true;
        if (cycle) {
            // The position counts along the whole path, so dashes continue round corners. For
            // PS_DASHDOT the cycle is 24: pixel 17 passes the 9 and the 6, leaving 2, which falls
            // into the third run (3 long, even index) and is drawn.
            int pos = static_cast<int>(i % cycle);
            for (size_t k = 0; k < dashes.size(); ++k) {
                if (pos < dashes[k]) {
                    isOn = k % 2 == 0;
                    break;
                }
                pos -= dashes[k];
            }
        }
        const POINT p = pixels[i];
        // A wide pen puts a square on each path pixel. For an even width the extra pixel goes
        // right and down: width 4 gives half = 1 and covers p.x - 1 to p.x + 2, the span's right
        // end being exclusive.
        const int half = (width - 1) / 2;
        for (int yy = 0; yy < width; ++yy)
            (isOn ? on : off).push_back({p.y - half + yy, p.x - half, p.x - half + width});
    }
    Paint penPaint;
    penPaint.kind = Paint::Kind::Solid;
    penPaint.color = PenPixel(dc);
    // The squares of neighbouring pixels overlap, so they are joined into one region before
    // painting; painted one by one, an XOR pen would cancel itself.
    FillWithRop2(dc, Region::FromRows(std::move(on)), penPaint);
    // With a transparent background the gaps keep what was there; otherwise they take the
    // background colour under the same drawing mode.
    if (!off.empty() && dc.state.bkMode == OPAQUE) {
        Paint gap;
        gap.kind = Paint::Kind::Solid;
        gap.color = ColorToPixel(dc.state.bkColor);
        FillWithRop2(dc, Region::FromRows(std::move(off)), gap);
    }
}

// Keeps a pixel only if its four direct neighbours are in the region too, so each call peels one
// pixel off the edge: 5 x 4 becomes 3 x 2, and a region two pixels wide vanishes.
Region Erode(const Region& r) {
    return r.Intersect(r.Offsetted(1, 0))
        .Intersect(r.Offsetted(-1, 0))
        .Intersect(r.Offsetted(0, 1))
        .Intersect(r.Offsetted(0, -1));
}

// Fills a closed shape with the brush and outlines it with the pen.
void DrawShape(const Dc& dc, const Region& shape) {
    const int style = dc.state.pen->Style();
    if (style == PS_NULL) {
        FillWithRop2(dc, shape, CurrentBrush(dc));
        return;
    }
    // The outline lies wholly inside the shape: one erosion per pixel of pen width leaves the
    // interior, and the rest is the border. The two parts do not overlap, so the drawing mode is
    // applied once per pixel. A shape thinner than twice the pen is all border.
    Region inside = shape;
    for (int i = 0; i < std::max<int>(1, dc.state.pen->pen.lopnWidth.x); ++i)
        inside = Erode(inside);
    FillWithRop2(dc, inside, CurrentBrush(dc));
    Paint penPaint;
    penPaint.kind = Paint::Kind::Solid;
    penPaint.color = PenPixel(dc);
    FillWithRop2(dc, shape.Subtract(inside), penPaint);
}

// Sorts the corners, so callers may pass them in any order; right and bottom of the result are
// exclusive.
RECT SurfaceRect(const Dc& dc, int l, int t, int r, int b) {
    const POINT a = dc.ToSurface(l, t), c = dc.ToSurface(r, b);
    return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// A rectangle of source pixels read ahead of a transfer, so source and destination may overlap.
struct SourceBlock {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // False for offsets that fall outside the source surface; the destination pixels belonging to
    // them are left alone.
    std::vector<bool> valid;
    bool mono = false;
};

SourceBlock ReadSource(const Dc& src, int x, int y, int w, int h) {
    SourceBlock b;
    b.width = w;
    b.height = h;
    b.pixels.assign(static_cast<size_t>(w) * h, 0);
    b.valid.assign(static_cast<size_t>(w) * h, false);
    // The guard ends with this function, so the source is no longer held when Transfer takes a
    // guard for the destination.
    const gdi::PixelsGuard pixels(src);
    const Surface s = src.Target();
    b.mono = s.mono;
    const POINT o = src.ToSurface(x, y);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int sx = o.x + i, sy = o.y + j;
            if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
            b.pixels[static_cast<size_t>(j) * w + i] = s.Get(sx, sy);
            b.valid[static_cast<size_t>(j) * w + i] = true;
        }
    return b;
}

// Writes source pixels (already scaled: sample(i, j) gives the pixel for destination offset i, j).
template <class Sample>
void Transfer(const Dc& dst, RECT area, std::uint8_t code, bool srcMono, COLORREF srcBk, Sample&& sample) {
    const Paint paint = CurrentBrush(dst);
    const std::uint32_t fore = ColorToPixel(dst.state.textColor), back = ColorToPixel(dst.state.bkColor);
    const std::uint32_t srcBkPixel = ColorToPixel(srcBk);
    ForEachPixel(dst, Region(area), [&](const Surface& t, int x, int y) {
        std::uint32_t s = 0, p = 0;
        if (UsesSource(code)) {
            // When sample returns false there is no source pixel, and the destination keeps its
            // value even if the operation would also have used the pattern.
            if (!sample(x - area.left, y - area.top, s)) return;
            if (srcMono && !t.mono) s = s ? back : fore;  // 1 bits become the background colour
            // Going to monochrome, pixels equal to the source DC's background colour become white
            // and all others black, the reverse of the step above.
            if (!srcMono && t.mono) s = s == srcBkPixel ? kWhite : 0;
        }
        if (UsesPattern(code) && !paint.At(x, y, p)) return;
        std::uint32_t v = Rop3(code, p, s, t.Get(x, y));
        if (t.mono) v = v == kWhite ? kWhite : 0;
        t.Set(x, y, v);
    });
}

// Source pixels of a device-independent bitmap in memory.
struct DibReader {
    // All three pointers refer to the caller's memory and nothing is copied, so a reader and its
    // copies are valid only as long as that memory is.
    const BITMAPINFOHEADER* h = nullptr;
    const RGBQUAD* palette = nullptr;
    const std::uint8_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    bool topDown = false;

    bool Init(const BITMAPINFO* info, const void* data) {
        if (!info || !data) return false;
        h = &info->bmiHeader;
        const int bpp = h->biBitCount;
        if (h->biCompression != BI_RGB && !(h->biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
            return false;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        width = h->biWidth;
        height = std::abs(h->biHeight);
        // A negative height in the header marks rows stored from the top down; `height` itself is
        // kept positive.
        topDown = h->biHeight < 0;
        // DIB rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
        // words, hence 16 bytes.
        stride = ((width * bpp + 31) / 32) * 4;
        palette = info->bmiColors;
        bits = static_cast<const std::uint8_t*>(data);
        return width > 0 && height > 0;
    }
    // Pixel at visual row `row` (0 = top).
    std::uint32_t Get(int x, int row) const {
        // Rows are normally stored from the bottom up, so in a bitmap 10 high the visual row 0 is
        // memory row 9. The caller must keep x and row in range; nothing is checked here.
        const int memRow = topDown ? row : height - 1 - row;
        const std::uint8_t* r = bits + static_cast<size_t>(memRow) * stride;
        switch (h->biBitCount) {
            case 32:
                // The bytes lie as blue, green, red, which gives the 0xRRGGBB pixel form used in
                // this file. The fourth byte is ignored.
                return r[x * 4] | (r[x * 4 + 1] << 8) | (r[x * 4 + 2] << 16);
            case 24:
                return r[x * 3] | (r[x * 3 + 1] << 8) | (r[x * 3 + 2] << 16);
            case 16: {
                const unsigned v = r[x * 2] | (r[x * 2 + 1] << 8);
                const unsigned red = (v >> 10) & 31, green = (v >> 5) & 31, blue = v & 31;
                // Repeating the top bits at the bottom stretches 5 bits over the full 8-bit range:
                // 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
                return ((blue << 3) | (blue >> 2)) | (((green << 3) | (green >> 2)) << 8) |
                       (((red << 3) | (red >> 2)) << 16);
            }
            default: {
                const int bpp = h->biBitCount;
                const int bit = x * bpp;
                // The leftmost pixel occupies the highest bits of its byte. With 4 bits and x = 3,
                // bit is 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
                const unsigned idx = (r[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                const RGBQUAD q = palette[idx];
                return q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16);
            }
        }
    }
};

constexpr std::uint8_t kSrcCopy = SRCCOPY >> 16;

// Nearest sampling: the source offset that destination offset i of `size` pixels shows of `sourceSize`.
int Sample(int i, int size, int sourceSize, bool flip) {
    // The product is taken in 64 bits so that large sizes cannot overflow. Offset 3 of 8 over 4
    // source pixels gives 12 / 8 = 1, or 4 - 1 - 1 = 2 when flipped.
    const int s = size == sourceSize ? i : static_cast<int>((static_cast<long long>(i) * sourceSize) / size);
    return flip ? sourceSize - 1 - s : s;
}

// A source index when it lies within [0, size), else -1.
int Within(long long index, int size) {
    // The index arrives as 64 bits so that an origin plus an offset is tested before it is
    // narrowed to int.
    return index >= 0 && index < size ? static_cast<int>(index) : -1;
}

// SRCCOPY of the source DC's pixels from `origin` (surface coordinates), sw x sh of them scaled onto the
// area, as row copies. False when the per-pixel path must do it (monochrome surfaces).
bool CopyFromDc(const Dc& dst, const RECT& area, const Dc& src, POINT origin, int sw, int sh, bool flipX,
                bool flipY) {
    const gdi::PixelsGuard pixels(src);
    const Surface s = src.Target();
    // Monochrome sources need their bits turned into the destination's colours, which Transfer
    // does.
    if (!s.Valid() || s.mono) return false;
    const int dw = area.right - area.left, dh = area.bottom - area.top;
    // Both lookups give -1 for positions outside the source surface. Snapshot is asked for because
    // a DC may be copied onto itself.
    return CopyPixels(
        dst, area, SourcePixels::Of(s),
        [&](int i) { return Within(static_cast<long long>(origin.x) + Sample(i, dw, sw, flipX), s.width); },
        [&](int j) { return Within(static_cast<long long>(origin.y) + Sample(j, dh, sh, flipY), s.height); },
        WhenOverlapping::Snapshot);
}

// SRCCOPY of a 24- or 32-bit DIB as row copies; `row` gives the row in memory. The DIB functions read the
// bits as they write, so bits that lie in the destination itself are left to the per-pixel path.
bool CopyFromDib(const Dc& dst, const RECT& area, const DibReader& dib, int rowsInMemory,
                 const SourceIndex& column, const SourceIndex& row) {
    const int bpp = dib.h->biBitCount;
    if ((bpp != 24 && bpp != 32) || rowsInMemory <= 0) return false;
    SourcePixels source;
    source.base = dib.bits;
    source.stride = dib.stride;
    source.bytesPerPixel = bpp / 8;
    // The memory range lets an overlap with the destination be noticed. Its end stops at the last
    // row's final pixel and not at its padding: 5 pixels of 24 bits in 2 rows end at 16 + 15 = 31
    // bytes.
    source.memoryBegin = dib.bits;
    source.memoryEnd = dib.bits + static_cast<ptrdiff_t>(rowsInMemory - 1) * dib.stride +
                       static_cast<ptrdiff_t>(dib.width) * source.bytesPerPixel;
    return CopyPixels(dst, area, source, column, row, WhenOverlapping::Decline);
}

}  // namespace
}  // namespace platform::ui::gdi

using namespace platform::ui;
using namespace platform::ui::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->state.position;
    // The position is kept in logical coordinates and converted only when a line is drawn.
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT point) {
    auto dc = LookupDc(hdc);
    if (!dc || !point) return FALSE;
    *point = dc->state.position;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    const POINT from = dc->state.position;
    // The end point is not painted, but it becomes the new position, so the following LineTo
    // begins by painting it and a chain of lines draws each joint once.
    Stroke(*dc, {dc->ToSurface(from.x, from.y), dc->ToSurface(x, y)}, false);
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = LookupDc(hdc);
    // At least two points are needed. The current position is neither used nor moved.
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT> path;
    for (int i = 0; i < count; ++i)
        path.push_back(dc->ToSurface(points[i].x, points[i].y));
    Stroke(*dc, path, false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = LookupDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT> path;
    for (int i = 0; i < count; ++i)
        path.push_back(dc->ToSurface(points[i].x, points[i].y));
    // The fill goes first so that the outline stays visible on top of it.
    FillWithRop2(*dc, PolygonRegion(path.data(), count, false), CurrentBrush(*dc));
    Stroke(*dc, path, true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    const RECT r = SurfaceRect(*dc, left, top, right, bottom);
    const int style = dc->state.pen->Style();
    if (style == PS_NULL) {
        // Without a pen the figure leaves out its right and bottom edges.
        FillWithRop2(*dc, Region(RECT{r.left, r.top, r.right - 1, r.bottom - 1}), CurrentBrush(*dc));
        return TRUE;
    }
    // The frame grows inwards from the rectangle, so the brush gets only what lies w pixels
    // inside; with a 2-pixel pen a 10 x 10 rectangle has a 6 x 6 interior.
    const int w = std::max<int>(1, dc->state.pen->pen.lopnWidth.x);
    FillWithRop2(*dc, Region(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}), CurrentBrush(*dc));
    // A dashed pen needs a path to measure its dashes along, so the frame is walked corner by
    // corner; right and bottom are exclusive, hence the - 1. Other pens paint the frame below as a
    // region.
    if (w == 1 && style != PS_SOLID && style != PS_INSIDEFRAME) {
        Stroke(*dc,
               {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1},
                POINT{r.left, r.bottom - 1}},
               true);
        return TRUE;
    }
    const Region outer(r);
    Paint penPaint;
    penPaint.kind = Paint::Kind::Solid;
    penPaint.color = PenPixel(*dc);
    FillWithRop2(*dc, outer.Subtract(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}), penPaint);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    const RECT r = SurfaceRect(*dc, left, top, right, bottom);
    DrawShape(*dc, RoundRectRegion(r.left, r.top, r.right, r.bottom, width, height));
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    const RECT r = SurfaceRect(*dc, left, top, right, bottom);
    DrawShape(*dc, EllipseRegion(r.left, r.top, r.right, r.bottom));
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    const POINT p = dc->ToSurface(x, y);
    const gdi::PixelsGuard pixels(*dc);
    const Surface t = dc->Target();
    // A clipped pixel is not written, and the caller can tell from CLR_INVALID.
    if (!t.Valid() || !dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
    std::uint32_t v = ColorToPixel(color);
    // Here every colour except black turns white on a monochrome surface, while Transfer compares
    // with the background colour.
    if (t.mono) v = v ? kWhite : 0;
    t.Set(p.x, p.y, v);
    dc->Touched(RECT{p.x, p.y, p.x + 1, p.y + 1});
    // The return value is the colour really stored, which on a monochrome surface can differ from
    // the one asked for.
    return PixelToColor(v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    const POINT p = dc->ToSurface(x, y);
    const gdi::PixelsGuard pixels(*dc);
    const Surface t = dc->Target();
    // Reading obeys the clip as well: a pixel that exists but is clipped away gives CLR_INVALID.
    if (!t.Valid() || !dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
    return PixelToColor(t.Get(p.x, p.y));
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // Negative sizes need no care, since SurfaceRect sorts the corners.
    FillWithRop3(*dc, Region(SurfaceRect(*dc, x, y, x + width, y + height)), CurrentBrush(*dc),
                 static_cast<std::uint8_t>(rop >> 16));
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return 0;
    // WM_ERASEBKGND hands over the class's hbrBackground, so the value is translated before it is
    // looked up as a brush object.
    brush = platform::ui::detail::ClassBackgroundBrush(brush);
    auto b = LookupAs<Brush>(brush);
    if (!b) return 0;
    FillWithRop3(*dc, Region(SurfaceRect(*dc, rect->left, rect->top, rect->right, rect->bottom)),
                 BrushPaint(*dc, b.get(), brush), PATCOPY >> 16);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return 0;
    brush = platform::ui::detail::ClassBackgroundBrush(brush);
    auto b = LookupAs<Brush>(brush);
    if (!b) return 0;
    const RECT r = SurfaceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    // Taking away the rectangle shrunk by one on each side leaves a frame one pixel wide, whatever
    // the current pen is.
    FillWithRop3(*dc, Region(r).Subtract(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}),
                 BrushPaint(*dc, b.get(), brush), PATCOPY >> 16);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return FALSE;
    // DSTINVERT depends on neither source nor pattern, so the empty Paint is not consulted.
    FillWithRop3(*dc, Region(SurfaceRect(*dc, rect->left, rect->top, rect->right, rect->bottom)), Paint{},
                 DSTINVERT >> 16);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return FALSE;
    const RECT r = SurfaceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    // The dots are chosen from the rectangle's own corner, so the second call must use the same
    // rectangle to hit the same pixels.
    const Region frame = Region(r).Subtract(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
    // Every other pixel inverted, so drawing it twice removes it.
    ForEachPixel(*dc, frame, [&](const Surface& t, int x, int y) {
        if (((x - r.left) + (y - r.top)) % 2 == 0) t.Set(x, y, t.Get(x, y) ^ kWhite);
    });
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto dc = LookupDc(hdc);
    auto rgn = LookupAs<RegionObject>(region);
    auto b = LookupAs<Brush>(brush);
    if (!dc || !rgn || !b) return FALSE;
    // Region coordinates are relative to the DC's origin, so the region is shifted by where
    // logical (0, 0) lies on the surface.
    const POINT o = dc->ToSurface(0, 0);
    FillWithRop3(*dc, rgn->region.Offsetted(o.x, o.y), BrushPaint(*dc, b.get(), brush), PATCOPY >> 16);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
    auto dc = LookupDc(hdc);
    auto rgn = LookupAs<RegionObject>(region);
    if (!dc || !rgn) return FALSE;
    const POINT o = dc->ToSurface(0, 0);
    // Unlike FillRgn, this uses the DC's current brush and obeys its drawing mode.
    FillWithRop2(*dc, rgn->region.Offsetted(o.x, o.y), CurrentBrush(*dc));
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN region) {
    auto dc = LookupDc(hdc);
    auto rgn = LookupAs<RegionObject>(region);
    if (!dc || !rgn) return FALSE;
    const POINT o = dc->ToSurface(0, 0);
    FillWithRop3(*dc, rgn->region.Offsetted(o.x, o.y), Paint{}, DSTINVERT >> 16);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    auto dc = LookupDc(hdc);
    auto rgn = LookupAs<RegionObject>(region);
    auto b = LookupAs<Brush>(brush);
    if (!dc || !rgn || !b) return FALSE;
    Region inside = rgn->region;
    // Each round takes one ring off, and the larger of the two sizes, at least 1, sets how many;
    // the frame is what the rounds removed.
    for (int i = 0; i < std::max(1, std::max(width, height)); ++i)
        inside = Erode(inside);
    const POINT o = dc->ToSurface(0, 0);
    FillWithRop3(*dc, rgn->region.Subtract(inside).Offsetted(o.x, o.y), BrushPaint(*dc, b.get(), brush),
                 PATCOPY >> 16);
    return TRUE;
}

BOOL BitBlt(HDC hdcDst, int x, int y, int width, int height, HDC hdcSrc, int srcX, int srcY, DWORD rop) {
    auto dst = LookupDc(hdcDst);
    if (!dst) return FALSE;
    const auto code = static_cast<std::uint8_t>(rop >> 16);
    // A negative size means that the block lies to the left, not that it is mirrored: x = 10 with
    // width -4 becomes x = 6 with width 4, and the source moves along with it.
    if (width < 0) {
        x += width;
        srcX += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        srcY += height;
        height = -height;
    }
    const RECT area = SurfaceRect(*dst, x, y, x + width, y + height);
    // Operations without a source take this way before hdcSrc is looked up, so it may be null for
    // them.
    if (!UsesSource(code)) return PatBlt(hdcDst, x, y, width, height, rop);
    auto src = LookupDc(hdcSrc);
    if (!src) return FALSE;
    if (code == kSrcCopy &&
        CopyFromDc(*dst, area, *src, src->ToSurface(srcX, srcY), width, height, false, false))
        return TRUE;
    // The whole block is read before a pixel is written, so source and destination may overlap.
    const SourceBlock block = ReadSource(*src, srcX, srcY, width, height);
    Transfer(*dst, area, code, block.mono, src->state.bkColor, [&](int i, int j, std::uint32_t& out) {
        const size_t k = static_cast<size_t>(j) * block.width + i;
        if (!block.valid[k]) return false;
        out = block.pixels[k];
        return true;
    });
    return TRUE;
}

BOOL StretchBlt(HDC hdcDst, int x, int y, int width, int height, HDC hdcSrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    // Equal sizes with equal signs need neither scaling nor mirroring, even when both are
    // negative.
    if (width == srcWidth && height == srcHeight)
        return BitBlt(hdcDst, x, y, width, height, hdcSrc, srcX, srcY, rop);
    auto dst = LookupDc(hdcDst);
    auto src = LookupDc(hdcSrc);
    if (!dst || !src || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return FALSE;
    // Mirroring happens only when the signs differ; two negative sizes cancel out.
    const bool flipX = (width < 0) != (srcWidth < 0), flipY = (height < 0) != (srcHeight < 0);
    const int dw = std::abs(width), dh = std::abs(height), sw = std::abs(srcWidth), sh = std::abs(srcHeight);
    // From here on the rectangles are normalized: a negative size runs back from its start, so x =
    // 10 with width -4 starts at 6.
    const int dx = width < 0 ? x + width : x, dy = height < 0 ? y + height : y;
    const int sx0 = srcWidth < 0 ? srcX + srcWidth : srcX, sy0 = srcHeight < 0 ? srcY + srcHeight : srcY;
    const RECT area = SurfaceRect(*dst, dx, dy, dx + dw, dy + dh);
    const auto code = static_cast<std::uint8_t>(rop >> 16);
    if (code == kSrcCopy && CopyFromDc(*dst, area, *src, src->ToSurface(sx0, sy0), sw, sh, flipX, flipY))
        return TRUE;
    const SourceBlock block = ReadSource(*src, sx0, sy0, sw, sh);
    Transfer(*dst, area, code, block.mono, src->state.bkColor, [&](int i, int j, std::uint32_t& out) {
        // This must pick the same pixels as Sample, or the result would depend on which of the two
        // paths ran.
        int si = static_cast<int>((static_cast<long long>(i) * sw) / dw);
        int sj = static_cast<int>((static_cast<long long>(j) * sh) / dh);
        if (flipX) si = sw - 1 - si;
        if (flipY) sj = sh - 1 - sj;
        const size_t k = static_cast<size_t>(sj) * sw + si;
        if (!block.valid[k]) return false;
        out = block.pixels[k];
        return true;
    });
    return TRUE;
}

// The source rectangle of both DIB functions is measured from the bitmap's bottom edge (the DIB
// convention): its visual top row is height - srcY - rows, whichever way the rows are stored.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    auto dc = LookupDc(hdc);
    DibReader dib;
    if (!dc || !dib.Init(info, bits)) return 0;
    // Banded calls hand over scans startScan .. startScan + lines - 1, counted from the bottom.
    const int firstScan = static_cast<int>(startScan);
    // The band is cut at the top of the bitmap: with height 100, startScan 90 and 20 lines, 10
    // scans remain. Nothing left means nothing drawn and 0 returned.
    const int scans = std::min<int>(static_cast<int>(lines), dib.height - firstScan);
    if (scans <= 0) return 0;
    // With a bitmap 100 high, srcY 20 and height 30, top is 50, so visual rows 50 to 79 are shown.
    const int top = dib.height - srcY - static_cast<int>(height);
    const RECT area = SurfaceRect(*dc, x, y, x + static_cast<int>(width), y + static_cast<int>(height));
    const bool whole = firstScan == 0 && scans == dib.height;
    const auto column = [&](int i) { return Within(static_cast<long long>(srcX) + i, dib.width); };
    // Turns a destination row into a row of the caller's memory, or -1 where no data was handed
    // over. For a band of scans 10 to 19 in a bitmap 100 high, visual row 85 is scan 14 and lies
    // in memory row 4.
    const auto memoryRow = [&](int j) {
        const int row = Within(static_cast<long long>(top) + j, dib.height);
        if (row < 0) return -1;
        const int scan = dib.height - 1 - row;
        if (scan < firstScan || scan >= firstScan + scans) return -1;
        // A band is stored bottom-up from its first scan.
        if (!whole) return scan - firstScan;
        return dib.topDown ? row : scan;
    };
    // The result counts the scans supplied, not the rows that became visible.
    if (CopyFromDib(*dc, area, dib, whole ? dib.height : scans, column, memoryRow)) return scans;
    Transfer(*dc, area, SRCCOPY >> 16, false, 0, [&](int i, int j, std::uint32_t& out) {
        const int col = srcX + i, row = top + j;
        if (col < 0 || col >= dib.width || row < 0 || row >= dib.height) return false;
        const int scan = dib.height - 1 - row;
        if (scan < firstScan || scan >= firstScan + scans) return false;
        if (firstScan == 0 && scans == dib.height) {
            out = dib.Get(col, row);
        } else {
            // The bits hold only the band: re-base the row within it (bottom-up order).
            DibReader band = dib;
            // For scan 14 of the band 10 to 19 the row passed is 10 - 1 - 4 = 5, which Get turns
            // back into memory row 4, the one memoryRow finds.
            band.height = scans;
            band.topDown = false;
            out = band.Get(col, scans - 1 - (scan - firstScan));
        }
        return true;
    });
    return scans;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    auto dc = LookupDc(hdc);
    DibReader dib;
    if (!dc || !dib.Init(info, bits) || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return 0;
    const bool flipX = (width < 0) != (srcWidth < 0), flipY = (height < 0) != (srcHeight < 0);
    const int dw = std::abs(width), dh = std::abs(height), sw = std::abs(srcWidth), sh = std::abs(srcHeight);
    const int dx = width < 0 ? x + width : x, dy = height < 0 ? y + height : y;
    const int sx0 = srcWidth < 0 ? srcX + srcWidth : srcX, sy0 = srcHeight < 0 ? srcY + srcHeight : srcY;
    const int top = dib.height - sy0 - sh;
    const RECT area = SurfaceRect(*dc, dx, dy, dx + dw, dy + dh);
    const auto code = static_cast<std::uint8_t>(rop >> 16);
    if (code == kSrcCopy &&
        CopyFromDib(
            *dc, area, dib, dib.height,
            [&](int i) { return Within(static_cast<long long>(sx0) + Sample(i, dw, sw, flipX), dib.width); },
            [&](int j) {
                const int row = Within(static_cast<long long>(top) + Sample(j, dh, sh, flipY), dib.height);
                // -1 has to pass through unchanged; turned round like a real row it would become
                // an index of `height`, past the end.
                return row < 0 || dib.topDown ? row : dib.height - 1 - row;
            }))
        return sh;
    Transfer(*dc, area, code, false, 0, [&](int i, int j, std::uint32_t& out) {
        int si = static_cast<int>((static_cast<long long>(i) * sw) / dw);
        int sj = static_cast<int>((static_cast<long long>(j) * sh) / dh);
        if (flipX) si = sw - 1 - si;
        if (flipY) sj = sh - 1 - sj;
        const int col = sx0 + si, row = top + sj;
        if (col < 0 || col >= dib.width || row < 0 || row >= dib.height) return false;
        out = dib.Get(col, row);
        return true;
    });
    return sh;
}

BOOL GdiFlush() {
    return TRUE;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT) {
    auto b = LookupAs<Bitmap>(bitmap);
    if (!b || !info) return 0;
    auto& h = info->bmiHeader;
    // Without a buffer only the header is filled in, so that a caller can learn the dimensions and
    // allocate biSizeImage bytes before asking for the pixels.
    if (!bits) {
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitsPerPixel == 1 ? 1 : b->bitsPerPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((b->width * h.biBitCount + 31) / 32) * 4 * b->height);
        return 1;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32) return 0;
    const int bpp = h.biBitCount / 8;
    // The row length follows the width in the caller's header, not the bitmap's own, because it
    // describes the caller's buffer.
    const int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
    const bool topDown = h.biHeight < 0;
    Surface s = b->View();
    int done = 0;
    // Scans count from the bottom unless the header's height is negative: in a bitmap 10 high,
    // scan 2 is row 7, or row 2 when top-down. The first requested scan goes to the start of the
    // buffer, and the loop ends early at the last row.
    for (UINT scan = start; scan < start + lines && static_cast<int>(scan) < b->height; ++scan, ++done) {
        const int row = topDown ? static_cast<int>(scan) : b->height - 1 - static_cast<int>(scan);
        auto* out = static_cast<std::uint8_t*>(bits) + static_cast<size_t>(scan - start) * stride;
        // Only the columns both sides have are copied; the remainder of a wider output row is not
        // written.
        for (int x = 0; x < std::min<int>(b->width, h.biWidth); ++x) {
            const std::uint32_t v = s.Get(x, row);
            out[x * bpp] = v & 0xFF;
            out[x * bpp + 1] = (v >> 8) & 0xFF;
            out[x * bpp + 2] = (v >> 16) & 0xFF;
            if (bpp == 4) out[x * bpp + 3] = 0;
        }
    }
    return done;
}
