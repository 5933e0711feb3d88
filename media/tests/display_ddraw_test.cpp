// The display of a window: fitted pictures, memory blocks clipped at the window's edges, the scratch surface
// for scaled blits, the GDI fallback, YUY2 surfaces and overlays converted by the program's kernels, text on
// surfaces and the screen grabber.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <cstring>
#include "core/services/CpuLevel.h"
#include "core/services/MyError.h"
#include "display_test_util.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockConvert.h"
#include "media/image/PixelOps.h"
#include "platform/ui/Afx.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;
using displaytest::kWhite;

// Pixel colours here are 0xRRGGBB, the reverse of the byte order that the RGB() macro gives a
// COLORREF.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// Gives each test a fresh 200 x 150 window whose client origin is at screen (100, 80), and a
// display bound to it. Expected positions in window captures are client coordinates; those in
// screen captures need that offset added.
class DisplayTest : public displaytest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = MakeWindow(100, 80, 200, 150);
        display = std::make_unique<CDDrawDisplay>(window);
    }
    // The display goes before the base class tears down the screen and windows it was built on.
    void TearDown() override {
        display.reset();
        ScreenTest::TearDown();
    }

    // Makes a surface through the display and fills all of it with one colour. A failed creation
    // is recorded without stopping the test, and the null pointer is returned to the caller.
    std::unique_ptr<CImgBlock> Filled(int bits, int width, int height, uint32_t colour,
                                      int kind = kBlockDibSurface) {
        auto block = display->CreateSurface(bits, width, height, false, kind);
        EXPECT_NE(block, nullptr);
        if (block) FillBlockRect(0, 0, width, height, colour, block.get());
        return block;
    }

    HWND window = nullptr;
    std::unique_ptr<CDDrawDisplay> display;
};

