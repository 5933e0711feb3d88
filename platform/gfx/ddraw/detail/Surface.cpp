/*
 * Implements DirectDraw surfaces with plain memory and GDI. A surface holds pixel rows in its own
 * format, in its own storage or the client's memory; the primary one has no pixels and stands for
 * the screen, so reading it captures the screen and drawing on it goes to its clipper's window.
 * Blt validates a request, then fills, copies raw between equal layouts, converts through 32-bit
 * RGB, or composes a canvas for the window. A lock or an open DC keeps the surface busy until
 * Unlock or ReleaseDC. Changing the pixels of a shown overlay draws it again.
 */
#include "platform/gfx/ddraw/detail/Surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/ddraw/detail/Rows.h"
#include "platform/ui/Headless.h"

namespace platform::gfx::ddraw {
namespace detail {
namespace {

// Right and bottom are exclusive, so a rectangle may end exactly at width and height. Empty and
// inverted rectangles fail, which lets callers take sizes and row pointers without further checks.
bool Inside(const RECT& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
           r.top < r.bottom;
}
int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}
// The key is an inclusive range over the whole raw value taken as one number, not channel by
// channel. With no key set nothing matches.
bool InKey(const std::optional<DDCOLORKEY>& key, uint32_t raw) {
    return key && raw >= key->dwColorSpaceLowValue && raw <= key->dwColorSpaceHighValue;
}

// Largest side a blit onto a window may have; beyond it the request is nonsense.
constexpr int kMaxSide = 1 << 15;

// The window's client origin on the screen.
POINT ClientOrigin(HWND hwnd) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    return origin;
}

}  // namespace

// If the bitmap can't be made, the constructor returns before bits and dc are set; CanvasFor asks
// Valid() before it hands a canvas out.
MemoryCanvas::MemoryCanvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down. With 32-bit pixels the rows also have no
    // padding, so row y starts at bits + y * width, which the composing code relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (!bitmap || !raw) return;
    bits = static_cast<uint32_t*>(raw);
    dc = CreateCompatibleDC(nullptr);
    // The DC's first bitmap is kept because it has to be selected back before the DC is deleted.
    old = SelectObject(dc, bitmap);
}

