// Display surfaces in DirectDraw shape. Surfaces are memory in the screen's format (or another RGB depth, or
// the packed and planar video formats); the primary surface stands for the screen and is reached only
// through a clipper bound to a window: what is blitted onto it lands in that window's pixels, cut to the
// part of the window that is visible. Overlays are shown by converting them into the window's pixels where
// the destination colour key is painted. Surfaces are never lost here. Names and constant values are
// Windows'.
#pragma once

#include <cstdint>

#include "platform/base/Win32.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

// ---- results
// ------------------------------------------------------------------------------------------------
#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_INVALIDOBJECT ((HRESULT)0x88760082L)
#define DDERR_INVALIDPIXELFORMAT ((HRESULT)0x88760091L)
#define DDERR_INVALIDRECT ((HRESULT)0x88760096L)
#define DDERR_NOCLIPLIST ((HRESULT)0x887600CDL)
#define DDERR_SURFACEBUSY ((HRESULT)0x887601AEL)
#define DDERR_CANTLOCKSURFACE ((HRESULT)0x887601B3L)
#define DDERR_SURFACELOST ((HRESULT)0x887601C2L)
#define DDERR_NOTLOCKED ((HRESULT)0x88760248L)

// ---- cooperative levels, descriptions, caps --------------------------------------------------------------
#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_EXCLUSIVE 0x00000010L

#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
#define DDSD_LPSURFACE 0x00000800L
#define DDSD_PIXELFORMAT 0x00001000L
#define DDSD_CKDESTOVERLAY 0x00002000L
#define DDSD_CKDESTBLT 0x00004000L
#define DDSD_CKSRCOVERLAY 0x00008000L
#define DDSD_CKSRCBLT 0x00010000L

#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_OVERLAY 0x00000080L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
#define DDSCAPS_VIDEOMEMORY 0x00004000L

#define DDPF_ALPHAPIXELS 0x00000001L
#define DDPF_FOURCC 0x00000004L
#define DDPF_PALETTEINDEXED4 0x00000008L
#define DDPF_PALETTEINDEXED8 0x00000020L
#define DDPF_RGB 0x00000040L
#define DDPF_PALETTEINDEXED1 0x00000800L
#define DDPF_PALETTEINDEXED2 0x00001000L

#define DDLOCK_SURFACEMEMORYPTR 0x00000000L
#define DDLOCK_WAIT 0x00000001L
#define DDLOCK_READONLY 0x00000010L
#define DDLOCK_WRITEONLY 0x00000020L

#define DDBLT_DDFX 0x00000800L
#define DDBLT_COLORFILL 0x00000400L
#define DDBLT_KEYDEST 0x00002000L
#define DDBLT_KEYDESTOVERRIDE 0x00004000L
#define DDBLT_KEYSRC 0x00008000L
#define DDBLT_KEYSRCOVERRIDE 0x00010000L
#define DDBLT_WAIT 0x01000000L

#define DDCKEY_DESTBLT 0x00000002L
#define DDCKEY_DESTOVERLAY 0x00000004L
#define DDCKEY_SRCBLT 0x00000008L
#define DDCKEY_SRCOVERLAY 0x00000010L

#define DDOVER_DDFX 0x00080000L
#define DDOVER_HIDE 0x00000200L
#define DDOVER_KEYDEST 0x00000400L
#define DDOVER_KEYDESTOVERRIDE 0x00000800L
#define DDOVER_SHOW 0x00004000L

#define DDWAITVB_BLOCKBEGIN 0x00000001L
#define DDWAITVB_BLOCKEND 0x00000004L

#define DDCAPS_BLT 0x00000040L
#define DDCAPS_BLTFOURCC 0x00000100L
#define DDCAPS_BLTSTRETCH 0x00000200L
#define DDCAPS_COLORKEY 0x00400000L
#define DDCAPS_OVERLAY 0x00000800L

constexpr DWORD MAKEFOURCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
inline constexpr DWORD kFourCCYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');
inline constexpr DWORD kFourCCYv12 = MAKEFOURCC('Y', 'V', '1', '2');

// ---- structures
// ---------------------------------------------------------------------------------------------
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwFillColor;  // raw value in the destination's pixel format
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

struct DDOVERLAYFX {
    DWORD dwSize;
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
};

struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
};

// ---- interfaces
// ----------------------------------------------------------------------------------------------- Reference
// counted like COM objects: the creator holds one reference and gives it up with Release.
class IDirectDrawObject {
  public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    virtual ~IDirectDrawObject() = default;
};

class IDirectDrawClipper : public IDirectDrawObject {
  public:
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
    virtual HRESULT GetHWnd(HWND* hwnd) = 0;
};

class IDirectDrawSurface : public IDirectDrawObject {
  public:
    // Copies (stretching when the rectangles differ), fills or keys; null rectangles mean whole surfaces.
    virtual HRESULT Blt(RECT* destinationRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* fx) = 0;
    // The memory of the whole surface (rectangles are not supported); DDERR_SURFACEBUSY while locked or
    // while its DC is out.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(LPVOID pointer) = 0;
    // A DC drawing into the surface; the surface counts as locked until ReleaseDC.
    virtual HRESULT GetDC(HDC* hdc) = 0;
    virtual HRESULT ReleaseDC(HDC hdc) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetCaps(DDSCAPS* caps) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    virtual HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    // Overlay surfaces only: shows (or hides) the overlay over the destination rectangle of the primary.
    virtual HRESULT UpdateOverlay(RECT* sourceRect, IDirectDrawSurface* destination, RECT* destinationRect,
                                  DWORD flags, DDOVERLAYFX* fx) = 0;
};

class IDirectDraw : public IDirectDrawObject {
  public:
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
};

// The display object of the default device (the guid must be null).
HRESULT DirectDrawCreate(void* guid, IDirectDraw** directDraw, void* outer);

namespace platform::gfx::ddraw {

// Converts a whole FourCC surface into 32-bit B,G,R,X pixels (rows of width x 4 bytes). Returns false when
// it cannot. YUY2 rows are `pitch` bytes apart and stand alone: a YUY2 surface may be handed over a band of
// rows at a time (`pixels` at the band's first row, `height` its rows); a YV12 surface is its Y plane (pitch
// x height) followed by the V and the U plane, each (pitch / 2) x ((height + 1) / 2). The program hands the
// converter of its own kernels to its display object; without one, blits out of video formats fail with
// DDERR_UNSUPPORTED.
using FourCCConverter = bool (*)(DWORD fourCC, const uint8_t* pixels, LONG pitch, int width, int height,
                                 uint8_t* destination);
// The display object of the default device (as DirectDrawCreate) whose video surfaces convert with the
// converter.
HRESULT CreateDirectDraw(IDirectDraw** directDraw, FourCCConverter converter);

}  // namespace platform::gfx::ddraw