TEST(DDrawPixelFormatTest, FormatsByDepth) {
    struct Case {
        int bits;
        DWORD flags, red, green, blue;
    };
    // Palette depths carry an index flag and no masks, while 24 and 32 bits share the same masks.
    // Depth 12 stands for an unsupported one: flags and masks stay zero, but the bit count is
    // still stored.
    const Case cases[] = {{1, DDPF_RGB | DDPF_PALETTEINDEXED1, 0, 0, 0},
                          {4, DDPF_RGB | DDPF_PALETTEINDEXED4, 0, 0, 0},
                          {8, DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 0, 0},
                          {16, DDPF_RGB, 0xF800, 0x07E0, 0x001F},
                          {24, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF},
                          {32, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF},
                          {12, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        MakeDDPixelFormat(&format, c.bits);
        EXPECT_EQ(format.dwRGBBitCount, DWORD(c.bits));
        EXPECT_EQ(format.dwFlags, c.flags) << c.bits;
        EXPECT_EQ(format.dwRBitMask, c.red) << c.bits;
        EXPECT_EQ(format.dwGBitMask, c.green) << c.bits;
        EXPECT_EQ(format.dwBBitMask, c.blue) << c.bits;
        EXPECT_EQ(format.dwRGBAlphaBitMask, 0u);
    }
}

// Other tests rely on this screen size; the overlay test places its window against the right edge
// at x = 800.
TEST_F(DisplayTest, ReadsTheScreen) {
    EXPECT_EQ(display->screenDepth, 32);
    EXPECT_EQ(display->screenWidth, 800);
    EXPECT_EQ(display->screenHeight, 600);
    EXPECT_NE(display->clipper, nullptr);
}

TEST_F(DisplayTest, FittedPictureIsPresentedIntoTheWindowAndRendersToPng) {
    auto picture = Filled(32, 40, 20, kRed);
    RECT fitted{};
    // 40 x 20 grows by min(100 / 40, 100 / 20) = 2.5 to 100 x 50 and is centred with (100 - 50) /
    // 2 = 25 rows above it. The returned rectangle is relative to the box, so its left is 0
    // although the box starts at 10.
    display->PresentFitted(picture.get(), 10, 10, 100, 100, 0, 0, &fitted);
    EXPECT_EQ(fitted.left, 0);
    EXPECT_EQ(fitted.top, 25);
    EXPECT_EQ(fitted.right, 100);
    EXPECT_EQ(fitted.bottom, 75);

    const auto pixels = headless::CaptureWindow(window);
    // With the box origin added, the picture covers columns 10 to 109 and rows 35 to 84. The
    // probes take two opposite corners and the pixels just beyond the edges.
    EXPECT_EQ(pixels.At(10, 35), kRed);
    EXPECT_EQ(pixels.At(109, 84), kRed);
    EXPECT_EQ(pixels.At(10, 34), kWhite);
    EXPECT_EQ(pixels.At(110, 50), kWhite);
    EXPECT_EQ(pixels.At(50, 85), kWhite);

    // The same pixels through a PNG file read back by ImageMagick.
    const test_support::TempDir dir("display");
    const std::string path = dir.File("fitted.png");
    ASSERT_TRUE(headless::RenderWindowToPng(window, path));
    // Keeps the first six hex digits, so any digits that follow the RGB value do not affect the
    // comparison.
    auto probe = [&](int x, int y) {
        return test_support::MagickOutput("convert", "'" + path + "' -format '%[hex:p{" + std::to_string(x) +
                                                         "," + std::to_string(y) + "}]' info:")
            .substr(0, 6);
    };
    EXPECT_EQ(probe(60, 50), "FF0000");
    EXPECT_EQ(probe(60, 20), "FFFFFF");
}

TEST_F(DisplayTest, MemoryBlockIsCutAtTheWindowsVisibleEdges) {
    // A window above part of ours must keep its pixels, and nothing may land outside ours.
    HWND above = MakeWindow(250, 100, 100, 40);
    int rgb[3] = {0, 255, 0};
    auto block = CDIB::CreateFilled(rgb, 100, 100, 24);  // converted to the screen's depth on the way
    display->Present(block.get(), 150, 100, 0, 0);
    const auto mine = headless::CaptureWindow(window);
    EXPECT_EQ(mine.At(150, 140), kGreen);
    EXPECT_EQ(mine.At(199, 149), kGreen);
    EXPECT_EQ(mine.At(149, 140), kWhite);
    EXPECT_EQ(headless::CaptureWindow(above).At(10, 10), kWhite);
    const auto screen = headless::CaptureScreen();
    // Uncut, the block would span screen x 250 to 349 and y 180 to 279. The window ends before
    // (300, 230), so both probes lie in the part that must be cut off.
    EXPECT_NE(screen.At(305, 240), kGreen);  // right of and below the window
    EXPECT_NE(screen.At(260, 240), kGreen);

    // Partly above and left of the window, and at the screen's corner.
    display->Present(block.get(), -50, -40, 0, 0);
    // Client (0, 0) shows the block's pixel (50, 40). Screen (99, 79) is diagonally next to the
    // window's corner and would be green if the block were not cut.
    EXPECT_EQ(headless::CaptureWindow(window).At(0, 0), kGreen);
    EXPECT_NE(headless::CaptureScreen().At(99, 79), kGreen);
}

TEST_F(DisplayTest, ScratchSurfaceIsReusedWithinItsSlack) {
    auto picture = Filled(32, 100, 100, kRed);
    struct Step {
        int width, height, scratchWidth, scratchHeight;
    };
    // A new scratch surface is 40 larger than the request each way. 130 x 125 still fits 160 x 160
    // and reuses it; 90 x 90 leaves too much spare room and gets 130 x 130; 170 is wider than
    // that, so the last step makes 210 x 160.
    const Step steps[] = {
        {120, 120, 160, 160}, {130, 125, 160, 160}, {90, 90, 130, 130}, {170, 120, 210, 160}};
    for (const Step& step : steps) {
        display->BltToWindow(picture.get(), 0, 0, nullptr, step.width, step.height);
        ASSERT_NE(display->Scratch(), nullptr);
        EXPECT_EQ(display->Scratch()->width, step.scratchWidth) << step.width << "x" << step.height;
        EXPECT_EQ(display->Scratch()->height, step.scratchHeight) << step.width << "x" << step.height;
    }
    // Column 149 lies beyond the 130 columns of the widest earlier blit, so only the last step can
    // have made it red.
    EXPECT_EQ(headless::CaptureWindow(window).At(149, 119), kRed);  // the last one stretched to 170 x 120
}

TEST_F(DisplayTest, SurfaceOfAnotherDepthIsDrawnThroughGdi) {
    auto picture = display->CreateSurface(16, 20, 10, false, kBlockDibSurface);
    ASSERT_EQ(picture->bitsPerPixel, 16);
    ColorFillSurface(picture.get(), nullptr, 0xF800);  // red in 5-6-5
    // Doubling 20 x 10 at (5, 5) covers columns 5 to 44 and rows 5 to 24. Full red in 5-6-5 must
    // come out as full 8-bit red.
    display->BltToWindow(picture.get(), 5, 5, nullptr, 40, 20);
    EXPECT_EQ(display->Scratch(), nullptr);  // no surface blit was made
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(5, 5), kRed);
    EXPECT_EQ(pixels.At(44, 24), kRed);
    EXPECT_EQ(pixels.At(45, 24), kWhite);
}

