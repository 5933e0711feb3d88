// The display surfaces on the headless screen: blits onto a window through the primary's clipper, colour
// keys, stretching, locking rules, surface DCs, video formats and overlays behind a destination key.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/ddraw/DDraw.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

namespace {

namespace headless = platform::ui::headless;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::SetScreenSize(800, 600);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "DDrawTestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        window = MakeWindow(100, 80, 200, 150);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
        ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
        clipper->SetHWnd(0, window);
        primary->SetClipper(clipper);
    }
    void TearDown() override {
        platform::gfx::ddraw::SetFourCCConverter(nullptr);
        for (auto* s : surfaces)
            s->Release();
        if (clipper) clipper->Release();
        if (primary) primary->Release();
        if (dd) dd->Release();
        for (HWND w : windows)
            DestroyWindow(w);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    HWND MakeWindow(int x, int y, int w, int h) {
        HWND hwnd = CreateWindowExA(0, "DDrawTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                                    nullptr, nullptr, nullptr);
        windows.push_back(hwnd);
        UpdateWindow(hwnd);
        return hwnd;
    }

    IDirectDrawSurface* Make(int width, int height, int bits, DWORD caps = DDSCAPS_OFFSCREENPLAIN,
                             DWORD fourCC = 0) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(width);
        desc.dwHeight = DWORD(height);
        desc.ddsCaps.dwCaps = caps;
        auto& f = desc.ddpfPixelFormat;
        f.dwSize = sizeof f;
        if (fourCC) {
            f.dwFlags = DDPF_FOURCC;
            f.dwFourCC = fourCC;
            f.dwRGBBitCount = 16;
        } else {
            f.dwFlags = DDPF_RGB;
            f.dwRGBBitCount = DWORD(bits);
            if (bits == 16) {
                f.dwRBitMask = 0xF800;
                f.dwGBitMask = 0x07E0;
                f.dwBBitMask = 0x1F;
            } else {
                f.dwRBitMask = 0xFF0000;
                f.dwGBitMask = 0xFF00;
                f.dwBBitMask = 0xFF;
            }
        }
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        if (s) surfaces.push_back(s);
        return s;
    }

    static void Fill(IDirectDrawSurface* s, uint32_t raw, RECT* rect = nullptr) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = raw;
        ASSERT_EQ(s->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    // The 32-bit pixel at (x, y) of a 32-bit surface.
    static uint32_t Pixel(IDirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        s->Unlock(nullptr);
        return v & 0xFFFFFF;
    }
    static void SetPixels(IDirectDrawSurface* s, const std::vector<uint32_t>& values) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (size_t i = 0; i < values.size(); ++i) {
            const int x = int(i % desc.dwWidth), y = int(i / desc.dwWidth);
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, &values[i], 4);
        }
        s->Unlock(nullptr);
    }

    HWND window = nullptr;
    std::vector<HWND> windows;
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    std::vector<IDirectDrawSurface*> surfaces;
};

TEST_F(DDrawTest, PrimaryDescribesTheScreen) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    // The screen's memory is not reachable: only blits reach it.
    EXPECT_EQ(primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_CANTLOCKSURFACE);
    EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_UNSUPPORTED);
}