// The order matters: GDI can't delete a bitmap that is still selected into a DC, so the old one
// goes back in first.
MemoryCanvas::~MemoryCanvas() {
    if (dc) {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
}

// Picks the nearest source pixel for each target pixel through two index tables and never blends,
// so a colour that stands for a key stays exactly that colour. Both sizes must be above zero.
Image32 ScaleNearest(const Image32& image, int width, int height) {
    if (image.width == width && image.height == height) return image;
    Image32 out{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    const std::vector<int> rows = NearestIndices(height, image.height);
    const std::vector<int> columns = NearestIndices(width, image.width);
    for (int y = 0; y < height; ++y) {
        uint32_t* to = out.pixels.data() + size_t(y) * width;
        // When rows repeat, the finished row above is copied instead of being gathered again. If
        // the table were 0, 0, 1, 1, rows 1 and 3 would be such copies.
        if (y > 0 && rows[size_t(y)] == rows[size_t(y) - 1]) {
            std::memcpy(to, to - width, size_t(width) * 4);
            continue;
        }
        const uint32_t* from = image.pixels.data() + size_t(rows[size_t(y)]) * image.width;
        for (int x = 0; x < width; ++x)
            to[x] = from[columns[size_t(x)]];
    }
    return out;
}

// ---- clipper ----

ULONG Clipper::Release() {
    // The count goes into a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Returns the stored handle as it is, without checking that the window still exists;
// Surface::ClipperWindow makes that check.
HRESULT Clipper::GetHWnd(HWND* hwnd) {
    if (!hwnd) return DDERR_INVALIDPARAMS;
    *hwnd = hwnd_;
    return DD_OK;
}

// ---- surface ----

Surface::Surface(const SurfaceShape& shape) : shape_(shape), layout_(LayoutOf(shape.format)) {
    // The primary surface gets no storage, so code that touches rows must branch on IsPrimary()
    // first.
    if (shape_.primary) return;
    // Client memory is borrowed: it is used with the client's pitch, isn't cleared or freed here,
    // and has to outlive the surface.
    if (shape_.clientMemory) {
        pixels_ = shape_.clientMemory;
        pitch_ = shape_.clientPitch;
        return;
    }
    const int bytes = BytesPerPixel(layout_);
    // Rows are rounded up to a multiple of four bytes. Five pixels of 2 bytes take 10 bytes, and
    // (10 + 3) & ~3 gives a pitch of 12.
    pitch_ = LONG((size_t(shape_.width) * bytes + 3) & ~size_t(3));
    size_t total = size_t(pitch_) * size_t(shape_.height);
    // YV12 adds two chroma planes behind the luma rows, each with half the pitch and half the
    // height rounded up: a height of 5 gives 3 chroma rows. ColorFill computes the same plane
    // positions.
    if (layout_ == Layout::Yv12) total += 2 * size_t(pitch_ / 2) * size_t((shape_.height + 1) / 2);
    storage_.assign(total, 0);
    pixels_ = storage_.data();
}

Surface::~Surface() {
    // An open DC is closed first, since ReleaseDC still reads the bitmap's bits and takes the
    // bitmap out of the DC; it can be deleted only after that.
    if (dc_) ReleaseDC(dc_);
    DropDcBitmap();
    if (clipper_) clipper_->Release();
}

ULONG Surface::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Gives null both without a clipper and when the clipper's window has been destroyed; callers turn
// that into DDERR_NOCLIPLIST.
HWND Surface::ClipperWindow() const {
    HWND hwnd = nullptr;
    if (clipper_) clipper_->GetHWnd(&hwnd);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Reads a rectangle as 32-bit RGB whatever the surface's format, and returns false if the format
// can't be converted. Apart from the primary surface, rect must already lie inside the surface, as
// rows are read without a check.
bool Surface::ReadRgb(const RECT& rect, Image32& out) const {
    out =
        Image32{Width(rect), Height(rect), std::vector<uint32_t>(size_t(Width(rect)) * size_t(Height(rect)))};
    if (IsPrimary()) {
        // The pixels of out start at zero, so parts of rect beyond the captured screen stay black.
        // With rect.left at -10 the first ten columns are skipped and remain 0.
        const auto screen = platform::ui::headless::CaptureScreen();
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const int sx = rect.left + x, sy = rect.top + y;
                if (sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height)
                    out.At(x, y) = screen.At(sx, sy);
            }
        return true;
    }
    if (layout_ == Layout::Rgb32) {
        for (int y = 0; y < out.height; ++y) {
            // The cast comes before left is added, so left counts whole pixels here and not bytes.
            const auto* row = reinterpret_cast<const uint32_t*>(Row(rect.top + y)) + rect.left;
            uint32_t* to = &out.At(0, y);
            // The unused top byte is cleared, because colours are later compared as whole numbers,
            // as with keys and the overlay's remembered pixels.
            for (int x = 0; x < out.width; ++x)
                to[x] = row[x] & 0xFFFFFF;
        }
        return true;
    }
    if (IsRgb(layout_)) {
        const int bytes = BytesPerPixel(layout_);
        for (int y = 0; y < out.height; ++y) {
            const uint8_t* row = Row(rect.top + y) + ptrdiff_t(rect.left) * bytes;
            for (int x = 0; x < out.width; ++x)
                out.At(x, y) = RawToRgb(layout_, ReadRaw(row + x * bytes, bytes));
        }
        return true;
    }
    const FourCCConverter convert = shape_.converter;
    if (!convert || !(shape_.format.dwFlags & DDPF_FOURCC)) return false;
    const RECT all = Whole();
    // The converter works on a whole surface and takes no rectangle. If all of it is wanted, it
    // can write straight into out.
    if (EqualRect(&rect, &all)) {
        if (!convert(shape_.format.dwFourCC, pixels_, pitch_, shape_.width, shape_.height,
                     reinterpret_cast<uint8_t*>(out.pixels.data())))
            return false;
        for (uint32_t& v : out.pixels)
            v &= 0xFFFFFF;
        return true;
    }
    // For a part, the whole surface is converted into a temporary and the rectangle is cut out, so
    // a small rectangle costs as much conversion as a full read.
    std::vector<uint32_t> whole(size_t(shape_.width) * size_t(shape_.height));
    if (!convert(shape_.format.dwFourCC, pixels_, pitch_, shape_.width, shape_.height,
                 reinterpret_cast<uint8_t*>(whole.data())))
        return false;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = whole[size_t(rect.top + y) * shape_.width + size_t(rect.left + x)] & 0xFFFFFF;
    return true;
}

// Yields just the key given with the call. The stored key belongs to the source surface, so
// callers fall back to its srcBltKey_ when DDBLT_KEYSRC is set and this returns nothing.
std::optional<DDCOLORKEY> Surface::SourceKey(DWORD flags, const DDBLTFX* fx) const {
    if ((flags & DDBLT_KEYSRCOVERRIDE) && fx) return fx->ddckSrcColorkey;
    return std::nullopt;
}

// The key in fx wins over the stored one, which here belongs to the destination itself. If
// DDBLT_KEYDEST is set but no key was stored, the blit runs without a destination key.
std::optional<DDCOLORKEY> Surface::DestinationKey(DWORD flags, const DDBLTFX* fx) const {
    if ((flags & DDBLT_KEYDESTOVERRIDE) && fx) return fx->ddckDestColorkey;
    if (flags & DDBLT_KEYDEST) return destBltKey_;
    return std::nullopt;
}

// Keeps one canvas for reuse while the size stays the same. It is shared by window blits and
// overlay drawing and still holds the last user's pixels, so each user fills it first. A call with
// another size destroys the canvas returned earlier.
MemoryCanvas* Surface::CanvasFor(int width, int height) {
    if (!canvas_ || canvas_->width != width || canvas_->height != height) {
        // The old canvas is freed before the new one is made, so the two bitmaps don't take up
        // memory together.
        canvas_.reset();
        canvas_ = std::make_unique<MemoryCanvas>(width, height);
    }
    return canvas_->Valid() ? canvas_.get() : nullptr;
}

HRESULT Surface::Blt(RECT* destinationRect, IDirectDrawSurface* sourceInterface, RECT* sourceRect,
                     DWORD flags, DDBLTFX* fx) {
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    const RECT destination = destinationRect ? *destinationRect : Whole();
    // The cast is unchecked: a source has to be a surface of this class.
    auto* source = static_cast<Surface*>(sourceInterface);
    // This comes before the bounds check because rectangles on the primary surface are in screen
    // coordinates and may reach past its size.
    if (IsPrimary()) return BltOntoWindow(destination, source, sourceRect, flags, fx);
    if (!Inside(destination, shape_.width, shape_.height)) return DDERR_INVALIDRECT;
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        return ColorFill(destination, fx->dwFillColor);
    }
    if (!source) return DDERR_INVALIDPARAMS;
    // A surface blitted onto itself was already tested for being busy above.
    if (source != this && (source->locked_ || source->dc_)) return DDERR_SURFACEBUSY;
    const RECT from = sourceRect ? *sourceRect : source->Whole();
    // The screen may be read beyond its edges (black there), within a sane size.
    const bool validSource = source->IsPrimary() ? Width(from) > 0 && Height(from) > 0 &&
                                                       Width(from) <= kMaxSide && Height(from) <= kMaxSide
                                                 : Inside(from, source->shape_.width, source->shape_.height);
    if (!validSource) return DDERR_INVALIDRECT;
    // A key in fx takes precedence; the key stored in the source is looked up only when there is
    // none.
    std::optional<DDCOLORKEY> sourceKey = SourceKey(flags, fx);
    if (!sourceKey && (flags & DDBLT_KEYSRC)) sourceKey = source->srcBltKey_;
    const auto destinationKey = DestinationKey(flags, fx);
    HRESULT hr;
    // Equal layouts need no colour conversion. The primary surface has no rows to copy, and YV12
    // spreads a pixel over three planes, which BltRaw's single run of rows can't express.
    if (!source->IsPrimary() && source->layout_ == layout_ && layout_ != Layout::Yv12) {
        hr = BltRaw(destination, *source, from, sourceKey, destinationKey);
    } else if (IsRgb(layout_)) {
        hr = BltConverted(destination, *source, from, sourceKey, destinationKey);
    } else {
        // There is conversion from video formats to RGB here, but none in the other direction.
        hr = DDERR_UNSUPPORTED;
    }
    // If this surface is a visible overlay, its new pixels have to reach the window as well.
    if (SUCCEEDED(hr) && overlay_.shown) RenderOverlay();
    return hr;
}

// Two surfaces can overlap without being the same object when clients supply their memory. The
// ranges are half-open: one that ends at address 2000 doesn't share with one that begins there.
// Addresses are compared as integers because ordering pointers into different buffers has no
// defined meaning.
bool Surface::SharesPixelsWith(const Surface& other) const {
    if (&other == this) return true;
    if (IsPrimary() || other.IsPrimary()) return false;
    const auto begin = [](const Surface& s) { return reinterpret_cast<uintptr_t>(s.pixels_); };
    const auto end = [](const Surface& s) {
        return reinterpret_cast<uintptr_t>(s.pixels_) + size_t(s.pitch_) * size_t(s.shape_.height);
    };
    return begin(*this) < end(other) && begin(other) < end(*this);
}

// Copies pixels in their raw form with nearest-neighbour scaling. Blt has already checked both
// rectangles and that the layouts are equal.
HRESULT Surface::BltRaw(const RECT& destination, Surface& source, const RECT& from,
                        const std::optional<DDCOLORKEY>& sourceKey,
                        const std::optional<DDCOLORKEY>& destinationKey) {
    // Packed YUY2 moves in pairs of pixels, so a pair keeps its shared chroma.
    if (layout_ == Layout::Yuy2 && ((destination.left | destination.right | from.left | from.right) & 1))
        return DDERR_INVALIDRECT;
    // The code below counts in units: one pixel, or for YUY2 a 4-byte pair of pixels. unit / step
    // is then the bytes per pixel, so a YUY2 rectangle with left 6 and width 8 starts 12 bytes
    // into the row and holds 4 units.
    const int unit = layout_ == Layout::Yuy2 ? 4 : BytesPerPixel(layout_);
    const int step = layout_ == Layout::Yuy2 ? 2 : 1;
    const int dw = Width(destination) / step, dh = Height(destination);
    const int sw = std::max(1, Width(from) / step), sh = Height(from);
    const size_t sourceRowBytes = size_t(sw) * unit;
    // A blit within the same pixels reads them as they were: its source rows are staged first.
    std::vector<uint8_t> staged;
    // Without this, moving rows 0 to 9 down by one would overwrite row 1 with row 0 and then copy
    // that new row 1 into row 2, until all the rows looked like row 0.
    if (SharesPixelsWith(source)) {
        staged.resize(sourceRowBytes * size_t(sh));
        for (int y = 0; y < sh; ++y)
            std::memcpy(staged.data() + size_t(y) * sourceRowBytes,
                        source.Row(from.top + y) + ptrdiff_t(from.left) * (unit / step), sourceRowBytes);
    }
    const auto sourceRow = [&](int y) -> const uint8_t* {
        if (!staged.empty()) return staged.data() + size_t(y) * sourceRowBytes;
        return source.Row(from.top + y) + ptrdiff_t(from.left) * (unit / step);
    };
    const std::vector<int> rows = NearestIndices(dh, sh);
    const std::vector<int> columns = NearestIndices(dw, sw);
    // This concerns columns alone. Vertical scaling is handled by the row table, so whole rows can
    // still be copied when just the height changes.
    const bool stretched = !IsIdentity(columns, sw);
    const bool keyed = sourceKey || destinationKey;
    const size_t destinationRowBytes = size_t(dw) * unit;
    for (int y = 0; y < dh; ++y) {
        const uint8_t* srcRow = sourceRow(rows[size_t(y)]);
        uint8_t* dstRow = Row(destination.top + y) + ptrdiff_t(destination.left) * (unit / step);
        // Copying the row above is correct only without keys: with keys that row may contain
        // destination pixels that were kept.
        if (!keyed) {
            if (!stretched) {
                std::memcpy(dstRow, srcRow, destinationRowBytes);
            } else if (y > 0 && rows[size_t(y)] == rows[size_t(y) - 1]) {
                // Enlarging: the row above came from the same source row.
                std::memcpy(dstRow, dstRow - pitch_, destinationRowBytes);
            } else {
                GatherRow(srcRow, columns.data(), dw, unit, dstRow);
            }
            continue;
        }
        // Keys decide pixel by pixel.
        for (int x = 0; x < dw; ++x) {
            const uint8_t* s = srcRow + size_t(columns[size_t(x)]) * unit;
            uint8_t* d = dstRow + size_t(x) * unit;
            // A source pixel within the source key is transparent and leaves the destination
            // untouched. For YUY2 the key is compared with the whole 4-byte pair.
            if (InKey(sourceKey, ReadRaw(s, unit))) continue;
            // With a destination key it's the other way round: writing happens just where the
            // destination currently holds the key.
            if (destinationKey && !InKey(destinationKey, ReadRaw(d, unit))) continue;
            std::memcpy(d, s, size_t(unit));
        }
    }
    return DD_OK;
}

// Goes through an RGB copy of the source, so overlapping memory does no harm: the source is read
// completely before the first pixel is written.
HRESULT Surface::BltConverted(const RECT& destination, Surface& source, const RECT& from,
                              const std::optional<DDCOLORKEY>& sourceKey,
                              const std::optional<DDCOLORKEY>& destinationKey) {
    Image32 image;
    if (!source.ReadRgb(from, image)) return DDERR_UNSUPPORTED;
    image = ScaleNearest(image, Width(destination), Height(destination));
    // Keys are compared in the source's raw format, which is available for RGB layouts and for the
    // screen, treated as 32-bit RGB. Source keys of video formats are ignored.
    const bool keyable = IsRgb(source.layout_) || source.IsPrimary();
    const Layout sourceLayout = source.IsPrimary() ? Layout::Rgb32 : source.layout_;
    const int bytes = BytesPerPixel(layout_);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = Row(destination.top + y) + ptrdiff_t(destination.left) * bytes;
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.At(x, y);
            // The pixel is turned back into the source's raw form, as the key is given in that
            // form and not as RGB.
            if (keyable && InKey(sourceKey, RgbToRaw(sourceLayout, rgb))) continue;
            uint8_t* d = row + x * bytes;
            if (destinationKey && !InKey(destinationKey, ReadRaw(d, bytes))) continue;
            WriteRaw(d, bytes, RgbToRaw(layout_, rgb));
        }
    }
    return DD_OK;
}

