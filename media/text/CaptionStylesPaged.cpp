// Styles 26 to 29: the lines a page at a time. Page 0 shows line 0 alone; page k >= 1 shows line 2k - 1 at
// half size over line 2k.
#include <algorithm>

#include "media/image/BlockBlit.h"
#include "media/text/CaptionKit.h"

namespace caption {
namespace {

// The two blocks of a page: the upper line at half size in the middle half of its block, the lower line
// scaled to its block.
struct PageBlocks {
    Glyphs upper;
    Glyphs lower;
    int upperWidth = 0;
    int upperHeight = 0;
    int lowerWidth = 0;
    int lowerHeight = 0;
};

// Width and height are capped separately, so an oversized line is squeezed instead of scaled
// evenly: with W = 1000 and ample height, a 2000 by 100 lower mask becomes 800 by 100. For H =
// 1100, usableH is 880, which leaves the upper line at most 400 / 2 = 200 rows and the lower one
// 480.
PageBlocks MakePageBlocks(const Frame& f, CImgBlock* upperMask, CImgBlock* lowerMask) {
    const int W = f.W, H = f.H;
    const int usableH = H - H / 5;
    PageBlocks page;
    if (upperMask) {
        page.upperWidth = std::min(upperMask->width, W - W / 5);
        page.upperHeight = std::min(upperMask->height, usableH * 5 / 11) / 2;
    }
    if (lowerMask) {
        page.lowerWidth = std::min(lowerMask->width, W - W / 5);
        page.lowerHeight = std::min(lowerMask->height, usableH * 6 / 11);
        // Without an upper line the upper area keeps the height the lower line gives it, and stays empty.
        if (!upperMask) page.upperHeight = std::min(lowerMask->height, usableH * 5 / 11) / 2;
    } else {
        // Room is kept for the missing lower line so that a combined block still has its upper
        // line in the top part: an upperHeight of 100 reserves 200 rows, 300 in total.
        page.lowerHeight = 3 * page.upperHeight > H ? H - page.upperHeight : 2 * page.upperHeight;
    }
    if (upperMask && page.upperWidth > 0 && page.upperHeight > 0) {
        page.upper.owned = NewBlock(f.Bits(), page.upperWidth, page.upperHeight);
        // The block keeps the full upperWidth while the glyphs fill its middle half: a width of
        // 400 puts them in columns 100 to 300. Centring the block therefore centres the line.
        Stretch(page.upper.owned.get(),
                RECT{page.upperWidth / 4, 0, 3 * page.upperWidth / 4, page.upperHeight}, upperMask);
        // This pointer refers to the object held by owned, so it must not be used once owned has
        // released it.
        page.upper.block = page.upper.owned.get();
        page.upper.w = page.upperWidth;
        page.upper.h = page.upperHeight;
    }
    if (lowerMask) page.lower = Scale(lowerMask, f.Bits(), page.lowerWidth, page.lowerHeight);
    return page;
}

// Styles 26 and 27 move the page as one block: the upper line over the lower one scaled to the same width.
Glyphs MakeCombinedBlock(const Frame& f, CImgBlock* upperMask, CImgBlock* lowerMask) {
    PageBlocks page = MakePageBlocks(f, upperMask, lowerMask);
    const int width = upperMask ? page.upperWidth : page.lowerWidth;
    const int height = page.upperHeight + page.lowerHeight;
    Glyphs combined;
    if (width <= 0 || height <= 0) return combined;
    combined.owned = NewBlock(f.Bits(), width, height);
    if (page.upper) Stretch(combined.owned.get(), RECT{0, 0, width, page.upperHeight}, page.upper.block);
    // The stretch starts from lowerMask and not from page.lower, because page.lower was scaled to
    // its own lowerWidth, which may differ from the width used here.
    if (lowerMask)
        Stretch(combined.owned.get(), RECT{0, page.upperHeight, width, page.upperHeight + page.lowerHeight},
                lowerMask);
    combined.block = combined.owned.get();
    combined.w = width;
    combined.h = height;
    return combined;
}

// Here e counts from the start of the page, period is the page's length and r the length of its
// entry and exit. The caller's r is at most half the period, so the entry ends no later than the
// exit starts.
void DrawSlidingPage(const Frame& f, int style, const PageBlocks& page, int64_t e, int64_t period,
                     int64_t r) {
    // The two blocks meet at the middle row: the upper one ends there and the lower one starts
    // there, whatever their heights.
    const int upperY = f.H / 2 - page.upper.h, lowerY = f.H / 2;
    auto upperIn = [&](int64_t elapsed, int64_t span) {
        if (page.upper) SlideInFromLeft(f, page.upper, upperY, elapsed, span, FadeIn(elapsed, span));
    };
    auto lowerIn = [&](int64_t elapsed, int64_t span) {
        if (page.lower) SlideInFromRight(f, page.lower, lowerY, elapsed, span, FadeIn(elapsed, span));
    };
    auto upperOut = [&](int64_t elapsed, int64_t span) {
        if (page.upper) SlideOutToLeft(f, page.upper, upperY, elapsed, span, FadeOut(elapsed, span));
    };
    auto lowerOut = [&](int64_t elapsed, int64_t span) {
        if (page.lower) SlideOutToRight(f, page.lower, lowerY, elapsed, span, FadeOut(elapsed, span));
    };
    auto upperHold = [&] { PaintCentredX(f, page.upper, upperY, kFull); };
    auto lowerHold = [&] { PaintCentredX(f, page.lower, lowerY, kFull); };

    const int64_t exitStart = period - r;
    if (style == 28) {
        if (e <= r) {
            upperIn(e, r);
            lowerIn(e, r);
        } else if (e <= exitStart) {
            upperHold();
            lowerHold();
        } else {
            upperOut(e - exitStart, r);
            lowerOut(e - exitStart, r);
        }
        return;
    }
    // Style 29 halves the ramp: one block moves after the other.
    const int64_t half = r / 2, rest = r - half;
    if (e <= half) {
        upperIn(e, half);
    } else if (e <= r) {
        upperHold();
        lowerIn(e - half, rest);
    } else if (e <= exitStart) {
        upperHold();
        lowerHold();
    } else if (e <= exitStart + half) {
        // The exit reverses the entry: the lower line leaves while the upper one holds, then the
        // upper one leaves alone.
        upperHold();
        lowerOut(e - exitStart, half);
    } else {
        upperOut(e - exitStart - half, rest);
    }
}

}  // namespace

bool DrawPagedStyle(Frame& f, int style) {
    CCaptionRenderer& renderer = f.renderer;
    const int64_t n = renderer.lineCount;
    const int64_t pages = n / 2 + 1;
    const int64_t period = f.d / pages;
    if (!f.Inside() || period <= 0) return true;
    const int64_t k = f.p / period;
    // The division for period drops a remainder, so k can run past the last page. With five lines,
    // f.d = 1000 and f.p = 999, period is 333 and k is 3; 2 * 3 - 1 = 5 is no valid line, and
    // nothing is drawn.
    if (2 * k - 1 >= n) return true;
    // The ramp is 1500, or half a page when pages are shorter than 3000: f.d = 9000 over 4 pages
    // gives a period of 2250 and a ramp of 1125.
    const int64_t r = f.d < pages * 3000 ? f.d / (2 * pages) : 1500;
    const int64_t e = f.p - k * period;

    if (k == 0) {
        renderer.PrepareLineWindow(0, 1, true);
        const Glyphs g = FitReduced(f, renderer.LineMask(0));
        if (!g) return true;
        if (style == 26)
            DrawConverging(f, g, e, period, r);
        else
            DrawCentredFade(f, g, e, period, r);
        return true;
    }
    const int upperLine = static_cast<int>(2 * k - 1);
    // The window is prepared before the masks are fetched. upperLine is below lineCount by the
    // test above, but upperLine + 1 can equal it on the last page, so a page may have one line.
    renderer.PrepareLineWindow(upperLine, 2, true);
    CImgBlock* upperMask = renderer.LineMask(upperLine);
    CImgBlock* lowerMask = renderer.LineMask(upperLine + 1);
    if (!upperMask && !lowerMask) return true;
    if (style == 26 || style == 27) {
        const Glyphs page = MakeCombinedBlock(f, upperMask, lowerMask);
        if (style == 26)
            DrawConverging(f, page, e, period, r);
        else
            DrawCentredFade(f, page, e, period, r);
        return true;
    }
    DrawSlidingPage(f, style, MakePageBlocks(f, upperMask, lowerMask), e, period, r);
    return true;
}

}  // namespace caption