TEST_F(DisplayTest, BltSurfacePastTheDestinationDoesNothing) {
    auto source = Filled(32, 10, 10, kRed);
    auto destination = Filled(32, 10, 10, kGreen);
    // The right edge, 11, is one past the 10-pixel destination. The whole blit is refused rather
    // than clipped, so even column 6, which is inside, stays green.
    const RECT beyond{5, 0, 11, 10};
    BltSurface(&beyond, destination.get(), source.get(), nullptr);
    EXPECT_EQ(GetPixelColor(destination.get(), 6, 5), kGreen);
    const RECT inside{5, 0, 10, 10};
    BltSurface(&inside, destination.get(), source.get(), nullptr);
    EXPECT_EQ(GetPixelColor(destination.get(), 6, 5), kRed);
    EXPECT_EQ(GetPixelColor(destination.get(), 4, 5), kGreen);
}

// The block blit hands same-kind surfaces to the display, which stretches them.
TEST_F(DisplayTest, TheBlockBlitStretchesSurfacesThroughTheDisplay) {
    auto source = Filled(32, 4, 4, kRed);
    auto destination = Filled(32, 10, 10, kGreen);
    // Right and bottom are exclusive: the 4 x 4 source is doubled onto pixels 2 to 9, and (1, 1)
    // must be left alone.
    const RECT to{2, 2, 10, 10};
    ASSERT_EQ(StretchBltBlock(destination.get(), &to, source.get(), nullptr), 1);
    EXPECT_EQ(GetPixelColor(destination.get(), 1, 1), kGreen);
    EXPECT_EQ(GetPixelColor(destination.get(), 2, 2), kRed);
    EXPECT_EQ(GetPixelColor(destination.get(), 9, 9), kRed);
}

