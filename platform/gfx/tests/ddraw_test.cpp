// The display surfaces on the headless screen: blits onto a window through the primary's clipper, colour
// keys, stretching, locking rules, surface DCs, video formats and overlays behind a destination key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/ddraw/DDraw.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

// Checks the DirectDraw surfaces against a simulated 800 x 600 screen. The fixture sets up one
// white window, a display object and a primary surface clipped to that window, and the tests blit
// between surfaces or onto the primary, then read the result by locking a surface or capturing the
// window or screen. The first tests look at a few chosen pixels. The later ones fill surfaces with
// seeded random bytes and compare whole areas with a result computed pixel by pixel in
// ReferenceBlt, ShownColour and RawOf. Tests that need video conversion call UseConverter before
// making their video surfaces.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

class DDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::SetScreenSize(800, 600);
        test_support::RegisterWhiteWindowClass("DDrawTestWindow");
        // The window covers screen x 100 to 299 and y 80 to 229. The destination rectangles in the
        // tests are screen coordinates built on this place, so moving the window means
        // recalculating them.
        window = MakeWindow(100, 80, 200, 150);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
        ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
        // The clipper takes its visible area from the window, so blits onto the primary are cut to
        // what shows of that window. Without it they are refused with DDERR_NOCLIPLIST.
        clipper->SetHWnd(0, window);
        primary->SetClipper(clipper);
    }
    // From here on, surfaces come from a display object that converts video surfaces with the converter.
    void UseConverter(platform::gfx::ddraw::FourCCConverter converter) {
        // Only the display object is exchanged. The primary, the clipper and surfaces made earlier
        // stay in use and are released in TearDown, so a test may blit from a new video surface
        // onto an old destination.
        dd->Release();
        dd = nullptr;
        ASSERT_EQ(platform::gfx::ddraw::CreateDirectDraw(&dd, converter), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    }

    void TearDown() override {
        // Surfaces go before the display object that made them, and the windows go last because
        // the clipper refers to one. The null checks matter because googletest runs TearDown even
        // when an ASSERT in SetUp has failed half way.
        for (auto* s : surfaces)
            s->Release();
        if (clipper) clipper->Release();
        if (primary) primary->Release();
        if (dd) dd->Release();
        for (HWND w : windows)
            DestroyWindow(w);
        MSG msg;
        // Messages still queued for the destroyed windows are drained here, so the next test in
        // the same process starts with an empty queue.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    HWND MakeWindow(int x, int y, int w, int h) {
        HWND hwnd = CreateWindowExA(0, "DDrawTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                                    nullptr, nullptr, nullptr);
        windows.push_back(hwnd);
        // Paints the window at once. Tests that expect white around a blit depend on this, and a
        // paint arriving later could cover what a blit has drawn.
        UpdateWindow(hwnd);
        return hwnd;
    }

    // Creates a surface and records it in `surfaces`, so callers don't release it themselves. With
    // a fourCC the `bits` argument is ignored and 16 is used. A failed creation is reported but
    // does not stop the test, and the result is then null.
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
                // 16-bit surfaces are 5-6-5: five bits of red on top, six of green, five of blue.
                // The constants expected by the 16-bit tests and the arithmetic in RawOf and
                // ShownColour depend on this layout.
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

    // `raw` is a value in the surface's own format, not an RGB colour, and a null rectangle fills
    // the whole surface. The ASSERT leaves only this function when it fails; the calling test goes
    // on.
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
        // Rows are found through lPitch because it may be larger than the width times four.
        std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        s->Unlock(nullptr);
        // The top byte of a 32-bit pixel carries no colour, so it is dropped before comparing.
        return v & 0xFFFFFF;
    }
    // Writes 32-bit pixels row by row, wrapping at the surface's width: on a surface 2 wide, the
    // fourth value lands at (1, 1). There is no bounds check, so pass no more values than the
    // surface has pixels.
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
    // Holds one reference for each surface, given back in TearDown. A test that creates a surface
    // without Make has to add it here itself.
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
    // Source and destination are both 100 x 100, so nothing is scaled and the only effect under
    // test is the cut at screen x 300 and y 230.
    ASSERT_EQ(primary->Blt(&destination, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(150, 100), kRed);  // screen (250, 180)
    EXPECT_EQ(pixels.At(199, 149), kRed);
    EXPECT_EQ(pixels.At(149, 99), kWhite);
    const auto screen = headless::CaptureScreen();
    // Compares with "not red" because the colour of the empty screen is not fixed by this test.
    EXPECT_NE(screen.At(320, 200), kRed);  // beyond the window: nothing written
    EXPECT_NE(screen.At(260, 240), kRed);
}

TEST_F(DDrawTest, BltOntoPrimarySparesWindowsAbove) {
    HWND above = MakeWindow(150, 100, 50, 50);  // made later: on top of the first window
    IDirectDrawSurface* red = Make(200, 150, 32);
    Fill(red, kRed);
    RECT destination{100, 80, 300, 230};
    ASSERT_EQ(primary->Blt(&destination, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Window pixel (10, 10) is screen (110, 90), clear of the upper window, which starts at screen
    // (150, 100). Screen (170, 120) below lies inside that upper window and has to stay white.
    EXPECT_EQ(headless::CaptureWindow(window).At(10, 10), kRed);
    EXPECT_EQ(headless::CaptureWindow(above).At(10, 10), kWhite);
    EXPECT_EQ(headless::CaptureScreen().At(170, 120), kWhite);
}

TEST_F(DDrawTest, PrimaryWithoutClipperTakesNoBlits) {
    // This detaches the clipper from the primary; the fixture keeps its own reference, which
    // TearDown still releases.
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
    // DDBLT_KEYSRC uses the key stored on the source by SetColorKey, whereas the OVERRIDE flags
    // further down take theirs from the DDBLTFX.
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
    // The source still has its green key from above, but without a source key flag it is ignored.
    // That is why destination pixels 1 and 3, which were white, now receive green.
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
    // Right and bottom edges are exclusive, so this is two pixels wide and one high: the window's
    // pixels (0, 0) and (1, 0). The blue source pixel is keyed out and leaves the second one
    // white.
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
    // Source column is x * 2 / 4 rounded down, and rows work the same way. Destination (2, 1)
    // therefore reads source (1, 0), value 2, and (1, 2) reads source (0, 1), value 3.
    ASSERT_EQ(destination->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(destination, 1, 1), 1u);
    EXPECT_EQ(Pixel(destination, 2, 1), 2u);
    EXPECT_EQ(Pixel(destination, 1, 2), 3u);
    EXPECT_EQ(Pixel(destination, 3, 3), 4u);

    // The right edge 5 passes the surface's width of 4. Offscreen surfaces refuse such a
    // rectangle, while the primary cuts a blit at the window's edges.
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
    // Eight pixels of four bytes with no padding at the end of the row.
    EXPECT_EQ(desc.lPitch, 32);
    HDC hdc = nullptr;
    EXPECT_EQ(s->GetDC(&hdc), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // The refused GetDC and Lock above must leave no trace: one Unlock ends the one lock that
    // succeeded, and a second finds nothing to unlock.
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
    // The DC has to be released before the pixels are read: a surface cannot be locked while its
    // DC is out, and the drawing must have reached the 16-bit memory by then.
    ASSERT_EQ(s->ReleaseDC(hdc), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* row = static_cast<const uint16_t*>(desc.lpSurface);
    // Full red is 31 in the top five bits, 31 << 11 = 0xF800. Column 2 lies just outside the
    // filled rectangle and is expected to be zero, as in a surface nothing has been drawn on.
    EXPECT_EQ(row[0], 0xF800);
    EXPECT_EQ(row[2], 0x0000);
    s->Unlock(nullptr);
}

TEST_F(DDrawTest, VideoSurfacesNeedTheProgramsConverter) {
    IDirectDrawSurface* video = Make(4, 2, 16, DDSCAPS_OFFSCREENPLAIN, kFourCCYuy2);
    IDirectDrawSurface* rgb = Make(4, 2, 32);
    // Both surfaces come from the fixture's first display object, which was created without a
    // converter, so turning YUY2 into RGB is refused.
    EXPECT_EQ(rgb->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    // A converter that reads each luma byte as grey.
    UseConverter([](DWORD fourCC, const uint8_t* pixels, LONG pitch, int width, int height, uint8_t* out) {
        if (fourCC != kFourCCYuy2) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // YUY2 stores a pair of pixels as the bytes Y0 U Y1 V, so the luma of pixel x is
                // at byte x * 2.
                const uint8_t luma = pixels[y * pitch + x * 2];
                uint8_t* p = out + (y * width + x) * 4;
                p[0] = p[1] = p[2] = luma;
                p[3] = 0;
            }
        return true;
    });
    // The video surface is made again because the converter comes with the new display object.
    // `rgb` is still the old one, so this also covers a destination made before the exchange.
    video = Make(4, 2, 16, DDSCAPS_OFFSCREENPLAIN, kFourCCYuy2);
    Fill(video, 0x80408040);  // Y 0x40, U 0x80 in each 16-bit pixel
    ASSERT_EQ(rgb->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(rgb, 3, 1), 0x404040u);
    // Same-format copies move whole pixel pairs.
    IDirectDrawSurface* copy = Make(4, 2, 16, DDSCAPS_OFFSCREENPLAIN, kFourCCYuy2);
    ASSERT_EQ(copy->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    RECT target{100, 80, 104, 82};
    // Showing the copy rather than the original proves that the YUY2 bytes arrived in it: the grey
    // in the window can only come from converting them.
    ASSERT_EQ(primary->Blt(&target, copy, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(headless::CaptureWindow(window).At(2, 1), 0x404040u);
}

TEST_F(DDrawTest, OverlayShowsOnlyWhereTheKeyIsPainted) {
    // COLORREF keeps red in the low byte and the surface's key keeps it in the high byte. With red
    // and blue both 16, the colour is 0x100010 either way, so it matches the overlay key below.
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
    // The overlay covers window columns 0 to 39, but the key is painted on columns 0 to 19 only.
    // Column 5 therefore shows the overlay and column 25 stays white.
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

    // Hiding needs neither a rectangle nor effects. It must also restore the key colour, which the
    // overlay's pixels had replaced in the window.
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
    // The grab starts five pixels left of the red square at screen x 110 to 119, so red fills
    // columns 5 to 14 of the result and white window shows on both sides.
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
    // In window coordinates this is (-5, -5) to (10, 10). The clipper cuts it to pixels 0 to 9
    // each way, so (9, 9) is the last red one and (10, 10) is still white.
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
    // The rows are six pixels apart but the surface is four wide, leaving two pixels after each
    // row that the fill must skip. memory[4] is the first of them, and memory[9] is the last
    // surface pixel of the second row.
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

// ---- fast row paths against the per-pixel blits they replace ----

// The pixel formats of the comparisons: `bits` for RGB, or YUY2.
struct FormatCase {
    const char* name;
    int bits;
    DWORD fourCC;
    int bytes;  // bytes per pixel in a row
};
// Later tests pick entries by index: 0 is 32-bit, 1 is 24-bit, 2 is 16-bit, 3 is 8-bit and 4 is
// YUY2. Changing the order would change which formats they compare.
constexpr FormatCase kFormats[] = {
    {"32-bit", 32, 0, 4}, {"24-bit", 24, 0, 3},         {"16-bit", 16, 0, 2},
    {"8-bit", 8, 0, 1},   {"YUY2", 16, kFourCCYuy2, 2},
};

// A surface's rows without their padding.
struct RawPixels {
    int width = 0;
    int height = 0;
    int bytes = 0;
    // Holds width * height * bytes bytes with no gap between rows, which At relies on. Two copies
    // of equal size can therefore be compared as plain vectors.
    std::vector<uint8_t> data;
    uint8_t* At(int x, int y) { return data.data() + (size_t(y) * width + x) * bytes; }
    const uint8_t* At(int x, int y) const { return data.data() + (size_t(y) * width + x) * bytes; }
};

// Copies the surface row by row, stepping by lPitch in the surface and by width * bytes in the
// result. `bytes` has to be the surface's real bytes per pixel, since it is not checked against
// the description.
RawPixels ReadRaw(IDirectDrawSurface* s, int bytes) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    RawPixels p{int(desc.dwWidth), int(desc.dwHeight), bytes, {}};
    p.data.resize(size_t(p.width) * p.height * bytes);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.At(0, y), static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                    size_t(p.width) * bytes);
    s->Unlock(nullptr);
    return p;
}

// Fills the surface with pseudo-random bytes (the same for a seed) and returns them.
RawPixels FillRandom(IDirectDrawSurface* s, int bytes, unsigned seed) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The C++ standard fixes the output of mt19937 for a given seed, so a failing case repeats
    // with the same pixels on each run.
    std::mt19937 random(seed);
    for (int y = 0; y < int(desc.dwHeight); ++y)
        for (int x = 0; x < int(desc.dwWidth) * bytes; ++x)
            static_cast<uint8_t*>(desc.lpSurface)[y * desc.lPitch + x] = uint8_t(random());
    s->Unlock(nullptr);
    return ReadRaw(s, bytes);
}

// Reads up to four bytes, lowest first, matching how pixels lie in memory: the bytes 0x12 0x34
// give 0x3412.
uint32_t LittleEndian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Both ends of the range belong to the key. A missing key gives false, which suits a source key
// (nothing is left out); for a destination key ReferenceBlt has to test for absence separately.
bool InKey(const std::optional<DDCOLORKEY>& key, uint32_t raw) {
    return key && raw >= key->dwColorSpaceLowValue && raw <= key->dwColorSpaceHighValue;
}

// A key over the lowest quarter of the raw values of `unit` bytes, so that random pixels hit it often.
DDCOLORKEY QuarterKey(int unit) {
    // One byte gives 256 / 4 - 1 = 63, so the key runs from 0 to 63. The shift is done in 64 bits
    // because four bytes shift by 32, which a 32-bit value does not allow.
    return DDCOLORKEY{0, DWORD((uint64_t(1) << (8 * unit)) / 4 - 1)};
}

// The blit between surfaces of one format pixel by pixel: nearest samples (YUY2 in pixel pairs), keys on raw
// values, the source read as it was before the blit.
void ReferenceBlt(RawPixels& to, const RECT& d, const RawPixels& source, const RECT& s, bool yuy2,
                  const std::optional<DDCOLORKEY>& sourceKey,
                  const std::optional<DDCOLORKEY>& destinationKey) {
    // Works from a copy because the overlap test passes the same object as source and destination;
    // otherwise pixels already written would be read again.
    const RawPixels from = source;
    const int step = yuy2 ? 2 : 1, unit = to.bytes * step;
    // Widths are counted in steps, which are pixels, or pairs for YUY2. A pair is copied as one
    // unit of four bytes so that its two lumas stay with the U and V they share.
    const int dw = (d.right - d.left) / step, dh = d.bottom - d.top;
    const int sw = std::max(1, int(s.right - s.left) / step), sh = s.bottom - s.top;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // Rounds down to the nearest sample. In the "enlarged" case with YUY2, 9 source pairs
            // cover 32 destination pairs, so destination pair 4 reads pair 4 * 9 / 32 = 1, which
            // starts at source pixel 2 + 2 * 1 = 4.
            const uint8_t* p =
                from.At(s.left + step * int((int64_t(x) * sw) / dw), s.top + int((int64_t(y) * sh) / dh));
            uint8_t* q = to.At(d.left + step * x, d.top + y);
            // The source key leaves out pixels inside its range, while the destination key lets
            // through only pixels inside its range.
            if (InKey(sourceKey, LittleEndian(p, unit))) continue;
            if (destinationKey && !InKey(destinationKey, LittleEndian(q, unit))) continue;
            std::memcpy(q, p, size_t(unit));
        }
}

// A source and a destination rectangle with exclusive right and bottom edges. Their sizes alone
// decide the scaling, and each table of cases says which coordinates `to` is in.
struct StretchCase {
    const char* name;
    RECT from;
    RECT to;
};
// Rectangles within a 38 x 23 source and a 64 x 48 destination; left and right edges even for YUY2.
constexpr StretchCase kSurfaceStretches[] = {
    {"same size", {0, 0, 38, 23}, {4, 5, 42, 28}},
    {"enlarged", {2, 1, 20, 12}, {0, 0, 64, 48}},
    {"enlarged by an odd factor", {6, 3, 16, 10}, {10, 2, 40, 45}},
    {"reduced", {0, 0, 38, 23}, {8, 7, 22, 16}},
    {"wider and shorter", {4, 2, 14, 22}, {2, 30, 62, 37}},
    {"one pixel pair", {10, 10, 12, 11}, {0, 0, 64, 48}},
};

TEST_F(DDrawTest, SurfaceBlitsMatchThePerPixelBlit) {
    for (const FormatCase& format : kFormats) {
        for (const StretchCase& stretch : kSurfaceStretches) {
            // 0 blits without a key, 1 with a source key and 2 with a destination key.
            for (int keys = 0; keys < 3; ++keys) {
                SCOPED_TRACE(std::string(format.name) + ", " + stretch.name + ", keys " +
                             std::to_string(keys));
                IDirectDrawSurface* source = Make(38, 23, format.bits, DDSCAPS_OFFSCREENPLAIN, format.fourCC);
                IDirectDrawSurface* destination =
                    Make(64, 48, format.bits, DDSCAPS_OFFSCREENPLAIN, format.fourCC);
                const RawPixels from =
                    FillRandom(source, format.bytes, 7u * unsigned(format.bits) + unsigned(keys));
                // `expected` starts as what the destination holds before the blit, so pixels that
                // are keyed out or outside the rectangle must come through unchanged.
                RawPixels expected = FillRandom(destination, format.bytes, 99u + unsigned(keys));
                // YUY2 keys are compared over a whole pair of four bytes, not over one pixel.
                const int unit = format.fourCC ? 4 : format.bytes;
                DDBLTFX fx{};
                fx.dwSize = sizeof fx;
                // Both keys are filled in each time, and the flags below choose the one that
                // counts. With no flag set, neither may have an effect.
                fx.ddckSrcColorkey = fx.ddckDestColorkey = QuarterKey(unit);
                const DWORD flags = keys == 1 ? DDBLT_KEYSRCOVERRIDE : keys == 2 ? DDBLT_KEYDESTOVERRIDE : 0;
                RECT fromRect = stretch.from, toRect = stretch.to;
                ASSERT_EQ(destination->Blt(&toRect, source, &fromRect, DDBLT_WAIT | flags, &fx), DD_OK);
                const std::optional<DDCOLORKEY> key = QuarterKey(unit);
                ReferenceBlt(expected, stretch.to, from, stretch.from, format.fourCC != 0,
                             keys == 1 ? key : std::nullopt, keys == 2 ? key : std::nullopt);
                // Compares the whole destination, so a fast path that writes outside its rectangle
                // fails here as well.
                EXPECT_TRUE(ReadRaw(destination, format.bytes).data == expected.data);
            }
        }
    }
}

TEST_F(DDrawTest, OverlappingBlitsReadTheSourceAsItWas) {
    // Within one surface, and between two client-memory surfaces over the same bytes.
    for (const FormatCase& format : {kFormats[0], kFormats[2], kFormats[4]}) {
        SCOPED_TRACE(format.name);
        IDirectDrawSurface* s = Make(38, 23, format.bits, DDSCAPS_OFFSCREENPLAIN, format.fourCC);
        RawPixels expected = FillRandom(s, format.bytes, 5);
        // The 20 x 12 source is enlarged to 34 x 20 and overlaps its destination. A blit that
        // worked in place would read pixels it had already replaced.
        RECT from{0, 0, 20, 12}, to{4, 3, 38, 23};
        ASSERT_EQ(s->Blt(&to, s, &from, DDBLT_WAIT, nullptr), DD_OK);
        // `expected` is both source and destination here, which works because ReferenceBlt copies
        // its source first.
        ReferenceBlt(expected, to, expected, from, format.fourCC != 0, std::nullopt, std::nullopt);
        EXPECT_TRUE(ReadRaw(s, format.bytes).data == expected.data);
    }
    std::vector<uint32_t> memory(40 * 30);
    std::mt19937 random(11);
    for (uint32_t& v : memory)
        v = random();
    // Makes a 40 x 20 surface over the rows of `memory` from `firstRow` on. The buffer has 30
    // rows, so `firstRow` may be at most 10.
    auto overMemory = [&](int firstRow) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE;
        desc.dwWidth = 40;
        desc.dwHeight = 20;
        desc.lPitch = 40 * 4;
        desc.lpSurface = memory.data() + firstRow * 40;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        surfaces.push_back(s);
        return s;
    };
    IDirectDrawSurface* upper = overMemory(0);
    IDirectDrawSurface* lower = overMemory(10);  // its rows 0 to 9 are the upper one's rows 10 to 19
    // This copy of the 40 x 30 buffer has to be taken before the blit, since the reference result
    // is computed from the old bytes.
    RawPixels whole{40, 30, 4, std::vector<uint8_t>(memory.size() * 4)};
    std::memcpy(whole.data.data(), memory.data(), whole.data.size());
    RECT from{0, 0, 40, 20}, to{0, 0, 40, 20};
    ASSERT_EQ(lower->Blt(&to, upper, &from, DDBLT_WAIT, nullptr), DD_OK);
    // The lower surface's rows 0 to 19 are rows 10 to 29 of the buffer. Copying row by row from
    // the top would overwrite buffer rows 10 to 19 before they were read as the upper surface's
    // second half.
    RECT wholeTo{0, 10, 40, 30};
    ReferenceBlt(whole, wholeTo, whole, from, false, std::nullopt, std::nullopt);
    // Compares all four bytes of each pixel, so a blit within one format has to carry the unused
    // top byte along too.
    EXPECT_EQ(std::memcmp(whole.data.data(), memory.data(), whole.data.size()), 0);
}

// The test's YUY2 converter: red from luma, green from U and blue from V of each pixel's pair; the fourth
// byte is not zero, as a converter may leave it.
bool ChromaConverter(DWORD fourCC, const uint8_t* pixels, LONG pitch, int width, int height, uint8_t* out) {
    if (fourCC != kFourCCYuy2) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels 2n and 2n + 1 share the pair at byte 4n. Pixel 5 uses the pair at byte 8 and
            // takes its luma from byte 8 + 2 = 10, while U and V come from bytes 9 and 11.
            const uint8_t* pair = pixels + y * pitch + (x / 2) * 4;
            uint8_t* p = out + (size_t(y) * width + x) * 4;
            // The output order is blue, green, red and a spare byte, as in a 32-bit surface's
            // memory.
            p[0] = pair[3];
            p[1] = pair[1];
            p[2] = pair[(x & 1) * 2];
            p[3] = 0xA5;
        }
    return true;
}

// A pixel of the format as the window shows it.
uint32_t ShownColour(const FormatCase& format, const RawPixels& pixels, int x, int y) {
    const uint8_t* p = pixels.At(x, y);
    // Repeats ChromaConverter's mapping: the pixel's own luma as red, the pair's U as green and V
    // as blue. The two have to change together, or the YUY2 comparisons fail.
    if (format.fourCC) {
        const uint8_t* pair = pixels.At(x & ~1, y);
        return (uint32_t(p[0]) << 16) | (uint32_t(pair[1]) << 8) | pair[3];
    }
    const uint32_t raw = LittleEndian(p, format.bytes);
    // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255 and 16
    // becomes 132. Green does the same from six bits, so 32 becomes 130.
    auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    switch (format.bits) {
        case 8:
            // An 8-bit value is shown as grey, the same value in each channel: 0x40 gives
            // 0x404040.
            return raw * 0x010101u;
        case 16:
            return (widen5(raw >> 11) << 16) | ((((raw >> 5) & 63) << 2 | ((raw >> 5) & 63) >> 4) << 8) |
                   widen5(raw & 31);
        default:
            return raw & 0xFFFFFF;
    }
}

TEST_F(DDrawTest, BlitsOntoTheWindowMatchThePerPixelBlit) {
    UseConverter(&ChromaConverter);
    // The window covers screen (100, 80) to (300, 230); one above it covers (150, 100) to (200, 150).
    MakeWindow(150, 100, 50, 50);
    // True where the first window shows: inside its own area and outside that of the window above.
    // Elsewhere the screen has to keep its colour even when the destination rectangle covers it.
    const auto visible = [](int x, int y) {
        return x >= 100 && x < 300 && y >= 80 && y < 230 && !(x >= 150 && x < 200 && y >= 100 && y < 150);
    };
    // Here `to` is in screen coordinates. Odd edges are fine for YUY2 as well, because a blit that
    // converts to RGB samples single pixels instead of copying pairs.
    const StretchCase stretches[] = {
        {"same size", {0, 0, 38, 23}, {110, 90, 148, 113}},
        {"same size, part of the source", {3, 2, 33, 21}, {160, 140, 190, 159}},
        {"enlarged past the window's edges", {1, 1, 37, 22}, {210, 150, 330, 250}},
        {"enlarged under the window above", {5, 4, 25, 14}, {120, 90, 215, 157}},
        {"reduced", {0, 0, 38, 23}, {101, 81, 118, 92}},
        {"one pixel", {7, 9, 8, 10}, {230, 90, 243, 101}},
    };
    for (const FormatCase& format : kFormats) {
        for (const StretchCase& stretch : stretches) {
            for (const bool keyed : {false, true}) {
                SCOPED_TRACE(std::string(format.name) + ", " + stretch.name + (keyed ? ", keyed" : ""));
                // Video formats take no source key: they are keyed by a destination key over every colour.
                IDirectDrawSurface* source = Make(38, 23, format.bits, DDSCAPS_OFFSCREENPLAIN, format.fourCC);
                const RawPixels from =
                    FillRandom(source, format.bytes, unsigned(format.bits) + (keyed ? 1 : 0));
                const int unit = format.fourCC ? 4 : format.bytes;
                DDBLTFX fx{};
                fx.dwSize = sizeof fx;
                fx.ddckSrcColorkey = QuarterKey(unit);
                // This range covers every 24-bit colour, so the keyed YUY2 blit must look the same
                // as the unkeyed one. That is why `keyedOut` below leaves video formats out.
                fx.ddckDestColorkey = DDCOLORKEY{0, 0xFFFFFF};
                const DWORD flags = !keyed ? 0 : format.fourCC ? DDBLT_KEYDESTOVERRIDE : DDBLT_KEYSRCOVERRIDE;
                // Taken anew for each case because earlier blits stay on the screen. What is not
                // written must match this picture, not a white window.
                const auto before = headless::CaptureScreen();
                RECT fromRect = stretch.from, toRect = stretch.to;
                ASSERT_EQ(primary->Blt(&toRect, source, &fromRect, DDBLT_WAIT | flags, &fx), DD_OK);
                const auto after = headless::CaptureScreen();
                const RECT& s = stretch.from;
                const RECT& d = stretch.to;
                const int sw = s.right - s.left, sh = s.bottom - s.top;
                const int dw = d.right - d.left, dh = d.bottom - d.top;
                int wrong = 0;
                // Around the window and the furthest destination; the rest of the screen is never reached.
                for (int y = 70; y < 260; ++y)
                    for (int x = 90; x < 340; ++x) {
                        uint32_t expected = before.At(x, y);
                        if (visible(x, y) && x >= d.left && x < d.right && y >= d.top && y < d.bottom) {
                            // The sample follows from the whole destination rectangle, not from
                            // the part left after clipping. For "enlarged past the window's
                            // edges", screen x 299 reads column 1 + 89 * 36 / 120 = 27, although
                            // the window ends before the rectangle does.
                            const int sx = s.left + int((int64_t(x - d.left) * sw) / dw);
                            const int sy = s.top + int((int64_t(y - d.top) * sh) / dh);
                            const bool keyedOut =
                                keyed && !format.fourCC &&
                                InKey(QuarterKey(unit), LittleEndian(from.At(sx, sy), unit));
                            if (!keyedOut) expected = ShownColour(format, from, sx, sy);
                        }
                        // `wrong` goes up for each mismatch, but only the first three are printed,
                        // so a broken path does not flood the log.
                        if (after.At(x, y) != expected && ++wrong <= 3)
                            ADD_FAILURE() << "screen (" << x << ", " << y << "): " << std::hex
                                          << after.At(x, y) << " instead of " << expected;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// A colour in a destination format, as a blit between formats writes it.
uint32_t RawOf(const FormatCase& format, uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (format.bits) {
        case 8:
            // The weights add up to 1000 and the 500 rounds to the nearest value: pure red gives
            // (76245 + 500) / 1000 = 76.
            return (r * 299 + g * 587 + b * 114 + 500) / 1000;
        case 16:
            // Low bits are cut off, not rounded: 0xFF8040 becomes 31, 32 and 8, which pack to
            // 0xFC08.
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        default:
            // For a 32-bit destination the top byte comes out as zero because ShownColour returns
            // 24 bits. Neither the random top byte of a source pixel nor the converter's 0xA5 may
            // reach the destination.
            return rgb;
    }
}

TEST_F(DDrawTest, BlitsBetweenFormatsMatchThePerPixelBlit) {
    UseConverter(&ChromaConverter);
    // Each pair is a source format and a different destination format. YUY2 appears as a source
    // only, since the converter works in one direction.
    const std::pair<FormatCase, FormatCase> pairs[] = {
        {kFormats[0], kFormats[2]}, {kFormats[2], kFormats[0]}, {kFormats[3], kFormats[1]},
        {kFormats[1], kFormats[3]}, {kFormats[4], kFormats[0]}, {kFormats[4], kFormats[2]},
    };
    for (const auto& [sourceFormat, destinationFormat] : pairs) {
        for (const StretchCase& stretch : kSurfaceStretches) {
            SCOPED_TRACE(std::string(sourceFormat.name) + " to " + destinationFormat.name + ", " +
                         stretch.name);
            IDirectDrawSurface* source =
                Make(38, 23, sourceFormat.bits, DDSCAPS_OFFSCREENPLAIN, sourceFormat.fourCC);
            IDirectDrawSurface* destination = Make(64, 48, destinationFormat.bits);
            const RawPixels from = FillRandom(source, sourceFormat.bytes, 3u * unsigned(sourceFormat.bits));
            // Bytes outside the destination rectangle stay as filled here, so the comparison at
            // the end also notices stray writes.
            RawPixels expected = FillRandom(destination, destinationFormat.bytes, 17);
            RECT fromRect = stretch.from, toRect = stretch.to;
            ASSERT_EQ(destination->Blt(&toRect, source, &fromRect, DDBLT_WAIT, nullptr), DD_OK);
            const RECT& s = stretch.from;
            const RECT& d = stretch.to;
            for (int y = d.top; y < d.bottom; ++y)
                for (int x = d.left; x < d.right; ++x) {
                    const int sx =
                        s.left + int((int64_t(x - d.left) * (s.right - s.left)) / (d.right - d.left));
                    const int sy =
                        s.top + int((int64_t(y - d.top) * (s.bottom - s.top)) / (d.bottom - d.top));
                    // A blit between formats is expected to equal two steps: widen the source
                    // pixel to 24-bit RGB, then pack that into the destination format. From 8-bit
                    // to 24-bit, for example, the value 0x40 becomes three bytes of 0x40.
                    const uint32_t raw = RawOf(destinationFormat, ShownColour(sourceFormat, from, sx, sy));
                    for (int i = 0; i < destinationFormat.bytes; ++i)
                        expected.At(x, y)[i] = uint8_t(raw >> (8 * i));
                }
            EXPECT_TRUE(ReadRaw(destination, destinationFormat.bytes).data == expected.data);
        }
    }
}

TEST_F(DDrawTest, FailedVideoConversionPresentsNothing) {
    // This converter refuses whatever it is given, so a display path that ignored its result would
    // put unconverted pixels in the window.
    UseConverter([](DWORD, const uint8_t*, LONG, int, int, uint8_t*) { return false; });
    IDirectDrawSurface* video = Make(8, 4, 16, DDSCAPS_OFFSCREENPLAIN, kFourCCYuy2);
    const auto before = headless::CaptureWindow(window);
    // Twice the source's 8 x 4 size, so this goes through scaling; `same` below keeps the size.
    // Both have to report the failure.
    RECT target{100, 80, 116, 88};
    EXPECT_EQ(primary->Blt(&target, video, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    RECT same{100, 80, 108, 84};
    EXPECT_EQ(primary->Blt(&same, video, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    // One comparison after both blits is enough, as neither may have changed a pixel.
    EXPECT_TRUE(headless::CaptureWindow(window).pixels == before.pixels);
}

}  // namespace
