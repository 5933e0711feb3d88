/*
 * Turns client, picture and display copy sizes into rectangles for drawing. AvailableSize takes
 * the margins off first, and the fit, zoom and pan checks all start from its result. Zooming and
 * panning handle each axis separately through PlaceAxis and PanAxis, so one direction can be
 * centred while the other is cut off. CentreOf turns a drawn part back into the fractions that
 * ZoomPlacement takes. Nothing is stored between calls.
 */
#include "import/editor/ImageEditViewLayout.h"

#include <algorithm>

#include "media/image/BlockBlit.h"
#include "platform/ui/WinUser.h"

namespace edit_layout {

// An 800 x 600 client area leaves 780 x 584. A client area smaller than the margins gives zero or
// negative sizes, which FittedSize and FitPlacement test for before scaling.
Size AvailableSize(int clientWidth, int clientHeight) {
    return {clientWidth - kMarginLeft - kMarginRight,
            clientHeight - kMarginTop - kMarginBottom - kMarginBottom2};
}

Size FittedSize(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
    const Size area = AvailableSize(clientWidth, clientHeight);
    if (area.width < 1 || area.height < 1 || imageWidth < 1 || imageHeight < 1) return {};
    RECT box{};
    // ShrinkToBox takes the height of the area before its width. Only the extents of the box are
    // used, so its position does not matter here.
    ShrinkToBox(area.height, area.width, imageWidth, imageHeight, &box);
    return {box.right - box.left, box.bottom - box.top};
}

Placement FitPlacement(int clientWidth, int clientHeight, Size display) {
    Placement placement;
    const Size area = AvailableSize(clientWidth, clientHeight);
    if (display.width < 1 || display.height < 1 || area.width < 1 || area.height < 1) return placement;
    ShrinkToBox(area.height, area.width, display.width, display.height, &placement.imageRect);
    // The box is relative to the available area, so it is shifted by the left and top margins to
    // become client coordinates.
    OffsetRect(&placement.imageRect, kMarginLeft, kMarginTop);
    placement.sourceRect = {0, 0, display.width, display.height};
    return placement;
}

namespace {

// One axis of ZoomPlacement: the drawn span on the client and the part of the copy drawn there.
void PlaceAxis(LONG clientStart, LONG clientEnd, int marginStart, int marginEnd, int available, int copy,
               double centre, LONG* imageStart, LONG* imageEnd, LONG* sourceStart, LONG* sourceEnd) {
    // A copy 400 wide in an 800 wide client has 780 available, so it is drawn from 8 + 190 = 198
    // to 598. A copy of 780 or more fills the span from 8 to 788.
    if (copy < available) {
        *imageStart = clientStart + marginStart + (available - copy) / 2;
        *imageEnd = *imageStart + copy;
    } else {
        *imageStart = clientStart + marginStart;
        *imageEnd = clientEnd - marginEnd;
    }
    // With a span of 780, a copy of 1560 and centre 0.5, the part shown is 390 to 1170. Centre 0.9
    // would give 1014 to 1794, so the end is pulled back to 1560 and the start becomes 780.
    const int span = *imageEnd - *imageStart;
    *sourceStart = std::max(0, static_cast<int>(copy * centre) - span / 2);
    *sourceEnd = *sourceStart + span;
    if (*sourceEnd > copy) {
        *sourceEnd = copy;
        *sourceStart = std::max(0, copy - span);
    }
}

// One axis of a pan: the start span moved back by the pointer's travel and kept inside the copy.
void PanAxis(LONG startLow, LONG startHigh, int delta, int copy, LONG* low, LONG* high) {
    // The span stays the same during a pan, so the scale does not change. Moving the pointer by
    // +50 takes a start of 390 to 340, which makes the picture follow the pointer.
    const int span = startHigh - startLow;
    *low = std::max(0, static_cast<int>(startLow) - delta);
    *high = *low + span;
    if (*high > copy) {
        *high = copy;
        *low = std::max(0, copy - span);
    }
}

}  // namespace

Placement ZoomPlacement(const RECT& client, Size display, Centre centre) {
    Placement placement;
    const Size area = AvailableSize(client.right - client.left, client.bottom - client.top);
    // The bottom edge of a picture taller than the area runs to the last margin only.
    PlaceAxis(client.left, client.right, kMarginLeft, kMarginRight, area.width, display.width, centre.x,
              &placement.imageRect.left, &placement.imageRect.right, &placement.sourceRect.left,
              &placement.sourceRect.right);
    PlaceAxis(client.top, client.bottom, kMarginTop, kMarginBottom, area.height, display.height, centre.y,
              &placement.imageRect.top, &placement.imageRect.bottom, &placement.sourceRect.top,
              &placement.sourceRect.bottom);
    return placement;
}

Centre CentreOf(const RECT& sourceRect, Size display) {
    // Guards the divisions below; the default Centre is the middle.
    if (display.width < 1 || display.height < 1) return {};
    return {
        (sourceRect.left + (sourceRect.right - sourceRect.left) / 2) / static_cast<double>(display.width),
        (sourceRect.top + (sourceRect.bottom - sourceRect.top) / 2) / static_cast<double>(display.height)};
}

RECT PannedSource(const RECT& startSource, int dx, int dy, Size display) {
    RECT source{};
    PanAxis(startSource.left, startSource.right, dx, display.width, &source.left, &source.right);
    PanAxis(startSource.top, startSource.bottom, dy, display.height, &source.top, &source.bottom);
    return source;
}

bool IsPannable(int clientWidth, int clientHeight, int imageWidth, int imageHeight, double zoom) {
    const Size area = AvailableSize(clientWidth, clientHeight);
    // The comparison is strict: a picture that exactly fills the area is not pannable.
    return imageWidth * zoom > area.width || imageHeight * zoom > area.height;
}

int FitPercent(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
    const Size fitted = FittedSize(clientWidth, clientHeight, imageWidth, imageHeight);
    // Without a usable fitted size the answer is 100, the upper end of the range.
    if (fitted.width < 1 || imageWidth < 1 || imageHeight < 1) return 100;
    // Taken on the longer side, where the rounding of the fitted size weighs least.
    const int percent =
        imageWidth >= imageHeight ? fitted.width * 100 / imageWidth : fitted.height * 100 / imageHeight;
    // A fitted width of 778 for a picture 4000 wide gives 19. A very long picture could truncate
    // to 0, which the lower bound lifts to 1.
    return std::clamp(percent, 1, 100);
}

}  // namespace edit_layout
