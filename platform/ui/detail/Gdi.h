// GDI objects behind the handles, and the device context's state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/WinGdi.h"
#include "platform/ui/detail/PainterLock.h"
#include "platform/ui/detail/Region.h"
#include "platform/ui/detail/State.h"

namespace platform::ui::gdi {

struct Object {
    virtual ~Object() = default;
    virtual DWORD Type() const = 0;
    bool stock = false;
};

struct Pen final : Object {
    LOGPEN pen{};
    DWORD Type() const override { return OBJ_PEN; }
    int Style() const { return static_cast<int>(pen.lopnStyle & PS_STYLE_MASK); }
};

struct Bitmap;

struct Brush final : Object {
    LOGBRUSH brush{};
    std::shared_ptr<Bitmap> pattern;
    DWORD Type() const override { return OBJ_BRUSH; }
};

struct Font final : Object {
    LOGFONTA font{};
    DWORD Type() const override { return OBJ_FONT; }
};

// Pixels of a bitmap or of a window's backing store. Supported depths: 1 (kept as 32-bit black or white
// pixels), 24 and 32 bits; rows top-down.
struct Surface {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bytesPerPixel = 4;
    bool mono = false;

    bool Valid() const { return bits && width > 0 && height > 0; }
    std::uint8_t* At(int x, int y) const {
        return bits + static_cast<ptrdiff_t>(y) * stride + x * bytesPerPixel;
    }
    // Pixels are 0x00RRGGBB values (B, G, R bytes in memory).
    std::uint32_t Get(int x, int y) const {
        const std::uint8_t* p = At(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    void Set(int x, int y, std::uint32_t v) const {
        std::uint8_t* p = At(x, y);
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        p[2] = (v >> 16) & 0xFF;
        if (bytesPerPixel == 4) p[3] = 0;
    }
};

struct Bitmap final : Object {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // as created: 1, 24 or 32
    std::vector<std::uint8_t> storage;
    std::uint8_t* external = nullptr;  // DIB section bits handed to the caller
    int stride = 0;
    bool bottomUp = false;  // a DIB section whose first row in memory is the bottom one
    DWORD Type() const override { return OBJ_BITMAP; }
    Surface View() {
        std::uint8_t* base = external ? external : storage.data();
        if (bottomUp)
            return Surface{base + static_cast<ptrdiff_t>(height - 1) * stride,
                           width,
                           height,
                           -stride,
                           bitsPerPixel == 24 ? 3 : 4,
                           false};
        return Surface{base, width, height, stride, bitsPerPixel == 24 ? 3 : 4, bitsPerPixel == 1};
    }
};

struct RegionObject final : Object {
    Region region;
    DWORD Type() const override { return OBJ_REGION; }
};

struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap;  // memory DCs
    HGDIOBJ penHandle = nullptr, brushHandle = nullptr, fontHandle = nullptr, bitmapHandle = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    POINT position{0, 0};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    std::optional<Region> userClip;  // device coordinates
};

struct Dc final : Object {
    bool memory = false;
    HWND hwnd = nullptr;
    HWND root = nullptr;                            // window DCs: the top-level window owning the pixels
    std::shared_ptr<detail::BackingStore> backing;  // window DCs
    POINT origin{0, 0};                             // device (0, 0) in surface coordinates
    std::optional<Region> systemClip;               // surface coordinates; none = whole surface
    DcState state;
    std::vector<DcState> saved;
    DWORD Type() const override { return memory ? OBJ_MEMDC : OBJ_DC; }

    Surface Target() const;
    // Logical coordinates to surface coordinates.
    POINT ToSurface(int x, int y) const {
        return POINT{x - state.windowOrg.x + state.viewportOrg.x + origin.x,
                     y - state.windowOrg.y + state.viewportOrg.y + origin.y};
    }
    POINT ToDevice(int x, int y) const {
        return POINT{x - state.windowOrg.x + state.viewportOrg.x,
                     y - state.windowOrg.y + state.viewportOrg.y};
    }
    // Where drawing may land, in surface coordinates.
    Region Clip() const;
    // Every primitive that changed pixels of a window DC says where (surface coordinates, already
    // clipped), so the display shows them at its next pump even while the DC is still held.
    void Touched(const RECT& area) const;
};

// Held by a drawing call for as long as it reads or writes a window DC's pixels (a memory DC's are its own):
// the screen is shown those pixels under the same lock (PainterLock.h).
class PixelsGuard {
  public:
    explicit PixelsGuard(const Dc& dc) : m_held(!dc.memory && dc.backing) {
        if (m_held) detail::Painters().lock();
    }
    ~PixelsGuard() {
        if (m_held) detail::Painters().unlock();
    }
    PixelsGuard(const PixelsGuard&) = delete;
    PixelsGuard& operator=(const PixelsGuard&) = delete;

  private:
    bool m_held;
};

HGDIOBJ Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle) {
    return std::dynamic_pointer_cast<T>(Lookup(handle));
}
std::shared_ptr<Dc> LookupDc(HDC hdc);
// Drops a handle (stock objects stay); false when it names nothing.
bool Unregister(HGDIOBJ handle);

// Makes a DC that draws into a window's pixels (clip in root coordinates), registered under a new handle.
HDC MakeWindowDc(HWND hwnd, HWND root, std::shared_ptr<detail::BackingStore> backing, POINT origin,
                 Region clip);

inline std::uint32_t ColorToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF PixelToColor(std::uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

}  // namespace platform::ui::gdi
