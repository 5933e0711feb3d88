// Small drawing routines of owner-drawn skinned controls: lines, vertical gradients, soft shadows, and the
// window-geometry helpers that place skinned children. None keeps state.
#pragma once

#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

// One-pixel solid lines; the end point is excluded.
void DrawHorzLine(HDC dc, int x, int y, int length, COLORREF colour);
void DrawVertLine(HDC dc, int x, int y, int length, COLORREF colour);

// One line per row from the top colour to the bottom colour. One row is drawn in the top colour; no rows,
// nothing.
void DrawVertGradient(COLORREF top, COLORREF bottom, HDC dc, int x, int y, int width, int rows);

// A soft shadow `depth` pixels deep outside the rectangle's right and bottom edges (and, with allSides, half
// as deep above and left of it), from the inner colour next to the rectangle to the outer colour. A depth of
// 0 or less draws nothing.
void DrawGradientShadow(const RECT* rect, HDC dc, int depth, COLORREF inner, COLORREF outer, BOOL allSides);

// The colour `step` of `steps` on the way from `from` to `to`, each channel taken separately in integers.
COLORREF BlendColour(COLORREF from, COLORREF to, int step, int steps);

// A point in the window's client coordinates converted to its parent's (unchanged for a missing window).
void ClientToParentClient(POINT* point, HWND window);
// The window's rectangle in its parent's client coordinates (untouched for a missing window).
void GetRectInParent(HWND window, RECT* rect);
// Rounds the window's corners with that diameter; with allCorners 0 only the top corners are rounded.
void SetRoundedRegion(int diameter, int width, HWND window, int height, BOOL allCorners);
