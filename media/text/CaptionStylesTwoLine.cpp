// Styles 18 to 25: two lines, either on a panel that grows from an edge (18, 19) or above and below the
// middle of the picture, each faded or slid in and out on its own schedule (20 to 25).
#include <algorithm>

#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"
#include "media/text/BlockFrames.h"
#include "media/text/CaptionKit.h"

namespace caption {
namespace {

// Where a line is in its schedule; each style maps the position onto these for line 0 and line 1.
enum class Motion { Hidden, FadeIn, Hold, FadeOut, SlideInLeft, SlideInRight, SlideOutRight, SlideOutLeft };

// The elapsed and span values belong to the current motion and not to the whole caption. Hidden
// and Hold leave them at zero, since DrawStep does not read them there.
struct Step {
    Motion motion = Motion::Hidden;
    int64_t elapsed = 0;
    int64_t span = 0;
};

void DrawStep(const Frame& f, const Glyphs& g, int y, const Step& step) {
    switch (step.motion) {
        case Motion::Hidden:
            break;
        case Motion::FadeIn:
            PaintCentredX(f, g, y, FadeIn(step.elapsed, step.span));
            break;
        case Motion::Hold:
            PaintCentredX(f, g, y, kFull);
            break;
        case Motion::FadeOut:
            PaintCentredX(f, g, y, FadeOut(step.elapsed, step.span));
            break;
        case Motion::SlideInLeft:
            // The slides run at full strength; here a line either fades or moves.
            SlideInFromLeft(f, g, y, step.elapsed, step.span, kFull);
            break;
        case Motion::SlideInRight:
            SlideInFromRight(f, g, y, step.elapsed, step.span, kFull);
            break;
        case Motion::SlideOutRight:
            SlideOutToRight(f, g, y, step.elapsed, step.span, kFull);
            break;
        case Motion::SlideOutLeft:
            SlideOutToLeft(f, g, y, step.elapsed, step.span, kFull);
            break;
    }
}

// Line 0's schedule.
Step FirstLineStep(int style, int64_t p, int64_t d, int64_t r) {
    // Both ends have length r, and the cases below test entry first, so it wins if the two
    // overlap.
    const bool entry = p <= r, exit = p > d - r;
    switch (style) {
        case 20:
            if (entry) return {Motion::FadeIn, p, r};
            if (exit) return {Motion::FadeOut, p - (d - r), r};
            return {Motion::Hold};
        case 21:
        case 22:
            if (entry) return {Motion::SlideInLeft, p, r};
            if (exit) return {Motion::FadeOut, p - (d - r), r};
            return {Motion::Hold};
        case 23:
            if (entry) return {Motion::FadeIn, p, r};
            if (exit) return {Motion::SlideOutRight, p - (d - r), r};
            return {Motion::Hold};
        case 24:
            if (entry) return {Motion::SlideInLeft, p, r};
            if (exit) return {Motion::Hidden};
            if (p > d - 2 * r) return {Motion::SlideOutRight, p - (d - 2 * r), r};
            return {Motion::Hold};
        case 25:
            if (entry) return {Motion::SlideInLeft, p, r};
            if (exit) return {Motion::SlideOutLeft, p - (d - r), r};
            return {Motion::Hold};
    }
    return {};
}

// Line 1's schedule: it starts one ramp later.
Step SecondLineStep(int style, int64_t p, int64_t d, int64_t r) {
    // At p = r exactly the line begins its entry with elapsed 0, and the entry ends at 2 * r.
    if (p < r) return {};
    const bool entry = p <= 2 * r;
    switch (style) {
        case 20:
        case 23:
        case 25: {
            // These leave one ramp early and are gone for the caption's last ramp.
            if (p > d - r) return {};
            const bool exit = p > d - 2 * r;
            if (entry) return {style == 25 ? Motion::SlideInRight : Motion::FadeIn, p - r, r};
            if (exit) return {style == 20 ? Motion::FadeOut : Motion::SlideOutRight, p - (d - 2 * r), r};
            return {Motion::Hold};
        }
        case 21:
        case 22:
        case 24: {
            const bool exit = p > d - r;
            if (entry) return {style == 21 ? Motion::FadeIn : Motion::SlideInLeft, p - r, r};
            if (exit) return {style == 24 ? Motion::SlideOutRight : Motion::FadeOut, p - (d - r), r};
            return {Motion::Hold};
        }
    }
    return {};
}

Glyphs FitUpper(const Frame& f, CImgBlock* mask) {
    // The height limit equals the row on which DrawTwoLineStyle ends this line, so a line of that
    // height starts at row 0.
    return Fit(mask, f.Bits(), f.W - f.W / 5, 4 * f.W / 5, 3 * f.H / 5, 3 * f.H / 5);
}

Glyphs FitLower(const Frame& f, CImgBlock* mask) {
    // The limit is the number of rows below 2H / 3, where DrawTwoLineStyle starts this line.
    // Subtracting instead of using H / 3 includes the rows lost in rounding: H = 100 gives 34.
    return Fit(mask, f.Bits(), f.W - f.W / 5, 4 * f.W / 5, f.H - 2 * f.H / 3, f.H - 2 * f.H / 3);
}

}  // namespace

bool DrawTwoLineStyle(Frame& f, int style) {
    CImgBlock* first = f.renderer.LineMask(0);
    CImgBlock* second = f.renderer.LineMask(1);
    if (!first && !second) return true;
    if (style != 20 && !f.Inside()) return true;
    // Both schedules get the same r, which keeps the end of one line's motion in step with the
    // start of the other's.
    const int64_t r = style == 20 ? RampStacked(f.d) : RampTwoLine(f.d);
    const Glyphs upper = FitUpper(f, first);
    const Glyphs lower = FitLower(f, second);
    // The upper line stands on row 3H / 5 and the lower one hangs from 2H / 3. For H = 900 these
    // are rows 540 and 600, so the 60 rows between them stay free whatever the lines' heights.
    if (upper) DrawStep(f, upper, 3 * f.H / 5 - upper.h, FirstLineStep(style, f.p, f.d, r));
    if (lower) DrawStep(f, lower, 2 * f.H / 3, SecondLineStep(style, f.p, f.d, r));
    return true;
}

bool DrawPanelStyle(Frame& f, int style) {
    CImgBlock* first = f.renderer.LineMask(0);
    CImgBlock* second = f.renderer.LineMask(1);
    if ((!first && !second) || !f.Inside()) return true;
    const int W = f.W, H = f.H;
    const int panelHeight = H / 4;
    if (panelHeight <= 0) return true;
    const int64_t r = RampPanel(f.d);
    auto panel = NewFilledBlock(f.Bits(), W, panelHeight, f.renderer.backColour);
    // The panel is divided into thirds. For H = 1200 it has 300 rows and box is 100: style 18 puts
    // the first line at row 100 and style 19 at row 50, and in both the second line starts at row
    // 200.
    const int box = panelHeight / 3;
    const Glyphs top = Fit(first, f.Bits(), 4 * W / 5, 4 * W / 5, box, box);
    const Glyphs bottom = Fit(second, f.Bits(), 4 * W / 5, 4 * W / 5, box, box);
    if (top) Paint(f, panel.get(), top.block, W / 2 - top.w / 2, style == 18 ? box : panelHeight / 6, kFull);
    if (bottom) Paint(f, panel.get(), bottom.block, W / 2 - bottom.w / 2, 2 * box, kFull);

    const int place = style == 18 ? 0 : H - panelHeight;
    // Between the ramps the finished panel is copied without a fade, at the top for style 18 and
    // at the bottom for 19.
    if (f.p > r && f.p < f.d - r) {
        CopyBlockAt(panel.get(), f.target, 0, place, nullptr);
        return true;
    }
    int64_t strip = 0, factor = 0;
    if (f.p <= r) {
        // The visible strip grows in step with f.p: with r = 1000 and 300 panel rows, f.p = 250
        // shows 75. A ramp of zero shows the whole panel and avoids the division.
        strip = r > 0 ? f.p * panelHeight / r : panelHeight;
        factor = FadeIn(f.p, r);
    } else {
        strip = panelHeight - (r > 0 ? (f.p - (f.d - r)) * panelHeight / r : panelHeight);
        factor = FadeOut(f.p - (f.d - r), r);
    }
    strip = std::min<int64_t>(strip, panelHeight);
    // At the very start of the entry and the end of the exit the strip has no rows, and an alias
    // of zero height is not created.
    if (strip <= 0) return true;
    const int s = static_cast<int>(strip);
    // The panel grows from its edge: from the top the panel's bottom rows show first, from the bottom its
    // top rows.
    const RECT panelRows = style == 18 ? RECT{0, panelHeight - s, W, panelHeight} : RECT{0, 0, W, s};
    // Both rectangles have s rows, so the strip is not scaled. With 75 of 300 rows, style 18 shows
    // panel rows 225 to 300 at target rows 0 to 75, and style 19 shows panel rows 0 to 75 on the
    // last 75 target rows, so the contents move with the edge.
    const RECT targetRows = style == 18 ? RECT{0, 0, W, s} : RECT{0, H - s, W, H};
    const auto panelPart = CreateAlias(&panelRows, panel.get());
    const auto targetPart = CreateAlias(&targetRows, f.target);
    CrossFadeBlocks(targetPart.get(), panelPart.get(), static_cast<int>(factor));
    return true;
}

}  // namespace caption
