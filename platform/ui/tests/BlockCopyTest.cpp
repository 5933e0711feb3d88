// SRCCOPY transfers take a row-copy path; these tests hold it to the per-pixel path bit for bit. The
// per-pixel path is reached with MERGECOPY and a white brush (pattern AND source = source), or, for the DIB
// functions, with a 16-bit DIB showing the same colours (only 24- and 32-bit DIBs are copied by rows).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

struct Lcg {
    std::uint32_t state;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8 | state << 24;
    }
};

struct Format {
    int bpp;
    bool bottomUp;
};
const Format kFormats[] = {{32, false}, {32, true}, {24, false}, {24, true}};

// A memory DC over a DIB section whose bytes (X bytes and row padding too) start as noise.
struct Section {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint8_t* bits = nullptr;
    size_t size = 0;

    Section(int w, int h, Format f, std::uint32_t seed) {
        BITMAPINFO bi{};
        bi.bmiHeader =
            BITMAPINFOHEADER{40, w, f.bottomUp ? h : -h, 1, static_cast<WORD>(f.bpp), BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint8_t*>(p);
        old = SelectObject(dc, bitmap);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        size = static_cast<size_t>(((w * f.bpp + 31) / 32) * 4) * h;
        Lcg noise{seed};
        for (size_t i = 0; i < size; ++i)
            bits[i] = static_cast<std::uint8_t>(noise.Next());
    }
    ~Section() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<std::uint8_t> Bytes() const { return {bits, bits + size}; }
    void Restore(const std::vector<std::uint8_t>& bytes) const { std::memcpy(bits, bytes.data(), size); }
};

enum class Clip { None, Rect, Ellipse, Holes };
const Clip kClips[] = {Clip::None, Clip::Rect, Clip::Ellipse, Clip::Holes};

void SetClip(HDC dc, Clip clip) {
    SelectClipRgn(dc, nullptr);
    switch (clip) {
        case Clip::None:
            break;
        case Clip::Rect:
            IntersectClipRect(dc, 4, 3, 30, 21);
            break;
        case Clip::Ellipse: {
            HRGN round = CreateEllipticRgn(-6, 2, 35, 27);
            SelectClipRgn(dc, round);
            DeleteObject(round);
            break;
        }
        case Clip::Holes:
            ExcludeClipRect(dc, 5, 5, 9, 20);
            ExcludeClipRect(dc, 12, -3, 14, 40);
            ExcludeClipRect(dc, 0, 11, 50, 12);
            break;
    }
}

// Runs `draw` with SRCCOPY and with MERGECOPY on the same starting bytes; both must leave the same bytes.
// Returns whether the copy changed anything, so tables can check they are not vacuous.
template <class Draw>
bool SameAsPerPixelPath(const Section& target, Draw&& draw) {
    const auto before = target.Bytes();
    draw(SRCCOPY);
    const auto fast = target.Bytes();
    target.Restore(before);
    draw(MERGECOPY);
    const auto general = target.Bytes();
    EXPECT_EQ(fast, general);
    return fast != before;
}

std::string Describe(Format from, Format to, Clip clip, int geometry) {
    return "from " + std::to_string(from.bpp) + (from.bottomUp ? " bottom-up" : " top-down") + " to " +
           std::to_string(to.bpp) + (to.bottomUp ? " bottom-up" : " top-down") + ", clip " +
           std::to_string(static_cast<int>(clip)) + ", geometry " + std::to_string(geometry);
}

}  // namespace

TEST_F(UiTest, BitBltCopiesAsThePerPixelPathDoes) {
    struct BlitCase {
        int x, y, w, h, srcX, srcY;
    };
    // Odd sizes; blocks inside, hanging off every edge of either surface, with negative extents, and
    // wholly outside the source.
    const BlitCase cases[] = {{3, 2, 20, 15, 4, 5},      {-7, -5, 30, 25, -3, -4}, {25, 20, 40, 30, 10, 8},
                              {20, 15, -12, -9, 20, 15}, {5, 4, 9, 7, 200, 3},     {1, 1, 1, 1, 0, 0}};
    int changed = 0;
    for (const Format from : kFormats)
        for (const Format to : kFormats)
            for (const Clip clip : kClips)
                for (int g = 0; g < static_cast<int>(std::size(cases)); ++g)
                    for (const bool shifted : {false, true}) {
                        SCOPED_TRACE(Describe(from, to, clip, g) + (shifted ? ", shifted origins" : ""));
                        Section src(37, 23, from, 1), dst(41, 29, to, 2);
                        SetClip(dst.dc, clip);
                        if (shifted) {
                            SetViewportOrgEx(dst.dc, -5, 3, nullptr);
                            SetWindowOrgEx(src.dc, 2, -6, nullptr);
                        }
                        const BlitCase& c = cases[g];
                        changed += SameAsPerPixelPath(dst, [&](DWORD rop) {
                            BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.srcX, c.srcY, rop);
                        });
                    }
    EXPECT_GT(changed, 300);
}

