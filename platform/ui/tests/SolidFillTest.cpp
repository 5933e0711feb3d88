// The row-fill fast path for solid brushes against the per-pixel path: the same fill made through raster
// operations that reach the same colour pixel by pixel must leave every byte of the bitmap identical.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"

namespace {

// A DIB section selected into a memory DC, filled with a byte pattern (X bytes and row padding included).
struct Dib {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint8_t* bits = nullptr;
    size_t bytes = 0;

    Dib(int width, int height, int bitsPerPixel, bool topDown) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = topDown ? -height : height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint8_t*>(p);
        bytes = static_cast<size_t>((width * bitsPerPixel + 31) / 32 * 4) * height;
        for (size_t i = 0; i < bytes; ++i)
            bits[i] = static_cast<std::uint8_t>(i * 131 + 7);
        old = SelectObject(dc, bitmap);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<std::uint8_t> Bytes() const { return {bits, bits + bytes}; }
};

constexpr COLORREF kColour = RGB(0x12, 0xA4, 0xE7);
constexpr int kWidth = 37, kHeight = 23;  // odd: 24-bit rows carry padding bytes

// Clip shapes in device coordinates (none, rectangles, complex, partly outside, empty).
struct ClipShape {
    const char* name;
    std::function<HRGN()> make;  // nullptr: no clip
};
const std::vector<ClipShape>& Shapes() {
    static const std::vector<ClipShape> shapes = {
        {"none", nullptr},
        {"rect", [] { return CreateRectRgn(3, 2, 30, 19); }},
        {"ellipse", [] { return CreateEllipticRgn(1, 1, 35, 22); }},
        {"two_rects",
         [] {
             HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 5, 37, 23);
             CombineRgn(a, a, b, RGN_OR);
             DeleteObject(b);
             return a;
         }},
        {"ring",
         [] {
             HRGN a = CreateRectRgn(2, 2, 34, 20), b = CreateEllipticRgn(8, 5, 28, 17);
             CombineRgn(a, a, b, RGN_DIFF);
             DeleteObject(b);
             return a;
         }},
        {"partly_outside", [] { return CreateRectRgn(-10, -5, 12, 60); }},
        {"empty", [] { return CreateRectRgn(0, 0, 0, 0); }},
    };
    return shapes;
}

// Runs `draw` on two equal bitmaps, `fast` on the first and `general` on the second, with the shape's clip
// and a shifted viewport, and compares every byte.
void ExpectSameBytes(const std::function<void(HDC)>& fast, const std::function<void(HDC)>& general) {
    for (const int depth : {32, 24})
        for (const bool topDown : {true, false})
            for (const auto& shape : Shapes()) {
                SCOPED_TRACE(std::to_string(depth) + " bits, " + (topDown ? "top-down, " : "bottom-up, ") +
                             shape.name);
                Dib a(kWidth, kHeight, depth, topDown), b(kWidth, kHeight, depth, topDown);
                for (HDC dc : {a.dc, b.dc}) {
                    if (shape.make) {
                        HRGN clip = shape.make();
                        SelectClipRgn(dc, clip);
                        DeleteObject(clip);
                    }
                    SetViewportOrgEx(dc, 2, -1, nullptr);
                }
                fast(a.dc);
                general(b.dc);
                EXPECT_EQ(a.Bytes(), b.Bytes());
            }
}

const RECT kArea{-4, 1, 31, 40};

TEST(SolidFill, FillRectMatchesThePerPixelPath) {
    ExpectSameBytes(
        [](HDC dc) {
            HBRUSH brush = CreateSolidBrush(kColour);
            FillRect(dc, &kArea, brush);
            DeleteObject(brush);
        },
        [](HDC dc) {
            // Black, then the brush ORed in: the same colour through two per-pixel operations.
            HBRUSH brush = CreateSolidBrush(kColour);
            const HGDIOBJ old = SelectObject(dc, brush);
            const int w = kArea.right - kArea.left, h = kArea.bottom - kArea.top;
            PatBlt(dc, kArea.left, kArea.top, w, h, BLACKNESS);
            PatBlt(dc, kArea.left, kArea.top, w, h, 0x00FA0089);  // P | D
            SelectObject(dc, old);
            DeleteObject(brush);
        });
}

TEST(SolidFill, PatBltWithTheDcBrushMatchesThePerPixelPath) {
    const auto draw = [](HDC dc, std::initializer_list<DWORD> rops) {
        SelectObject(dc, GetStockObject(DC_BRUSH));
        SetDCBrushColor(dc, kColour);
        for (DWORD rop : rops)
            PatBlt(dc, kArea.right, kArea.bottom, kArea.left - kArea.right, kArea.top - kArea.bottom, rop);
    };
    ExpectSameBytes([&](HDC dc) { draw(dc, {PATCOPY}); }, [&](HDC dc) { draw(dc, {BLACKNESS, 0x00FA0089}); });
}

TEST(SolidFill, CopyPenShapesMatchThePerPixelPath) {
    // A rectangle without a pen and a filled ellipse with a pen: R2_COPYPEN against black then R2_MERGEPEN.
    const auto draw = [](HDC dc, std::initializer_list<int> modes) {
        HBRUSH brush = CreateSolidBrush(kColour);
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0xC0, 0x01, 0x55));
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        for (int mode : modes) {
            SetROP2(dc, mode);
            Rectangle(dc, kArea.left, kArea.top, kArea.right, kArea.bottom);
        }
        SelectObject(dc, pen);
        for (int mode : modes) {
            SetROP2(dc, mode);
            Ellipse(dc, 4, 3, 33, 21);
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    };
    ExpectSameBytes([&](HDC dc) { draw(dc, {R2_COPYPEN}); },
                    [&](HDC dc) {
                        draw(dc, {R2_BLACK, R2_MERGEPEN});
                    });
}

}  // namespace
