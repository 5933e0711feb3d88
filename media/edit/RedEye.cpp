// Red-eye removal: seed search, region growing with the eye test, and the elliptic correction.
#include "media/edit/RedEye.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "media/image/ImgBlock.h"

namespace {

// Regions stop growing at this box size.
constexpr int kMaxEyeExtent = 120;

struct Hsv {
    int hue = 0;
    int saturation = 0;
    int value = 0;
};

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct Point {
    int x;
    int y;
};

Hsv HsvOf(const Colour& c) {
    Hsv hsv;
    RgbToHsv(c.red, c.green, c.blue, &hsv.hue, &hsv.saturation, &hsv.value);
    return hsv;
}

int ColourDistance(const Colour& a, const Colour& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

bool InRange(int v, int low, int high) {
    return v >= low && v <= high;
}

// Everything one call works with; coordinates are relative to the selection until the correction.
struct RedEyeContext {
    CImgBlock* picture = nullptr;
    RECT selection{};
    // Eye box, maxX and maxY exclusive.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int boxWidth = 0, boxHeight = 0, centreX = 0, centreY = 0;
    // Selection width and height.
    int w = 0, h = 0;
    std::vector<Point> points;
    Hsv seedHsv;
    Colour seed;
    // The selection's top-left pixel and the picture's geometry.
    uint8_t* origin = nullptr;
    int stride = 0;
    int step = 0;
    // Pixels taken into the region or refused by the size limit.
    std::vector<uint8_t> visited;
    Colour surround;
    // Decisions already made, so that the enclosure scans test each pixel's colour once:
    // eye test 0 unknown, 1 eye, 2 not; acceptance 0 unknown, 2 refused.
    std::vector<uint8_t> eyeTest;
    std::vector<uint8_t> refused;

    uint8_t* PixelAt(int x, int y) const { return origin + ptrdiff_t(y) * stride + ptrdiff_t(x) * step; }
    Colour ColourAt(int x, int y) const {
        const uint8_t* p = PixelAt(x, y);
        return {p[2], p[1], p[0]};
    }
    size_t Index(int x, int y) const { return size_t(y) * size_t(w) + size_t(x); }
};

// The mean of the selection's corners, leaving out the one farthest from the mean of all four (a corner that
// falls on hair or an eyebrow).
Colour SurroundColour(const RedEyeContext& ctx) {
    const Colour corners[4] = {ctx.ColourAt(0, 0), ctx.ColourAt(ctx.w - 1, 0), ctx.ColourAt(0, ctx.h - 1),
                               ctx.ColourAt(ctx.w - 1, ctx.h - 1)};
    Colour mean;
    for (const Colour& c : corners) {
        mean.red += c.red;
        mean.green += c.green;
        mean.blue += c.blue;
    }
    mean = {mean.red / 4, mean.green / 4, mean.blue / 4};
    int dropped = 0;
    for (int i = 1; i < 4; ++i) {
        if (ColourDistance(corners[i], mean) > ColourDistance(corners[dropped], mean)) dropped = i;
    }
    const Colour& odd = corners[dropped];
    return {(4 * mean.red - odd.red) / 3, (4 * mean.green - odd.green) / 3, (4 * mean.blue - odd.blue) / 3};
}

// The first pixel, row by row, with the highest score among the red candidates; false when there is none.
bool FindSeed(const RedEyeContext& ctx, Point* seed) {
    int best = 0;
    for (int y = 0; y < ctx.h; ++y) {
        for (int x = 0; x < ctx.w; ++x) {
            const Colour c = ctx.ColourAt(x, y);
            // Only a pixel whose red is its strictly largest channel can have a hue near 0 with colour, or
            // red above green and blue together.
            if (c.red <= c.green || c.red <= c.blue) continue;
            const Hsv hsv = HsvOf(c);
            const bool reddish = (hsv.hue > 340 || hsv.hue < 10) && hsv.saturation > 35 && hsv.value > 30;
            if (!reddish && !(c.red > 60 && c.red > c.green + c.blue)) continue;
            const int score = hsv.saturation + hsv.value;
            if (score > best) {
                best = score;
                *seed = {x, y};
            }
        }
    }
    return best > 0;
}

// The colour rules of an eye pixel, the first matching rule deciding.
bool PassesColourRules(const RedEyeContext& ctx, const Colour& c) {
    const int d = ColourDistance(c, ctx.seed);
    if (d < 15) return true;
    if (d < 40 && ColourDistance(c, ctx.surround) >= 30) return true;
    const int r = c.red, g = c.green, b = c.blue;
    if (r > 60 && r > (4 * (g + b)) / 3) return true;
    if (r > 120 && r > g + b) return true;
    if (r > g + b && d < 30) return true;
    const Hsv hsv = HsvOf(c);
    const int hue = hsv.hue, s = hsv.saturation, v = hsv.value;
    if (hue <= 5 && InRange(s, 60, 100) && InRange(v, 60, 100)) return true;
    if (InRange(hue, 6, 10) && InRange(s, 70, 100) && InRange(v, 70, 100)) return true;
    if (InRange(hue, 11, 12) && InRange(s, 75, 100) && InRange(v, 75, 100)) return true;
    if (InRange(hue, 345, 360) && s >= 60 && v >= 60) return true;
    if (InRange(hue, 11, 340) || s <= 40 || v <= 30) return false;
    // Hues just above 0 are compared with those just below 360 on the other side of red.
    const auto mirrored = [](int h) { return h < 30 ? 360 - h : h; };
    return std::abs(mirrored(hue) - mirrored(ctx.seedHsv.hue)) < 5 &&
           std::abs(s - ctx.seedHsv.saturation) < 20 && std::abs(v - ctx.seedHsv.value) < 20;
}

bool IsEyePixel(RedEyeContext& ctx, int x, int y) {
    uint8_t& known = ctx.eyeTest[ctx.Index(x, y)];
    if (!known) known = PassesColourRules(ctx, ctx.ColourAt(x, y)) ? 1 : 2;
    return known == 1;
}

// An eye pixel somewhere on each side along the pixel's row and column (a highlight inside the pupil).
bool IsEnclosed(RedEyeContext& ctx, int x, int y) {
    const auto anyAlongRow = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (IsEyePixel(ctx, i, y)) return true;
        return false;
    };
    const auto anyAlongColumn = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (IsEyePixel(ctx, x, i)) return true;
        return false;
    };
    return anyAlongRow(0, x) && anyAlongRow(x + 1, ctx.w) && anyAlongColumn(0, y) &&
           anyAlongColumn(y + 1, ctx.h);
}

