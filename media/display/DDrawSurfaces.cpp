// The surface-backed image blocks, the surface blits and the services they install into the image blocks.
#include <cstring>

#include "core/services/CpuLevel.h"
#include "core/services/MyError.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockConvert.h"
#include "media/image/kernels/Yuy2Kernels.h"

namespace {

// The pointer is borrowed: no reference is added, so callers must not release it. A null block or
// one that is neither surface class gives null, which callers have to test.
IDirectDrawSurface* SurfaceOf(CImgBlock* block) {
    if (auto* rgb = dynamic_cast<CDIBSurface*>(block)) return rgb->surface;
    if (auto* yuv = dynamic_cast<CYUY2Surface*>(block)) return yuv->surface;
    return nullptr;
}

// Restores a lost surface: 0 when it was not lost, 1 when restored; throws when it cannot be.
int RestoreLost(IDirectDrawSurface* surface) {
    // A null surface counts as not lost, so callers may pass SurfaceOf's result before testing it.
    // Restoring brings back the memory, not the picture, which must be drawn again.
    if (!surface || surface->IsLost() != DDERR_SURFACELOST) return 0;
    if (FAILED(surface->Restore())) throw EMyDDrawError();
    return 1;
}

bool ConvertYv12(const uint8_t* pixels, LONG pitch, int width, int height, uint8_t* destination) {
    // The low bit of the OR is set when either size is odd: 5 x 4 gives 5 and is refused. The
    // halved chroma sizes below are therefore exact.
    if ((width | height) & 1) return false;
    CYUV planes(width, height, kFormatYuv420);
    if (!planes.buffer) return false;
    // The planes follow each other as Y, V, U, with chroma rows at half the pitch. With pitch 64
    // and height 48, V starts at byte 3072 and U at 3072 + 32 * 24 = 3840.
    const LONG chromaPitch = pitch / 2;
    const uint8_t* v = pixels + ptrdiff_t(pitch) * height;
    const uint8_t* u = v + ptrdiff_t(chromaPitch) * ((height + 1) / 2);
    // Copied row by row because the surface's pitch and the plane's own pitch may differ.
    for (int row = 0; row < height; ++row)
        std::memcpy(planes.yPlane + ptrdiff_t(row) * planes.yPitch, pixels + ptrdiff_t(row) * pitch,
                    size_t(width));
    for (int row = 0; row < height / 2; ++row) {
        std::memcpy(planes.uPlane + ptrdiff_t(row) * planes.uPitch, u + ptrdiff_t(row) * chromaPitch,
                    size_t(width / 2));
        std::memcpy(planes.vPlane + ptrdiff_t(row) * planes.vPitch, v + ptrdiff_t(row) * chromaPitch,
                    size_t(width / 2));
    }
    // Height comes before width in this call. The block is laid over the caller's buffer, so the
    // conversion writes its result straight there.
    auto target = CDIB::CreateOnPixels(height, width, destination);
    return ConvertYuvToRgb(target.get(), &planes, CachedCpuSimdLevel(), YuvRange::Video) == 1;
}

DDSURFACEDESC DescribeSurface(IDirectDrawSurface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    surface->GetSurfaceDesc(&desc);
    return desc;
}

}  // namespace

bool ConvertVideoSurface(DWORD fourCC, const uint8_t* pixels, LONG pitch, int width, int height,
                         uint8_t* destination) {
    if (fourCC == kFourCCYv12) return ConvertYv12(pixels, pitch, width, height, destination);
    // An unknown format returns false with the destination untouched.
    if (fourCC != kFourCCYuy2) return false;
    for (int row = 0; row < height; ++row) {
        // The source advances by its pitch, but destination rows are packed at four bytes per
        // pixel: at width 320, row 2 starts at byte 2560.
        ConvertYuy2RowToRgb(pixels + ptrdiff_t(row) * pitch, width, destination + ptrdiff_t(row) * width * 4,
                            4);
    }
    return true;
}

std::unique_ptr<CImgBlock> CreateDisplaySurfaceBlock(CDDrawDisplay* display, int bitsPerPixel, int width,
                                                     int height) {
    return display->CreateSurface(bitsPerPixel, width, height, false, kBlockDibSurface);
}