// The value is a raw pixel in this surface's format and is written without conversion. The
// rectangle must have been checked by the caller, as Blt does.
HRESULT Surface::ColorFill(const RECT& rect, DWORD value) {
    const int bytes = BytesPerPixel(layout_);
    if (bytes == 0) return DDERR_INVALIDPIXELFORMAT;
    for (int y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = Row(y);
        for (int x = rect.left; x < rect.right; ++x)
            WriteRaw(row + ptrdiff_t(x) * bytes, bytes, value);
    }
    if (layout_ == Layout::Yv12) {
        // Both chroma planes get the value's second byte, at half resolution.
        uint8_t* chroma = pixels_ + ptrdiff_t(pitch_) * shape_.height;
        // Chroma ranges are rounded outwards to cover each touched pixel. With left 3 and right 6
        // the fill starts at chroma column 1 and is 7 / 2 - 1 = 2 bytes long, which covers pixels
        // 2 to 5.
        const LONG chromaPitch = pitch_ / 2;
        const int chromaRows = (shape_.height + 1) / 2;
        for (int plane = 0; plane < 2; ++plane)
            for (int y = rect.top / 2; y < (rect.bottom + 1) / 2; ++y)
                std::memset(chroma + ptrdiff_t(plane) * chromaPitch * chromaRows +
                                ptrdiff_t(y) * chromaPitch + rect.left / 2,
                            int((value >> 8) & 0xFF), size_t((rect.right + 1) / 2 - rect.left / 2));
    }
    if (overlay_.shown) RenderOverlay();
    return DD_OK;
}