bool BelongsToEye(RedEyeContext& ctx, int x, int y) {
    uint8_t& refused = ctx.refused[ctx.Index(x, y)];
    if (refused) return false;
    if (IsEyePixel(ctx, x, y) || IsEnclosed(ctx, x, y)) return true;
    refused = 2;
    return false;
}

void AddPoint(RedEyeContext& ctx, int x, int y) {
    ctx.visited[ctx.Index(x, y)] = 1;
    ctx.minX = std::min(ctx.minX, x);
    ctx.maxX = std::max(ctx.maxX, x + 1);
    ctx.minY = std::min(ctx.minY, y);
    ctx.maxY = std::max(ctx.maxY, y + 1);
    // Past the size limit the box keeps its widening but the point is not grown from.
    if (ctx.maxX - ctx.minX >= kMaxEyeExtent || ctx.maxY - ctx.minY >= kMaxEyeExtent) return;
    ctx.points.push_back({x, y});
}

void GrowRegion(RedEyeContext& ctx, Point seed) {
    ctx.seed = ctx.ColourAt(seed.x, seed.y);
    ctx.seedHsv = HsvOf(ctx.seed);
    ctx.minX = ctx.maxX = seed.x;
    ctx.minY = ctx.maxY = seed.y;
    const size_t area = size_t(ctx.w) * size_t(ctx.h);
    ctx.visited.assign(area, 0);
    ctx.eyeTest.assign(area, 0);
    ctx.refused.assign(area, 0);
    ctx.points.clear();
    ctx.points.reserve(100);

    static constexpr Point kNeighbours[8] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                             {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    AddPoint(ctx, seed.x, seed.y);
    for (size_t i = 0; i < ctx.points.size(); ++i) {
        const Point p = ctx.points[i];
        for (const Point& offset : kNeighbours) {
            const int x = p.x + offset.x, y = p.y + offset.y;
            if (x < 0 || y < 0 || x >= ctx.w || y >= ctx.h || ctx.visited[ctx.Index(x, y)]) continue;
            if (BelongsToEye(ctx, x, y)) AddPoint(ctx, x, y);
        }
    }
    ctx.visited = {};
    ctx.eyeTest = {};
    ctx.refused = {};
    ctx.points = {};
}

// One axis's share of the elliptic distance, (offset / semi-axis)^2. A zero semi-axis (a box one pixel
// across) would divide by zero: the axis line counts as the centre and anything off it as the rim.
double AxisTerm(int offset, int semiAxis) {
    if (semiAxis == 0) return offset == 0 ? 0.0 : 1.0;
    return double(offset) * offset / (double(semiAxis) * semiAxis);
}

void CorrectEye(RedEyeContext& ctx, uint8_t* pixels) {
    ctx.boxWidth = ctx.maxX - ctx.minX;
    ctx.boxHeight = ctx.maxY - ctx.minY;
    ctx.centreX = (ctx.minX + ctx.maxX) >> 1;
    ctx.centreY = (ctx.minY + ctx.maxY) >> 1;
    const int horizontal = ((ctx.boxWidth & ~1) * 2) / 3;
    const int halfHeight = ctx.boxHeight >> 1;
    for (int y = ctx.minY; y < ctx.maxY; ++y) {
        // The lower half of an eye reaches further.
        const int vertical = y > ctx.minY + halfHeight ? (5 * halfHeight) >> 2 : halfHeight;
        const double rowTerm = AxisTerm(y - ctx.centreY, vertical);
        uint8_t* p = pixels + ptrdiff_t(y) * ctx.stride + ptrdiff_t(ctx.minX) * ctx.step;
        for (int x = ctx.minX; x < ctx.maxX; ++x, p += ctx.step) {
            const int b = p[0], g = p[1], r = p[2];
            if (r <= (b + g) >> 1) continue;
            const double e = std::min(rowTerm + AxisTerm(x - ctx.centreX, horizontal), 0.95);
            const int k = int((1 - e) * 255 + 0.5);
            const int targetRed = std::max((b + g) / 2 - 60, 0);
            p[2] = uint8_t((r * (255 - k) + targetRed * k) / 255);
            p[1] = uint8_t((g * (255 - k) + std::max(g - 15, 0) * k) / 255);
            p[0] = uint8_t((b * (255 - k) + std::max(b - 15, 0) * k) / 255);
        }
    }
}

}  // namespace

void RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::max({r, g, b});
    const double delta = max - std::min({r, g, b});
    const double s = max < 0.00001 ? 0.0 : delta / max;
    double h = 0;
    if (s > 0.00001) {
        if (std::fabs(r - max) < 0.00001) {
            h = (g - b) / delta;
        } else if (std::fabs(g - max) < 0.00001) {
            h = (b - r) / delta + 2;
        } else if (std::fabs(b - max) < 0.00001) {
            h = (r - g) / delta + 4;
        }
        h *= 60;
        if (h < 0) h += 360;
    }
    if (hue) *hue = int(h + 0.5);
    if (saturation) *saturation = int(s * 100 + 0.5);
    if (value) *value = int(max * 100 + 0.5);
}

int RemoveRedEye(const RECT& selection, CImgBlock* picture) {
    if (!picture || (picture->bitsPerPixel != 24 && picture->bitsPerPixel != 32)) return 0;
    RedEyeContext ctx;
    ctx.picture = picture;
    ctx.selection = {std::max<LONG>(selection.left, 0), std::max<LONG>(selection.top, 0),
                     std::min<LONG>(selection.right, picture->width),
                     std::min<LONG>(selection.bottom, picture->height)};
    ctx.w = int(ctx.selection.right - ctx.selection.left);
    ctx.h = int(ctx.selection.bottom - ctx.selection.top);
    if (ctx.w <= 0 || ctx.h <= 0) return 0;

    BlockLock lock(picture);
    if (!lock) return 0;
    ctx.stride = picture->stride;
    ctx.step = picture->BytesPerPixel();
    ctx.origin =
        lock.pixels() + ptrdiff_t(ctx.selection.top) * ctx.stride + ptrdiff_t(ctx.selection.left) * ctx.step;

    ctx.surround = SurroundColour(ctx);
    Point seed{};
    if (!FindSeed(ctx, &seed)) return 0;
    GrowRegion(ctx, seed);

    if (ctx.minX > 0) --ctx.minX;
    const int width = ctx.maxX - ctx.minX, height = ctx.maxY - ctx.minY;
    const double aspect = double(width) / height;
    // A long streak is not an eye.
    if (width > 7 && (aspect >= 3.0 || aspect <= 0.3)) return 0;
    ctx.minX += ctx.selection.left;
    ctx.maxX += ctx.selection.left;
    ctx.minY += ctx.selection.top;
    ctx.maxY += ctx.selection.top;
    CorrectEye(ctx, lock.pixels());
    return 1;
}
