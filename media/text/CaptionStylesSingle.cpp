// Styles 0 to 17 and 35: line 0 alone, placed in a corner or band, flown, zoomed, crawled or faded.
#include <algorithm>

#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"
#include "media/text/BlockFrames.h"
#include "media/text/CaptionKit.h"

namespace caption {
namespace {

void DrawCorner(Frame& f, int style, const Glyphs& g) {
    const int W = f.W, H = f.H, w = g.w, h = g.h;
    int x = 0, y = 0;
    // Styles 0 and 6 sit bottom left, 1 and 3 top left, 2 and 4 top right, 5 bottom right, 7 at
    // the top centre and 8 at the bottom centre.
    switch (style) {
        case 0:
        case 6:
            y = H - h;
            break;
        case 1:
        case 3:
            break;
        case 2:
        case 4:
            x = W - w;
            break;
        case 5:
            x = W - w, y = H - h;
            break;
        case 7:
            x = W / 2 - w / 2;
            break;
        case 8:
            x = std::max(0, W / 2 - w / 2);
            y = H - H / 20 - h;
            // When the line does not fit with its margin of H / 20, the margin is given up first:
            // for H = 1000 and h = 980, y goes from -30 to 20. A line taller than the picture
            // starts at row 0.
            if (y < 0) y = std::max(0, H - h);
            break;
    }
    Paint(f, f.target, g.block, x, y, kFull);
}

// The crawl of styles 9 and 16: the line enters at the right edge and leaves at the left one.
void DrawCrawl(Frame& f, const Glyphs& g, int y) {
    if (f.d <= 0) return;
    // Progress is a fraction of 65536, so halfway is 32768. Values below 1 or above 0xFFFF are the
    // ends of the crawl, and nothing is painted there.
    const auto progress =
        static_cast<int64_t>(static_cast<double>(static_cast<float>(f.p)) / static_cast<float>(f.d) * 65536);
    if (progress < 1 || progress > 0xFFFF) return;
    // Here t is how far the line's left edge has moved from the right edge of the picture. With
    // f.W = 1000 and g.w = 500, halfway gives t = 750 and the whole line at x = 250; at t = 1125
    // its first 125 columns are cut off and the rest starts at x = 0.
    const int64_t t = (progress * (f.W + g.w)) >> 16;
    const int64_t from = std::max<int64_t>(0, t - f.W), to = std::min<int64_t>(g.w, t);
    PaintPart(f, f.target, g.block, RECT{static_cast<LONG>(from), 0, static_cast<LONG>(to), g.h},
              static_cast<int>(std::max<int64_t>(0, f.W - t)), y, kFull);
}

// A line taller than the picture is first squeezed to the picture's height.
Glyphs CrawlGlyphs(const Frame& f, CImgBlock* mask) {
    // The width is left alone, so a line squeezed here keeps its full crawling distance.
    return mask->height > f.H ? Scale(mask, f.Bits(), mask->width, f.H) : Use(mask);
}

void DrawFlight(Frame& f, const Glyphs& g) {
    const int64_t r = RampFlight(f.d);
    const int W = f.W, H = f.H, w = g.w, h = g.h;
    // These are the distances from a position just outside a corner to the centre. The entry comes
    // from the top left and the exit goes on to the bottom right over the same distance.
    const double reachX = w / 2 + W / 2, reachY = h / 2 + H / 2;
    if (reachX <= 0) return;  // a line and picture one pixel wide have no path to fly
    if (f.p <= r) {
        if (r <= 0) return;
        // The line's bottom right corner is at (m, n). With W = 1000 and w = 400, reachX is 700;
        // halfway m is 350, so the last 350 columns of the line show at x = 0. At m = 700 the line
        // is centred.
        const auto m = static_cast<int64_t>(static_cast<double>(f.p) / r * reachX);
        const auto n = static_cast<int64_t>(reachY / reachX * m);
        const int64_t pw = std::min<int64_t>(w, m), ph = std::min<int64_t>(h, n);
        if (pw <= 0 || ph <= 0) return;
        const RECT part{static_cast<LONG>(std::max<int64_t>(0, w - m)),
                        static_cast<LONG>(std::max<int64_t>(0, h - n)), 0, 0};
        PaintPart(
            f, f.target, g.block,
            RECT{part.left, part.top, static_cast<LONG>(part.left + pw), static_cast<LONG>(part.top + ph)},
            static_cast<int>(m - pw), static_cast<int>(n - ph), FadeIn(f.p, r));
    } else if (f.p <= f.d - r) {
        Paint(f, f.target, g.block, W / 2 - w / 2, H / 2 - h / 2, kFull);
    } else {
        const int64_t exit = f.p - (f.d - r);
        const auto m = static_cast<int64_t>(static_cast<double>(exit) / r * reachX);
        const auto n = static_cast<int64_t>(reachY / reachX * m);
        // The visible width is what remains between the line's left edge and the right edge of the
        // picture: with W = 1000, w = 400 and m = 350 the line starts at x = 650 and shows 350
        // columns.
        const int64_t pw = std::min<int64_t>(w, w / 2 + W / 2 - m),
                      ph = std::min<int64_t>(h, h / 2 + H / 2 - n);
        if (pw <= 0 || ph <= 0) return;
        PaintPart(f, f.target, g.block, RECT{0, 0, static_cast<LONG>(pw), static_cast<LONG>(ph)},
                  static_cast<int>(W / 2 + m - w / 2), static_cast<int>(H / 2 + n - h / 2), FadeOut(exit, r));
    }
}

// The line of the lower-third band (styles 11 and 12), right-aligned in the band or squeezed into it.
void PaintBandLine(Frame& f, CImgBlock* destination, CImgBlock* mask, int bandWidth, int bandHeight, int y) {
    // Exceeding the band in one direction is enough for the line to be stretched to the whole
    // band, which can change its proportions. A line that fits keeps its size and ends at the
    // band's right edge: for f.W = 1000 a mask 200 wide starts at 1000 - 333 - 200 = 467.
    if (mask->width > bandWidth || mask->height > bandHeight) {
        const Glyphs squeezed = Scale(mask, f.Bits(), bandWidth, bandHeight);
        if (squeezed) Paint(f, destination, squeezed.block, 0, y, kFull);
    } else {
        Paint(f, destination, mask, f.W - f.W / 3 - mask->width, y, kFull);
    }
}

void DrawLowerThird(Frame& f, CImgBlock* mask) {
    const int W = f.W, H = f.H;
    const int bandWidth = W - W / 3, bandHeight = std::min(H / 12, mask->height);
    int y = H - H / 20 - mask->height;
    // A line of ordinary height ends up a quarter of the band's height above the bottom edge. With
    // H = 1200 and a mask 80 high, the first y is 1060, and this moves the band to 1200 - 20 - 80
    // = 1100.
    if (y > H / 2) y = H - bandHeight / 4 - bandHeight;
    FillBlockRect(0, y, bandWidth, bandHeight, f.renderer.backColour, f.target);
    PaintBandLine(f, f.target, mask, bandWidth, bandHeight, y);
}

void DrawPictureInPicture(Frame& f, CImgBlock* mask) {
    if (!f.Inside()) return;
    const int W = f.W, H = f.H;
    const int64_t r = RampFlight(f.d);
    // The picture shrinks from W by H to u by v and grows back at the end. For W = 300, u is 200 +
    // 30 = 230.
    const int u = 2 * W / 3 + W / 10, v = 2 * H / 3 + H / 10;
    static constexpr int kBlue[3] = {0, 0, 200};
    std::unique_ptr<CDIB> background = CDIB::CreateFilled(kBlue, W, H, f.Bits());
    if (!background || !background->pixels) throw CaptionFailure{};
    // This is stored in f.renderer and not in a local, so the change outlasts this call.
    f.renderer.backColour = 0;
    const int bandWidth = W - W / 3, bandHeight = std::min(H / 12, mask->height);
    int y = H - H / 20 - bandHeight;
    if (y < 0) y = H - bandHeight;
    // The band goes onto the background before the picture is stretched over it. A large picture
    // covers the band, and shrinking to v rows uncovers it.
    FillBlockRect(0, y, bandWidth, bandHeight, 0, background.get());
    PaintBandLine(f, background.get(), mask, bandWidth, bandHeight, y);

    double w = u;
    bool hold = true;
    if (f.p <= r && r > 0) {
        w = (1.0 - static_cast<double>(f.p) / r) * (W - u) + u;
        hold = false;
    } else if (f.p > f.d - r && r > 0) {
        w = static_cast<double>(f.p - (f.d - r)) / r * (W - u) + u;
        hold = false;
    }
    const int width = static_cast<int>(w);
    // Height follows width along a straight line, which keeps the proportions: for W = 300 and H =
    // 240 the factor is 56 / 70 = 0.8, so a width of 265 gives 212 rows. The hold uses v directly,
    // and the W == u test avoids a division by zero.
    const int height = hold || W == u ? v : static_cast<int>(static_cast<double>(H - v) / (W - u) * w);
    // The picture is read from f.target into the background and copied back afterwards, so the
    // source is intact while it is scaled.
    Stretch(background.get(), RECT{0, 0, std::min(width, W), std::min(height, H)}, f.target);
    if (!CopyBlockPixels(f.target, background.get())) throw CaptionFailure{};
}

void DrawZoom(Frame& f, const Glyphs& g, bool rise) {
    const int64_t r = RampFlight(f.d);
    const int W = f.W, H = f.H;
    if (f.p <= r) {
        if (r <= 0) return;
        // The width grows in step with f.p and the height follows from the line's proportions: a
        // 400 by 100 line is 200 by 50 halfway. Sizes that round to zero are skipped.
        const int64_t ws = f.p * g.w / r;
        if (ws <= 0) return;
        const auto hs = static_cast<int64_t>(static_cast<double>(g.h) / g.w * ws);
        if (hs <= 0) return;
        const Glyphs zoomed = Scale(g.block, f.Bits(), static_cast<int>(ws), static_cast<int>(hs));
        const int x = static_cast<int>(W / 2 - ws / 2);
        // With rise, the top edge travels from the bottom of the picture to its centred place: for
        // H = 1000 and g.h = 100 that is from 1000 to 450, with 725 halfway. Otherwise the growing
        // line stays centred and fades in.
        const int y =
            rise ? static_cast<int>(H - (H - (H / 2 - g.h / 2)) * f.p / r) : static_cast<int>(H / 2 - hs / 2);
        Paint(f, f.target, zoomed.block, x, y, rise ? kFull : FadeIn(f.p, r));
    } else {
        DrawCentredFade(f, g, f.p, f.d, r);
    }
}

void DrawLabelFade(Frame& f, const Glyphs& g) {
    auto label = NewFilledBlock(f.Bits(), g.w, g.h, f.renderer.backColour);
    Paint(f, label.get(), g.block, 0, 0, kFull);
    int64_t factor = 0x8000;
    // The factor rises to 0x10000 at half of f.d and falls back to 0: with f.d = 4000 it is 32768
    // at 1000, 65536 at 2000 and 32768 at 3000. Without a positive f.d it stays at 0x8000.
    if (f.d > 0) factor = f.p <= f.d / 2 ? (f.p * 0x20000) / f.d : 0x20000 - (f.p * 0x20000) / f.d;
    const RECT area{0, 0, g.w, g.h};
    const std::unique_ptr<CImgBlockAlias> corner = CreateAlias(&area, f.target);
    CrossFadeBlocks(corner.get(), label.get(), static_cast<int>(factor));
}

}  // namespace

bool DrawSingleLineStyle(Frame& f, int style) {
    CImgBlock* mask = f.renderer.LineMask(0);
    if (!mask) return true;
    // These styles size the mask themselves and so return before FitFull. Those after the switch
    // share the fitted line.
    switch (style) {
        case 9: {
            const Glyphs g = CrawlGlyphs(f, mask);
            const int y = std::max(0, f.H - f.H / 20 - g.h);
            // The strip spans the full width and is filled before the line crawls over it, so it
            // shows even while no part of the line does.
            FillBlockRect(0, y, f.W, g.h, f.renderer.backColour, f.target);
            DrawCrawl(f, g, y);
            return true;
        }
        case 16: {
            const Glyphs g = CrawlGlyphs(f, mask);
            DrawCrawl(f, g, f.H / 2 - g.h / 2);
            return true;
        }
        case 10:
            DrawFlight(f, FitReduced(f, mask));
            return true;
        case 11:
            DrawLowerThird(f, mask);
            return true;
        case 12:
            DrawPictureInPicture(f, mask);
            return true;
        default:
            break;
    }
    const Glyphs g = FitFull(f, mask);
    if (!g) return true;
    switch (style) {
        case 13:
        case 14:
            DrawZoom(f, g, style == 14);
            break;
        case 15:
            DrawConverging(f, g, f.p, f.d, RampFlight(f.d));
            break;
        case 17:
            DrawCentredFade(f, g, f.p, f.d, RampFlight(f.d));
            break;
        case 35:
            DrawLabelFade(f, g);
            break;
        default:
            DrawCorner(f, style, g);
            break;
    }
    return true;
}

}  // namespace caption
