/*
 * Supplies the building blocks from which the caption styles compose a frame. A line mask is first
 * fitted to the frame as Glyphs, either borrowed or as a scaled copy; the motion functions then
 * turn elapsed time into a position, a visible part and a strength. Everything they draw goes
 * through Paint, where strengths are clamped, so the fades may return values outside the range.
 * Blocks that cannot be made or stretched are reported by throwing CaptionFailure.
 */
#include "media/text/CaptionKit.h"

#include <algorithm>

#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"

namespace caption {

// Callers get either a block with pixels or an exception, so they need no null test of their own.
std::unique_ptr<CDIB> NewBlock(int bits, int width, int height) {
    if (width <= 0 || height <= 0) throw CaptionFailure{};
    auto block = std::make_unique<CDIB>(bits, width, height, false);
    if (!block->pixels) throw CaptionFailure{};
    return block;
}

std::unique_ptr<CDIB> NewFilledBlock(int bits, int width, int height, uint32_t colour) {
    auto block = NewBlock(bits, width, height);
    FillBlockRect(0, 0, width, height, colour, block.get());
    return block;
}

// An empty rectangle is no failure: nothing is drawn and nothing is thrown.
void Stretch(CImgBlock* destination, const RECT& rect, CImgBlock* source) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (!StretchBltBlock(destination, &rect, source, nullptr)) throw CaptionFailure{};
}

// The mask is only borrowed and must outlive the result. A null mask gives empty Glyphs, which
// test false and are skipped by the motion functions.
Glyphs Use(CImgBlock* mask) {
    Glyphs g;
    if (mask) {
        g.block = mask;
        g.w = mask->width;
        g.h = mask->height;
    }
    return g;
}

Glyphs Scale(CImgBlock* mask, int bits, int width, int height) {
    Glyphs g;
    if (!mask || width <= 0 || height <= 0) return g;
    g.owned = NewBlock(bits, width, height);
    Stretch(g.owned.get(), RECT{0, 0, width, height}, mask);
    // block points at what owned holds, so it stays valid when the Glyphs are moved, but only as
    // long as the owner lives.
    g.block = g.owned.get();
    g.w = width;
    g.h = height;
    return g;
}

// Width and height are limited independently, so the proportions may change: a 500 x 40 mask in a
// 320 x 240 box becomes 320 x 40.
Glyphs Fit(CImgBlock* mask, int bits, int testWidth, int appliedWidth, int testHeight, int appliedHeight) {
    if (!mask) return {};
    if (mask->width <= testWidth && mask->height <= testHeight) return Use(mask);
    return Scale(mask, bits, std::min(mask->width, appliedWidth), std::min(mask->height, appliedHeight));
}

Glyphs FitFull(const Frame& f, CImgBlock* mask) {
    return Fit(mask, f.Bits(), f.W, f.W, f.H, f.H);
}

// With W = 322 the tested width is 322 - 64 = 258 and the applied one 1288 / 5 = 257, so a mask
// 258 wide stays as it is while one 259 wide shrinks to 257.
Glyphs FitReduced(const Frame& f, CImgBlock* mask) {
    return Fit(mask, f.Bits(), f.W - f.W / 5, 4 * f.W / 5, f.H - f.H / 5, f.H - f.H / 5);
}

void Paint(const Frame& f, CImgBlock* destination, CImgBlock* mask, int x, int y, int64_t strength) {
    if (!mask) return;
    strength = std::clamp<int64_t>(strength, 0, kFull);
    if (strength == 0) return;
    FillColorThroughMask(f.renderer.textColour, destination, x, y, mask, static_cast<uint32_t>(strength));
}

