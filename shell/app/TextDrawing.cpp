/*
 * Both functions build their own rectangle for DrawTextA and use whatever font the caller has
 * selected in the holder's DC.
 */
#include "shell/app/TextDrawing.h"

namespace {
constexpr int kUnboundedSide = 1000000;
constexpr int kMeasureWidth = 100000;
constexpr int kMeasureHeight = 10000;
}  // namespace

int DrawTextAt(const RECT* size, int y, TextFontRecord* holder, const char* text, int x, UINT format) {
    if (!holder || !holder->dc || !text) return 0;
    // Only the extent of size counts, its corner is ignored: {5, 238, 300, 255} gives 295 by 17 at
    // x, y.
    const int width = size ? size->right - size->left : kUnboundedSide;
    const int height = size ? size->bottom - size->top : kUnboundedSide;
    RECT box{x, y, x + width, y + height};
    return DrawTextA(holder->dc, text, -1, &box, format);
}

int GetTextWidth(const char* text, TextFontRecord* holder) {
    if (!text || !holder || !holder->dc) return 0;
    RECT box{0, 0, kMeasureWidth, kMeasureHeight};
    // DT_CALCRECT draws nothing and fits the box to the text.
    DrawTextA(holder->dc, text, -1, &box, DT_CALCRECT);
    return box.right - box.left;
}