// Converts count full-width rows starting at first, packed without gaps, so out needs room for
// count * width pixels. The rows must exist in the surface.
bool Surface::ConvertYuy2Rows(FourCCConverter convert, int first, int count, uint32_t* out) const {
    // YUY2 rows stand alone, so a band of them converts like a surface of its own.
    if (!convert(shape_.format.dwFourCC, Row(first), pitch_, shape_.width, count,
                 reinterpret_cast<uint8_t*>(out)))
        return false;
    MaskRgbRow(out, size_t(count) * size_t(shape_.width));
    return true;
}

// Builds the finished picture in a canvas and copies it to the window in one step, so half-drawn
// states don't appear there. The destination is in screen coordinates.
HRESULT Surface::BltOntoWindow(const RECT& destination, Surface* source, const RECT* sourceRect, DWORD flags,
                               const DDBLTFX* fx) {
    const HWND hwnd = ClipperWindow();
    if (!hwnd) return DDERR_NOCLIPLIST;
    const int width = Width(destination), height = Height(destination);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return DDERR_INVALIDRECT;
    const auto destinationKey = DestinationKey(flags, fx);
    // RGB sources are read in place and YUY2 ones converted a band of rows at a time; fills, other video
    // formats and the screen go through a converted image.
    const Surface* direct = nullptr;
    const Surface* video = nullptr;
    FourCCConverter convert = nullptr;
    Image32 image;
    RECT from{};
    std::optional<DDCOLORKEY> sourceKey;
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // A single pixel is enough for a fill: scaling spreads it over the whole canvas. Unlike in
        // ColorFill, the value is taken as RGB.
        image = Image32{1, 1, {fx->dwFillColor & 0xFFFFFF}};
    } else {
        if (!source || source == this) return DDERR_INVALIDPARAMS;
        if (source->locked_ || source->dc_) return DDERR_SURFACEBUSY;
        from = sourceRect ? *sourceRect : source->Whole();
        if (!Inside(from, source->shape_.width, source->shape_.height)) return DDERR_INVALIDRECT;
        convert = source->shape_.converter;
        if (IsRgb(source->layout_)) {
            direct = source;
            sourceKey = SourceKey(flags, fx);
            if (!sourceKey && (flags & DDBLT_KEYSRC)) sourceKey = source->srcBltKey_;
        } else if (source->layout_ == Layout::Yuy2 && convert && !destinationKey) {
            // Band conversion is used just without a destination key, because ComposeKeyed accepts
            // either an RGB surface or a converted image.
            video = source;
        } else if (!source->ReadRgb(from, image)) {
            return DDERR_UNSUPPORTED;  // keys of video formats are not applied
        }
    }
    MemoryCanvas* canvas = CanvasFor(width, height);
    if (!canvas) return DDERR_OUTOFMEMORY;
    HDC windowDc = ::GetDC(hwnd);
    if (!windowDc) return DDERR_GENERIC;
    const POINT origin = ClientOrigin(hwnd);
    // Screen coordinates become client coordinates. With the client area at (100, 50), a
    // destination at (130, 70) is drawn at (30, 20).
    const int x = destination.left - origin.x, y = destination.top - origin.y;
    // The window DC clips to the part of the window that is visible, so nothing lands outside it.
    const bool keyed = sourceKey || destinationKey;
    // Keyed pixels that are skipped must keep what the window shows, and the destination key is
    // tested against it, so the canvas starts as a copy of the window.
    if (keyed) BitBlt(canvas->dc, 0, 0, width, height, windowDc, x, y, SRCCOPY);
    const bool composed = keyed ? ComposeKeyed(*canvas, direct, image, from, sourceKey, destinationKey)
                                : Compose(*canvas, direct, video, convert, image, from);
    // If converting failed, the window keeps its old contents; the DC is still given back below.
    if (composed) BitBlt(windowDc, x, y, width, height, canvas->dc, 0, 0, SRCCOPY);
    ::ReleaseDC(hwnd, windowDc);
    return composed ? DD_OK : DDERR_UNSUPPORTED;
}