TEST_F(DisplayTest, Yuy2SurfaceIsConvertedWithTheProgramsKernels) {
    // A picture goes into a YUY2 surface through the block copy, then onto the window through the display.
    auto rgb = std::make_unique<CDIB>(32, 16, 4, false);
    // Each column gets red 0x40, no blue and a green of 16 times its index, from 0 up to 240. A
    // ramp shows up shifted or swapped columns that a flat colour would hide.
    for (int x = 0; x < 16; ++x)
        FillBlockRect(x, 0, 1, 4, uint32_t(x * 16) << 8 | 0x400000, rgb.get());
    auto video = display->CreateSurface(16, 16, 4, false, kBlockYuy2Offscreen);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->kind, kBlockYuy2Offscreen);
    ASSERT_EQ(StretchBltBlock(video.get(), nullptr, rgb.get(), nullptr), 1);

    // What the kernels make of the surface is what the window shows.
    auto expected = std::make_unique<CDIB>(32, 16, 4, false);
    // The reference comes from the converted surface, not from the RGB source, because YUY2 shares
    // one chroma pair between two pixels and the original colours do not survive exactly.
    ASSERT_EQ(ConvertYuy2BlockToRgb(expected.get(), video.get()), 1);
    // A size of 0 x 0 presents the block at its own size, so its 16 columns end at 35 and column
    // 36 stays white.
    display->Present(video.get(), 20, 30, 0, 0);
    const auto pixels = headless::CaptureWindow(window);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(pixels.At(20 + x, 31), GetPixelColor(expected.get(), x, 1)) << x;
    EXPECT_EQ(pixels.At(36, 31), kWhite);
}

TEST_F(DisplayTest, OverlayCutAtTheScreensRightEdgeShowsItsLeftColumns) {
    // The window's right part reaches the screen's edge: overlay at screen x 750 with width 200.
    HWND edge = MakeWindow(700, 300, 100, 40);
    CDDrawDisplay edgeDisplay(edge);
    auto overlay = edgeDisplay.CreateSurface(16, 200, 20, false, kBlockYuy2Overlay);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->kind, kBlockYuy2Overlay);
    {
        // The lock is confined to this block so that it is released before the overlay is
        // presented.
        BlockLock lock(overlay.get());
        ASSERT_TRUE(lock);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; x += 2) {
                // Four bytes hold two pixels: luma, U, luma, V. Stepping x by 2 therefore writes a
                // whole group each time, and the neutral chroma of 128 leaves only black or white.
                uint8_t* pair = lock.pixels() + y * overlay->stride + x * 2;
                const uint8_t luma = x < 20 ? 235 : 16;  // white columns 0..19, black after
                pair[0] = pair[2] = luma;
                pair[1] = pair[3] = 128;
            }
    }
    // The key colour has to be on the window before the overlay is presented; it remains visible
    // wherever the overlay does not reach.
    edgeDisplay.PaintColorKey();
    EXPECT_EQ(headless::CaptureWindow(edge).At(60, 10), 0x100010u);
    edgeDisplay.Present(overlay.get(), 50, 10, 200, 20);
    const auto pixels = headless::CaptureWindow(edge);
    // Only 50 of the 200 columns fit on the screen, and they must appear unscaled. White then ends
    // at client column 50 + 19 = 69; squeezing the overlay into the visible part would leave just
    // 5 white columns.
    EXPECT_EQ(pixels.At(50, 10), 0xFFFFFFu);
    EXPECT_EQ(pixels.At(69, 29), 0xFFFFFFu);
    EXPECT_EQ(pixels.At(70, 10), 0x000000u);
    EXPECT_EQ(pixels.At(50, 9), 0x100010u);  // above the overlay the key stays
}

TEST_F(DisplayTest, Yv12OverlayIsConvertedWithTheProgramsKernels) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 8;
    desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = kFourCCYv12;
    // 4:2:0 averages 12 bits per pixel: 32 luma bytes and two chroma planes of 8 bytes make 48
    // bytes for 32 pixels.
    desc.ddpfPixelFormat.dwRGBBitCount = 12;
    IDirectDrawSurface* raw = nullptr;
    ASSERT_EQ(display->DirectDraw()->CreateSurface(&desc, &raw, nullptr), DD_OK);
    CYUY2Surface overlay(raw);
    // The wrapper takes its kind from the surface it is given; the test names it nowhere.
    EXPECT_EQ(overlay.kind, kBlockYv12Overlay);
    // Video-range white luma with neutral chroma (the fill's second byte goes to both chroma planes).
    ColorFillSurface(&overlay, nullptr, 0x80EB);
    // Both chroma planes hold the same value, so the order in which YV12 stores them cannot affect
    // the comparison.
    CYUV reference(8, 4, kFormatYuv420);
    std::memset(reference.yPlane, 0xEB, size_t(reference.ySize));
    std::memset(reference.uPlane, 0x80, size_t(reference.uSize));
    std::memset(reference.vPlane, 0x80, size_t(reference.vSize));
    CDIB expected(32, 8, 4, false);
    ASSERT_EQ(ConvertYuvToRgb(&expected, &reference, CachedCpuSimdLevel(), YuvRange::Video), 1);

    display->PaintColorKey();
    display->Present(&overlay, 10, 10, 8, 4);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(10, 10), GetPixelColor(&expected, 0, 0));
    EXPECT_EQ(pixels.At(17, 13), GetPixelColor(&expected, 7, 3));
    // The overlay covers columns 10 to 17, so the key still shows at 18.
    EXPECT_EQ(pixels.At(18, 13), 0x100010u);
}

