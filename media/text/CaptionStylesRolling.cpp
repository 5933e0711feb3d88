// Styles 30 to 34: lines scrolled upwards a screen at a time (30, 31), and the news layouts that squeeze
// the picture, fade in a title band and roll the other lines beside or below it (32 to 34).
#include <algorithm>

#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"
#include "media/text/BlockFrames.h"
#include "media/text/CaptionKit.h"

namespace caption {
namespace {

// Styles 30, 33 and 34 use Stacked; 31 and 32 use Grid.
enum class Layout { Stacked, Grid };

struct ScreenGeometry {
    int width;  // of the screen block
    int height;
    int maxHalfWidth;  // a line box is at most twice this wide (centred) or this wide (grid)
};

void ScaleInto(CImgBlock* screen, CImgBlock* mask, int left, int top, int right, int bottom) {
    if (mask) Stretch(screen, RECT{left, top, right, bottom}, mask);
}

// A line centred horizontally on the screen with its box ending (above) or starting (below) at row y.
void PlaceStacked(CImgBlock* screen, const ScreenGeometry& s, CImgBlock* mask, int y, bool above) {
    if (!mask) return;
    // Halving first keeps the box symmetric about the centre, at the cost of an odd column: a mask
    // 301 wide is drawn 300 wide.
    const int H = s.height, halfWidth = std::min(s.maxHalfWidth, mask->width / 2);
    // The cap of 3H / 20 keeps the pairs apart. With H = 1000 a line has at most 150 rows, so the
    // pairs around rows 250 and 750 stay within 100 to 400 and 600 to 900.
    const int height = std::min(3 * H / 20, mask->height);
    const int centre = s.width / 2;
    if (above)
        ScaleInto(screen, mask, centre - halfWidth, y - height, centre + halfWidth, y);
    else
        ScaleInto(screen, mask, centre - halfWidth, y, centre + halfWidth, y + height);
}

// A line centred vertically on row y, centred horizontally or beside the middle (left or right).
void PlaceCentredOn(CImgBlock* screen, const ScreenGeometry& s, CImgBlock* mask, int y, int side) {
    if (!mask) return;
    const int H = s.height, centre = s.width / 2;
    // This cap applies to half the height, so one line here may take as many rows as a stacked
    // pair: 300 of 1000.
    const int halfHeight = std::min(3 * H / 20, mask->height / 2);
    if (side == 0) {
        const int halfWidth = std::min(s.maxHalfWidth, mask->width / 2);
        ScaleInto(screen, mask, centre - halfWidth, y - halfHeight, centre + halfWidth, y + halfHeight);
    } else {
        // Beside the middle the line starts or ends at the centre column and may use maxHalfWidth
        // once, so that its neighbour has the other half.
        const int width = std::min(s.maxHalfWidth, mask->width);
        if (side < 0)
            ScaleInto(screen, mask, centre - width, y - halfHeight, centre, y + halfHeight);
        else
            ScaleInto(screen, mask, centre, y - halfHeight, centre + width, y + halfHeight);
    }
}

// Four lines (any may be missing): stacked as two pairs around H/4 and 3H/4, or a two-by-two grid.
void PlaceFour(CImgBlock* screen, const ScreenGeometry& s, Layout layout, CImgBlock* const masks[4]) {
    const int quarter = s.height / 4, threeQuarters = 3 * s.height / 4;
    if (layout == Layout::Stacked) {
        PlaceStacked(screen, s, masks[0], quarter, true);
        PlaceStacked(screen, s, masks[1], quarter, false);
        PlaceStacked(screen, s, masks[2], threeQuarters, true);
        PlaceStacked(screen, s, masks[3], threeQuarters, false);
    } else {
        PlaceCentredOn(screen, s, masks[0], quarter, -1);
        PlaceCentredOn(screen, s, masks[1], quarter, +1);
        PlaceCentredOn(screen, s, masks[2], threeQuarters, -1);
        PlaceCentredOn(screen, s, masks[3], threeQuarters, +1);
    }
}

// Paints the rows of a screen whose top is at row `top` of the target that fall in [clipTop, clipBottom).
void PaintScreen(const Frame& f, CImgBlock* screen, int64_t top, int clipTop, int clipBottom, int x) {
    // The screen may lie partly or wholly outside the clip rows. With top = -300, a height of 1000
    // and clip rows 0 to 1000, first is 0 and last is 700, so screen rows 300 to 1000 are painted
    // from row 0. Clipping in 64 bits comes before the narrowing casts.
    const int64_t first = std::max<int64_t>(clipTop, top);
    const int64_t last = std::min<int64_t>(clipBottom, top + screen->height);
    if (last <= first) return;
    PaintPart(f, f.target, screen,
              RECT{0, static_cast<LONG>(first - top), screen->width, static_cast<LONG>(last - top)}, x,
              static_cast<int>(first), kFull);
}

void DrawRollingScreen(Frame& f, int style, int s, int64_t offset) {
    CCaptionRenderer& renderer = f.renderer;
    const int first = s == 0 ? 0 : 4 * s - 1;
    const int count = s == 0 ? 3 : 4;
    renderer.PrepareLineWindow(first, count, true);
    CImgBlock* masks[4] = {};
    bool any = false;
    for (int i = 0; i < count; ++i) {
        masks[i] = renderer.LineMask(first + i);
        any = any || masks[i];
    }
    if (!any) return;
    const ScreenGeometry geometry{f.W, f.H, 2 * f.W / 5};
    auto screen = NewBlock(f.Bits(), f.W, f.H);
    const Layout layout = style == 30 ? Layout::Stacked : Layout::Grid;
    if (s == 0) {
        PlaceCentredOn(screen.get(), geometry, masks[0], f.H / 4, 0);
        if (layout == Layout::Stacked) {
            PlaceStacked(screen.get(), geometry, masks[1], 3 * f.H / 4, true);
            PlaceStacked(screen.get(), geometry, masks[2], 3 * f.H / 4, false);
        } else {
            PlaceCentredOn(screen.get(), geometry, masks[1], 3 * f.H / 4, -1);
            PlaceCentredOn(screen.get(), geometry, masks[2], 3 * f.H / 4, +1);
        }
    } else {
        PlaceFour(screen.get(), geometry, layout, masks);
    }
    // Screen s enters at the bottom edge when offset is s * H, fills the picture at (s + 1) * H
    // and has left at (s + 2) * H.
    PaintScreen(f, screen.get(), int64_t{s + 1} * f.H - offset, 0, f.H, 0);
}

void SqueezePicture(Frame& f, int style) {
    const bool sideways = style == 34;
    const int64_t size = sideways ? f.W : f.H;
    // With size = 1000, fall goes from 1000 at f.p = 0 to 500 at f.p = 1000, and rise goes from
    // 500 back to 1000 over the last 1000. Taking the largest of the three holds the picture at
    // half size in between, and lets a short caption turn round early without a jump: for f.d =
    // 1500 both ramps meet at 625.
    const int64_t fall = size - f.p * size / 2000;
    const int64_t rise = size / 2 + (f.p - (f.d - 1000)) * size / 2000;
    const int64_t b = std::max({size / 2, fall, rise});
    static constexpr int kBlue[3] = {0, 0, 200};
    // The squeezed picture is built in a separate bitmap, since f.target is the source of the
    // stretch. The fill colour stays visible in the part the picture gives up.
    std::unique_ptr<CDIB> background = CDIB::CreateFilled(kBlue, f.W, f.H, f.Bits());
    if (!background || !background->pixels) throw CaptionFailure{};
    const RECT area =
        sideways ? RECT{0, 0, static_cast<LONG>(b), f.H} : RECT{0, 0, f.W, static_cast<LONG>(b)};
    Stretch(background.get(), area, f.target);
    // This replaces the whole target, so the title and the rolling lines have to be drawn after
    // it.
    if (!CopyBlockPixels(f.target, background.get())) throw CaptionFailure{};
}

void DrawTitleBand(Frame& f) {
    CImgBlock* mask = f.renderer.LineMask(0);
    const int width = 2 * f.W / 3, height = f.H / 10;
    if (!mask || width <= 0 || height <= 0) return;
    auto band = NewFilledBlock(f.Bits(), width, height, f.renderer.backColour);
    const Glyphs title = Scale(mask, f.Bits(), width, height);
    Paint(f, band.get(), title.block, 0, 0, kFull);
    // The strength climbs to 0xAAAA over the first 1000, holds, and falls over the last 1000. At
    // f.p = 500 it is 500 * 43690 / 1000 = 21845.
    int64_t factor = 0xAAAA;
    if (f.p < 1000)
        factor = f.p * 0xAAAA / 1000;
    else if (f.p > f.d - 1000)
        factor = 0xAAAA - (f.p - (f.d - 1000)) * 0xAAAA / 1000;
    const RECT place{0, f.H / 10, width, f.H / 10 + height};
    const auto area = CreateAlias(&place, f.target);
    CrossFadeBlocks(area.get(), band.get(), static_cast<int>(std::max<int64_t>(factor, 0)));
}

}  // namespace

bool DrawRollingStyle(Frame& f, int style) {
    const int64_t n = f.renderer.lineCount;
    // The first screen has three lines but counts as four places, hence n + 1 rounded up to whole
    // fours: seven lines need 2 screens and eight need 3.
    const int64_t screens = (n + 1 + 3) / 4;
    if (!f.Inside() || f.H <= 0) return true;
    // One extra height of travel lets the last screen scroll out completely: at f.p = f.d the
    // offset is (screens + 1) * H, which puts that screen's top at -H.
    const int64_t offset = f.p * (screens + 1) * f.H / f.d;
    if (offset < 1) return true;
    const int64_t l = offset / f.H;
    if (l == 0) {
        DrawRollingScreen(f, style, 0, offset);
        return true;
    }
    // Two neighbouring screens can be in view, l - 1 leaving at the top and l entering below. With
    // H = 1000 and offset = 1500 their tops are at -500 and 500. Past the last screen, just the
    // leaving one is drawn.
    for (int64_t s = l - 1; s <= l; ++s)
        if (s < screens) DrawRollingScreen(f, style, static_cast<int>(s), offset);
    return true;
}

bool DrawNewsStyle(Frame& f, int style) {
    CCaptionRenderer& renderer = f.renderer;
    const int64_t n = renderer.lineCount;
    if (n == 0 || !f.Inside() || f.H <= 0) return true;
    const int64_t screens = (n - 1 + 3) / 4;
    // The extra half height brings the last screen's bottom edge to row H / 2, where styles 32 and
    // 33 start clipping, so its lines have just gone when f.p reaches f.d.
    const int64_t offset = f.p * (screens * f.H + f.H / 2) / f.d;
    if (offset <= 0) return true;
    const int64_t l = offset / f.H;
    renderer.PrepareLineWindow(static_cast<int>(std::max<int64_t>(1, 4 * l - 3)), 8, false);

    SqueezePicture(f, style);
    if (style != 34) DrawTitleBand(f);
    const bool sideways = style == 34;
    for (int64_t s = std::max<int64_t>(0, l - 1); s <= l && s < screens; ++s) {
        CImgBlock* masks[4] = {};
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            masks[i] = renderer.LineMask(static_cast<int>(4 * s + 1 + i));
            any = any || masks[i];
        }
        if (!any) continue;
        const ScreenGeometry geometry{sideways ? f.W / 2 : f.W, f.H, sideways ? f.W / 5 : 2 * f.W / 5};
        if (geometry.width <= 0) continue;
        auto screen = NewBlock(f.Bits(), geometry.width, f.H);
        PlaceFour(screen.get(), geometry, style == 32 ? Layout::Grid : Layout::Stacked, masks);
        const int64_t top = (s + 1) * f.H - offset;
        if (sideways)
            PaintScreen(f, screen.get(), top, 0, f.H, f.W / 2);
        else
            PaintScreen(f, screen.get(), top, f.H / 2, f.H, 0);
    }
    // In style 34 the rolling lines start at W / 2 while the band reaches 2W / 3, so the title is
    // drawn last to stay on top. In 32 and 33 the band ends above row H / 2 and cannot meet the
    // lines.
    if (style == 34) DrawTitleBand(f);
    return true;
}

}  // namespace caption