TEST_F(DDrawTest, BltOntoPrimaryLandsInTheWindowCutAtItsEdges) {
    IDirectDrawSurface* red = Make(100, 100, 32);
    Fill(red, kRed);
    // The window covers screen (100, 80) to (300, 230); the blit reaches beyond its right and bottom edges.
    RECT destination{250, 180, 350, 280};
    ASSERT_EQ(primary->Blt(&destination, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(150, 100), kRed);  // screen (250, 180)
    EXPECT_EQ(pixels.At(199, 149), kRed);
    EXPECT_EQ(pixels.At(149, 99), kWhite);
    const auto screen = headless::CaptureScreen();
    EXPECT_NE(screen.At(320, 200), kRed);  // beyond the window: nothing written
    EXPECT_NE(screen.At(260, 240), kRed);
}

TEST_F(DDrawTest, BltOntoPrimarySparesWindowsAbove) {
    HWND above = MakeWindow(150, 100, 50, 50);  // made later: on top of the first window
    IDirectDrawSurface* red = Make(200, 150, 32);
    Fill(red, kRed);
    RECT destination{100, 80, 300, 230};
    ASSERT_EQ(primary->Blt(&destination, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(headless::CaptureWindow(window).At(10, 10), kRed);
    EXPECT_EQ(headless::CaptureWindow(above).At(10, 10), kWhite);
    EXPECT_EQ(headless::CaptureScreen().At(170, 120), kWhite);
}

TEST_F(DDrawTest, PrimaryWithoutClipperTakesNoBlits) {
    primary->SetClipper(nullptr);
    IDirectDrawSurface* red = Make(10, 10, 32);
    RECT destination{100, 80, 110, 90};
    EXPECT_EQ(primary->Blt(&destination, red, nullptr, DDBLT_WAIT, nullptr), DDERR_NOCLIPLIST);
}

TEST_F(DDrawTest, SourceAndDestinationColourKeys) {
    constexpr uint32_t kKey = 0x00FF00;
    IDirectDrawSurface* source = Make(4, 1, 32);
    IDirectDrawSurface* destination = Make(4, 1, 32);
    SetPixels(source, {kRed, kKey, kRed, kKey});
    SetPixels(destination, {kBlue, kBlue, kWhite, kWhite});

    DDCOLORKEY key{kKey, kKey};
    source->SetColorKey(DDCKEY_SRCBLT, &key);
    ASSERT_EQ(destination->Blt(nullptr, source, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Pixel(destination, 0, 0), kRed);
    EXPECT_EQ(Pixel(destination, 1, 0), kBlue);  // keyed out
    EXPECT_EQ(Pixel(destination, 2, 0), kRed);
    EXPECT_EQ(Pixel(destination, 3, 0), kWhite);

    // Destination key: only pixels of the key colour take the source.
    SetPixels(destination, {kBlue, kWhite, kBlue, kWhite});
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.ddckDestColorkey = DDCOLORKEY{kWhite, kWhite};
    ASSERT_EQ(destination->Blt(nullptr, source, nullptr, DDBLT_WAIT | DDBLT_KEYDESTOVERRIDE, &fx), DD_OK);
    EXPECT_EQ(Pixel(destination, 0, 0), kBlue);
    EXPECT_EQ(Pixel(destination, 1, 0), kKey);
    EXPECT_EQ(Pixel(destination, 2, 0), kBlue);
    EXPECT_EQ(Pixel(destination, 3, 0), kKey);
}

TEST_F(DDrawTest, SourceKeyOntoTheWindow) {
    IDirectDrawSurface* source = Make(2, 1, 32);
    SetPixels(source, {kRed, kBlue});
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.ddckSrcColorkey = DDCOLORKEY{kBlue, kBlue};
    RECT destination{100, 80, 102, 81};
    ASSERT_EQ(primary->Blt(&destination, source, nullptr, DDBLT_WAIT | DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(0, 0), kRed);
    EXPECT_EQ(pixels.At(1, 0), kWhite);
}

TEST_F(DDrawTest, StretchesByNearestSamplesAndChecksRectangles) {
    IDirectDrawSurface* source = Make(2, 2, 32);
    SetPixels(source, {1, 2, 3, 4});
    IDirectDrawSurface* destination = Make(4, 4, 32);
    ASSERT_EQ(destination->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(destination, 1, 1), 1u);
    EXPECT_EQ(Pixel(destination, 2, 1), 2u);
    EXPECT_EQ(Pixel(destination, 1, 2), 3u);
    EXPECT_EQ(Pixel(destination, 3, 3), 4u);

    RECT beyond{2, 2, 5, 4};
    EXPECT_EQ(destination->Blt(&beyond, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    RECT sourceBeyond{0, 0, 3, 2};
    EXPECT_EQ(destination->Blt(nullptr, source, &sourceBeyond, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(DDrawTest, LockAndDcExcludeEachOther) {
    IDirectDrawSurface* s = Make(8, 8, 32);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.lPitch, 32);
    HDC hdc = nullptr;
    EXPECT_EQ(s->GetDC(&hdc), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    ASSERT_EQ(s->GetDC(&hdc), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->ReleaseDC(hdc), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);  // surfaces are never lost here
}

TEST_F(DDrawTest, DcOfA16BitSurfaceWritesBackInItsFormat) {
    IDirectDrawSurface* s = Make(4, 2, 16);
    HDC hdc = nullptr;
    ASSERT_EQ(s->GetDC(&hdc), DD_OK);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT left{0, 0, 2, 2};
    FillRect(hdc, &left, red);
    DeleteObject(red);
    ASSERT_EQ(s->ReleaseDC(hdc), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* row = static_cast<const uint16_t*>(desc.lpSurface);
    EXPECT_EQ(row[0], 0xF800);
    EXPECT_EQ(row[2], 0x0000);
    s->Unlock(nullptr);
}

TEST_F(DDrawTest, VideoSurfacesNeedTheProgramsConverter) {
    IDirectDrawSurface* video = Make(4, 2, 16, DDSCAPS_OFFSCREENPLAIN, kFourCCYuy2);
    IDirectDrawSurface* rgb = Make(4, 2, 32);
    EXPECT_EQ(rgb->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    // A converter that reads each luma byte as grey.
    platform::gfx::ddraw::SetFourCCConverter(
        [](DWORD fourCC, const uint8_t* pixels, LONG pitch, int width, int height, uint8_t* out) {
            if (fourCC != kFourCCYuy2) return false;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t luma = pixels[y * pitch + x * 2];
                    uint8_t* p = out + (y * width + x) * 4;
                    p[0] = p[1] = p[2] = luma;
                    p[3] = 0;
                }
            return true;
        });
    Fill(video, 0x80408040);  // Y 0x40, U 0x80 in each 16-bit pixel
    ASSERT_EQ(rgb->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(rgb, 3, 1), 0x404040u);
    // Same-format copies move whole pixel pairs.
    IDirectDrawSurface* copy = Make(4, 2, 16, DDSCAPS_OFFSCREENPLAIN, kFourCCYuy2);
    ASSERT_EQ(copy->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    RECT target{100, 80, 104, 82};
    ASSERT_EQ(primary->Blt(&target, copy, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(headless::CaptureWindow(window).At(2, 1), 0x404040u);
}

TEST_F(DDrawTest, OverlayShowsOnlyWhereTheKeyIsPainted) {
    constexpr COLORREF kKey = RGB(16, 0, 16);
    HDC hdc = GetDC(window);
    HBRUSH key = CreateSolidBrush(kKey);
    RECT keyed{0, 0, 20, 10};
    FillRect(hdc, &keyed, key);
    DeleteObject(key);
    ReleaseDC(window, hdc);

    IDirectDrawSurface* overlay = Make(40, 10, 32, DDSCAPS_OVERLAY);
    Fill(overlay, kRed);
    DDOVERLAYFX fx{};
    fx.dwSize = sizeof fx;
    fx.dckDestColorkey = DDCOLORKEY{0x100010, 0x100010};
    RECT destination{100, 80, 140, 90};
    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary, &destination,
                                     DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE | DDOVER_DDFX, &fx),
              DD_OK);
    auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(5, 5), kRed);
    EXPECT_EQ(pixels.At(25, 5), kWhite);  // no key there

    // The next frame reaches the same pixels although the key colour is gone from them.
    Fill(overlay, kBlue);
    pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(5, 5), kBlue);
    EXPECT_EQ(pixels.At(25, 5), kWhite);

    // Moved: the old place shows the key again, the new one the overlay.
    RECT moved{110, 80, 150, 90};
    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary, &moved, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx),
              DD_OK);
    pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(5, 5), 0x100010u);
    EXPECT_EQ(pixels.At(15, 5), kBlue);

    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary, nullptr, DDOVER_HIDE, nullptr), DD_OK);
    EXPECT_EQ(headless::CaptureWindow(window).At(15, 5), 0x100010u);  // hidden: the key shows
    Fill(overlay, kRed);
    EXPECT_EQ(headless::CaptureWindow(window).At(15, 5), 0x100010u);  // and frames no longer show
}

TEST_F(DDrawTest, PrimaryAsSourceReadsTheScreen) {
    IDirectDrawSurface* red = Make(10, 10, 32);
    Fill(red, kRed);
    RECT onScreen{110, 90, 120, 100};
    ASSERT_EQ(primary->Blt(&onScreen, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    IDirectDrawSurface* grab = Make(20, 10, 32);
    RECT from{105, 90, 125, 100};
    ASSERT_EQ(grab->Blt(nullptr, primary, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(grab, 0, 0), kWhite);
    EXPECT_EQ(Pixel(grab, 5, 0), kRed);
    EXPECT_EQ(Pixel(grab, 14, 9), kRed);
    EXPECT_EQ(Pixel(grab, 15, 9), kWhite);
}

TEST_F(DDrawTest, DcOfThePrimaryDrawsInScreenCoordinates) {
    HDC hdc = nullptr;
    ASSERT_EQ(primary->GetDC(&hdc), DD_OK);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT area{95, 75, 110, 90};  // starts above and left of the window
    FillRect(hdc, &area, red);
    DeleteObject(red);
    ASSERT_EQ(primary->ReleaseDC(hdc), DD_OK);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(0, 0), kRed);
    EXPECT_EQ(pixels.At(9, 9), kRed);
    EXPECT_EQ(pixels.At(10, 10), kWhite);
    EXPECT_NE(headless::CaptureScreen().At(97, 77), kRed);
}

TEST_F(DDrawTest, ClientMemorySurfacesUseTheCallersPixels) {
    std::vector<uint32_t> memory(6 * 2, kBlue);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE;
    desc.dwWidth = 4;
    desc.dwHeight = 2;
    desc.lPitch = 6 * 4;
    desc.lpSurface = memory.data();
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    surfaces.push_back(s);
    Fill(s, kRed);
    EXPECT_EQ(memory[3] & 0xFFFFFF, kRed);
    EXPECT_EQ(memory[4] & 0xFFFFFF, kBlue);  // beyond the width: untouched
    EXPECT_EQ(memory[6 + 3] & 0xFFFFFF, kRed);
}

}  // namespace
