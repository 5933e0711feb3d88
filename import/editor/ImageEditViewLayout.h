// The geometry of the image edit view: the margins round the picture, the area a picture may take, where
// the display copy is drawn and which part of it shows at a zoom, the centre of what shows, and panning.
// Pure functions of sizes, so the numbers are checked without a window.
#pragma once

#include "platform/base/Types.h"

namespace edit_layout {

// Margins of the picture inside the view's client area (the bottom one is also the shadow's depth).
inline constexpr int kMarginLeft = 8;
inline constexpr int kMarginRight = 12;
inline constexpr int kMarginTop = 8;
inline constexpr int kMarginBottom = 4;
inline constexpr int kMarginBottom2 = 4;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Where the display copy goes on the client area and which part of the copy is drawn there.
struct Placement {
    RECT imageRect{0, 0, 0, 0};
    RECT sourceRect{0, 0, 0, 0};
};

struct Centre {
    double x = 0.5;
    double y = 0.5;
};

// The area a picture may take in a client area of that size.
Size AvailableSize(int clientWidth, int clientHeight);
// The picture shrunk (never enlarged) into the available area.
Size FittedSize(int clientWidth, int clientHeight, int imageWidth, int imageHeight);
// Fit mode: the display copy of that size centred in the available area, all of it drawn.
Placement FitPlacement(int clientWidth, int clientHeight, Size display);
// Zoom mode: the display copy of that size placed for a centre given as fractions of its width and height.
Placement ZoomPlacement(const RECT& client, Size display, Centre centre);
// The centre of the drawn part as fractions of the display copy; (0.5, 0.5) without one.
Centre CentreOf(const RECT& sourceRect, Size display);
// The drawn part after a drag by (dx, dy) from where it was at the drag's start, kept inside the copy.
RECT PannedSource(const RECT& startSource, int dx, int dy, Size display);
// Whether the picture at the zoom is larger than the available area in either direction.
bool IsPannable(int clientWidth, int clientHeight, int imageWidth, int imageHeight, double zoom);
// The zoom percentage at which the picture fits (the zoom slider's minimum), at most 100: the fitted
// size over the picture's size on its longer side, truncated.
int FitPercent(int clientWidth, int clientHeight, int imageWidth, int imageHeight);

}  // namespace edit_layout