// Fills the whole canvas without keys from one of three sources: direct rows, YUY2 rows in bands,
// or the converted image when both pointers are null. Returns false when the converter fails.
bool Surface::Compose(MemoryCanvas& canvas, const Surface* direct, const Surface* video,
                      FourCCConverter convert, const Image32& image, const RECT& from) {
    const int width = canvas.width, height = canvas.height;
    const bool inPlace = direct || video;
    const int sourceWidth = inPlace ? Width(from) : image.width;
    const int sourceHeight = inPlace ? Height(from) : image.height;
    const std::vector<int> rows = NearestIndices(height, sourceHeight);
    const std::vector<int> columns = NearestIndices(width, sourceWidth);
    const bool stretched = !IsIdentity(columns, sourceWidth);
    constexpr int kBandRows = 16;  // converted rows kept at once: small enough to stay in cache
    // ConvertYuy2Rows writes full surface rows without gaps. That matches the canvas rows only if
    // the source starts at column 0, spans the full width and isn't scaled.
    if (video && !stretched && IsIdentity(rows, sourceHeight) && from.left == 0 &&
        sourceWidth == video->shape_.width) {
        // The whole width unstretched: the rows convert straight into the canvas.
        for (int j = 0; j < height; j += kBandRows) {
            // The last band may be shorter: 40 rows are converted as 16, 16 and 8.
            const int count = std::min(kBandRows, height - j);
            if (!video->ConvertYuy2Rows(convert, from.top + j, count, canvas.bits + size_t(j) * width))
                return false;
        }
        return true;
    }
    std::vector<uint32_t> band;
    int bandFirst = 0, bandCount = 0;
    const int bytes = direct ? BytesPerPixel(direct->layout_) : 4;
    for (int j = 0; j < height; ++j) {
        uint32_t* out = canvas.bits + size_t(j) * width;
        const int sy = rows[size_t(j)];
        if (j > 0 && sy == rows[size_t(j) - 1]) {
            // Enlarging: the row above came from the same source row.
            std::memcpy(out, out - width, size_t(width) * 4);
            continue;
        }
        if (direct) {
            const uint8_t* row = direct->Row(from.top + sy) + ptrdiff_t(from.left) * bytes;
            if (!stretched && direct->layout_ == Layout::Rgb32)
                std::memcpy(out, row, size_t(width) * 4);
            else
                ConvertRowToRgb(direct->layout_, row, stretched ? columns.data() : nullptr, width, out);
            continue;
        }
        const uint32_t* row = nullptr;
        if (video) {
            const int surfaceRow = from.top + sy;
            // A band is converted anew when the wanted row lies outside it, and starts at that
            // row. For source rows 10 to 49 read in order, the bands are 10 to 25, 26 to 41 and 42
            // to 49.
            if (surfaceRow < bandFirst || surfaceRow >= bandFirst + bandCount) {
                bandFirst = surfaceRow;
                bandCount = std::min(kBandRows, from.bottom - surfaceRow);
                band.resize(size_t(bandCount) * size_t(video->shape_.width));
                if (!video->ConvertYuy2Rows(convert, bandFirst, bandCount, band.data())) return false;
            }
            // The band holds full-width rows, so the left edge of the source rectangle is added
            // here.
            row = band.data() + size_t(surfaceRow - bandFirst) * size_t(video->shape_.width) + from.left;
        } else {
            row = image.pixels.data() + size_t(sy) * size_t(image.width);
        }
        if (stretched)
            GatherRgbRow(row, columns.data(), width, out);
        else
            std::memcpy(out, row, size_t(width) * 4);
    }
    return true;
}

