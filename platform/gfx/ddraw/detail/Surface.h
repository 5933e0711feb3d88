// The surface object behind IDirectDrawSurface: memory in one of the pixel layouts, or the primary (the
// screen, reached through the window of its clipper).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/ddraw/DDraw.h"
#include "platform/gfx/ddraw/detail/PixelFormat.h"

namespace platform::gfx::ddraw::detail {

// 32-bit pixels 0x00RRGGBB, rows of `width` values.
struct Image32 {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A 32-bit top-down memory DC over a DIB section: what is composed here goes onto a window with one BitBlt.
struct MemoryCanvas {
    MemoryCanvas(int width, int height);
    ~MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    bool Valid() const { return dc && bits; }

    int width = 0;
    int height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

class Clipper final : public IDirectDrawClipper {
  public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT SetHWnd(DWORD, HWND hwnd) override {
        hwnd_ = hwnd;
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* hwnd) override;

  private:
    std::atomic<ULONG> refs_{1};
    HWND hwnd_ = nullptr;
};

struct SurfaceShape {
    // What blits out of this video surface convert it with (the display object's).
    FourCCConverter converter = nullptr;
    bool primary = false;
    DWORD caps = 0;
    int width = 0;
    int height = 0;
    DDPIXELFORMAT format{};
    uint8_t* clientMemory = nullptr;  // DDSD_LPSURFACE: the caller's pixels, never freed here
    LONG clientPitch = 0;
};

class Surface final : public IDirectDrawSurface {
  public:
    // Throws std::bad_alloc when the pixels cannot be allocated.
    explicit Surface(const SurfaceShape& shape);
    ~Surface() override;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT Blt(RECT* destinationRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* fx) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPVOID pointer) override;
    HRESULT GetDC(HDC* hdc) override;
    HRESULT ReleaseDC(HDC hdc) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT GetCaps(DDSCAPS* caps) override;
    HRESULT IsLost() override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override;
    HRESULT UpdateOverlay(RECT* sourceRect, IDirectDrawSurface* destination, RECT* destinationRect,
                          DWORD flags, DDOVERLAYFX* fx) override;

  private:
    struct OverlayState {
        bool shown = false;
        HWND hwnd = nullptr;
        RECT source{};
        RECT destination{};  // screen coordinates
        std::optional<DDCOLORKEY> key;
        // What the overlay last put into the window, so later frames reach the same pixels even though the
        // key colour is no longer there.
        std::vector<uint32_t> written;
        std::vector<bool> owned;
    };

    bool IsPrimary() const { return shape_.primary; }
    HWND ClipperWindow() const;
    RECT Whole() const { return RECT{0, 0, shape_.width, shape_.height}; }
    uint8_t* Row(int y) const { return pixels_ + ptrdiff_t(y) * pitch_; }
    // Whether the two surfaces' pixel memory overlaps (client memory may be shared).
    bool SharesPixelsWith(const Surface& other) const;
    // The rectangle's pixels as 0x00RRGGBB (the primary: what the screen shows).
    bool ReadRgb(const RECT& rect, Image32& out) const;
    HRESULT BltOntoWindow(const RECT& destination, Surface* source, const RECT* sourceRect, DWORD flags,
                          const DDBLTFX* fx);
    // Fills the canvas from the source, unkeyed (row copies) or keyed (pixel by pixel over the window's
    // pixels already in it). False when a video source cannot be converted.
    bool Compose(MemoryCanvas& canvas, const Surface* direct, const Surface* video, FourCCConverter convert,
                 const Image32& image, const RECT& from);
    bool ComposeKeyed(MemoryCanvas& canvas, const Surface* direct, const Image32& image, const RECT& from,
                      const std::optional<DDCOLORKEY>& sourceKey,
                      const std::optional<DDCOLORKEY>& destinationKey);
    // Rows [first, first + count) of a YUY2 surface as 0x00RRGGBB, `shape_.width` pixels a row.
    bool ConvertYuy2Rows(FourCCConverter convert, int first, int count, uint32_t* out) const;
    HRESULT BltRaw(const RECT& destination, Surface& source, const RECT& sourceRect,
                   const std::optional<DDCOLORKEY>& sourceKey,
                   const std::optional<DDCOLORKEY>& destinationKey);
    HRESULT BltConverted(const RECT& destination, Surface& source, const RECT& sourceRect,
                         const std::optional<DDCOLORKEY>& sourceKey,
                         const std::optional<DDCOLORKEY>& destinationKey);
    HRESULT ColorFill(const RECT& rect, DWORD value);
    void RenderOverlay();
    // Gives the pixels the overlay covers back to the key colour, as a hidden overlay reveals it.
    void UncoverOverlay();
    std::optional<DDCOLORKEY> SourceKey(DWORD flags, const DDBLTFX* fx) const;
    // The bitmap of the DC copy (GetDC), kept between DCs by surfaces of at most kKeptDcBytes.
    static constexpr size_t kKeptDcBytes = size_t(1) << 20;
    void DropDcBitmap();
    // A canvas of that size, kept between presentations of the same size; null when it cannot be made.
    MemoryCanvas* CanvasFor(int width, int height);
    std::optional<DDCOLORKEY> DestinationKey(DWORD flags, const DDBLTFX* fx) const;

    SurfaceShape shape_;
    Layout layout_ = Layout::Unknown;
    LONG pitch_ = 0;
    std::vector<uint8_t> storage_;
    uint8_t* pixels_ = nullptr;
    std::atomic<ULONG> refs_{1};
    bool locked_ = false;
    HDC dc_ = nullptr;
    HBITMAP dcBitmap_ = nullptr;
    HGDIOBJ dcOldBitmap_ = nullptr;
    uint32_t* dcBits_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    std::optional<DDCOLORKEY> srcBltKey_, destBltKey_, srcOverlayKey_, destOverlayKey_;
    OverlayState overlay_;
    std::unique_ptr<MemoryCanvas> canvas_;
};

// Stretch of the image to a size by nearest samples.
Image32 ScaleNearest(const Image32& image, int width, int height);

}  // namespace platform::gfx::ddraw::detail
