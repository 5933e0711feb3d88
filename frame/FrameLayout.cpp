/*
 * Turns the skin's design rectangles into the frame's pane rectangles for a given client size, and
 * finds the skin controls under a point. Both rest on the same difference, client size minus
 * design size, which each child's anchors turn into an offset. Fitting the rows above the left
 * view changes the layout itself: it sets the rows' width, moves the toggle button and repairs the
 * row picture behind it. ComputeFramePanes only reads the layouts and fills the caller's
 * structure.
 */
#include "frame/FrameLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "media/image/ImgBlock.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinLayout.h"

namespace {

constexpr int kSearchTop = 27;
constexpr int kStatusLeft = 10;
constexpr int kStatusHeight = 17;
constexpr int kStatusSplitGap = 100;
constexpr int kRightStatusGap = 30;

constexpr const char* kSliderName = "Scroll_zoomthumb";
// The tab row's "<" button, which hides the left view: it stays at the row's right end.
constexpr const char* kTabRow = "MarginL";
constexpr const char* kLeftViewToggle = "Toggle";
constexpr const char* kToolRow = "TagViewFunc";

// The rectangle of a group's child for a change (dx, dy) of the window's size against the design size (the
// child carries its group's right and bottom anchors).
CRect PlacedChildRect(const SkinElement& child, int dx, int dy) {
    const RECT r = child.DesignRect();
    const POINT offset = child.AnchorOffset(dx, dy);
    return CRect(r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y);
}

// Searches the groups in order and takes the first child with exactly this name, case included.
// When none matches, rect keeps its old value.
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

// A button copies its face into its row's picture at its design place. One that leaves that place stops
// doing so, and the place shows what the row shows where it stretches (its split column).
void ClearDesignPlace(SkinGroup& row, SkinElement& child) {
    // Done before the checks on the picture, so the button is detached from the row even when
    // there is no picture to repair.
    if (auto* button = dynamic_cast<CGraphButton*>(&child)) button->SetGroup(nullptr);
    CImgBlock* image = row.background.get();
    // The split column is the source of the fill, so it must lie within the picture.
    if (!image || row.split < 0 || row.split >= image->width) return;
    BlockLock lock(image);
    const int bytes = image->BytesPerPixel();
    if (!lock || bytes <= 0) return;
    // Design positions are relative to the layout and the picture starts at the row's corner, so
    // the row's origin is subtracted. The four limits are clipped to the picture: a child at 230,
    // 30 wide, in a row at 10 covers columns 220 to 249, or to 239 if the picture is 240 wide.
    const int left = std::max(0, child.designX - row.designX);
    const int right = std::min(image->width, child.designX - row.designX + child.width);
    const int top = std::max(0, child.designY - row.designY);
    const int bottom = std::min(image->height, child.designY - row.designY + child.height);
    for (int y = top; y < bottom; ++y) {
        // Each line is filled from its own split pixel, which keeps a vertical shading intact.
        uint8_t* line = lock.pixels() + std::ptrdiff_t(y) * image->stride;
        for (int x = left; x < right; ++x)
            std::memcpy(line + std::ptrdiff_t(x) * bytes, line + std::ptrdiff_t(row.split) * bytes,
                        static_cast<std::size_t>(bytes));
    }
}

// Puts the row's child at x (its window too, when it has one).
void PlaceChildAt(SkinGroup& row, SkinElement& child, int x) {
    // The early return spares the picture and the window when a layout pass changes nothing.
    if (child.x == x) return;
    ClearDesignPlace(row, child);
    child.x = static_cast<int16_t>(x);
    if (child.hwnd)
        SetWindowPos(child.hwnd, nullptr, child.x, child.y, child.width, child.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Both failure returns come before the first write to panes, so on false the caller's earlier
// rectangles are still whole.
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

    // Half of the extra width, with the odd pixel going to the search pane: for dx = 101 it grows
    // by 101 - 50 = 51. Its right edge stays against RightSpace, so it grows to the left.
    const int searchWidth = searchPane->width + dx - dx / 2;
    panes.search = CRect(width - rightSpace->width - searchWidth, kSearchTop, width - rightSpace->width,
                         kSearchTop + searchPane->height);
    panes.leftView = CRect(leftView.left, leftView.top, leftView.right, leftView.bottom + dy);
    panes.browser = CRect(browser.left, browser.top, browser.right + dx, browser.bottom + dy);

    // With the left view's design edge at 250, the split is at 350: the left text ends at 345 and
    // the right one starts at 350. The splitter's current position plays no part.
    panes.statusSplit = leftView.right + kStatusSplitGap;
    panes.leftStatus =
        CRect(kStatusLeft, sliderRect.top, panes.statusSplit - 5, sliderRect.top + kStatusHeight);
    panes.rightStatus = CRect(panes.statusSplit, sliderRect.top, sliderRect.left - kRightStatusGap,
                              sliderRect.top + kStatusHeight);
    return true;
}

CRect FitRowsAboveLeftView(CSkinLayout& layout, const CRect& leftView) {
    CRect band;
    for (const char* name : {kTabRow, kToolRow}) {
        SkinGroup* row = layout.FindGroup(name);
        if (!row) continue;
        // The design width while the left view has none of its own yet (hidden, not made).
        const int right = leftView.Width() > 0 ? leftView.right : row->designX + row->width;
        // Measured from the row's own left edge, and never negative when the view is narrower than
        // that.
        row->ownerWidth = std::max(0, right - row->designX);
        if (std::strcmp(name, kTabRow) == 0)
            for (const auto& child : row->children)
                if (std::strcmp(child->name, kLeftViewToggle) == 0)
                    PlaceChildAt(
                        *row, *child,
                        std::max<int>(row->designX, child->designX + right - (row->designX + row->width)));
        // Never narrower than the design, so the band still covers the whole row after the view
        // shrinks. UnionRect ignores an empty rectangle, so the first row found becomes the band
        // by itself.
        band.UnionRect(band, CRect(row->designX, row->designY, std::max(right, row->designX + row->width),
                                   row->designY + row->height));
    }
    return band;
}

void ShowRowsAboveLeftView(CSkinLayout& layout, bool show) {
    for (const char* name : {kTabRow, kToolRow})
        if (SkinGroup* row = layout.FindGroup(name)) row->Show(show ? TRUE : FALSE);
}

// Works from design rectangles and anchors, since these controls have no window to ask. The first
// match in group order wins where two overlap.
int HitWindowlessControl(CSkinLayout& layout, int width, int height, CPoint point) {
    const int dx = width - layout.designWidth;
    const int dy = height - layout.designHeight;
    for (const auto& group : layout.Groups()) {
        if (!group->visible) continue;
        for (const auto& child : group->children) {
            // Ids of 0 or less are passed over because 0 is the answer for no control. A child
            // with a window gets its own clicks.
            if (child->controlId <= 0 || child->hwnd || !child->visible || !child->enabled) continue;
            if (PlacedChildRect(*child, dx, dy).PtInRect(point)) return child->controlId;
        }
    }
    return 0;
}