// Expects the canvas to hold the window's current pixels. Skipping a pixel therefore leaves the
// window's own colour in place.
bool Surface::ComposeKeyed(MemoryCanvas& canvas, const Surface* direct, const Image32& image,
                           const RECT& from, const std::optional<DDCOLORKEY>& sourceKey,
                           const std::optional<DDCOLORKEY>& destinationKey) {
    const int width = canvas.width, height = canvas.height;
    const int sourceWidth = direct ? Width(from) : image.width;
    const int sourceHeight = direct ? Height(from) : image.height;
    const std::vector<int> rows = NearestIndices(height, sourceHeight);
    const std::vector<int> columns = NearestIndices(width, sourceWidth);
    const int bytes = direct ? BytesPerPixel(direct->layout_) : 4;
    // Keys decide pixel by pixel.
    for (int j = 0; j < height; ++j) {
        const int sy = rows[size_t(j)];
        uint32_t* out = canvas.bits + size_t(j) * width;
        const uint8_t* row = direct ? direct->Row(from.top + sy) + ptrdiff_t(from.left) * bytes : nullptr;
        for (int i = 0; i < width; ++i) {
            const int sx = columns[size_t(i)];
            uint32_t rgb;
            if (direct) {
                // The source key is tested on the raw value, before conversion to RGB.
                const uint32_t raw = ReadRaw(row + ptrdiff_t(sx) * bytes, bytes);
                if (InKey(sourceKey, raw)) continue;
                rgb = RawToRgb(direct->layout_, raw);
            } else {
                rgb = image.At(sx, sy);
            }
            // The destination key is compared with the window's colour as 24-bit RGB, with the top
            // byte masked off.
            if (destinationKey && !InKey(destinationKey, out[i] & 0xFFFFFF)) continue;
            out[i] = rgb;
        }
    }
    return true;
}

HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) {
    if (!desc) return DDERR_INVALIDPARAMS;
    // The primary surface has no memory whose address could be handed out.
    if (IsPrimary()) return DDERR_CANTLOCKSURFACE;
    if (rect && !Inside(*rect, shape_.width, shape_.height)) return DDERR_INVALIDRECT;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    // GetSurfaceDesc overwrites the whole structure, so the flag and the pointer have to be set
    // after it.
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    uint8_t* start = pixels_;
    // The pointer goes to the rectangle's top left pixel while lPitch stays that of the whole
    // surface, so the caller steps from row to row as usual.
    if (rect) start = Row(rect->top) + ptrdiff_t(rect->left) * BytesPerPixel(layout_);
    desc->lpSurface = start;
    // From here on Blt, GetDC and another Lock report the surface as busy until Unlock.
    locked_ = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    // The caller may have changed pixels through the pointer, so a visible overlay is drawn again.
    if (overlay_.shown) RenderOverlay();
    return DD_OK;
}

// Hands out the window's DC for the primary surface and a memory DC over a 32-bit copy for the
// others. One DC can be open at a time, and it has to come back through ReleaseDC.
HRESULT Surface::GetDC(HDC* hdc) {
    if (!hdc) return DDERR_INVALIDPARAMS;
    *hdc = nullptr;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    if (IsPrimary()) {
        const HWND hwnd = ClipperWindow();
        if (!hwnd) return DDERR_NOCLIPLIST;
        dc_ = ::GetDC(hwnd);
        if (!dc_) return DDERR_GENERIC;
        // Primary coordinates are screen coordinates.
        const POINT origin = ClientOrigin(hwnd);
        // Shifting the origin lets callers draw with screen coordinates. With the client area at
        // (100, 50), a point at (130, 70) lands at (30, 20) in the window.
        SetViewportOrgEx(dc_, -origin.x, -origin.y, nullptr);
        *hdc = dc_;
        return DD_OK;
    }
    // GDI draws 32-bit pixels: the DC works on a copy that goes back into the surface at ReleaseDC. A small
    // surface keeps its copy's bitmap for the next DC (text strips take one for every line they draw).
    if (!dcBitmap_) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = shape_.width;
        // Top-down, so that the rows lie in the same order as the surface's.
        info.bmiHeader.biHeight = -shape_.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dcBitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dcBitmap_ || !bits) {
            DropDcBitmap();
            return DDERR_OUTOFMEMORY;
        }
        dcBits_ = static_cast<uint32_t*>(bits);
    }
    // The copy is filled each time, even when the bitmap was kept, as the surface may have changed
    // since the last DC.
    if (layout_ == Layout::Rgb32) {
        for (int y = 0; y < shape_.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(Row(y));
            uint32_t* to = dcBits_ + size_t(y) * size_t(shape_.width);
            for (int x = 0; x < shape_.width; ++x)
                to[x] = row[x] & 0xFFFFFF;
        }
    } else {
        Image32 image;
        // On failure dc_ is still null, so the surface doesn't count as busy.
        if (!ReadRgb(Whole(), image)) return DDERR_UNSUPPORTED;
        std::copy(image.pixels.begin(), image.pixels.end(), dcBits_);
    }
    dc_ = CreateCompatibleDC(nullptr);
    dcOldBitmap_ = SelectObject(dc_, dcBitmap_);
    *hdc = dc_;
    return DD_OK;
}

