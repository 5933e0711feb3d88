/*
 * Computes set operations on pixel regions and turns ellipses, rounded rectangles and polygons
 * into such regions. Combine cuts both operands at every band edge, lets CombineSpans do the same
 * along x, and has Normalize join what was cut needlessly. The shape functions sample one pixel
 * row at a time and pass the spans to FromRows, which ends in Normalize as well. Equal pixel sets
 * thus end up with equal band lists, which operator== depends on when it compares band by band.
 */
#include "platform/ui/detail/Region.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {
namespace {

using Spans = std::vector<Region::Span>;

bool Inside(const Spans& spans, int x) {
    for (const auto& s : spans) {
        // The spans are sorted, so once one starts beyond x no later one can hold it.
        if (x < s.left) return false;
        if (x < s.right) return true;
    }
    return false;
}

// Between two neighbouring edges neither operand changes, so testing the left edge settles the
// whole stretch. With a = 0..10 and b = 5..15 the edges are 0, 5, 10, 15: subtracting keeps 0..5,
// and Xor keeps 0..5 and 10..15.
template <class Pred>
Spans CombineSpans(const Spans& a, const Spans& b, Pred keep) {
    std::vector<int> xs;
    xs.reserve((a.size() + b.size()) * 2);
    for (const auto& s : a)
        xs.insert(xs.end(), {s.left, s.right});
    for (const auto& s : b)
        xs.insert(xs.end(), {s.left, s.right});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!keep(Inside(a, xs[i]), Inside(b, xs[i]))) continue;
        // Joins touching stretches, so the union of 0..10 and 5..15 is one span 0..15 and not
        // three.
        if (!out.empty() && out.back().right == xs[i]) {
            out.back().right = xs[i + 1];
        } else {
            out.push_back({xs[i], xs[i + 1]});
        }
    }
    return out;
}

// Bands are sorted and disjoint, so their bottoms ascend too and a binary search finds the first
// one ending below y. The result is not null: a gap yields a shared empty list. It may point into
// the bands passed in, so it is valid only until they change.
const Spans* SpansAt(const std::vector<Region::Band>& bands, int y) {
    static const Spans kNone;
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int v, const Region::Band& b) { return v < b.bottom; });
    if (it != bands.end() && it->top <= y) return &it->spans;
    return &kNone;
}

bool SameSpans(const Spans& a, const Spans& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto& x, const auto& y) { return x.left == y.left && x.right == y.right; });
}

}  // namespace

Region::Region(const RECT& r) {
    // An empty or inverted rectangle gives the empty region; its sides are not swapped.
    if (r.left < r.right && r.top < r.bottom) bands_.push_back({r.top, r.bottom, {{r.left, r.right}}});
}

Region Region::FromRect(int left, int top, int right, int bottom) {
    return Region(RECT{left, top, right, bottom});
}

RECT Region::Bounds() const {
    if (bands_.empty()) return RECT{0, 0, 0, 0};
    // Relies on each band having at least one span. Top and bottom come from the first and last
    // band, but left and right need a look at every band.
    RECT r{bands_.front().spans.front().left, bands_.front().top, bands_.front().spans.back().right,
           bands_.back().bottom};
    for (const auto& b : bands_) {
        r.left = std::min<LONG>(r.left, b.spans.front().left);
        r.right = std::max<LONG>(r.right, b.spans.back().right);
    }
    return r;
}

bool Region::Contains(int x, int y) const {
    return Inside(*SpansAt(bands_, y), x);
}

bool Region::IntersectsRect(const RECT& rect) const {
    return !Intersect(rect).IsEmpty();
}

bool Region::IsSingleRect() const {
    return bands_.size() == 1 && bands_.front().spans.size() == 1;
}

std::vector<RECT> Region::Rects() const {
    std::vector<RECT> out;
    for (const auto& b : bands_)
        for (const auto& s : b.spans)
            out.push_back(RECT{s.left, b.top, s.right, b.bottom});
    return out;
}

