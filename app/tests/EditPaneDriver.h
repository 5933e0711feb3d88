// The image editor of the built program driven on the display: the photo shown large in the edit pane, the
// brightness tool's title pane and its curve slider, Apply and Save, at the places the skin gives them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "app/tests/ScreenColour.h"
#include "app/tests/ScreenProbe.h"

namespace app_test {

// The photo shown large in the edit pane: waits for the view's grey in the area, then for the photo's red
// to grow past the thumbnail's width. The view's box in `view` (not found when the pane did not show).
inline Box WaitForShownRed(const std::string& shot, int left, int top, int width, int height,
                           const Box& thumbRed, Box* view) {
    using namespace std::chrono_literals;
    *view = WaitForColour(shot, "rgb(92,92,92)", left, top, width, height, "1%", 300);
    if (!view->Found()) return {};
    Box shownRed = FindColour(shot, "rgb(255,0,0)", view->x, view->y, view->width, view->height);
    for (const auto deadline = Clock::now() + 20s;
         shownRed.width <= thumbRed.width && Clock::now() < deadline;) {
        std::this_thread::sleep_for(300ms);
        Shoot(shot);
        shownRed = FindColour(shot, "rgb(255,0,0)", view->x, view->y, view->width, view->height);
    }
    return shownRed;
}

// The editor's places for a view at `view`: its tool bar above it (44 pixels), the brightness tool's title
// pane (352 x 442) left of it with its bottom at the view's bottom.
struct EditPanePlaces {
    explicit EditPanePlaces(const Box& view)
        : barLeft(view.x),
          barTop(view.y - 44),
          titleLeft(std::max(0, view.x - 352)),
          titleTop(view.y + view.height - 442) {}

    std::string BrightnessButton() const { return At(barLeft + 8 + 16, barTop + 22); }
    // A pixel of the title pane's left strip, in the panel's colour while the pane shows.
    int StripX() const { return titleLeft + 3; }
    int StripY() const { return titleTop + 100; }
    std::string ApplyButton() const { return At(titleLeft + 14 + 37, titleTop + 386 + 14); }
    std::string SaveButton() const { return At(titleLeft + 186 + 37, titleTop + 386 + 14); }
    std::string CloseButton() const { return At(titleLeft + 326 + 12, titleTop + 14); }

    // Drags column 4 of the curve (8 x 100 at (222, 29) of the panel, its thumb in the middle) up by 36. The
    // program reads the pointer's events in the order they were made, so the steps need no pauses between
    // them; --sync waits until the display has moved the pointer.
    bool DragBrightnessCurveUp() const {
        const int thumbX = titleLeft + 6 + 222 + 4, thumbY = titleTop + 28 + 29 + 50;
        return Xdotool("mousemove --sync " + At(thumbX, thumbY) + " mousedown 1 mousemove --sync " +
                       At(thumbX, thumbY - 12) + " mousemove --sync " + At(thumbX, thumbY - 24) +
                       " mousemove --sync " + At(thumbX, thumbY - 36) + " mouseup 1");
    }

    int barLeft, barTop, titleLeft, titleTop;
};

// The sum of R, G and B of a pixel of a screenshot.
inline int Brightness(const std::string& shot, int x, int y) {
    int r = 0, g = 0, b = 0;
    std::sscanf(PixelOf(shot, x, y).c_str(), "srgb(%d,%d,%d)", &r, &g, &b);
    return r + g + b;
}

// The brightness of the grey band of the halves photo, under its red half as the view shows it.
inline int BandBrightness(const std::string& shot, const Box& shownRed) {
    return Brightness(shot, shownRed.CentreX(), shownRed.y + shownRed.height + shownRed.height * 32 / 224);
}

// Takes screenshots until the view shows the band brighter than `than` by more than 30: the adjusted preview
// is drawn. The brightness last seen.
inline int WaitForBrighterBand(const std::string& shot, const Box& shownRed, int than) {
    int seen = than;
    ShootUntil(shot, [&](const std::string& taken) {
        seen = BandBrightness(taken, shownRed);
        return seen > than + 30;
    });
    return seen;
}

// Double-clicks a thumbnail of the grid: the press selects it and the double click opens it in the single
// view.
inline bool OpenThumbnail(const Box& thumbnail) {
    return Xdotool("mousemove --sync " + At(thumbnail.CentreX(), thumbnail.CentreY()) +
                   " click --repeat 2 --delay 80 1");
}

// The panel's colour of the title pane.
inline const std::string kTitlePaneColour = "srgb(77,79,83)";
// The title of the save dialog and, within it, its "save as a copy" radio and its Save button.
inline const std::string kSaveDialogTitle = "Save the edited picture";
inline std::string SaveDialogCopyRadio(const WindowGeometry& box) {
    return At(box.x + 22, box.y + 46);
}
inline std::string SaveDialogSaveButton(const WindowGeometry& box) {
    return At(box.x + 240, box.y + 225);
}

// Clicks the save dialog's "save as a copy" radio and waits until the dialog draws it chosen.
inline bool ChooseSaveDialogCopy(const std::string& shot, const WindowGeometry& box) {
    return ActAndWaitForChange(
        shot, box.x + 8, box.y + 30, 40, 32,
        [&] { return Xdotool("mousemove " + SaveDialogCopyRadio(box) + " click 1"); }, 10);
}

}  // namespace app_test