TEST_F(UiTest, StretchBltSamplesAsThePerPixelPathDoes) {
    struct StretchCase {
        int x, y, w, h, srcX, srcY, srcW, srcH;
    };
    const StretchCase cases[] = {
        {2, 3, 50, 40, 1, 2, 20, 15},          // enlarged
        {-4, 1, 17, 11, 3, -2, 33, 26},        // reduced, source hanging off the top
        {30, 2, -25, 20, 0, 0, 37, 23},        // mirrored left to right
        {1, 1, 30, 20, 5, 20, 25, -18},        // mirrored top to bottom by the source
        {40, 28, -35, -24, 36, 22, -30, -20},  // mirrored both ways twice
        {5, 5, -20, 12, 3, 3, 20, 12},         // mirrored at 1:1
        {3, 4, 29, 19, -10, 9, 31, 21},        // source hanging off the left and bottom
    };
    int changed = 0;
    for (const Format from : kFormats)
        for (const Format to : {kFormats[0], kFormats[3]})
            for (const Clip clip : kClips)
                for (int g = 0; g < static_cast<int>(std::size(cases)); ++g) {
                    SCOPED_TRACE(Describe(from, to, clip, g));
                    Section src(37, 23, from, 3), dst(41, 29, to, 4);
                    SetClip(dst.dc, clip);
                    const StretchCase& c = cases[g];
                    changed += SameAsPerPixelPath(dst, [&](DWORD rop) {
                        StretchBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.srcX, c.srcY, c.srcW, c.srcH, rop);
                    });
                }
    EXPECT_EQ(changed, 4 * 2 * 4 * static_cast<int>(std::size(cases)));
}

TEST_F(UiTest, CopiesWithinOneSurfaceReadTheSourceFirst) {
    for (const Format f : kFormats)
        for (const Clip clip : {Clip::None, Clip::Holes}) {
            SCOPED_TRACE(Describe(f, f, clip, 0));
            Section s(41, 29, f, 5);
            SetClip(s.dc, clip);
            EXPECT_TRUE(
                SameAsPerPixelPath(s, [&](DWORD rop) { BitBlt(s.dc, 3, 2, 30, 20, s.dc, 0, 0, rop); }));
            EXPECT_TRUE(
                SameAsPerPixelPath(s, [&](DWORD rop) { BitBlt(s.dc, 0, 0, 30, 20, s.dc, 3, 2, rop); }));
            EXPECT_TRUE(SameAsPerPixelPath(
                s, [&](DWORD rop) { StretchBlt(s.dc, 1, 1, 39, 27, s.dc, 4, 3, 20, 14, rop); }));
            EXPECT_TRUE(SameAsPerPixelPath(
                s, [&](DWORD rop) { StretchBlt(s.dc, 30, 0, -25, 20, s.dc, 0, 2, 25, 20, rop); }));
        }
}

namespace {

// A DIB in memory with colours a 16-bit DIB can show too, so the same picture exists in every format.
struct Dib {
    BITMAPINFO info{};
    std::vector<std::uint8_t> bits;
    int stride = 0;

