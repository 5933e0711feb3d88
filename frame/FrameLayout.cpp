#include "frame/FrameLayout.h"

#include <algorithm>
#include <cstring>

#include "shell/skin/SkinLayout.h"

namespace {

constexpr int kSearchTop = 27;
constexpr int kStatusLeft = 10;
constexpr int kStatusHeight = 17;
constexpr int kStatusSplitGap = 100;
constexpr int kRightStatusGap = 30;

constexpr const char* kSliderName = "Scroll_zoomthumb";

// The rectangle of a group's child for a change (dx, dy) of the window's size against the design size (the
// child carries its group's right and bottom anchors).
CRect PlacedChildRect(const SkinElement& child, int dx, int dy) {
    const RECT r = child.DesignRect();
    const POINT offset = child.AnchorOffset(dx, dy);
    return CRect(r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y);
}

bool PlacedChildRect(CSkinLayout& layout, const char* name, int dx, int dy, CRect& rect) {
    for (const auto& group : layout.Groups()) {
        for (const auto& child : group->children) {
            if (std::strcmp(child->name, name) != 0) continue;
            rect = PlacedChildRect(*child, dx, dy);
            return true;
        }
    }
    return false;
}

}  // namespace

bool ComputeFramePanes(CSkinLayout& layout, CSkinLayout& searchBar, int width, int height,
                       FramePanes& panes) {
    RECT leftView{}, browser{};
    SkinGroup* searchPane = searchBar.FindGroup("SearchPane");
    SkinGroup* rightSpace = layout.FindGroup("RightSpace");
    if (!layout.GetItemRect("LeftViewRect", &leftView, nullptr) ||
        !layout.GetItemRect("BrowserRect", &browser, nullptr) || !searchPane || !rightSpace)
        return false;
    const int dx = width - layout.designWidth;
    const int dy = height - layout.designHeight;
    CRect sliderRect;
    if (!PlacedChildRect(layout, kSliderName, dx, dy, sliderRect)) return false;

    const int searchWidth = searchPane->width + dx - dx / 2;
    panes.search = CRect(width - rightSpace->width - searchWidth, kSearchTop, width - rightSpace->width,
                         kSearchTop + searchPane->height);
    panes.leftView = CRect(leftView.left, leftView.top, leftView.right, leftView.bottom + dy);
    panes.browser = CRect(browser.left, browser.top, browser.right + dx, browser.bottom + dy);

    panes.statusSplit = leftView.right + kStatusSplitGap;
    panes.leftStatus =
        CRect(kStatusLeft, sliderRect.top, panes.statusSplit - 5, sliderRect.top + kStatusHeight);
    panes.rightStatus = CRect(panes.statusSplit, sliderRect.top, sliderRect.left - kRightStatusGap,
                              sliderRect.top + kStatusHeight);
    return true;
}

CRect FitRowsAboveLeftView(CSkinLayout& layout, const CRect& leftView) {
    CRect band;
    for (const char* name : {"MarginL", "TagViewFunc"}) {
        SkinGroup* row = layout.FindGroup(name);
        if (!row) continue;
        // The design width while the left view has none of its own yet (hidden, not made).
        const int right = leftView.Width() > 0 ? leftView.right : row->designX + row->width;
        row->ownerWidth = std::max(0, right - row->designX);
        band.UnionRect(band, CRect(row->designX, row->designY, std::max(right, row->designX + row->width),
                                   row->designY + row->height));
    }
    return band;
}

int HitWindowlessControl(CSkinLayout& layout, int width, int height, CPoint point) {
    const int dx = width - layout.designWidth;
    const int dy = height - layout.designHeight;
    for (const auto& group : layout.Groups()) {
        if (!group->visible) continue;
        for (const auto& child : group->children) {
            if (child->controlId <= 0 || child->hwnd || !child->visible || !child->enabled) continue;
            if (PlacedChildRect(*child, dx, dy).PtInRect(point)) return child->controlId;
        }
    }
    return 0;
}