// The caller sets dwSize itself. For an unlisted depth only the bit count is written, and flags
// and masks keep their earlier values.
void MakeDDPixelFormat(DDPIXELFORMAT* format, int bitsPerPixel) {
    if (!format) return;
    format->dwRGBBitCount = DWORD(bitsPerPixel);
    switch (bitsPerPixel) {
        case 1:
            format->dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED1;
            break;
        case 2:
            format->dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED2;
            break;
        case 4:
            format->dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED4;
            break;
        case 8:
            format->dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
            break;
        case 16:
            // Five bits of red, six of green and five of blue, from the top bit down.
            format->dwFlags = DDPF_RGB;
            format->dwRBitMask = 0xF800;
            format->dwGBitMask = 0x07E0;
            format->dwBBitMask = 0x001F;
            break;
        case 24:
        case 32:
            format->dwFlags = DDPF_RGB;
            format->dwRBitMask = 0xFF0000;
            format->dwGBitMask = 0xFF00;
            format->dwBBitMask = 0xFF;
            break;
        default:
            return;
    }
    format->dwRGBAlphaBitMask = 0;
}

std::unique_ptr<CDIBSurface> CreateOffscreenSurface(int width, int height, int bitsPerPixel,
                                                    IDirectDraw* directDraw) {
    if (!directDraw) return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // The nested pixel format carries its own size field, which DirectDraw checks separately from
    // the outer one.
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    MakeDDPixelFormat(&desc.ddpfPixelFormat, bitsPerPixel);
    IDirectDrawSurface* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr)) || !surface) return nullptr;
    return std::make_unique<CDIBSurface>(surface);
}

// ---- CDIBSurface ----

CDIBSurface::CDIBSurface(IDirectDrawSurface* ddSurface) : CDIB(NoBuffer{}), surface(ddSurface) {
    kind = kBlockDibSurface;
    ownsPixels = 1;
    // A null surface is accepted here, so the methods below test for it before use.
    if (!surface) return;
    const DDSURFACEDESC desc = DescribeSurface(surface);
    width = int(desc.dwWidth);
    height = int(desc.dwHeight);
    bitsPerPixel = int(desc.ddpfPixelFormat.dwRGBBitCount);
    stride = int(desc.lPitch);
    // Rounded up to a multiple of four: 101 pixels at 24 bits take 303 bytes, giving 304. The
    // stride is the driver's pitch and can be larger.
    rowBytes = (width * bitsPerPixel / 8 + 3) & ~3;
    size = height * int(desc.lPitch);
}

CDIBSurface::~CDIBSurface() {
    // Text drawing must end first, because its DC belongs to the surface released next.
    EndText();
    if (surface) surface->Release();
}

HRESULT CDIBSurface::Lock(uint8_t** out) {
    if (!surface || !out) return E_FAIL;
    // A lost surface cannot be locked. If restoring fails, this throws instead of returning
    // E_FAIL.
    RestoreSurfaceIfLost();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return E_FAIL;
    *out = static_cast<uint8_t*>(desc.lpSurface);
    return S_OK;
}

HRESULT CDIBSurface::Unlock() {
    if (!surface) return S_FALSE;
    return surface->Unlock(nullptr);
}

void CDIBSurface::Clear() {
    uint8_t* bits = nullptr;
    if (Lock(&bits) != S_OK) return;
    // Steps by stride but clears only rowBytes, leaving any further pitch padding alone.
    for (int row = 0; row < height; ++row)
        std::memset(bits + ptrdiff_t(row) * stride, 0, size_t(rowBytes));
    Unlock();
}

HDC CDIBSurface::GetDC() {
    HDC hdc = nullptr;
    if (!surface || FAILED(surface->GetDC(&hdc))) return nullptr;
    return hdc;
}

void CDIBSurface::ReleaseDC(HDC hdc) {
    if (surface && hdc) surface->ReleaseDC(hdc);
}

bool CDIBSurface::BeginText(COLORREF textColor, const LOGFONTA* font) {
    RestoreSurfaceIfLost();
    // The DC stays open between calls, so a second call only changes font or colour. DirectDraw
    // keeps the surface locked meanwhile, so EndText must come before any Lock or blit.
    if (!textDC) {
        HDC hdc = GetDC();
        if (!hdc) return false;
        textDC = std::make_unique<TextFontRecord>();
        textDC->dc = hdc;
    }
    // False can still leave the DC open, for instance with a null font on the first call, so
    // EndText is needed then too.
    return SetTextFont(textDC.get(), textColor, font);
}

void CDIBSurface::EndText() {
    if (!textDC) return;
    // The old font goes back while the DC is still valid; only then is the DC released.
    RestoreTextFont(textDC.get());
    ReleaseDC(textDC->dc);
    textDC.reset();
}

