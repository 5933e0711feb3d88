/*
 * Places and draws a row's check box; one clamped side length feeds both the box rectangle and the
 * text indent, so the indent equals the box's right edge measured from the row's left.
 */
#include "platform/ui/detail/ListViewChecks.h"

#include <algorithm>

namespace platform::ui::detail {
namespace {

// Two pixels less than the text height, held within 9 to 15: a height of 13 gives 11, a height of
// 30 gives 15.
int BoxSide(int textHeight) {
    return std::clamp(textHeight - 2, 9, 15);
}

}  // namespace

RECT CheckBoxRect(const RECT& row, int textHeight) {
    const int side = BoxSide(textHeight);
    const int top = row.top + (row.bottom - row.top - side) / 2;
    return RECT{row.left + 4, top, row.left + 4 + side, top + side};
}

int CheckBoxIndent(int textHeight) {
    return BoxSide(textHeight) + 4;
}

void DrawCheckBox(HDC dc, const RECT& box, bool ticked, bool enabled) {
    FillRect(dc, &box, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    HBRUSH frame = CreateSolidBrush(RGB(0x1C, 0x51, 0x80));
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    if (!ticked) return;
    // A tick of two strokes, three pixels thick, inside the frame.
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    HPEN pen = CreatePen(PS_SOLID, 1, enabled ? RGB(0x21, 0xA1, 0x21) : GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // Each pass draws the same one-pixel line one row lower, which builds up the thickness.
    for (int d = 0; d < 3; ++d) {
        const POINT tick[3] = {{box.left + w / 5, box.top + h / 2 - 1 + d},
                               {box.left + w * 2 / 5, box.top + h * 7 / 10 - 1 + d},
                               {box.right - w / 5, box.top + h / 4 - 1 + d}};
        Polyline(dc, tick, 3);
    }
    // The pen has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace platform::ui::detail
