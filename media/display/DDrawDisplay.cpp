/*
 * Puts picture blocks on a window through DirectDraw, and copies parts of the screen back into
 * surfaces. Present restores the primary surface if it was lost, then picks a path by the block's
 * kind: a blit of plain rows, a blit or GDI stretch of an RGB surface, a video blit, or an
 * overlay. These paths share the primary with its clipper, the screen's pixel format and depth,
 * and one scratch surface for stretching, so a change of display mode must refresh them together.
 * The screen grabber keeps its own DirectDraw object and primary, and must be opened before it can
 * grab.
 */
#include "media/display/DDrawDisplay.h"

#include "core/services/DebugTrace.h"
#include "core/services/MyError.h"
#include "media/image/BlockBlit.h"

namespace {

// A scratch surface within this many pixels of the wanted size is reused.
constexpr int kScratchSlack = 40;

// The primary surface covers the whole screen, so client coordinates must be translated before
// each blit or overlay call that targets it.
POINT ToScreen(HWND hwnd, int x, int y) {
    POINT point{x, y};
    ClientToScreen(hwnd, &point);
    return point;
}

// The pointer is borrowed: no reference is added, so callers must not release it and the block
// must outlive its use. A null block, or one of another class, gives null.
IDirectDrawSurface* SurfaceOf(CImgBlock* block) {
    if (auto* rgb = dynamic_cast<CDIBSurface*>(block)) return rgb->surface;
    if (auto* yuv = dynamic_cast<CYUY2Surface*>(block)) return yuv->surface;
    return nullptr;
}

// Clearing the pointer makes a second call harmless, which lets the constructor's cleanup, the
// destructor and RestoreIfLost share the release code.
template <class T>
void ReleaseInto(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

CDDrawDisplay::CDDrawDisplay(HWND window) : hwnd(window) {
    // Video surfaces shown on the window are converted with the program's own kernels.
    if (FAILED(platform::gfx::ddraw::CreateDirectDraw(&directDraw, &ConvertVideoSurface)) || !directDraw)
        throw EMyDDrawError();
    try {
        if (FAILED(directDraw->SetCooperativeLevel(hwnd, DDSCL_NORMAL))) throw EMyDDrawError();
        CreatePrimary();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so what was already
        // created is released here before the error goes on.
        ReleasePrimary();
        ReleaseInto(directDraw);
        throw;
    }
}

CDDrawDisplay::~CDDrawDisplay() {
    // The scratch surface goes first because it was made by directDraw; left to the member's own
    // destruction, it would be released only after the object that created it.
    scratch.reset();
    ReleasePrimary();
    ReleaseInto(directDraw);
}

void CDDrawDisplay::ReleasePrimary() {
    ReleaseInto(clipper);
    ReleaseInto(primary);
}

void CDDrawDisplay::CreatePrimary() {
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    if (SUCCEEDED(directDraw->GetCaps(&caps, nullptr))) driverCaps = caps.dwCaps;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr)) || !primary) throw EMyDDrawError();
    ReadPixelFormat();
    // Without a clipper the display goes on; the primary then takes no blits.
    if (SUCCEEDED(directDraw->CreateClipper(0, &clipper, nullptr)) && clipper) {
        clipper->SetHWnd(0, hwnd);
        primary->SetClipper(clipper);
    }
}

void CDDrawDisplay::ReadPixelFormat() {
    // DirectDraw checks dwSize, so it is set again after the structure is cleared. CreateSurface
    // and DrawBlockToPrimary copy this format, and screenDepth decides whether a block needs
    // conversion.
    screenFormat = DDPIXELFORMAT{};
    screenFormat.dwSize = sizeof screenFormat;
    primary->GetPixelFormat(&screenFormat);
    screenDepth = int(screenFormat.dwRGBBitCount);
    screenWidth = GetSystemMetrics(SM_CXSCREEN);
    screenHeight = GetSystemMetrics(SM_CYSCREEN);
}

void CDDrawDisplay::RestoreIfLost() {
    // The primary is null here when an earlier CreatePrimary threw after ReleasePrimary; each
    // later call tries again, and throws again while it fails.
    if (!primary) {
        CreatePrimary();
        scratch.reset();
        return;
    }
    if (primary->IsLost() != DDERR_SURFACELOST) return;
    // Restore fails when the display mode has changed since the surface was made, so the primary
    // is then built anew. Both branches end with the format read again.
    if (SUCCEEDED(primary->Restore())) {
        ReadPixelFormat();
    } else {
        ReleasePrimary();
        CreatePrimary();
    }
    // The scratch surface may be lost as well, or have the old depth; BltToWindow makes a new one
    // when it next stretches.
    scratch.reset();
}

