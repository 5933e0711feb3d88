/*
 * Works out selection rectangles with functions that keep no state, and feeds handle drags back to
 * the view. The functions take and return whole pixels, and those that can find no usable
 * rectangle return nullopt, so the caller can keep its old one. The tracker holds the mode and
 * ratio and hands each step of a drag to UpdateSelection instead of drawing an outline.
 */
#include "import/editor/SelectionRect.h"

#include <cmath>

namespace selection {

std::optional<CRect> FitRectInside(const CRect& rectangle, const CRect& bounds) {
    // Without this test the second shift on an axis would push the rectangle out again on the side
    // the first had mended. Past it, at most one shift per axis acts: 80..130 in bounds of 0..100
    // becomes 50..100.
    if (rectangle.Width() > bounds.Width() || rectangle.Height() > bounds.Height()) return std::nullopt;
    CRect moved = rectangle;
    if (moved.left < bounds.left) moved.OffsetRect(bounds.left - moved.left, 0);
    if (moved.right > bounds.right) moved.OffsetRect(bounds.right - moved.right, 0);
    if (moved.top < bounds.top) moved.OffsetRect(0, bounds.top - moved.top);
    if (moved.bottom > bounds.bottom) moved.OffsetRect(0, bounds.bottom - moved.bottom);
    return moved;
}

CRect MiddleHalf(const CRect& r) {
    // Each edge is weighted three to one toward its own side: 0..100 gives (100 + 0) >> 2 = 25 and
    // (0 + 300) >> 2 = 75.
    return CRect((r.right + 3 * r.left) >> 2, (r.bottom + 3 * r.top) >> 2, (r.left + 3 * r.right) >> 2,
                 (r.top + 3 * r.bottom) >> 2);
}

std::optional<CRect> FitToRatio(const CRect& current, const CRect& visible, Ratio ratio) {
    if (ratio.width < 1 || ratio.height < 1) return std::nullopt;
    CRect r;
    // When the two do not overlap this is empty, the width below becomes 0 and the function ends
    // with nullopt.
    r.IntersectRect(&current, &visible);
    r.NormalizeRect();
    // The width that keeps the area: 300 x 100 at 4:3 gives sqrt(30000 * 4 / 3) = 200, and the
    // height is then 150. Starting with a double keeps the product from overflowing an int.
    int w = static_cast<int>(std::sqrt(double(r.Height()) * r.Width() * ratio.width / ratio.height));
    w = std::min(w, visible.Width());
    int h = ratio.height * w / ratio.width;
    // The width was limited first; limiting the height can only narrow it further. In a visible
    // area of 160 x 100, a 4:3 rectangle goes from 160 x 120 to 133 x 100.
    if (h > visible.Height()) {
        w = ratio.width * visible.Height() / ratio.height;
        h = visible.Height();
    }
    const int left = (r.left + r.right) / 2 - w / 2;
    const int top = (r.top + r.bottom) / 2 - h / 2;
    const auto fitted = FitRectInside(CRect(left, top, left + w, top + h), visible);
    // Whole-number division can leave no height: a ratio of 10:1 at a width of 5 gives 0.
    if (!fitted || fitted->IsRectEmpty()) return std::nullopt;
    return fitted;
}

CRect FromAnchor(CPoint anchor, CPoint pointer, const CRect& visible, int mode, Ratio ratio) {
    CRect band(anchor.x, anchor.y, pointer.x, pointer.y);
    band.NormalizeRect();
    CRect r;
    r.IntersectRect(&band, &visible);
    if (mode != kRatio || ratio.width < 1 || ratio.height < 1) return r;
    int w = r.Width(), h = r.Height();
    // Compares the two ratios by cross-multiplying and shortens the side that is too long. At 4:3
    // a band of 200 x 300 gives 600 < 1200, so the height becomes 150. Neither side grows.
    if (w * ratio.height < h * ratio.width) {
        h = w * ratio.height / ratio.width;
    } else {
        w = h * ratio.width / ratio.height;
    }
    // Laid out from the anchor itself, so the result stays in the visible picture only if the
    // anchor lies there.
    CRect laid;
    if (pointer.x >= anchor.x) {
        laid.left = anchor.x;
        laid.right = anchor.x + w;
    } else {
        laid.right = anchor.x;
        laid.left = anchor.x - w;
    }
    if (pointer.y < anchor.y) {
        laid.bottom = anchor.y;
        laid.top = anchor.y - h;
    } else {
        laid.top = anchor.y;
        laid.bottom = anchor.y + h;
    }
    return laid;
}

CPoint OppositeCorner(const CRect& r, int handle) {
    switch (handle) {
        case CEBaseRectTracker::HitTopLeft:
        case CEBaseRectTracker::HitTop:
            return {r.right, r.bottom};
        case CEBaseRectTracker::HitTopRight:
        case CEBaseRectTracker::HitRight:
            return {r.left, r.bottom};
        case CEBaseRectTracker::HitBottomRight:
        case CEBaseRectTracker::HitBottom:
            return {r.left, r.top};
        // Of the four corners only the bottom left gets here, and its opposite is the top right.
        default:
            return {r.right, r.top};
    }
}

CRect ToPicturePixels(const CRect& selection, const CRect& imageRect, int displayWidth, int pictureWidth,
                      int pictureHeight) {
    if (displayWidth < 1) return CRect();
    // One factor, from the widths, serves both axes. A picture 4000 wide shown 1000 wide gives 4,
    // so a left edge 100 pixels into the image becomes 400.
    const double factor = double(pictureWidth) / displayWidth;
    const auto scale = [factor](LONG v) { return static_cast<LONG>(v * factor); };
    CRect r(scale(selection.left - imageRect.left), scale(selection.top - imageRect.top),
            scale(selection.right - imageRect.left), scale(selection.bottom - imageRect.top));
    // The displayed height is rounded, so scaling can overshoot: a picture of 1000 x 332 shown as
    // 300 x 100 gives a bottom of 333, cut to 332.
    r.right = std::min<LONG>(r.right, pictureWidth);
    r.bottom = std::min<LONG>(r.bottom, pictureHeight);
    return r;
}

}  // namespace selection

CSelectionTracker::CSelectionTracker(ISelectionView& view) : m_view(view) {
    Construct();
    // Set after Construct, so that its set-up cannot overwrite the style.
    style = kStyle;
}

void CSelectionTracker::DrawTrackingOutline(const RECT* rectangle, CWnd* clipWindow, CDC*, CWnd* window) {
    if (!rectangle) return;
    CRect copy(*rectangle);
    // Dragging a handle past the opposite side turns the rectangle inside out.
    copy.NormalizeRect();
    if (clipWindow && window) {
        // Goes by way of the screen to reach the client coordinates of the clip window.
        window->ClientToScreen(&copy);
        clipWindow->ScreenToClient(&copy);
    }
    m_view.UpdateSelection(copy, false);
    lastRect = copy;
}

UINT CSelectionTracker::GetVisibleHandles() {
    // The low four bits are the corners. Edge handles are left out because a ratio drag is laid
    // out from the opposite corner.
    return mode == selection::kRatio ? 0x0F : CEBaseRectTracker::GetVisibleHandles();
}