TEST_F(DisplayTest, SurfaceBlocksFromTheImageBlockFactory) {
    // Given a display, the factory returns a surface of that display instead of a block in plain
    // memory.
    auto block = CreateBlock(display.get(), 32, 30, 20, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->kind, kBlockDibSurface);
    EXPECT_NE(dynamic_cast<CDIBSurface*>(block.get()), nullptr);
    FillBlockRect(0, 0, 30, 20, kRed, block.get());
    EXPECT_EQ(GetPixelColor(block.get(), 29, 19), kRed);
    block->Clear();
    EXPECT_EQ(GetPixelColor(block.get(), 29, 19), 0u);

    auto video = display->CreateSurface(0, 8, 2, false, kBlockYuy2Offscreen);
    FillBlockRect(0, 0, 8, 2, 0x801080, video.get());  // a raw YUY2 fill value
    {
        BlockLock lock(video.get());
        // The fill value lands low byte first, without any colour conversion: 0x80 and then 0x10.
        EXPECT_EQ(lock.pixels()[0], 0x80);
        EXPECT_EQ(lock.pixels()[1], 0x10);
    }
    // The first lock has ended with its scope, so the surface is free for clearing and for the
    // second lock.
    video->Clear();
    BlockLock lock(video.get());
    EXPECT_EQ(lock.pixels()[0], 0);
}