// Returns null when the driver refuses the surface, so callers must check; nothing is thrown. For
// the two YUY2 kinds, bitsPerPixel and systemMemory have no effect.
std::unique_ptr<CImgBlock> CDDrawDisplay::CreateSurface(int bitsPerPixel, int width, int height,
                                                        bool systemMemory, int kind) {
    if (bitsPerPixel <= 0) bitsPerPixel = screenDepth;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    const bool video = kind == kBlockYuy2Offscreen || kind == kBlockYuy2Overlay;
    if (kind == kBlockYuy2Offscreen) {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    } else if (kind == kBlockYuy2Overlay) {
        desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
    } else {
        desc.ddsCaps.dwCaps =
            systemMemory ? (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) : DDSCAPS_OFFSCREENPLAIN;
    }
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    if (video) {
        desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        desc.ddpfPixelFormat.dwFourCC = kFourCCYuy2;
        // YUY2 packs two pixels into four bytes, hence 16 bits per pixel.
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
    } else if (bitsPerPixel == screenDepth) {
        // At the screen's depth the exact screen format is copied, channel masks included, because
        // BltToWindow compares only the depth before it blits straight to the primary.
        desc.ddpfPixelFormat = screenFormat;
    } else {
        MakeDDPixelFormat(&desc.ddpfPixelFormat, bitsPerPixel);
    }
    IDirectDrawSurface* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr)) || !surface) return nullptr;
    if (video) {
        auto block = std::make_unique<CYUY2Surface>(surface);
        // Both YUY2 kinds share one class, so the kind must be recorded for Present to choose
        // between the blit and the overlay.
        block->kind = kind;
        return block;
    }
    return std::make_unique<CDIBSurface>(surface);
}

void CDDrawDisplay::Present(CImgBlock* block, int x, int y, int width, int height) {
    if (!block) return;
    RestoreIfLost();
    switch (block->kind) {
        // A plain block is drawn at its own size; width and height are not used on this path.
        case kBlockDib:
            DrawBlockToPrimary(x, y, block);
            break;
        case kBlockDibSurface:
            BltToWindow(block, x, y, nullptr, width, height);
            break;
        case kBlockYuy2Offscreen:
            BltYuy2ToWindow(block, x, y, width, height);
            break;
        case kBlockYuy2Overlay:
        case kBlockYv12Overlay:
            ShowOverlay(block, x, y, width, height);
            break;
        default:
            break;  // planar YUV is converted by the caller first
    }
}

void CDDrawDisplay::PresentFitted(CImgBlock* block, int x, int y, int boxWidth, int boxHeight,
                                  int pictureWidth, int pictureHeight, RECT* fitted) {
    if (!block) return;
    if (boxWidth == 0) boxWidth = block->width;
    if (boxHeight == 0) boxHeight = block->height;
    // One missing picture dimension replaces both, so the proportions never mix the caller's
    // numbers with the block's.
    if (pictureWidth == 0 || pictureHeight == 0) {
        pictureWidth = block->width;
        pictureHeight = block->height;
    }
    RECT rect{};
    FitToBox(boxHeight, boxWidth, pictureWidth, pictureHeight, &rect);
    Present(block, x + rect.left, y + rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // The rectangle handed back is the one FitToBox gave, without x and y added. It stays
    // unwritten when the block is null.
    if (fitted) *fitted = rect;
}

void CDDrawDisplay::BltToWindow(CImgBlock* surfaceBlock, int x, int y, const RECT* sourceRect, int width,
                                int height) {
    IDirectDrawSurface* surface = SurfaceOf(surfaceBlock);
    if (!surface) return;
    const int sourceWidth = sourceRect ? sourceRect->right - sourceRect->left : surfaceBlock->width;
    const int sourceHeight = sourceRect ? sourceRect->bottom - sourceRect->top : surfaceBlock->height;
    if (width < 1) width = sourceWidth;
    if (height < 1) height = sourceHeight;
    // A DirectDraw blit does not convert between RGB depths, so GDI does the conversion and the
    // stretch together. It draws through the window's DC, which is why this destination stays in
    // client coordinates.
    if (surfaceBlock->bitsPerPixel != screenDepth) {
        const RECT destination{x, y, x + width, y + height};
        GdiStretchBlt(surfaceBlock, &destination, sourceRect);
        return;
    }
    RestoreIfLost();
    RECT source{};
    const RECT* from = sourceRect;
    if (width != sourceWidth || height != sourceHeight) {
        // The scratch is made 40 pixels larger each way and reused while it is neither too small
        // nor too large. One made for 300x200 is 340x240 and serves widths 300 to 340 and heights
        // 200 to 240, so dragging a window edge does not allocate at each step.
        const bool fits = scratch && scratch->width >= width && scratch->height >= height &&
                          scratch->width <= width + kScratchSlack &&
                          scratch->height <= height + kScratchSlack;
        if (!fits) {
            // The old scratch is freed before the new one is requested, so the two never take up
            // memory together.
            scratch.reset();
            scratch = CreateOffscreenSurface(width + kScratchSlack, height + kScratchSlack, screenDepth,
                                             directDraw);
            if (!scratch) return;
        }
        source = RECT{0, 0, width, height};
        // The stretch happens off screen; the primary then gets a plain copy of the same size,
        // which keeps the visible step short.
        BltSurface(&source, scratch.get(), surfaceBlock, sourceRect);
        surface = scratch->surface;
        from = &source;
    }
    const POINT at = ToScreen(hwnd, x, y);
    RECT destination{at.x, at.y, at.x + width, at.y + height};
    if (primary->IsLost() == DDERR_SURFACELOST) primary->Restore();
    // Returns as the vertical blank ends, so the copy starts near the top of a new frame, which
    // lessens tearing.
    directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr);
    // Blt takes a non-const rectangle, so it gets a copy and the caller's sourceRect stays
    // untouched.
    RECT fromCopy{};
    if (from) fromCopy = *from;
    const HRESULT hr = primary->Blt(&destination, surface, from ? &fromCopy : nullptr, DDBLT_WAIT, nullptr);
    // A failed blit is only traced on this path, whereas the plain, YUY2 and overlay paths throw.
    if (FAILED(hr)) DebugTrace(0, "DDraw Error: %x\n", unsigned(hr));
}