    Dib(int w, int h, int bpp, bool topDown, std::uint32_t seed) {
        info.bmiHeader =
            BITMAPINFOHEADER{40, w, topDown ? -h : h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
        stride = ((w * bpp + 31) / 32) * 4;
        bits.assign(static_cast<size_t>(stride) * h, 0);
        Lcg noise{seed};
        const auto expand = [](std::uint32_t c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = noise.Next() & 0x7FFF;  // 5 bits each of red, green and blue
                std::uint8_t* p = bits.data() + static_cast<size_t>(y) * stride + x * bpp / 8;
                if (bpp == 16) {
                    p[0] = static_cast<std::uint8_t>(v);
                    p[1] = static_cast<std::uint8_t>(v >> 8);
                    continue;
                }
                p[0] = expand(v & 31);
                p[1] = expand((v >> 5) & 31);
                p[2] = expand((v >> 10) & 31);
                if (bpp == 32)
                    p[3] = static_cast<std::uint8_t>(0x5A ^ (x * 37) ^ y);  // not part of the colour
            }
    }
    // The bits of a band that starts `scans` rows into memory.
    const std::uint8_t* From(UINT scans) const { return bits.data() + static_cast<size_t>(scans) * stride; }
};

}  // namespace

TEST_F(UiTest, DibTransfersCopyAsThePerPixelPathDoes) {
    constexpr int kWidth = 13, kHeight = 11;  // 24-bit rows are padded
    struct SetCase {
        int x, y, w, h, srcX, srcY;
        UINT startScan, lines;
    };
    const SetCase setCases[] = {
        {2, 3, 13, 11, 0, 0, 0, 11},      // whole
        {4, 1, 7, 5, 3, 2, 0, 11},        // part, measured from the bottom
        {-3, -2, 20, 16, -2, -3, 0, 11},  // hanging off every edge
        {2, 3, 13, 11, 0, 0, 3, 4},       // a band
        {0, 0, 13, 11, 1, 1, 9, 5},       // a band running past the top
        {0, 0, 13, 11, 0, 0, 11, 2},      // no scans left
    };
    struct StretchCase {
        int x, y, w, h, srcX, srcY, srcW, srcH;
    };
    const StretchCase stretchCases[] = {
        {2, 3, 13, 11, 0, 0, 13, 11},     {-3, 4, 9, 6, 2, 1, 9, 6},    {1, 1, 39, 27, 0, 0, 13, 11},
        {30, 25, -28, -20, 0, 0, 13, 11}, {0, 0, 7, 5, -2, -1, 13, 11}, {5, 2, 13, 11, 13, 0, -13, 11},
    };
    int changed = 0;
    for (const bool topDown : {false, true})
        for (const int bpp : {24, 32})
            for (const Format to : {kFormats[0], kFormats[3]})
                for (const Clip clip : {Clip::None, Clip::Ellipse, Clip::Holes}) {
                    const Dib fast(kWidth, kHeight, bpp, topDown, 7),
                        general(kWidth, kHeight, 16, topDown, 7);
                    Section dst(41, 29, to, 8);
                    SetClip(dst.dc, clip);
                    for (int g = 0; g < static_cast<int>(std::size(setCases)); ++g) {
                        SCOPED_TRACE(Describe(Format{bpp, !topDown}, to, clip, g) + ", SetDIBitsToDevice");
                        const SetCase& c = setCases[g];
                        const auto before = dst.Bytes();
                        const int scans =
                            SetDIBitsToDevice(dst.dc, c.x, c.y, c.w, c.h, c.srcX, c.srcY, c.startScan,
                                              c.lines, fast.From(c.startScan), &fast.info, DIB_RGB_COLORS);
                        const auto copied = dst.Bytes();
                        dst.Restore(before);
                        EXPECT_EQ(SetDIBitsToDevice(dst.dc, c.x, c.y, c.w, c.h, c.srcX, c.srcY, c.startScan,
                                                    c.lines, general.From(c.startScan), &general.info,
                                                    DIB_RGB_COLORS),
                                  scans);
                        EXPECT_EQ(copied, dst.Bytes());
                        changed += copied != before;
                    }
                    for (int g = 0; g < static_cast<int>(std::size(stretchCases)); ++g) {
                        SCOPED_TRACE(Describe(Format{bpp, !topDown}, to, clip, g) + ", StretchDIBits");
                        const StretchCase& c = stretchCases[g];
                        const auto before = dst.Bytes();
                        StretchDIBits(dst.dc, c.x, c.y, c.w, c.h, c.srcX, c.srcY, c.srcW, c.srcH,
                                      fast.bits.data(), &fast.info, DIB_RGB_COLORS, SRCCOPY);
                        const auto copied = dst.Bytes();
                        dst.Restore(before);
                        StretchDIBits(dst.dc, c.x, c.y, c.w, c.h, c.srcX, c.srcY, c.srcW, c.srcH,
                                      general.bits.data(), &general.info, DIB_RGB_COLORS, SRCCOPY);
                        EXPECT_EQ(copied, dst.Bytes());
                        changed += copied != before;
                    }
                }
    EXPECT_GT(changed, 100);
}

TEST_F(UiTest, BandsOfABottomUpDibAddUpToTheWholePicture) {
    const Dib dib(13, 11, 24, false, 9);
    Section whole(20, 16, kFormats[0], 10), banded(20, 16, kFormats[0], 10);
    SetClip(whole.dc, Clip::Holes);
    SetClip(banded.dc, Clip::Holes);
    EXPECT_EQ(
        SetDIBitsToDevice(whole.dc, 3, 2, 13, 11, 0, 0, 0, 11, dib.bits.data(), &dib.info, DIB_RGB_COLORS),
        11);
    for (UINT scan = 0; scan < 11; scan += 4)
        EXPECT_EQ(SetDIBitsToDevice(banded.dc, 3, 2, 13, 11, 0, 0, scan, 4, dib.From(scan), &dib.info,
                                    DIB_RGB_COLORS),
                  std::min(4, 11 - static_cast<int>(scan)));
    EXPECT_EQ(whole.Bytes(), banded.Bytes());
}

TEST_F(UiTest, CopiesOntoAndFromWindowsKeepTheirVisibleRegions) {
    // A frame hanging off the top-left of the screen; a child partly covered by a sibling above it, with a
    // child of its own and a round window region, so its visible region is made of many pieces.
    HWND frame = Make(WS_POPUP | WS_VISIBLE, -30, -20, 160, 120);
    HWND cover = Make(WS_CHILD | WS_VISIBLE, 80, 50, 60, 50, frame);
    HWND pane = Make(WS_CHILD | WS_VISIBLE, 10, 10, 110, 85, frame);
    Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, pane);
    SetWindowRgn(pane, CreateEllipticRgn(-10, -5, 115, 90), FALSE);
    Pump();
    ASSERT_EQ(headless::CaptureWindow(cover).At(0, 0), 0xFFFFFFu);

