#include "shell/skin/SkinGdi.h"

namespace {

void DrawLine(HDC dc, int x, int y, int toX, int toY, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x, y, nullptr);
    LineTo(dc, toX, toY);
    SelectObject(dc, old);
    DeleteObject(pen);
}

int BlendChannel(int from, int to, int step, int steps) {
    return from * (steps - step) / steps + to * step / steps;
}

// A run of `count` pixels from (x, y) along one axis, blending from `from` to `to` over `steps`.
void DrawBlendRun(HDC dc, int x, int y, bool vertical, int count, COLORREF from, COLORREF to, int steps) {
    for (int j = 0; j < count; ++j)
        SetPixelV(dc, vertical ? x : x + j, vertical ? y + j : y, BlendColour(from, to, j, steps));
}

}  // namespace

COLORREF BlendColour(COLORREF from, COLORREF to, int step, int steps) {
    if (steps <= 0) return from;
    return RGB(BYTE(BlendChannel(GetRValue(from), GetRValue(to), step, steps)),
               BYTE(BlendChannel(GetGValue(from), GetGValue(to), step, steps)),
               BYTE(BlendChannel(GetBValue(from), GetBValue(to), step, steps)));
}

void DrawHorzLine(HDC dc, int x, int y, int length, COLORREF colour) {
    DrawLine(dc, x, y, x + length, y, colour);
}

void DrawVertLine(HDC dc, int x, int y, int length, COLORREF colour) {
    DrawLine(dc, x, y, x, y + length, colour);
}

void DrawVertGradient(COLORREF top, COLORREF bottom, HDC dc, int x, int y, int width, int rows) {
    // A single row has no second colour to run to: it takes the top colour instead of dividing by zero.
    for (int i = 0; i < rows; ++i)
        DrawHorzLine(dc, x, y + i, width, rows > 1 ? BlendColour(top, bottom, i, rows - 1) : top);
}

void DrawGradientShadow(const RECT* rect, HDC dc, int depth, COLORREF inner, COLORREF outer, BOOL allSides) {
    // A shadow of no depth is no shadow (and would divide by zero).
    if (!rect || depth <= 0) return;
    const int d = depth;
    const int e = allSides ? d / 2 : 0;
    for (int i = 0; i <= d; ++i) {
        const COLORREF step = BlendColour(inner, outer, i, d);
        const int lineX = rect->left + d - e + 1;
        const int lineY = rect->top + d - e + 1;
        DrawHorzLine(dc, lineX, rect->bottom + i, rect->right - lineX, step);
        DrawVertLine(dc, rect->right + i, lineY, rect->bottom - lineY, step);
        // The corners fade into the outer colour.
        DrawBlendRun(dc, lineX - d - 1, rect->bottom + i, false, d + 1, outer, step, d);
        DrawBlendRun(dc, rect->right, rect->bottom + i, false, d, step, outer, d);
        DrawBlendRun(dc, rect->right + i, lineY - d - 1, true, d + 1, outer, step, d);
    }
    for (int k = 0; k < e; ++k) {
        const COLORREF step = BlendColour(inner, outer, d - e + k, d);
        DrawHorzLine(dc, rect->left - k, rect->top - 1 - k, rect->right - rect->left + k, step);
        DrawVertLine(dc, rect->left - 1 - k, rect->top - k, rect->bottom - rect->top + k, step);
    }
}

void ClientToParentClient(POINT* point, HWND window) {
    if (!point || !window || !IsWindow(window)) return;
    ClientToScreen(window, point);
    if (HWND parent = GetParent(window)) ScreenToClient(parent, point);
}

void GetRectInParent(HWND window, RECT* rect) {
    if (!rect || !window || !IsWindow(window)) return;
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    *rect = r;
}

void SetRoundedRegion(int diameter, int width, HWND window, int height, BOOL allCorners) {
    if (!window || !IsWindow(window)) return;
    HRGN region = CreateRoundRectRgn(0, 0, width + 1, height + 1, diameter, diameter);
    if (!allCorners) {
        // Rounded top band and a plain rectangle below it: square bottom corners.
        SetRectRgn(region, 0, 30, width + 1, height + 1);
        HRGN top = CreateRoundRectRgn(0, 0, width + 1, 41, diameter, diameter);
        CombineRgn(region, region, top, RGN_OR);
        DeleteObject(top);
    }
    SetWindowRgn(window, region, TRUE);  // the window owns the region from here
}
