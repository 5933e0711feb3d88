// A set of pixels stored as horizontal bands of disjoint spans: the model behind HRGN, update regions,
// visible regions and clipping. Coordinates are half-open (right and bottom exclusive).
#pragma once

#include <vector>

#include "platform/base/Win32.h"

namespace platform::ui {

class Region {
  public:
    struct Span {
        int left, right;
    };
    struct Band {
        int top, bottom;
        std::vector<Span> spans;  // sorted, disjoint, non-touching
    };

    Region() = default;
    explicit Region(const RECT& rect);
    static Region FromRect(int left, int top, int right, int bottom);

    bool IsEmpty() const { return bands_.empty(); }
    RECT Bounds() const;
    bool Contains(int x, int y) const;
    bool IntersectsRect(const RECT& rect) const;
    bool IsSingleRect() const;
    // The region as disjoint rectangles, top to bottom, left to right.
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return bands_; }

    Region Union(const Region& other) const;
    Region Intersect(const Region& other) const;
    Region Subtract(const Region& other) const;
    Region Xor(const Region& other) const;
    Region Intersect(const RECT& rect) const { return Intersect(Region(rect)); }
    Region Subtract(const RECT& rect) const { return Subtract(Region(rect)); }
    void Offset(int dx, int dy);
    Region Offsetted(int dx, int dy) const {
        Region r = *this;
        r.Offset(dx, dy);
        return r;
    }
    struct RowSpan {
        int y, left, right;
    };
    // Builds a region from single-row spans given in any order (used by the shape builders).
    static Region FromRows(std::vector<RowSpan> rows);

    bool operator==(const Region& other) const;

  private:
    enum class Op { Union, Intersect, Subtract, Xor };
    static Region Combine(const Region& a, const Region& b, Op op);
    void Normalize();

    std::vector<Band> bands_;  // sorted by top, disjoint, no empty bands
};

// Shapes as regions (GDI's inclusive-exclusive rules).
Region EllipseRegion(int left, int top, int right, int bottom);
Region RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
Region PolygonRegion(const POINT* points, int count, bool winding);

}  // namespace platform::ui