    Section noise(160, 120, kFormats[1], 11), picture(97, 71, kFormats[2], 12),
        memory(150, 110, kFormats[0], 13);
    HDC paneDc = GetDC(pane), frameDc = GetDC(frame);
    ASSERT_NE(paneDc, nullptr);
    HRGN clip = CreateRectRgn(0, 0, 200, 200);
    HRGN hole = CreateRectRgn(40, 0, 44, 200);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    SelectClipRgn(frameDc, clip);
    DeleteObject(clip);
    DeleteObject(hole);
    const auto reset = [&] {
        // The per-pixel path fills everything the window DCs may touch with the same noise each time.
        for (HDC dc : {frameDc, paneDc}) {
            SaveDC(dc);
            SetViewportOrgEx(dc, 0, 0, nullptr);
            SetWindowOrgEx(dc, 0, 0, nullptr);
            const int offset = dc == paneDc ? -10 : 0;
            BitBlt(dc, offset, offset, 160, 120, noise.dc, 0, 0, MERGECOPY);
            RestoreDC(dc, -1);
        }
    };
    const auto memoryBefore = memory.Bytes();
    const auto sameOnScreen = [&](auto&& draw) {
        reset();
        draw(SRCCOPY);
        const auto fast = headless::CaptureWindow(frame).pixels;
        const auto fastMemory = memory.Bytes();
        reset();
        memory.Restore(memoryBefore);
        draw(MERGECOPY);
        EXPECT_EQ(fast, headless::CaptureWindow(frame).pixels);
        EXPECT_EQ(fastMemory, memory.Bytes());
        memory.Restore(memoryBefore);
    };
    for (const bool shifted : {false, true}) {
        SCOPED_TRACE(shifted ? "shifted origins" : "plain origins");
        if (shifted) {
            SetViewportOrgEx(paneDc, -7, 5, nullptr);
            SetWindowOrgEx(frameDc, 3, -4, nullptr);
        }
        // Memory to window, 1:1 and stretched.
        sameOnScreen([&](DWORD rop) { BitBlt(paneDc, -4, -3, 97, 71, picture.dc, 0, 0, rop); });
        sameOnScreen([&](DWORD rop) { BitBlt(frameDc, 60, 30, 97, 71, picture.dc, -5, 8, rop); });
        sameOnScreen([&](DWORD rop) { StretchBlt(paneDc, 0, 0, 120, 90, picture.dc, 10, 5, 60, 50, rop); });
        // Window to window within the same pixels, overlapping.
        sameOnScreen([&](DWORD rop) { BitBlt(frameDc, 20, 15, 100, 80, paneDc, 0, 0, rop); });
        sameOnScreen([&](DWORD rop) { BitBlt(paneDc, 0, 0, 100, 80, frameDc, 20, 15, rop); });
        // Window to memory: the window DC's clip does not limit what is read from it.
        sameOnScreen([&](DWORD rop) { BitBlt(memory.dc, -3, 2, 160, 120, paneDc, -30, -20, rop); });
    }
    ReleaseDC(pane, paneDc);
    ReleaseDC(frame, frameDc);
}