// Two 10 by 10 squares, the second moved by 5 both ways, give the y edges 0, 5, 10, 15. Their
// union gets the bands 0..5 with span 0..10, 5..10 with 0..15, and 10..15 with 5..15.
Region Region::Combine(const Region& a, const Region& b, Op op) {
    std::vector<int> ys;
    for (const auto* r : {&a, &b})
        for (const auto& band : r->bands_)
            ys.insert(ys.end(), {band.top, band.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const Spans& sa = *SpansAt(a.bands_, ys[i]);
        const Spans& sb = *SpansAt(b.bands_, ys[i]);
        Spans spans;
        switch (op) {
            case Op::Union:
                spans = CombineSpans(sa, sb, [](bool x, bool y) { return x || y; });
                break;
            case Op::Intersect:
                spans = CombineSpans(sa, sb, [](bool x, bool y) { return x && y; });
                break;
            case Op::Subtract:
                spans = CombineSpans(sa, sb, [](bool x, bool y) { return x && !y; });
                break;
            case Op::Xor:
                spans = CombineSpans(sa, sb, [](bool x, bool y) { return x != y; });
                break;
        }
        if (!spans.empty()) out.bands_.push_back({ys[i], ys[i + 1], std::move(spans)});
    }
    // An edge of one operand may cut a band where the result does not change, so equal neighbours
    // must be joined again.
    out.Normalize();
    return out;
}

void Region::Normalize() {
    std::vector<Band> merged;
    for (auto& b : bands_) {
        if (b.spans.empty() || b.top >= b.bottom) continue;
        // Only bands that touch and have identical spans are joined; a vertical gap keeps them
        // apart.
        if (!merged.empty() && merged.back().bottom == b.top && SameSpans(merged.back().spans, b.spans)) {
            merged.back().bottom = b.bottom;
        } else {
            merged.push_back(std::move(b));
        }
    }
    bands_ = std::move(merged);
}

Region Region::Union(const Region& o) const {
    return Combine(*this, o, Op::Union);
}
Region Region::Intersect(const Region& o) const {
    return Combine(*this, o, Op::Intersect);
}
Region Region::Subtract(const Region& o) const {
    return Combine(*this, o, Op::Subtract);
}
Region Region::Xor(const Region& o) const {
    return Combine(*this, o, Op::Xor);
}

void Region::Offset(int dx, int dy) {
    // Every edge moves by the same amount, so order and gaps survive and no Normalize is needed.
    for (auto& b : bands_) {
        b.top += dy;
        b.bottom += dy;
        for (auto& s : b.spans) {
            s.left += dx;
            s.right += dx;
        }
    }
}

Region Region::FromRows(std::vector<RowSpan> rows) {
    // Sorting by row and then by left edge lets one pass build the bands and merge spans by
    // looking only at the last one.
    std::sort(rows.begin(), rows.end(),
              [](const RowSpan& a, const RowSpan& b) { return a.y != b.y ? a.y < b.y : a.left < b.left; });
    Region out;
    for (const auto& r : rows) {
        // Skipped before a band is opened, so an empty row leaves no band without spans.
        if (r.left >= r.right) continue;
        if (out.bands_.empty() || out.bands_.back().top != r.y) out.bands_.push_back({r.y, r.y + 1, {}});
        auto& spans = out.bands_.back().spans;
        if (!spans.empty() && spans.back().right >= r.left) {
            // The maximum matters when a span lies wholly inside the previous one.
            spans.back().right = std::max(spans.back().right, r.right);
        } else {
            spans.push_back({r.left, r.right});
        }
    }
    out.Normalize();
    return out;
}

bool Region::operator==(const Region& o) const {
    if (bands_.size() != o.bands_.size()) return false;
    for (size_t i = 0; i < bands_.size(); ++i) {
        if (bands_[i].top != o.bands_[i].top || bands_[i].bottom != o.bands_[i].bottom ||
            !SameSpans(bands_[i].spans, o.bands_[i].spans))
            return false;
    }
    return true;
}

Region EllipseRegion(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    std::vector<Region::RowSpan> rows;
    if (rx <= 0 || ry <= 0) return {};
    for (int y = top; y < bottom; ++y) {
        // Each row is sampled at its pixel centres. For a 10 by 10 circle at the origin, row 0 has
        // dy = -0.9 and half = 2.18, which gives the span 3..7.
        const double dy = (y + 0.5 - cy) / ry;
        if (std::abs(dy) >= 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        rows.push_back(
            {y, static_cast<int>(std::lround(cx - half)), static_cast<int>(std::lround(cx + half))});
    }
    return Region::FromRows(std::move(rows));
}

Region RoundRectRegion(int left, int top, int right, int bottom, int ew, int eh) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // The corner ellipse is limited to the rectangle, so opposite corners cannot overlap.
    ew = std::min(std::abs(ew), right - left);
    eh = std::min(std::abs(eh), bottom - top);
    if (ew < 2 || eh < 2) return Region::FromRect(left, top, right, bottom);
    const double rx = ew / 2.0, ry = eh / 2.0;
    std::vector<Region::RowSpan> rows;
    for (int y = top; y < bottom; ++y) {
        double inset = 0;
        const double yc = y + 0.5;
        double dy = 0;
        // dy says how far the row reaches into a corner, in radii, and stays 0 between the
        // corners. With a 4 by 4 corner ellipse, row 0 has dy = 0.75 and inset 0.68, rounded to 1;
        // row 1 has inset 0.06, rounded to 0.
        if (yc < top + ry) dy = (top + ry - yc) / ry;
        if (yc > bottom - ry) dy = (yc - (bottom - ry)) / ry;
        if (dy > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
        const int in = static_cast<int>(std::lround(inset));
        rows.push_back({y, left + in, right - in});
    }
    return Region::FromRows(std::move(rows));
}

Region PolygonRegion(const POINT* pts, int count, bool winding) {
    if (count < 3) return {};
    int minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min<int>(minY, pts[i].y);
        maxY = std::max<int>(maxY, pts[i].y);
    }
    std::vector<Region::RowSpan> rows;
    struct Cross {
        double x;
        int dir;
    };
    for (int y = minY; y < maxY; ++y) {
        // Vertices have whole coordinates, so a row's centre line cannot pass through one.
        const double yc = y + 0.5;
        std::vector<Cross> xs;
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % count];
            // A horizontal edge crosses no centre line and would make the division below divide by
            // zero.
            if (a.y == b.y) continue;
            const bool down = a.y < b.y;
            const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
            if (yc < y0 || yc >= y1) continue;
            const double t = (yc - a.y) / static_cast<double>(b.y - a.y);
            xs.push_back({a.x + t * (b.x - a.x), down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Winding mode adds the edge directions and fills where the sum is not zero; otherwise
            // crossings are counted and odd stretches are filled.
            wind += winding ? xs[i].dir : 1;
            const bool in = winding ? wind != 0 : (wind % 2) == 1;
            if (!in) continue;
            // Takes the first pixel whose centre is at or right of the crossing: 2.5 gives 2 and
            // 2.6 gives 3. Using the same rule on both sides lets polygons with a common edge meet
            // without overlap or gap.
            const int l = static_cast<int>(std::ceil(xs[i].x - 0.5));
            const int r = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
            rows.push_back({y, l, r});
        }
    }
    return Region::FromRows(std::move(rows));
}

}  // namespace platform::ui
