// Showing pictures in a window through a display object: memory blocks, RGB surfaces (stretched through a
// scratch surface), YUY2 surfaces and overlays behind a colour key, with a GDI fallback when depths differ.
// Also the two surface-backed image blocks, the surface blits and the screen grabber.
#pragma once

#include <memory>

#include "media/display/TextFont.h"
#include "media/image/DisplaySurfaces.h"
#include "media/image/ImgBlock.h"
#include "platform/gfx/ddraw/DDraw.h"

// The overlay colour key: painted into the window as a GDI colour, given to the overlay as a raw value.
inline constexpr COLORREF kOverlayKeyColor = RGB(16, 0, 16);
inline constexpr DWORD kOverlayKeyValue = 0x100010;

void MakeDDPixelFormat(DDPIXELFORMAT* format, int bitsPerPixel);

class CDIBSurface;

// An off-screen plain surface of that size in the format of MakeDDPixelFormat; null when it cannot be made.
std::unique_ptr<CDIBSurface> CreateOffscreenSurface(int width, int height, int bitsPerPixel,
                                                    IDirectDraw* directDraw);

// An RGB surface seen as a block (kind 1). Pixels are reached only through Lock.
class CDIBSurface : public CDIB {
  public:
    // Takes over the caller's reference to the surface.
    explicit CDIBSurface(IDirectDrawSurface* surface);
    ~CDIBSurface() override;

    HRESULT Lock(uint8_t** pixels) override;
    HRESULT Unlock() override;
    void Clear() override;

    HDC GetDC();
    void ReleaseDC(HDC hdc);
    // Starts (or changes the font of) text drawing on the surface's DC; callers draw on TextDC() and then
    // call EndText. Returns whether a font is selected.
    bool BeginText(COLORREF textColor, const LOGFONTA* font);
    void EndText();
    HDC TextDC() const { return textDC ? textDC->dc : nullptr; }
    // 0 when not lost, 1 when restored; throws EMyDDrawError when it cannot be restored.
    int RestoreSurfaceIfLost();

    std::unique_ptr<TextFontRecord> textDC;
    IDirectDrawSurface* surface = nullptr;
};

// A YUY2 (or YV12) surface used for video: kind 3 off-screen, 4 overlay, 5 overlay in YV12.
class CYUY2Surface : public CImgBlock {
  public:
    // Takes over the caller's reference; throws EMyNULLPointerError for a null surface.
    explicit CYUY2Surface(IDirectDrawSurface* surface);
    ~CYUY2Surface() override;

    HRESULT Lock(uint8_t** pixels) override;
    HRESULT Unlock() override;
    void Clear() override;
    int RestoreSurfaceIfLost();

    IDirectDrawSurface* surface = nullptr;
};

class CDDrawDisplay {
  public:
    // Throws EMyDDrawError when the display object, its cooperative level or the primary cannot be made.
    explicit CDDrawDisplay(HWND window);
    ~CDDrawDisplay();
    CDDrawDisplay(const CDDrawDisplay&) = delete;
    CDDrawDisplay& operator=(const CDDrawDisplay&) = delete;

    void CreatePrimary();
    void ReadPixelFormat();
    void RestoreIfLost();
    // A surface block of that depth (0 or less: the screen's) and size; kinds 3 and 4 are YUY2.
    std::unique_ptr<CImgBlock> CreateSurface(int bitsPerPixel, int width, int height, bool systemMemory,
                                             int kind);
    void Present(CImgBlock* block, int x, int y, int width, int height);
    void PresentFitted(CImgBlock* block, int x, int y, int boxWidth, int boxHeight, int pictureWidth,
                       int pictureHeight, RECT* fitted);
    void BltToWindow(CImgBlock* surfaceBlock, int x, int y, const RECT* sourceRect, int width, int height);
    // Copies a memory block into the window at client (x, y), cut at the window's visible edges.
    void DrawBlockToPrimary(int x, int y, CImgBlock* block);
    void BltYuy2ToWindow(CImgBlock* surfaceBlock, int x, int y, int width, int height);
    void ShowOverlay(CImgBlock* overlayBlock, int x, int y, int width, int height);
    void PaintColorKey();
    void GdiStretchBlt(CImgBlock* surfaceBlock, const RECT* destinationRect, const RECT* sourceRect);

    IDirectDraw* DirectDraw() const { return directDraw; }
    CDIBSurface* Scratch() const { return scratch.get(); }

    HWND hwnd = nullptr;
    IDirectDraw* directDraw = nullptr;
    uint32_t driverCaps = 0;
    DDPIXELFORMAT screenFormat{};
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    std::unique_ptr<CDIBSurface> scratch;
    int screenDepth = 0;
    int screenWidth = 0;
    int screenHeight = 0;

  private:
    void ReleasePrimary();
};

class CScreenGrabber {
  public:
    CScreenGrabber() = default;
    ~CScreenGrabber();
    CScreenGrabber(const CScreenGrabber&) = delete;
    CScreenGrabber& operator=(const CScreenGrabber&) = delete;

    void Open();
    // The rectangle (screen coordinates; null: the whole screen) as a new surface; null when empty.
    std::unique_ptr<CDIBSurface> GrabRect(const RECT* rect);
    static std::unique_ptr<CDIBSurface> GrabWindow(HWND window, const RECT* rect, CScreenGrabber* grabber);

    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The display's converter of video surfaces (YUY2, YV12) to 32-bit pixels: the program's own kernels.
bool ConvertVideoSurface(DWORD fourCC, const uint8_t* pixels, LONG pitch, int width, int height,
                         uint8_t* destination);