void CDDrawDisplay::DrawBlockToPrimary(int x, int y, CImgBlock* block) {
    if (!block) return;
    const POINT at = ToScreen(hwnd, x, y);
    directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr);
    // Owns the converted copy until the function ends; the lock and the temporary surface below
    // both use its memory, so it must be declared before them.
    std::unique_ptr<CDIB> converted;
    CImgBlock* source = block;
    if (block->bitsPerPixel != screenDepth) {
        converted = CreateConvertedBlock(screenDepth, block);
        if (!converted) throw EMyDDrawError();
        source = converted.get();
    }
    BlockLock lock(source);
    if (!lock) throw EMyDDrawError();
    // The block's rows go onto the primary through its clipper, so nothing lands outside the visible part
    // of the window (the screen's memory is never written directly).
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
    desc.dwWidth = DWORD(source->width);
    desc.dwHeight = DWORD(source->height);
    desc.lPitch = source->stride;
    // The surface is laid over the locked pixels and no rows are copied into it, so the lock must
    // last until rows is released.
    desc.lpSurface = lock.pixels();
    desc.ddpfPixelFormat = screenFormat;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* rows = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &rows, nullptr)) || !rows) throw EMyDDrawError();
    RECT destination{at.x, at.y, at.x + source->width, at.y + source->height};
    const HRESULT hr = primary->Blt(&destination, rows, nullptr, DDBLT_WAIT, nullptr);
    // Released before the result is checked, so that the throw does not leak the surface.
    rows->Release();
    if (FAILED(hr)) throw EMyDDrawError();
}

void CDDrawDisplay::BltYuy2ToWindow(CImgBlock* surfaceBlock, int x, int y, int width, int height) {
    IDirectDrawSurface* surface = SurfaceOf(surfaceBlock);
    if (!surface) return;
    RestoreIfLost();
    if (width < 1) width = surfaceBlock->width;
    if (height < 1) height = surfaceBlock->height;
    const POINT at = ToScreen(hwnd, x, y);
    RECT destination{at.x, at.y, at.x + width, at.y + height};
    // A video surface that cannot be restored ends the draw quietly; only a failed blit throws.
    if (surface->IsLost() == DDERR_SURFACELOST && FAILED(surface->Restore())) return;
    directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr);
    // This one blit both stretches and converts the video to the screen's format, so no scratch
    // surface is needed.
    if (FAILED(primary->Blt(&destination, surface, nullptr, DDBLT_WAIT, nullptr))) throw EMyDDrawError();
}

void CDDrawDisplay::ShowOverlay(CImgBlock* overlayBlock, int x, int y, int width, int height) {
    IDirectDrawSurface* surface = SurfaceOf(overlayBlock);
    if (!surface) return;
    const POINT at = ToScreen(hwnd, x, y);
    RECT destination{at.x, at.y, at.x + width, at.y + height};
    bool cut = false;
    if (destination.right > screenWidth) {
        destination.right = screenWidth;
        cut = true;
    }
    if (destination.bottom > screenHeight) {
        destination.bottom = screenHeight;
        cut = true;
    }
    // With a screen 1024 wide and a destination from 900 to 1100, right becomes 1024 and the
    // source is 124 wide. When nothing was cut, null is passed below and the whole surface fills
    // the destination.
    RECT source{0, 0, destination.right - destination.left, destination.bottom - destination.top};
    if (primary->IsLost() == DDERR_SURFACELOST) primary->Restore();
    if (surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
    directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr);
    DDOVERLAYFX fx{};
    fx.dwSize = sizeof fx;
    // Low and high are equal, so exactly one colour is the key. The overlay shows only where the
    // primary holds that colour, which PaintColorKey puts on the window.
    fx.dckDestColorkey = DDCOLORKEY{kOverlayKeyValue, kOverlayKeyValue};
    const HRESULT hr = surface->UpdateOverlay(cut ? &source : nullptr, primary, &destination,
                                              DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE | DDOVER_DDFX, &fx);
    if (FAILED(hr)) throw EMyDDrawError();
}

