// Blocks drawn onto device contexts: positions and source rectangles, palette, aligned and planar blocks,
// stretching, background bands, centring, the window canvas with its clip region, and bitmaps from blocks.
#include <gtest/gtest.h>

#include <vector>

#include "core/services/CpuLevel.h"
#include "display_test_util.h"
#include "media/image/BlockConvert.h"
#include "media/image/BlockDrawing.h"
#include "media/image/PixelOps.h"

namespace {

namespace headless = platform::ui::headless;

// Colours are written as 0x00RRGGBB, the form Canvas::At returns. Grey is the canvas background,
// so a pixel that still reads kGrey was not touched by the drawing call.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGrey = 0x808080;

// A 32-bit memory DC filled with grey, its pixels readable as 0x00RRGGBB.
class Canvas {
  public:
    Canvas(int width, int height) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB section top-down, so bits_[0] is the top-left pixel. At
        // 32 bits per pixel the rows need no padding either, which is why At can index with y *
        // width_ + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        // The bitmap that was in the DC before is kept, because the destructor has to select it
        // back.
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < width * height; ++i)
            bits_[i] = kGrey;
    }
    ~Canvas() {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
        // old one goes back first. Deleting the section also frees the memory behind bits_.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    // The top byte is masked off because drawing may leave anything there; only the colour is
    // compared. There is no bounds check, so x and y must lie on the canvas.
    uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }

  private:
    int width_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
    uint32_t* bits_;
};

// A block whose pixel (x, y) has the colour (x, y, 0x40) in red, green, blue.
std::unique_ptr<CDIB> Gradient(int bits, int width, int height, bool align16 = false) {
    // Each pixel encodes its own position, so a shifted, mirrored or badly strided copy shows up
    // as a wrong colour. Pixel (6, 4) becomes 0x060440. Width and height must not exceed 256, or a
    // coordinate would spill into the next channel.
    auto block = std::make_unique<CDIB>(bits, width, height, align16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            FillBlockRect(x, y, 1, 1, uint32_t(x << 16 | y << 8 | 0x40), block.get());
    return block;
}
// The colour Gradient gives to source pixel (x, y). Expectations therefore name the source
// position that should have landed on a canvas position.
uint32_t GradientAt(int x, int y) {
    return uint32_t(x << 16 | y << 8 | 0x40);
}

TEST(BlockDrawingTest, DibHeaderDescribesTopDownRows) {
    CDIB block(24, 640, 480, false);
    const BITMAPINFOHEADER h = MakeDibHeader(&block);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 640);
    // Negative height marks top-down rows; a positive value would make GDI draw the block upside
    // down.
    EXPECT_EQ(h.biHeight, -480);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(h.biSizeImage, DWORD(block.size));
    // In pixels per metre: 7874 x 0.0254 is 200 dots per inch.
    EXPECT_EQ(h.biXPelsPerMeter, 7874);
    EXPECT_EQ(h.biClrUsed, 0u);
    CDIB palette(8, 4, 4, false);
    // An 8-bit block announces its full table of 256 entries, while the 24-bit block above has
    // none and reports 0.
    EXPECT_EQ(MakeDibHeader(&palette).biClrUsed, 256u);
}

