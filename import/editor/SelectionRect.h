// The selection rectangle of the image editor's crop, print-size and red-eye tools: the tracker the view
// owns, and the geometry of its gestures as functions of rectangles in the view's client coordinates. The
// rectangle always lies inside the visible picture; in ratio mode it keeps the ratio width : height.
#pragma once

#include <optional>

#include "media/tracker/RectTracker.h"

namespace selection {

// Ratio modes of the tracker.
inline constexpr int kFree = 0;
inline constexpr int kRatio = 1;

struct Ratio {
    int width = 0;
    int height = 0;
};

// The rectangle kept at its size and shifted into the bounds; nullopt when it is wider or taller than they.
std::optional<CRect> FitRectInside(const CRect& rectangle, const CRect& bounds);
// The middle half of the rectangle (each edge a quarter of the width or height inside).
CRect MiddleHalf(const CRect& rectangle);
// The rectangle for a tool that holds the ratio: a rectangle of the same area at the ratio, centred where the
// current one is and moved inside the visible picture; nullopt when nothing fits (the rectangle stays).
std::optional<CRect> FitToRatio(const CRect& current, const CRect& visible, Ratio ratio);
// The rectangle drawn from the anchor toward the pointer, clipped to the visible picture; in ratio mode
// shrunk to the ratio and laid from the anchor toward the pointer.
CRect FromAnchor(CPoint anchor, CPoint pointer, const CRect& visible, int mode, Ratio ratio);
// The anchor of a ratio-mode resize by a handle: the corner opposite to it.
CPoint OppositeCorner(const CRect& rectangle, int handle);
// A selection on the display copy drawn at imageRect, in the pixels of a picture `pictureWidth` x
// `pictureHeight` shown `displayWidth` wide.
CRect ToPicturePixels(const CRect& selection, const CRect& imageRect, int displayWidth, int pictureWidth,
                      int pictureHeight);

}  // namespace selection

// What the tracker needs of its view: re-shading the photo around a rectangle.
class ISelectionView {
  public:
    virtual void UpdateSelection(const CRect& rectangle, bool keepPlain) = 0;

  protected:
    ~ISelectionView() = default;
};

class CSelectionTracker : public CEBaseRectTracker {
  public:
    // Resize handles outside the rectangle, dotted outline.
    static constexpr UINT kStyle = StyleResizeOutside | StyleDotted;

    explicit CSelectionTracker(ISelectionView& view);

    // No rubber band: each step of a handle drag re-shades the photo around the rectangle.
    void DrawTrackingOutline(const RECT* rectangle, CWnd* clipWindow, CDC* dc, CWnd* window) override;
    // In ratio mode only the four corners.
    UINT GetVisibleHandles() override;

    int mode = selection::kFree;
    selection::Ratio ratio{};

  private:
    ISelectionView& m_view;
};