void PaintPart(const Frame& f, CImgBlock* destination, CImgBlock* mask, RECT part, int x, int y,
               int64_t strength) {
    if (!mask) return;
    // Only the part that lies inside the mask exists; what is cut on the left or top moves the position.
    if (part.left < 0) x -= part.left, part.left = 0;
    // As on the left, the position moves by the amount cut: a top of -10 painted at y = 50 becomes
    // row 0 at y = 60.
    if (part.top < 0) y -= part.top, part.top = 0;
    part.right = std::min<LONG>(part.right, mask->width);
    part.bottom = std::min<LONG>(part.bottom, mask->height);
    if (part.right <= part.left || part.bottom <= part.top) return;
    // The whole mask needs no alias and is painted directly.
    if (part.left == 0 && part.top == 0 && part.right == mask->width && part.bottom == mask->height) {
        Paint(f, destination, mask, x, y, strength);
        return;
    }
    const std::unique_ptr<CImgBlockAlias> alias = CreateAlias(&part, mask);
    Paint(f, destination, alias.get(), x, y, strength);
}

// Up to 3000 the entry and exit ramps meet in the middle without a hold; a duration of 5000 leaves
// 2000 between them. The two formulas agree at the threshold, as they do in the ramps below.
int64_t RampFlight(int64_t d) {
    return d > 3000 ? 1500 : d / 2;
}
int64_t RampTwoLine(int64_t d) {
    return d > 3000 ? 1000 : d / 3;
}
int64_t RampStacked(int64_t d) {
    return d > 4000 ? 1000 : d / 4;
}
int64_t RampPanel(int64_t d) {
    return d > 2000 ? 1000 : d / 2;
}

int64_t FadeIn(int64_t elapsed, int64_t span) {
    return span > 0 ? elapsed * kFull / span : 0;
}

// After 250 of 1000 this gives -16384 + 65536 = 49152, the complement of FadeIn's 16384. An empty
// span gives 0, so nothing is painted.
int64_t FadeOut(int64_t elapsed, int64_t span) {
    return span > 0 ? (-elapsed * kFull) / span + kFull : 0;
}

namespace {
// Gives the distance covered so far; an empty span counts as a finished slide. For W = 320 and w =
// 100 the full distance is 160 + 50 = 210.
int64_t Travel(const Frame& f, const Glyphs& g, int64_t elapsed, int64_t span) {
    const int64_t distance = f.W / 2 + g.w / 2;
    if (span <= 0) return distance;
    return std::clamp<int64_t>(elapsed, 0, span) * distance / span;
}
}  // namespace

// The travel is the x of the block's right edge. With w = 100, a travel of 60 shows columns 40 to
// 99 at x = 0, and a travel of 150 shows the whole block at x = 50.
void SlideInFromLeft(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span,
                     int64_t strength) {
    if (!g) return;
    const int64_t t = Travel(f, g, elapsed, span);
    const int shown = static_cast<int>(std::min<int64_t>(g.w, t));
    if (shown <= 0) return;
    PaintPart(f, f.target, g.block, RECT{g.w - shown, 0, g.w, g.h},
              static_cast<int>(std::max<int64_t>(0, t - g.w)), y, strength);
}

// Here the left edge enters at W - t, so the leading columns appear first: with W = 320 a travel
// of 60 shows columns 0 to 59 at x = 260.
void SlideInFromRight(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span,
                      int64_t strength) {
    if (!g) return;
    const int64_t t = Travel(f, g, elapsed, span);
    const int shown = static_cast<int>(std::min<int64_t>(g.w, t));
    if (shown <= 0) return;
    PaintPart(f, f.target, g.block, RECT{0, 0, shown, g.h}, static_cast<int>(f.W - t), y, strength);
}

// The block starts centred and loses the columns that pass the right edge; once x reaches W
// nothing is left to paint.
void SlideOutToRight(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span,
                     int64_t strength) {
    if (!g) return;
    const int64_t x = f.W / 2 - g.w / 2 + Travel(f, g, elapsed, span);
    const int64_t shown = std::min<int64_t>(g.w, f.W - x);
    if (shown <= 0) return;
    PaintPart(f, f.target, g.block, RECT{0, 0, static_cast<LONG>(shown), g.h}, static_cast<int>(x), y,
              strength);
}