TEST(BlockDrawingTest, DrawsWholeBlocksAndSourceRectangles) {
    // 32-bit, 24-bit with padded rows, and 24-bit rows aligned to 16 bytes all land the same way.
    struct Case {
        int bits;
        bool align16;
    };
    // With 7 pixels per row the three cases have strides of 28, 24 (21 bytes padded to a multiple
    // of 4) and 32 (padded to a multiple of 16).
    for (const Case c : {Case{32, false}, Case{24, false}, Case{24, true}}) {
        auto block = Gradient(c.bits, 7, 5, c.align16);
        Canvas canvas(20, 20);
        DrawBlockToDC(block.get(), nullptr, canvas.dc(), 2, 3);
        EXPECT_EQ(canvas.At(2, 3), GradientAt(0, 0)) << c.bits << c.align16;
        // The 7 x 5 block drawn at (2, 3) covers x 2 to 8 and y 3 to 7, so this is its last pixel.
        // The next column and the next row must still be grey.
        EXPECT_EQ(canvas.At(8, 7), GradientAt(6, 4)) << c.bits << c.align16;
        EXPECT_EQ(canvas.At(9, 7), kGrey);
        EXPECT_EQ(canvas.At(8, 8), kGrey);

        Canvas part(20, 20);
        // Right and bottom are exclusive: this selects 3 x 3 pixels, source x 2 to 4 and y 1 to 3,
        // which land on canvas (0, 0) to (2, 2).
        const RECT source{2, 1, 5, 4};
        DrawBlockToDC(block.get(), &source, part.dc(), 0, 0);
        EXPECT_EQ(part.At(0, 0), GradientAt(2, 1)) << c.bits << c.align16;
        EXPECT_EQ(part.At(2, 2), GradientAt(4, 3)) << c.bits << c.align16;
        EXPECT_EQ(part.At(3, 0), kGrey);
        EXPECT_EQ(part.At(0, 3), kGrey);
    }
}

TEST(BlockDrawingTest, PaletteAndPlanarBlocksAreConvertedFirst) {
    CDIB grey(8, 4, 2, false);
    // A grey ramp: entry i has blue, green and red all equal to i, so index 200 must come out as
    // 0xC8C8C8. The other indices stay 0 and must be drawn as black over the grey canvas.
    for (int i = 0; i < 256; ++i) {
        grey.palette[i * 4] = grey.palette[i * 4 + 1] = grey.palette[i * 4 + 2] = uint8_t(i);
    }
    BlockLock lock(&grey);
    lock.pixels()[1] = 200;
    Canvas canvas(8, 8);
    DrawBlockToDC(&grey, nullptr, canvas.dc(), 0, 0);
    EXPECT_EQ(canvas.At(1, 0), 0xC8C8C8u);
    EXPECT_EQ(canvas.At(0, 0), 0u);

    CYUV yuv(4, 4, kFormatYuv444);
    FillBlockRect(0, 0, 4, 4, 0xFFFFFF, &yuv);
    DrawBlockCentered(&yuv, canvas.dc(), 8, 8);
    // The expected colour comes from the converter itself instead of a fixed 0xFFFFFF, since a
    // trip through YUV need not give back exact white. The check against 0 below keeps two black
    // results from passing as equal.
    CDIB expected(32, 4, 4, false);
    ASSERT_EQ(ConvertYuvToRgb(&expected, &yuv, CachedCpuSimdLevel()), 1);
    EXPECT_EQ(canvas.At(2, 2), GetPixelColor(&expected, 0, 0));
    EXPECT_NE(canvas.At(2, 2), 0u);
    EXPECT_EQ(canvas.At(1, 2), 0u);  // black band
}

TEST(BlockDrawingTest, StretchesIntoTheRectangle) {
    auto block = Gradient(32, 2, 2);
    Canvas canvas(10, 10);
    // A 4 x 4 area for a 2 x 2 block: each source pixel covers 2 x 2 canvas pixels, so x 1 and 2
    // show column 0 and x 3 and 4 show column 1. (5, 5) is already outside.
    const RECT area{1, 1, 5, 5};
    StretchBlockToDC(block.get(), &area, canvas.dc());
    EXPECT_EQ(canvas.At(1, 1), GradientAt(0, 0));
    EXPECT_EQ(canvas.At(4, 1), GradientAt(1, 0));
    EXPECT_EQ(canvas.At(4, 4), GradientAt(1, 1));
    EXPECT_EQ(canvas.At(5, 5), kGrey);
}

TEST(BlockDrawingTest, BandsAroundAnInnerRectangle) {
    Canvas canvas(10, 8);
    const RECT inner{3, 2, 6, 5};
    // Every canvas pixel is checked afterwards, so a gap between two bands or a band reaching into
    // the inner rectangle is caught.
    FillOutsideRect(&inner, kRed, canvas.dc(), 10, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 6 && y >= 2 && y < 5;
            EXPECT_EQ(canvas.At(x, y), inside ? kGrey : kRed) << x << "," << y;
        }
    FillRectOnDC(kBlue, 0, canvas.dc(), 0, 0, 5);  // empty: nothing drawn
    EXPECT_EQ(canvas.At(0, 0), kRed);
}

