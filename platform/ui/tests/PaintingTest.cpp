/*
 * Checks GDI drawing, text layout, window painting and screen composition against expected pixels
 * and strings. The drawing tests send calls through a Canvas's DC and read the results straight
 * from the memory of its DIB section. The window tests let ColorPane paint itself in answer to
 * messages and read the pixels from headless captures. The DrawText tests rely on a fixed pitch of
 * 6 pixels, so their widths can be worked out by hand, while the last test builds a Pango engine
 * and checks ranges. Pens, brushes and fonts a test creates are selected out of the DC before they
 * are deleted.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/ui/Afx.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// A memory DC over a 32-bit top-down DIB section filled with one colour.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    // Points into the memory of the bitmap, which owns it, so it is valid only until the bitmap is
    // deleted.
    std::uint32_t* bits = nullptr;
    HGDIOBJ old = nullptr;
    int width, height;

    // The negative height puts row 0 first in memory, and 32-bit rows need no padding, so pixel
    // (x, y) is bits[y * width + x].
    Canvas(int w, int h, std::uint32_t fill = 0xFFFFFF) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            bits[i] = fill;
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the old
    // one goes back first.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Drops the unused top byte. Pixels read as 0xRRGGBB, while a COLORREF holds red in its low
    // byte, so RGB(255, 0, 0) comes back as 0xFF0000. The coordinates are not range-checked.
    std::uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
    // Copies the raw values, top byte included, so comparing two snapshots is stricter than
    // comparing with At.
    std::vector<std::uint32_t> Snapshot() const {
        return std::vector<std::uint32_t>(bits, bits + width * height);
    }
    int Count(std::uint32_t color) const {
        int n = 0;
        for (int i = 0; i < width * height; ++i)
            n += (bits[i] & 0xFFFFFF) == color;
        return n;
    }
};

}  // namespace

TEST_F(UiTest, RectangleAndLinesFollowTheInclusiveExclusiveRules) {
    Canvas c(20, 20);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    // Covers columns 2 to 7 and rows 2 to 5, with the outline on the outermost pixels.
    Rectangle(c.dc, 2, 2, 8, 6);
    EXPECT_EQ(c.At(2, 2), 0x000000u);
    EXPECT_EQ(c.At(7, 5), 0x000000u);  // the last pixel inside right/bottom is the border
    EXPECT_EQ(c.At(8, 5), 0xFFFFFFu);  // right is exclusive
    EXPECT_EQ(c.At(3, 3), 0xFF0000u);  // interior with the brush
    MoveToEx(c.dc, 10, 10, nullptr);
    LineTo(c.dc, 15, 10);
    EXPECT_EQ(c.At(10, 10), 0u);
    EXPECT_EQ(c.At(14, 10), 0u);
    EXPECT_EQ(c.At(15, 10), 0xFFFFFFu);  // the end point is not drawn
    POINT cur;
    GetCurrentPositionEx(c.dc, &cur);
    // The position moves to the end point although that pixel was left undrawn, so a following
    // LineTo would start by drawing it.
    EXPECT_EQ(cur.x, 15);
    // A null pen fills one pixel less to the right and bottom.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // Without an outline only columns 10 to 12 and rows 12 to 14 are filled, which leaves (13, 15)
    // white.
    Rectangle(c.dc, 10, 12, 14, 16);
    EXPECT_EQ(c.At(12, 14), 0xFF0000u);
    EXPECT_EQ(c.At(13, 15), 0xFFFFFFu);
    EXPECT_EQ(c.At(10, 12), 0xFF0000u);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(UiTest, XorDrawingTwiceRestoresThePixels) {
    Canvas c(40, 30);
    // Gives the pixels varied values, so that a wrong restore is not hidden by a uniform
    // background. The unsigned product may wrap, and the mask keeps the top byte zero.
    for (int i = 0; i < 40 * 30; ++i)
        c.bits[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const auto before = c.Snapshot();
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    // The pen must not be black here: XOR with 0 changes nothing, and the R2_XORPEN round would
    // pass without having drawn.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(12, 200, 99));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    // Each mode undoes itself: d ^ p ^ p = d, ~~d = d and ~(~(d ^ p) ^ p) = d. Pixels where the
    // shapes cross are hit more than once in a pass, but over two passes each is still hit an even
    // number of times.
    for (int mode : {R2_XORPEN, R2_NOT, R2_NOTXORPEN}) {
        SetROP2(c.dc, mode);
        for (int pass = 0; pass < 2; ++pass) {
            Rectangle(c.dc, 3, 4, 30, 25);
            MoveToEx(c.dc, 0, 0, nullptr);
            LineTo(c.dc, 39, 29);
            POINT pts[] = {{5, 20}, {20, 5}, {35, 20}};
            Polyline(c.dc, pts, 3);
        }
        EXPECT_EQ(c.Snapshot(), before) << "ROP2 mode " << mode;
    }
    // Drag frames drawn and erased through the framework leave nothing either, also when they overlap.
    CDC* dc = CDC::FromHandle(c.dc);
    const CRect a(5, 5, 25, 20), b(8, 7, 30, 28);
    // With no previous rectangle this only draws. The next call erases a and draws b, and the last
    // one has a new frame of zero thickness, so it only erases b.
    dc->DrawDragRect(&a, CSize(3, 3), nullptr, CSize(0, 0));
    EXPECT_NE(c.Snapshot(), before);
    dc->DrawDragRect(&b, CSize(3, 3), &a, CSize(3, 3));
    dc->DrawDragRect(&b, CSize(0, 0), &b, CSize(3, 3));
    EXPECT_EQ(c.Snapshot(), before);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(UiTest, MonochromePatternBrushUsesTextAndBackgroundColours) {
    Canvas c(16, 16, 0x123456);
    // Monochrome rows are padded to 16 bits, so every second byte is filler. The set bit moves one
    // column left from row to row, and the pattern repeats after four rows.
    const BYTE rows[16] = {0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0, 0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0};
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH hatch = CreatePatternBrush(bm);
    DeleteObject(bm);  // the brush keeps its own copy
    SelectObject(c.dc, hatch);
    SetTextColor(c.dc, RGB(0, 0, 255));
    SetBkColor(c.dc, RGB(255, 255, 0));
    PatBlt(c.dc, 0, 0, 16, 16, PATCOPY);
    // Row 0 is 0x11: bits 3 and 7 (from the left) set -> background colour; the rest the text colour.
    EXPECT_EQ(c.At(3, 0), 0xFFFF00u);
    EXPECT_EQ(c.At(7, 0), 0xFFFF00u);
    EXPECT_EQ(c.At(0, 0), 0x0000FFu);
    EXPECT_EQ(c.At(11, 8), 0xFFFF00u);  // tiles every 8 pixels
    // Inverted pattern (the tracker's hatched border) and PATINVERT twice.
    const auto before = c.Snapshot();
    PatBlt(c.dc, 2, 2, 10, 10, PATINVERT);
    PatBlt(c.dc, 2, 2, 10, 10, PATINVERT);
    EXPECT_EQ(c.Snapshot(), before);
    PatBlt(c.dc, 0, 0, 16, 16, 0x000F0001);
    // The two 0x0000FF terms cancel and three 0xFFFFFF terms leave one, so this is 0xFFFFFF ^
    // 0xFFFF00 = 0x0000FF, the inverse of the background colour at that pixel.
    EXPECT_EQ(c.At(3, 0), 0x0000FFu ^ 0xFFFFFFu ^ 0xFFFF00u ^ 0x0000FFu ^ 0xFFFFFFu ^ 0xFFFFFFu);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

TEST_F(UiTest, ClippingLimitsEveryKindOfDrawing) {
    Canvas c(20, 20);
    IntersectClipRect(c.dc, 5, 5, 15, 15);
    ExcludeClipRect(c.dc, 8, 8, 10, 10);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all{0, 0, 20, 20};
    FillRect(c.dc, &all, black);
    // The clip is a 10 by 10 square less the 2 by 2 hole at columns and rows 8 to 9.
    EXPECT_EQ(c.Count(0), 100 - 4);
    EXPECT_EQ(c.At(4, 5), 0xFFFFFFu);
    EXPECT_EQ(c.At(9, 9), 0xFFFFFFu);
    RECT box;
    // The hole makes the region more than one rectangle, yet the box is still the bounds of the
    // whole square.
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 15);
    SelectClipRgn(c.dc, nullptr);
    HRGN round = CreateEllipticRgn(0, 0, 20, 20);
    SelectClipRgn(c.dc, round);
    DeleteObject(round);  // the DC keeps its own copy
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, -5, 0, "XXXXXX", 6);  // glyph boxes: rows 4..8, columns 1..5, 7..11, ...
    // From the centre (10, 10) with radius 10, this pixel's centre gives 6.5² + 5.5² = 72.5, below
    // 100 and so inside. For (1, 4) it is 8.5² + 5.5² = 102.5, just outside.
    EXPECT_EQ(c.At(3, 4), 0xFF0000u);
    EXPECT_EQ(c.At(1, 4), 0xFFFFFFu);  // inside the glyph, outside the ellipse
    // Viewport origin moves logical coordinates.
    SelectClipRgn(c.dc, nullptr);
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    SetPixel(c.dc, 0, 0, RGB(0, 255, 0));
    EXPECT_EQ(c.At(10, 10), 0x00FF00u);
}

TEST_F(UiTest, BlitsStretchAndDibTransfers) {
    Canvas src(4, 2);
    src.bits[0] = 0xFF0000;
    src.bits[1] = 0x00FF00;
    // Index 4 is the first pixel of the second row, since the canvas is 4 wide.
    src.bits[4] = 0x0000FF;
    Canvas dst(8, 8, 0);
    BitBlt(dst.dc, 1, 1, 4, 2, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(1, 1), 0xFF0000u);
    EXPECT_EQ(dst.At(2, 1), 0x00FF00u);
    EXPECT_EQ(dst.At(1, 2), 0x0000FFu);
    // XOR with the same source pixels at the same place cancels them to 0.
    BitBlt(dst.dc, 1, 1, 4, 2, src.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(dst.At(1, 1), 0u);
    // Both directions double, so each source pixel becomes a 2 by 2 block and source (0, 1) lands
    // at (0, 2).
    StretchBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, 4, 2, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0xFF0000u);
    EXPECT_EQ(dst.At(1, 1), 0xFF0000u);
    EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
    EXPECT_EQ(dst.At(0, 2), 0x0000FFu);
    // Overlapping copy within one surface.
    Canvas self(6, 1, 0);
    for (int i = 0; i < 6; ++i)
        self.bits[i] = static_cast<std::uint32_t>(i + 1);
    // Shifts the row right by one. A plain left-to-right copy would read pixels it had already
    // overwritten and smear the 1 along the row; column 5 must get the original 5.
    BitBlt(self.dc, 1, 0, 5, 1, self.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(self.At(1, 0), 1u);
    EXPECT_EQ(self.At(5, 0), 5u);

    // A top-down 24-bit block drawn with SetDIBitsToDevice; the source rectangle counts from the bottom.
    const int w = 3, h = 4, stride = 12;
    // Three 24-bit pixels take 9 bytes, and DIB rows are rounded up to a multiple of 4, hence the
    // stride of 12. Each red value y * 50 + x tells which source pixel arrived.
    std::vector<BYTE> pixels(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * stride + x * 3 + 2] = static_cast<BYTE>(y * 50 + x);  // red
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    Canvas out(8, 8, 0);
    // Rows 1..2 of the block (top, bottom = 1, 3): source y = height - bottom.
    EXPECT_EQ(SetDIBitsToDevice(out.dc, 2, 2, 3, 2, 0, h - 3, 0, h, pixels.data(), &bi, DIB_RGB_COLORS), h);
    // The first row drawn is block row 1, so its column 0 holds 50. Two columns right and one row
    // down comes row 2, column 2: 2 * 50 + 2 = 102.
    EXPECT_EQ(out.At(2, 2), static_cast<std::uint32_t>(50) << 16);
    EXPECT_EQ(out.At(4, 3), static_cast<std::uint32_t>(102) << 16);
    StretchDIBits(out.dc, 0, 0, 6, 8, 0, 0, 3, 4, pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(out.At(0, 0), 0u);
    // At double size, (5, 7) comes from column 2, row 3: 3 * 50 + 2 = 152.
    EXPECT_EQ(out.At(5, 7), static_cast<std::uint32_t>(152) << 16);
}

TEST_F(UiTest, DrawTextEllipsesOnTheFixedPitchFont) {
    Canvas c(200, 40);
    LOGFONTA lf{};
    lf.lfHeight = -12;  // 6 pixels a character, "..." 18 pixels
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(c.dc, font);
    const RECT narrow{0, 0, 60, 20};  // ten characters
    const RECT wider{0, 0, 90, 20};   // fifteen characters
    struct Case {
        const char* text;
        UINT format;
        RECT rect;
        const char* shown;
    };
    // The narrow results are ten characters at most, dots included. A word ellipsis drops the cut
    // word whole, unless it is the only one. A path keeps its last part, and loses the start of
    // that too when it cannot fit. The dots appear even where their 18 pixels exceed the width,
    // and accented letters count as one character each.
    const Case cases[] = {
        {"Hello World Program", DT_END_ELLIPSIS, narrow, "Hello W..."},
        {"Hello World Program", DT_WORD_ELLIPSIS, narrow, "Hello..."},
        {"Hello World", DT_END_ELLIPSIS, wider, "Hello World"},
        {"Supercalifragilistic", DT_WORD_ELLIPSIS, narrow, "Superca..."},
        {"C:\\dir\\sub\\file.txt", DT_PATH_ELLIPSIS, wider, "C:\\...\\file.txt"},
        {"C:\\dir\\sub\\file.txt", DT_PATH_ELLIPSIS, narrow, "...ile.txt"},
        {"/home/user/a.jpg", DT_PATH_ELLIPSIS, wider, "/home/.../a.jpg"},
        {"abc", DT_END_ELLIPSIS, RECT{0, 0, 10, 20}, "..."},
        {"&Save && Exit", DT_SINGLELINE, wider, "Save & Exit"},
        {"&Save", DT_SINGLELINE | DT_NOPREFIX, wider, "&Save"},
        {"Grüße aus Köln", DT_END_ELLIPSIS, narrow, "Grüße a..."},
    };
    for (const auto& k : cases) {
        const auto lines = platform::ui::LayoutDrawText(c.dc, k.text, k.rect, k.format | DT_SINGLELINE);
        ASSERT_EQ(lines.size(), 1u) << k.text;
        EXPECT_EQ(lines[0], k.shown) << k.text << " format " << k.format;
    }
    // DT_MODIFYSTRING writes what was shown back into the buffer.
    char buffer[32] = "Hello World Program";
    // A copy, because DrawTextA takes a writable rectangle and narrow is const.
    RECT r = narrow;
    DrawTextA(c.dc, buffer, 19, &r, DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE);
    EXPECT_STREQ(buffer, "Hello W...");
    // SelectObject returns the font it replaces, so the created font leaves the DC before it is
    // deleted.
    DeleteObject(SelectObject(c.dc, GetStockObject(SYSTEM_FONT)));
}

TEST_F(UiTest, DrawTextMeasuresWrapsAndAligns) {
    Canvas c(200, 100);
    LOGFONTA lf{};
    lf.lfHeight = -12;
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(c.dc, font);
    RECT calc{10, 10, 100000, 10000};
    EXPECT_EQ(DrawTextA(c.dc, "abcd", -1, &calc, DT_CALCRECT | DT_SINGLELINE), 12);
    // Only measured, not drawn: 10 + 4 * 6 = 34 across, and one line of 12 gives 10 + 12 = 22
    // down.
    EXPECT_EQ(calc.right, 34);
    EXPECT_EQ(calc.bottom, 22);
    const auto lines =
        platform::ui::LayoutDrawText(c.dc, "one two three four", RECT{0, 0, 60, 100}, DT_WORDBREAK);
    // Ten characters fit. "one two three" would need 13, while "three four" fits exactly, which
    // also gives the measured width of 60 below.
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three four"}));
    RECT multi{0, 0, 60, 100};
    EXPECT_EQ(DrawTextA(c.dc, "one two three four", -1, &multi, DT_CALCRECT | DT_WORDBREAK), 24);
    EXPECT_EQ(multi.right, 60);
    // Centred text: 4 glyphs of 5 pixels ink in a 6-pixel pitch, centred in 100 pixels -> starts at 38.
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 0));
    RECT box{0, 40, 100, 80};
    const int offset = DrawTextA(c.dc, "abcd", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(offset, 14 + 12);  // (40 - 12) / 2 + line height
    EXPECT_EQ(c.At(37, 60), 0xFFFFFFu);
    EXPECT_EQ(c.At(38, 60), 0x000000u);
    // The last glyph starts at 38 + 3 * 6 = 56 and its five ink columns end here; column 61 is the
    // gap.
    EXPECT_EQ(c.At(60, 60), 0x000000u);
    EXPECT_EQ(c.At(61, 60), 0xFFFFFFu);
    // Clipped to the rectangle unless DT_NOCLIP.
    RECT small{0, 90, 12, 100};
    DrawTextA(c.dc, "abcdef", -1, &small, DT_SINGLELINE);
    // The rectangle holds two characters; without clipping the fourth glyph would cover columns 18
    // to 22.
    EXPECT_EQ(c.At(20, 95), 0xFFFFFFu);
    DeleteObject(SelectObject(c.dc, GetStockObject(SYSTEM_FONT)));
}

namespace {

// Paints its client area in one colour and counts its paints.
class ColorPane : public CWnd {
  public:
    COLORREF color = RGB(0, 0, 0);
    int paints = 0;

  protected:
    afx_msg void OnPaint() {
        // Constructing the paint DC also validates the update region; without it WM_PAINT would
        // keep coming.
        CPaintDC dc(this);
        ++paints;
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, color);
    }
    // TRUE reports the background as erased, so the colours seen come from OnPaint alone.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

// The handlers are not virtual overrides; these entries are what routes the two messages to them.
BEGIN_MESSAGE_MAP(ColorPane, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

}  // namespace

TEST_F(UiTest, WindowsPaintTheirPartOfTheTopLevelPixels) {
    ColorPane frame, left, right;
    frame.color = RGB(200, 200, 200);
    left.color = RGB(255, 0, 0);
    right.color = RGB(0, 0, 255);
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr));
    left.Create(nullptr, "", WS_VISIBLE, CRect(10, 10, 90, 90), &frame, 1);
    right.Create(nullptr, "", WS_VISIBLE, CRect(60, 20, 150, 80), &frame, 2);  // below left in z-order
    headless::Image img = headless::CaptureWindow(frame.m_hWnd);
    ASSERT_EQ(img.width, 200);
    EXPECT_EQ(img.At(5, 5), 0xC8C8C8u);
    EXPECT_EQ(img.At(20, 20), 0xFF0000u);
    EXPECT_EQ(img.At(70, 50), 0xFF0000u);  // overlap: left is on top
    EXPECT_EQ(img.At(120, 50), 0x0000FFu);
    // Repainting the frame does not paint over its children, and an invalid child repaints only itself.
    const int framePaints = frame.paints, rightPaints = right.paints;
    frame.color = RGB(0, 255, 0);
    frame.Invalidate();
    img = headless::CaptureWindow(frame.m_hWnd);
    EXPECT_EQ(img.At(5, 5), 0x00FF00u);
    EXPECT_EQ(img.At(20, 20), 0xFF0000u);
    EXPECT_EQ(frame.paints, framePaints + 1);
    EXPECT_EQ(right.paints, rightPaints);
    // Moving the top child uncovers the one below, which repaints.
    right.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // no z-order change: nothing new
    // The left pane now ends at column 29, so (70, 50) shows the right pane and (50, 50) the frame
    // in its new colour.
    left.MoveWindow(10, 10, 20, 20);
    img = headless::CaptureWindow(frame.m_hWnd);
    EXPECT_EQ(img.At(70, 50), 0x0000FFu);
    EXPECT_EQ(img.At(50, 50), 0x00FF00u);
    // Capturing a child uses its own coordinates: (0, 0) here is (60, 20) in the frame.
    EXPECT_EQ(headless::CaptureWindow(right.m_hWnd).At(0, 0), 0x0000FFu);
}

TEST_F(UiTest, ScreenComposesRegionsColourKeysAndAlpha) {
    ColorPane back, front;
    back.color = RGB(0, 0, 200);
    front.color = RGB(200, 0, 0);
    back.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
    front.CreateEx(WS_EX_LAYERED, nullptr, "", WS_POPUP | WS_VISIBLE, 20, 20, 60, 60, nullptr, nullptr);
    // 128 of 255 is about half, so 200 red over 200 blue gives roughly 100 of each.
    SetLayeredWindowAttributes(front.m_hWnd, 0, 128, LWA_ALPHA);
    // The window takes ownership of the region, so it must not be deleted here, unlike one passed
    // to SelectClipRgn.
    SetWindowRgn(front.m_hWnd, CreateRoundRectRgn(0, 0, 60, 60, 30, 30), TRUE);
    const headless::Image screen = headless::CaptureScreen();
    EXPECT_EQ(screen.At(10, 10), 0x0000C8u);
    EXPECT_EQ(screen.At(21, 21), 0x0000C8u);            // outside the rounded corner
    EXPECT_EQ(screen.At(50, 50), (100u << 16) | 100u);  // half of each
    EXPECT_EQ(screen.At(150, 150), 0u);
    const test_support::TempDir dir("ui");
    const std::filesystem::path path = dir.File("screen.png");
    // The pixels are appended row by row, in the order that makes (x, y) index y * 100 + x.
    headless::Image corner{100, 100, {}};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            corner.pixels.push_back(screen.At(x, y));
    ASSERT_TRUE(headless::WritePng(corner, path.string()));
    // ImageMagick reads the file back with the same pixel.
    EXPECT_EQ(
        test_support::MagickOutput("convert", "'" + path.string() + "' -format '%[pixel:p{10,10}]' info:"),
        "srgb(0,0,200)");
}

TEST(PangoText, MapsWindowsFacesOntoInstalledOnesAndDrawsInk) {
    EXPECT_EQ(platform::ui::MapFontFace("Verdana"), "DejaVu Sans");
    EXPECT_EQ(platform::ui::MapFontFace("ARIAL"), "Liberation Sans");
    auto engine = platform::ui::MakePangoTextEngine();
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Verdana");
    const platform::ui::FontMetrics m = engine->Metrics(lf);
    // Ranges rather than exact values, since the metrics depend on the font that is installed.
    EXPECT_GE(m.ascent + m.descent, 12);
    EXPECT_LE(m.ascent + m.descent, 20);
    const int narrow = engine->Width(lf, "iiii");
    const int wide = engine->Width(lf, "WWWW");
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow);  // a proportional face
    lf.lfWeight = FW_BOLD;
    EXPECT_GE(engine->Width(lf, "WWWW"), wide);
    const platform::ui::TextMask mask = engine->Render(lf, "Hello");
    int ink = 0;
    // Counts only pixels more than about half covered, so faint antialiased edges do not pass for
    // text.
    for (auto a : mask.coverage)
        ink += a > 128;
    EXPECT_GT(ink, 20);
}