void SlideOutToLeft(const Frame& f, const Glyphs& g, int y, int64_t elapsed, int64_t span, int64_t strength) {
    if (!g) return;
    const int64_t t = Travel(f, g, elapsed, span);
    const int64_t rest = f.W / 2 - g.w / 2;
    // The block first uses up the free space on its left and is cropped only after that: with 110
    // pixels free, a travel of 150 cuts 40 columns.
    const int64_t cropped = std::max<int64_t>(0, t - rest);
    if (cropped >= g.w) return;
    PaintPart(f, f.target, g.block, RECT{static_cast<LONG>(cropped), 0, g.w, g.h},
              static_cast<int>(std::max<int64_t>(0, rest - t)), y, strength);
}

void PaintCentredX(const Frame& f, const Glyphs& g, int y, int64_t strength) {
    if (g) Paint(f, f.target, g.block, f.W / 2 - g.w / 2, y, strength);
}

void DrawConverging(const Frame& f, const Glyphs& g, int64_t elapsed, int64_t period, int64_t ramp) {
    if (!g) return;
    const int y = f.H / 2 - g.h / 2;
    const int64_t distance = f.W / 2 + g.w / 2;
    if (elapsed <= ramp) {
        const int64_t t =
            ramp > 0 ? static_cast<int64_t>(static_cast<double>(elapsed) / ramp * distance) : distance;
        const int64_t shown = std::min<int64_t>(g.w, t);
        if (shown <= 0) return;
        const int64_t strength = FadeIn(elapsed, ramp);
        // The copy from the left shows its last columns first, the one from the right its first
        // columns. Both are painted at the same strength, so where they overlap the colour is
        // applied twice.
        const int64_t rightStart = std::max<int64_t>(0, g.w - t);
        PaintPart(f, f.target, g.block,
                  RECT{static_cast<LONG>(rightStart), 0, static_cast<LONG>(rightStart + shown), g.h},
                  static_cast<int>(t - shown), y, strength);
        PaintPart(f, f.target, g.block, RECT{0, 0, static_cast<LONG>(shown), g.h}, static_cast<int>(f.W - t),
                  y, strength);
    } else if (elapsed <= period - ramp) {
        Paint(f, f.target, g.block, f.W / 2 - g.w / 2, y, kFull);
    } else {
        const int64_t exit = elapsed - (period - ramp);
        const int64_t o = static_cast<int64_t>(static_cast<double>(exit) * distance / ramp);
        // One count serves both copies, since they leave symmetrically: with W = 320, w = 100 and
        // o = 150, 60 columns remain on either side.
        const int64_t shown = std::min<int64_t>(g.w, distance - o);
        if (shown <= 0) return;
        const int64_t strength = FadeOut(exit, ramp);
        PaintPart(f, f.target, g.block, RECT{0, 0, static_cast<LONG>(shown), g.h},
                  static_cast<int>(f.W / 2 + o - g.w / 2), y, strength);
        PaintPart(f, f.target, g.block, RECT{static_cast<LONG>(g.w - shown), 0, g.w, g.h},
                  static_cast<int>(std::max<int64_t>(0, f.W / 2 - g.w / 2 - o)), y, strength);
    }
}

// With a period of 4000 and a ramp of 1000, both 500 and 3500 give half strength. The entry is
// tested first and wins if the ramps overlap.
void DrawCentredFade(const Frame& f, const Glyphs& g, int64_t elapsed, int64_t period, int64_t ramp) {
    if (!g) return;
    int64_t strength = kFull;
    if (elapsed <= ramp)
        strength = FadeIn(elapsed, ramp);
    else if (elapsed > period - ramp)
        strength = FadeOut(elapsed - (period - ramp), ramp);
    Paint(f, f.target, g.block, f.W / 2 - g.w / 2, f.H / 2 - g.h / 2, strength);
}

}  // namespace caption