TEST(BlockDrawingTest, CentredBlockWithBlackAround) {
    auto block = Gradient(32, 4, 2);
    Canvas canvas(9, 6);
    DrawBlockCentered(block.get(), canvas.dc(), 9, 6);
    // Offsets (9 - 4) >> 1 = 2 and (6 - 2) >> 1 = 2.
    EXPECT_EQ(canvas.At(2, 2), GradientAt(0, 0));
    // The block's last pixel (3, 1) lands on (2 + 3, 2 + 1). Of the 5 spare columns 2 are on the
    // left and 3 on the right, as the shift rounds down.
    EXPECT_EQ(canvas.At(5, 3), GradientAt(3, 1));
    EXPECT_EQ(canvas.At(1, 2), 0u);
    EXPECT_EQ(canvas.At(6, 3), 0u);
    EXPECT_EQ(canvas.At(8, 5), 0u);

    Canvas empty(5, 5);
    // Without a block the whole area turns black, so the grey that was there before does not
    // remain.
    DrawBlockCentered(nullptr, empty.dc(), 5, 5);
    EXPECT_EQ(empty.At(4, 4), 0u);
}

TEST(BlockDrawingTest, BitmapFromBlockKeepsThePixels) {
    for (const int bits : {24, 32}) {
        auto block = Gradient(bits, 5, 3);
        HBITMAP bitmap = CreateBitmapFromBlock(block.get());
        ASSERT_NE(bitmap, nullptr);
        BITMAP description{};
        ASSERT_GT(GetObjectA(bitmap, sizeof description, &description), 0);
        EXPECT_EQ(description.bmWidth, 5);
        EXPECT_EQ(description.bmHeight, 3);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // GetPixel returns a COLORREF with red in the low byte, the reverse of the 0xRRGGBB used
        // by GradientAt, hence the RGB macro.
        EXPECT_EQ(GetPixel(dc, 4, 2), RGB(4, 2, 0x40)) << bits;
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(1, 0, 0x40)) << bits;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    EXPECT_EQ(CreateBitmapFromBlock(nullptr), nullptr);
}

TEST(BlockDrawingTest, DragCursorFromMaskAndColourBlocks) {
    CDIB mask(32, 32, 32, false);
    auto colour = Gradient(32, 32, 32);
    HCURSOR cursor = CreateDragCursor(&mask, colour.get());
    ASSERT_NE(cursor, nullptr);
    // The caller owns the cursor. A successful DestroyCursor both frees it and shows that the
    // handle was a real one.
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(CreateDragCursor(nullptr, colour.get()), nullptr);
}

class WindowCanvasTest : public displaytest::ScreenTest {};

TEST_F(WindowCanvasTest, PresentsThroughTheClipRegion) {
    HWND window = MakeWindow(50, 50, 40, 30);
    // The region keeps window columns 0 to 9. The block is presented at x = 5, so its column 4 is
    // the last one visible and column 5, at window x = 10, is cut.
    HRGN clip = CreateRectRgn(0, 0, 10, 30);
    CWindowCanvas canvas(window, clip);
    auto block = Gradient(32, 20, 20);
    canvas.Present(block.get(), 5, 5, nullptr);
    const auto pixels = headless::CaptureWindow(window);
    EXPECT_EQ(pixels.At(9, 5), GradientAt(4, 0));
    EXPECT_EQ(pixels.At(10, 5), displaytest::kWhite);  // outside the clip region
    // The test frees the region itself, once nothing more is presented through the clipped canvas.
    DeleteObject(clip);

    // A null region means no clipping.
    CWindowCanvas whole(window, nullptr);
    // Two by two pixels starting at source (10, 10) go to window (20, 20), so (21, 21) shows
    // source (11, 11).
    const RECT source{10, 10, 12, 12};
    whole.Present(block.get(), 20, 20, &source);
    EXPECT_EQ(headless::CaptureWindow(window).At(21, 21), GradientAt(11, 11));
}

}  // namespace