void CDDrawDisplay::PaintColorKey() {
    HDC hdc = ::GetDC(hwnd);
    if (!hdc) return;
    // Rectangle draws its outline with the pen and its inside with the brush; both need the key
    // colour, or a border would stay visible around the overlay.
    HPEN pen = CreatePen(PS_SOLID, 1, kOverlayKeyColor);
    HBRUSH brush = CreateSolidBrush(kOverlayKeyColor);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    RECT client{};
    GetClientRect(hwnd, &client);
    Rectangle(hdc, client.left, client.top, client.right, client.bottom);
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected into a DC.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    ::ReleaseDC(hwnd, hdc);
}

void CDDrawDisplay::GdiStretchBlt(CImgBlock* surfaceBlock, const RECT* destinationRect,
                                  const RECT* sourceRect) {
    IDirectDrawSurface* surface = SurfaceOf(surfaceBlock);
    HDC windowDc = ::GetDC(hwnd);
    HDC surfaceDc = nullptr;
    if (surface && FAILED(surface->GetDC(&surfaceDc))) surfaceDc = nullptr;
    if (windowDc && surfaceDc) {
        const RECT source = sourceRect ? *sourceRect : RECT{0, 0, surfaceBlock->width, surfaceBlock->height};
        // Without a destination, the picture is drawn at the source's own size and position.
        const RECT destination = destinationRect ? *destinationRect : source;
        StretchBlt(windowDc, destination.left, destination.top, destination.right - destination.left,
                   destination.bottom - destination.top, surfaceDc, source.left, source.top,
                   source.right - source.left, source.bottom - source.top, SRCCOPY);
    }
    // The surface cannot be blitted while its DC is out, so the DC is returned even when the
    // window's DC was not obtained and nothing was drawn.
    if (surfaceDc) surface->ReleaseDC(surfaceDc);
    if (windowDc) ::ReleaseDC(hwnd, windowDc);
}

// ---- CScreenGrabber ----

CScreenGrabber::~CScreenGrabber() {
    ReleaseInto(primary);
    ReleaseInto(directDraw);
}

// Reports no failure itself: without a primary, GrabRect returns null. The size and depth read at
// the end serve as the default area and the format of each grab.
void CScreenGrabber::Open() {
    if (FAILED(DirectDrawCreate(nullptr, &directDraw, nullptr)) || !directDraw) return;
    if (FAILED(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr)) || !primary) return;
    DDSURFACEDESC shape{};
    shape.dwSize = sizeof shape;
    if (FAILED(primary->GetSurfaceDesc(&shape))) return;
    width = int(shape.dwWidth);
    height = int(shape.dwHeight);
    bitsPerPixel = int(shape.ddpfPixelFormat.dwRGBBitCount);
}

// The rectangle is in screen coordinates, with right and bottom exclusive; an empty or reversed
// one gives null. The result is exactly as large as the area, so the null destination below means
// the whole surface.
std::unique_ptr<CDIBSurface> CScreenGrabber::GrabRect(const RECT* rect) {
    if (!primary) return nullptr;
    RECT area = rect ? *rect : RECT{0, 0, width, height};
    if (area.right <= area.left || area.bottom <= area.top) return nullptr;
    auto grabbed =
        CreateOffscreenSurface(area.right - area.left, area.bottom - area.top, bitsPerPixel, directDraw);
    if (!grabbed) return nullptr;
    grabbed->surface->Blt(nullptr, primary, &area, DDBLT_WAIT, nullptr);
    return grabbed;
}

std::unique_ptr<CDIBSurface> CScreenGrabber::GrabWindow(HWND window, const RECT* rect,
                                                        CScreenGrabber* grabber) {
    if (!grabber) return nullptr;
    RECT area{};
    if (!GetWindowRect(window, &area)) return nullptr;
    // The rectangle counts from the window's outer corner, frame included, not from its client
    // area. For a window at (100, 50), the rectangle 10, 20, 110, 70 becomes 110, 70, 210, 120 on
    // the screen.
    if (rect)
        area = RECT{area.left + rect->left, area.top + rect->top, area.left + rect->right,
                    area.top + rect->bottom};
    return grabber->GrabRect(&area);
}
