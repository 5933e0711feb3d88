// The display object: creates surfaces and clippers; the screen is the window layer's screen.
#include <atomic>
#include <new>

#include "platform/gfx/ddraw/DDraw.h"
#include "platform/gfx/ddraw/detail/Surface.h"

namespace platform::gfx::ddraw::detail {
namespace {

// At this limit of 32768 a row of 4-byte pixels takes 131072 bytes, so the casts to int and the
// row size worked out in CreateSurface cannot overflow.
constexpr int kMaxSurfaceSide = 1 << 15;

// Keeps no list of what it creates; its only state is the converter, which it hands to each
// surface, and its own reference count.
class DirectDraw final : public IDirectDraw {
  public:
    explicit DirectDraw(FourCCConverter converter) : converter_(converter) {}

    ULONG AddRef() override { return ++refs_; }
    // The count is kept in a local because refs_ is gone after the delete. The decrement is
    // atomic, so just one of several releasing threads sees zero.
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // Checks its arguments and stores nothing; a null window is accepted.
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
        // Only the windowed level exists: programs share the screen with other windows.
        if (flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) return DDERR_UNSUPPORTED;
        if (hwnd && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
        return DD_OK;
    }

    // Checks the description, gathers it into a SurfaceShape and builds the surface from that. The
    // result pointer is cleared first, so a failure after that point leaves it null.
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) override {
        if (!desc || !out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        SurfaceShape shape;
        shape.converter = converter_;
        shape.caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
        // For the primary surface, any size, format or memory in the description is ignored; the
        // screen supplies them.
        if (shape.caps & DDSCAPS_PRIMARYSURFACE) {
            shape.primary = true;
            shape.width = GetSystemMetrics(SM_CXSCREEN);
            shape.height = GetSystemMetrics(SM_CYSCREEN);
            shape.format = ScreenPixelFormat();
        } else {
            // Compares against both bits, as a plain non-zero test would let a description with
            // only one of the sides through.
            if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
                return DDERR_INVALIDPARAMS;
            // The fields are unsigned, so a negative size stored by a caller arrives as a huge
            // number and fails here, before the casts to int.
            if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSurfaceSide ||
                desc->dwHeight > kMaxSurfaceSide)
                return DDERR_INVALIDPARAMS;
            shape.width = int(desc->dwWidth);
            shape.height = int(desc->dwHeight);
            shape.format = (desc->dwFlags & DDSD_PIXELFORMAT) ? desc->ddpfPixelFormat : ScreenPixelFormat();
            shape.format.dwSize = sizeof(DDPIXELFORMAT);
            const Layout layout = LayoutOf(shape.format);
            if (layout == Layout::Unknown) return DDERR_INVALIDPIXELFORMAT;
            // YUY2 packs two pixels into four bytes with shared colour, so an odd width would end
            // in half a pair.
            if (layout == Layout::Yuy2 && (shape.width & 1)) return DDERR_INVALIDPARAMS;
            if (desc->dwFlags & DDSD_LPSURFACE) {
                // The least pitch that holds a row: 100 pixels of Rgb24 need 300 bytes. Pitches
                // are signed, so a negative one, as for a bottom-up image, is refused too.
                const LONG minimum = LONG(shape.width * BytesPerPixel(layout));
                if (!desc->lpSurface || !(desc->dwFlags & DDSD_PITCH) || desc->lPitch < minimum ||
                    layout == Layout::Yv12)
                    return DDERR_INVALIDPARAMS;
                shape.clientMemory = static_cast<uint8_t*>(desc->lpSurface);
                shape.clientPitch = desc->lPitch;
            }
        }
        try {
            auto* surface = new Surface(shape);
            // Carries over the colour keys whose DDSD flag is set: DDSD_CKSRCBLT, for one, makes
            // ddckCKSrcBlt the DDCKEY_SRCBLT key. Fields without their flag are not read.
            for (DWORD key : {DDCKEY_SRCBLT, DDCKEY_DESTBLT, DDCKEY_SRCOVERLAY, DDCKEY_DESTOVERLAY}) {
                const DWORD flag = key == DDCKEY_SRCBLT       ? DDSD_CKSRCBLT
                                   : key == DDCKEY_DESTBLT    ? DDSD_CKDESTBLT
                                   : key == DDCKEY_SRCOVERLAY ? DDSD_CKSRCOVERLAY
                                                              : DDSD_CKDESTOVERLAY;
                if (!(desc->dwFlags & flag)) continue;
                DDCOLORKEY value = key == DDCKEY_SRCBLT       ? desc->ddckCKSrcBlt
                                   : key == DDCKEY_DESTBLT    ? desc->ddckCKDestBlt
                                   : key == DDCKEY_SRCOVERLAY ? desc->ddckCKSrcOverlay
                                                              : desc->ddckCKDestOverlay;
                surface->SetColorKey(key, &value);
            }
            *out = surface;
        } catch (const std::bad_alloc&) {
            // The result pointer is still null here, because it is set only after the surface is
            // complete.
            return DDERR_OUTOFMEMORY;
        }
        return DD_OK;
    }

    HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, void*) override {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = new Clipper;
        return DD_OK;
    }

    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override {
        // Either pointer may be null and is then skipped; both structures get the same answer.
        for (DDCAPS* caps : {driverCaps, emulationCaps}) {
            if (!caps) continue;
            *caps = DDCAPS{};
            caps->dwSize = sizeof(DDCAPS);
            caps->dwCaps =
                DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTFOURCC | DDCAPS_COLORKEY | DDCAPS_OVERLAY;
        }
        return DD_OK;
    }

    HRESULT GetDisplayMode(DDSURFACEDESC* desc) override {
        if (!desc) return DDERR_INVALIDPARAMS;
        *desc = DDSURFACEDESC{};
        desc->dwSize = sizeof(DDSURFACEDESC);
        desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = DWORD(GetSystemMetrics(SM_CXSCREEN));
        desc->dwHeight = DWORD(GetSystemMetrics(SM_CYSCREEN));
        // Four bytes per pixel match the 32 bits of ScreenPixelFormat; a screen 1920 wide gives
        // 7680.
        desc->lPitch = LONG(desc->dwWidth * 4);
        desc->ddpfPixelFormat = ScreenPixelFormat();
        return DD_OK;
    }

    // Presentation goes into window pixels that the screen shows whole: there is no tearing to wait out.
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return DD_OK; }

  private:
    const FourCCConverter converter_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace
}  // namespace platform::gfx::ddraw::detail

// Objects made this way have no converter. A null result pointer is tolerated here and refused by
// CreateDirectDraw.
HRESULT DirectDrawCreate(void* guid, IDirectDraw** directDraw, void*) {
    if (guid) {
        if (directDraw) *directDraw = nullptr;
        return DDERR_INVALIDPARAMS;
    }
    return platform::gfx::ddraw::CreateDirectDraw(directDraw, nullptr);
}

namespace platform::gfx::ddraw {

HRESULT CreateDirectDraw(IDirectDraw** directDraw, FourCCConverter converter) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = new detail::DirectDraw(converter);
    return DD_OK;
}

}  // namespace platform::gfx::ddraw