int CDIBSurface::RestoreSurfaceIfLost() {
    return RestoreLost(surface);
}

// ---- CYUY2Surface ----

CYUY2Surface::CYUY2Surface(IDirectDrawSurface* ddSurface) : surface(ddSurface) {
    // Throwing here lets the other methods use the surface without a null test.
    if (!surface) throw EMyNULLPointerError();
    const DDSURFACEDESC desc = DescribeSurface(surface);
    width = int(desc.dwWidth);
    height = int(desc.dwHeight);
    rowBytes = width * 2;
    stride = int(desc.lPitch);
    bitsPerPixel = int(desc.ddpfPixelFormat.dwRGBBitCount);
    // Counts pixel bytes without pitch padding, unlike CDIBSurface: 640 x 480 gives 614400.
    size = width * 2 * height;
    if (desc.ddsCaps.dwCaps & DDSCAPS_OVERLAY) {
        // The four-character code means something only when DDPF_FOURCC is set, so the flag is
        // tested first.
        const bool yv12 =
            (desc.ddpfPixelFormat.dwFlags & DDPF_FOURCC) && desc.ddpfPixelFormat.dwFourCC == kFourCCYv12;
        kind = yv12 ? kBlockYv12Overlay : kBlockYuy2Overlay;
    } else {
        kind = kBlockYuy2Offscreen;
    }
}

CYUY2Surface::~CYUY2Surface() {
    surface->Release();
}

HRESULT CYUY2Surface::Lock(uint8_t** out) {
    if (!out) return E_FAIL;
    RestoreSurfaceIfLost();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return E_FAIL;
    *out = static_cast<uint8_t*>(desc.lpSurface);
    return S_OK;
}

HRESULT CYUY2Surface::Unlock() {
    return FAILED(surface->Unlock(nullptr)) ? E_FAIL : S_OK;
}

void CYUY2Surface::Clear() {
    // Filled by a blit, without Lock, so failure throws, where CDIBSurface::Clear just returns.
    ColorFillSurface(this, nullptr, 0);
}

int CYUY2Surface::RestoreSurfaceIfLost() {
    return RestoreLost(surface);
}

// ---- surface operations ----

void ColorFillSurface(CImgBlock* surfaceBlock, const RECT* rect, DWORD rawValue) {
    // No restore is attempted here: a lost surface makes the fill fail and throw.
    IDirectDrawSurface* surface = SurfaceOf(surfaceBlock);
    if (!surface) throw EMyDDrawError();
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = rawValue;
    RECT area = rect ? *rect : RECT{0, 0, surfaceBlock->width, surfaceBlock->height};
    if (FAILED(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx)))
        throw EMyDDrawError();
}

void BltSurface(const RECT* destinationRect, CImgBlock* destination, CImgBlock* source,
                const RECT* sourceRect) {
    IDirectDrawSurface* to = SurfaceOf(destination);
    IDirectDrawSurface* from = SurfaceOf(source);
    // Only the destination is restored; a lost source makes the blit fail quietly.
    RestoreLost(to);
    if (!to || !from) return;
    // Rectangles past the right or bottom edge are dropped, not clipped: on a 640-wide block,
    // right = 640 passes and 641 draws nothing.
    if (destinationRect &&
        (destinationRect->right > destination->width || destinationRect->bottom > destination->height))
        return;
    if (sourceRect && (sourceRect->right > source->width || sourceRect->bottom > source->height)) return;
    // Blt takes non-const rectangles, hence the copies. A null one means the whole surface, and
    // differing sizes stretch the picture.
    RECT toRect{}, fromRect{};
    if (destinationRect) toRect = *destinationRect;
    if (sourceRect) fromRect = *sourceRect;
    // A failed blit (a busy surface among them) leaves the destination as it was.
    to->Blt(destinationRect ? &toRect : nullptr, from, sourceRect ? &fromRect : nullptr, DDBLT_WAIT, nullptr);
}

void BltYuvSurface(CImgBlock* destination, CImgBlock* source) {
    IDirectDrawSurface* to = SurfaceOf(destination);
    IDirectDrawSurface* from = SurfaceOf(source);
    RestoreLost(to);
    if (!to || !from) return;
    // Covers the whole destination with the whole source; a failure is not reported.
    to->Blt(nullptr, from, nullptr, DDBLT_WAIT, nullptr);
}