TEST_F(DisplayTest, TextIsDrawnOnASurface) {
    auto block = display->CreateSurface(32, 60, 20, false, kBlockDibSurface);
    // The cast pointer only borrows the surface; block keeps ownership until the test ends.
    auto* surface = dynamic_cast<CDIBSurface*>(block.get());
    ASSERT_NE(surface, nullptr);
    FillBlockRect(0, 0, 60, 20, 0xFFFFFF, surface);
    LOGFONTA font{};
    font.lfHeight = 16;
    // Text drawing is a bracket: BeginText makes the DC available, GDI draws through it, and
    // EndText gives it back. Pixels can be read only after EndText, since locking fails in
    // between.
    ASSERT_TRUE(surface->BeginText(RGB(255, 0, 0), &font));
    RECT box{0, 0, 60, 20};
    DrawTextA(surface->TextDC(), "WW", 2, &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
    uint8_t* pixels = nullptr;
    EXPECT_NE(surface->Lock(&pixels), S_OK);  // the surface is busy while its DC is out
    surface->EndText();
    EXPECT_EQ(surface->TextDC(), nullptr);
    EXPECT_EQ(GetPixelColor(surface, 2, 8), kRed);       // inside the first glyph box of the test font
    EXPECT_EQ(GetPixelColor(surface, 7, 8), 0xFFFFFFu);  // the gap between the glyphs
    EXPECT_EQ(GetPixelColor(surface, 40, 8), 0xFFFFFFu);
}

TEST_F(DisplayTest, NullSurfaceIsRefused) {
    EXPECT_THROW(CYUY2Surface(nullptr), EMyNULLPointerError);
}

// A pane as the program writes one: the display is made when the window is created and the picture is
// presented fitted whenever the window paints.
class PicturePane : public CWnd {
  public:
    std::unique_ptr<CImgBlock> picture;
    std::unique_ptr<CDDrawDisplay> paneDisplay;

  protected:
    // Runs inside CreateEx, so display and picture exist before the first paint. Returning 0 lets
    // creation go on; -1 would make it fail.
    afx_msg int OnCreate(LPCREATESTRUCT) {
        paneDisplay = std::make_unique<CDDrawDisplay>(m_hWnd);
        picture = paneDisplay->CreateSurface(0, 20, 40, false, kBlockDibSurface);
        FillBlockRect(0, 0, 20, 40, 0x0000FF, picture.get());
        return 0;
    }
    afx_msg void OnPaint() {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
        // The drawing itself goes through the display rather than the DC in ps.
        BeginPaint(m_hWnd, &ps);
        RECT client;
        GetClientRect(&client);
        paneDisplay->PresentFitted(picture.get(), 0, 0, client.right, client.bottom, 0, 0, nullptr);
        EndPaint(m_hWnd, &ps);
    }
    // Frees the picture before the display that created it. Left to the destructor, members would
    // go in reverse order of declaration, the display first.
    afx_msg void OnDestroy() {
        picture.reset();
        paneDisplay.reset();
    }
    DECLARE_MESSAGE_MAP()
};

// Routes the three messages to the handlers above; messages not listed fall through to CWnd.
BEGIN_MESSAGE_MAP(PicturePane, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(DisplayTest, PanePresentsItsPictureWhenItPaints) {
    PicturePane pane;
    ASSERT_TRUE(
        pane.CreateEx(0, nullptr, "pane", WS_POPUP | WS_VISIBLE, 400, 300, 100, 100, nullptr, nullptr));
    const auto pixels = headless::CaptureWindow(pane.m_hWnd);
    // 20 x 40 fitted into 100 x 100: 50 x 100 at (25, 0).
    EXPECT_EQ(pixels.At(25, 0), 0x0000FFu);
    // The last picture column is 25 + 50 - 1 = 74 and the last row 99; columns 24 and 75 belong to
    // the side bars.
    EXPECT_EQ(pixels.At(74, 99), 0x0000FFu);
    EXPECT_NE(pixels.At(24, 50), 0x0000FFu);
    EXPECT_NE(pixels.At(75, 50), 0x0000FFu);
    // Destroying the window here runs OnDestroy while the fixture's screen is still up.
    pane.DestroyWindow();
}

TEST_F(DisplayTest, DisplayNeedsALiveWindow) {
    // The handle belongs to no window, and the constructor reports that by throwing, so no
    // half-made display is left behind.
    EXPECT_THROW(CDDrawDisplay(reinterpret_cast<HWND>(0x7777)), EMyDDrawError);
}

TEST_F(DisplayTest, ScreenGrabberTakesAWindowsPixels) {
    auto picture = Filled(32, 10, 10, kRed);
    display->Present(picture.get(), 0, 0, 0, 0);
    CScreenGrabber grabber;
    grabber.Open();
    EXPECT_EQ(grabber.width, 800);
    EXPECT_EQ(grabber.bitsPerPixel, 32);
    // The rectangle is in window coordinates and straddles the corner of the red square. Grabbed
    // pixel (4, 4) is window pixel (9, 9), the last red one, and (5, 5) is the first white one on
    // the diagonal.
    const RECT part{5, 5, 15, 15};
    auto grabbed = CScreenGrabber::GrabWindow(window, &part, &grabber);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(grabbed->width, 10);
    EXPECT_EQ(GetPixelColor(grabbed.get(), 4, 4), kRed);
    EXPECT_EQ(GetPixelColor(grabbed.get(), 5, 5), kWhite);
    // Left equals right, so the area is empty and the grabber returns null instead of a block
    // without pixels.
    const RECT empty{5, 5, 5, 15};
    EXPECT_EQ(grabber.GrabRect(&empty), nullptr);
}

}  // namespace