// The bitmap must not be selected into a DC when this runs. Clearing both members makes a repeated
// call harmless and lets GetDC create a new bitmap.
void Surface::DropDcBitmap() {
    if (dcBitmap_) DeleteObject(dcBitmap_);
    dcBitmap_ = nullptr;
    dcBits_ = nullptr;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
    if (!dc_ || hdc != dc_) return DDERR_INVALIDPARAMS;
    if (IsPrimary()) {
        // The window is taken from the DC itself, because the clipper may have been replaced since
        // GetDC.
        const HWND hwnd = WindowFromDC(dc_);
        ::ReleaseDC(hwnd, dc_);
        dc_ = nullptr;
        return DD_OK;
    }
    // Drawing is carried back just for RGB layouts; a surface of another layout keeps the pixels
    // it had.
    if (IsRgb(layout_)) {
        const int bytes = BytesPerPixel(layout_);
        for (int y = 0; y < shape_.height; ++y) {
            uint8_t* row = Row(y);
            for (int x = 0; x < shape_.width; ++x)
                WriteRaw(row + x * bytes, bytes,
                         RgbToRaw(layout_, dcBits_[size_t(y) * shape_.width + x] & 0xFFFFFF));
        }
    }
    // The old bitmap goes back in before the DC is deleted, which also frees dcBitmap_ to be
    // deleted or kept below.
    SelectObject(dc_, dcOldBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
    // The size is that of the 32-bit copy, not of the surface's own format: 100 by 20 pixels count
    // as 8000 bytes.
    if (size_t(shape_.width) * size_t(shape_.height) * 4 > kKeptDcBytes) DropDcBitmap();
    if (overlay_.shown) RenderOverlay();
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC{};
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(shape_.width);
    desc->dwHeight = DWORD(shape_.height);
    // The primary surface has no pitch of its own, so one for 32-bit pixels is reported: a width
    // of 800 gives 3200.
    desc->lPitch = IsPrimary() ? LONG(shape_.width) * 4 : pitch_;
    desc->ddpfPixelFormat = shape_.format;
    desc->ddsCaps.dwCaps = shape_.caps;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = shape_.format;
    return DD_OK;
}

HRESULT Surface::GetCaps(DDSCAPS* caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    caps->dwCaps = shape_.caps;
    return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
    // The new clipper is referenced before the old one is released. Otherwise setting the same
    // clipper again could destroy it in between.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = clipper;
    return DD_OK;
}

// The caller receives its own reference and has to release it. Without a clipper the result is
// null together with DDERR_NOCLIPLIST.
HRESULT Surface::GetClipper(IDirectDrawClipper** clipper) {
    if (!clipper) return DDERR_INVALIDPARAMS;
    if (clipper_) clipper_->AddRef();
    *clipper = clipper_;
    return clipper_ ? DD_OK : DDERR_NOCLIPLIST;
}

// One call can set several slots, one for each flag given. A null key clears them.
HRESULT Surface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    std::optional<DDCOLORKEY> value;
    if (key) value = *key;
    if (flags & DDCKEY_SRCBLT) srcBltKey_ = value;
    if (flags & DDCKEY_DESTBLT) destBltKey_ = value;
    if (flags & DDCKEY_SRCOVERLAY) srcOverlayKey_ = value;
    if (flags & DDCKEY_DESTOVERLAY) destOverlayKey_ = value;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (!key) return DDERR_INVALIDPARAMS;
    // If several flags are set, the first match in this order counts; with none of the first
    // three, the destination overlay key is read.
    const std::optional<DDCOLORKEY>* slot = (flags & DDCKEY_SRCBLT)       ? &srcBltKey_
                                            : (flags & DDCKEY_DESTBLT)    ? &destBltKey_
                                            : (flags & DDCKEY_SRCOVERLAY) ? &srcOverlayKey_
                                                                          : &destOverlayKey_;
    if (!*slot) return DDERR_GENERIC;
    *key = **slot;
    return DD_OK;
}

