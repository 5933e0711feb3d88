// The main frame's arithmetic: the size slider's mapping to thumbnail sizes, the smallest track size, the
// saved window size and the left status text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/AfxTypes.h"

inline constexpr int kMinTrackWidth = 800;
inline constexpr int kMinTrackHeight = 550;

// Slider position 0..100 of a thumbnail size: 48..160 on the first half, 160..320 on the second.
int ThumbSizeToSliderPosition(int thumbSize);
// The thumbnail size of a slider position (the inverse, truncated).
int SliderPositionToThumbSize(int position);

// MainWndWidth x MainWndHeight kept for a window rectangle: 4 narrower when its left edge is off screen, 3
// lower when its top edge is.
CSize SavedWindowSize(const CRect& window);

// The frame's border, drawn over the client area's edge (the window layer has no non-client area): a 1-pixel
// line at the top and 2-pixel lines at the left, right and bottom; light while the frame is inactive with no
// popup of it up, dark otherwise.
inline constexpr COLORREF kFrameBorderInactive = RGB(142, 151, 171);
inline constexpr COLORREF kFrameBorderActive = RGB(27, 27, 39);
COLORREF FrameBorderColour(bool active, bool popupActive);
struct FrameBorder {
    CRect top, left, right, bottom;
};
FrameBorder FrameBorderRects(int width, int height);

// Browse category of the current view: 1 tags, 2 places, 3 dates.
struct LibraryTotals {
    int category = 1;
    int categoryCount = 0;  // tags or places listed (tags and places categories)
    int photos = 0;
    int videos = 0;
    std::int64_t totalSize = 0;
    bool cloud = false;
};
// "12 geotags 100 photos 3 videos 1.5GB on disk" and the like.
std::string FormatLibraryStatus(const LibraryTotals& totals);