// Called on the overlay surface, with the primary surface as destination. Places, moves, shows or
// hides the overlay; the window comes from the primary's clipper.
HRESULT Surface::UpdateOverlay(RECT* sourceRect, IDirectDrawSurface* destinationInterface,
                               RECT* destinationRect, DWORD flags, DDOVERLAYFX* fx) {
    if (!(shape_.caps & DDSCAPS_OVERLAY)) return DDERR_INVALIDOBJECT;
    auto* primary = static_cast<Surface*>(destinationInterface);
    if (!primary || !primary->IsPrimary()) return DDERR_INVALIDPARAMS;
    if (flags & DDOVER_HIDE) {
        // This has to run while shown is still true, since UncoverOverlay does nothing for a
        // hidden overlay.
        UncoverOverlay();
        overlay_.shown = false;
        return DD_OK;
    }
    const HWND hwnd = primary->ClipperWindow();
    if (!hwnd) return DDERR_NOCLIPLIST;
    const RECT source = sourceRect ? *sourceRect : Whole();
    if (!Inside(source, shape_.width, shape_.height)) return DDERR_INVALIDRECT;
    UncoverOverlay();  // a move leaves the old place showing the key
    const RECT destination = destinationRect ? *destinationRect : primary->Whole();
    if (Width(destination) <= 0 || Height(destination) <= 0 || Width(destination) > kMaxSide ||
        Height(destination) > kMaxSide)
        return DDERR_INVALIDRECT;
    std::optional<DDCOLORKEY> key;
    // A key passed in fx comes first; otherwise the one stored in the primary surface is used, if
    // the flag asks for it. With no key the overlay covers its whole rectangle.
    if ((flags & DDOVER_KEYDESTOVERRIDE) && fx)
        key = fx->dckDestColorkey;
    else if (flags & DDOVER_KEYDEST)
        key = primary->destOverlayKey_;
    // The fresh state also drops the record of owned pixels, so at the new place the first drawing
    // goes by the key alone.
    overlay_ = OverlayState{};
    overlay_.hwnd = hwnd;
    overlay_.source = source;
    overlay_.destination = destination;
    overlay_.key = key;
    // Without DDOVER_SHOW the new position is stored but the overlay is hidden, even if it was
    // visible before.
    overlay_.shown = (flags & DDOVER_SHOW) != 0;
    if (overlay_.shown) {
        Image32 probe;
        // RenderOverlay has no return value and gives up silently, so a format that can't be
        // converted is found here and reported to the caller.
        if (!ReadRgb(source, probe)) {
            overlay_.shown = false;
            return DDERR_UNSUPPORTED;
        }
        RenderOverlay();
    }
    return DD_OK;
}

// Scales the overlay's source to its destination and merges it into what the window shows now. It
// runs after each change to the pixels and does nothing once the window is gone.
void Surface::RenderOverlay() {
    OverlayState& o = overlay_;
    if (!o.shown || !IsWindow(o.hwnd)) return;
    Image32 image;
    if (!ReadRgb(o.source, image)) return;
    const int width = Width(o.destination), height = Height(o.destination);
    image = ScaleNearest(image, width, height);
    const size_t count = size_t(width) * size_t(height);
    // Both arrays have one entry per destination pixel and are created at the first drawing after
    // UpdateOverlay has reset the state.
    if (o.written.size() != count) {
        o.written.assign(count, 0);
        o.owned.assign(count, false);
    }
    MemoryCanvas* canvas = CanvasFor(width, height);
    if (!canvas) return;
    HDC windowDc = ::GetDC(o.hwnd);
    if (!windowDc) return;
    const POINT origin = ClientOrigin(o.hwnd);
    const int x = o.destination.left - origin.x, y = o.destination.top - origin.y;
    BitBlt(canvas->dc, 0, 0, width, height, windowDc, x, y, SRCCOPY);
    // Say the key is 0xFF00FF. A pixel showing it gets the overlay's 0x102030, which is
    // remembered. Next time the window shows 0x102030, equal to the remembered value, so it is
    // drawn again. If something has painted 0xFFFFFF there, the pixel is left alone until the key
    // appears again.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t shown = canvas->bits[i] & 0xFFFFFF;
        // The overlay shows where the key is painted, and keeps the pixels it showed last time.
        const bool visible = !o.key || InKey(o.key, shown) || (o.owned[i] && shown == o.written[i]);
        o.owned[i] = visible;
        // The canvas still has the window's own colour here, so the final copy puts the same
        // colour back.
        if (!visible) continue;
        canvas->bits[i] = image.pixels[i];
        o.written[i] = image.pixels[i];
    }
    BitBlt(windowDc, x, y, width, height, canvas->dc, 0, 0, SRCCOPY);
    ::ReleaseDC(o.hwnd, windowDc);
}

// Paints the key back where the overlay's pixels are still on the window. It needs the old
// destination, key and arrays, so it must run before overlay_ is replaced.
void Surface::UncoverOverlay() {
    OverlayState& o = overlay_;
    if (!o.shown || !o.key || !IsWindow(o.hwnd) || o.owned.empty()) return;
    const int width = Width(o.destination), height = Height(o.destination);
    MemoryCanvas* canvas = CanvasFor(width, height);
    if (!canvas) return;
    HDC windowDc = ::GetDC(o.hwnd);
    if (!windowDc) return;
    const POINT origin = ClientOrigin(o.hwnd);
    const int x = o.destination.left - origin.x, y = o.destination.top - origin.y;
    BitBlt(canvas->dc, 0, 0, width, height, windowDc, x, y, SRCCOPY);
    // The key may be a range; its low end is painted, so that a later overlay at this place finds
    // a colour matching the key.
    const uint32_t key = o.key->dwColorSpaceLowValue & 0xFFFFFF;
    for (size_t i = 0; i < o.owned.size(); ++i) {
        // Pixels painted over since the last frame belong to the window again.
        if (o.owned[i] && (canvas->bits[i] & 0xFFFFFF) == o.written[i]) canvas->bits[i] = key;
    }
    BitBlt(windowDc, x, y, width, height, canvas->dc, 0, 0, SRCCOPY);
    ::ReleaseDC(o.hwnd, windowDc);
    // The pixels now belong to the window, so a second call repaints none of them.
    o.owned.assign(o.owned.size(), false);
}

}  // namespace detail
}  // namespace platform::gfx::ddraw
