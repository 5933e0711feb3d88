/*
 * Draws a resizable rectangle, finds which part of it lies under the mouse, and runs the drag that
 * moves or resizes it. rect may be inside out, with right less than left or bottom less than top,
 * so drawing and hit tests work on a normalised copy while handle numbers keep naming the stored
 * coordinates. A drag goes from Track through HitTestParts to TrackPart, which writes mouse
 * positions into rect, lets AdjustTrackedRect correct them and redraws the outline. Construct has
 * to run first, since it sets the handle and minimum sizes the other methods calculate with.
 */
#include "media/tracker/RectTracker.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/services/MyError.h"
#include "platform/base/Profile.h"

namespace {

// Drawing resources shared by every tracker, made by the first Construct and kept for the process.
struct SharedResources {
    HBRUSH hatchBrush = nullptr;
    HPEN dottedPen = nullptr;
    HCURSOR cursors[10] = {};
    int defaultHandleSize = 4;
};

SharedResources* g_shared = nullptr;
std::mutex g_sharedMutex;

// Builds the resources under the mutex on the first call and returns the same object afterwards.
// g_shared is set only once the brush and pen exist, so a throw leaves it null and the next call
// tries again.
SharedResources& Shared() {
    std::lock_guard lock(g_sharedMutex);
    if (g_shared) return *g_shared;
    auto* made = new SharedResources;
    // 8 x 8 monochrome, rows of 16 bits: a diagonal hatch.
    const WORD rows[8] = {0x1111, 0x2222, 0x4444, 0x8888, 0x1111, 0x2222, 0x4444, 0x8888};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    if (pattern) made->hatchBrush = CreatePatternBrush(pattern);
    made->dottedPen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    if (pattern) DeleteObject(pattern);  // the brush keeps its own pattern
    if (!made->hatchBrush || !made->dottedPen) {
        if (made->hatchBrush) DeleteObject(made->hatchBrush);
        if (made->dottedPen) DeleteObject(made->dottedPen);
        delete made;
        throw EMyUIError();
    }
    const LPCSTR names[10] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                              IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL,  IDC_SIZEALL};
    for (int i = 0; i < 10; ++i)
        made->cursors[i] = LoadCursorA(nullptr, names[i]);
    made->defaultHandleSize = int(GetProfileIntA("windows", "oleinplaceborderwidth", 4));
    g_shared = made;
    return *made;
}

// Where each handle sits and what it becomes when the rectangle turns inside out.
struct HandleInfo {
    bool xFromRight, yFromBottom;
    int centredX, centredY;
    // Counted in handle sizes: -1 pulls the box back so that it ends at the right or bottom edge
    // instead of starting there.
    int shiftX, shiftY;
    // The handle reached by mirroring in that axis. A handle that names itself does not move along
    // the axis: top (4) has horizontalInverse 4, so only its y changes.
    int horizontalInverse, verticalInverse;
};
constexpr HandleInfo kHandles[8] = {
    {false, false, 0, 0, 0, 0, 1, 3},  // top-left
    {true, false, 0, 0, -1, 0, 0, 2},  // top-right
    {true, true, 0, 0, -1, -1, 3, 1},  // bottom-right
    {false, true, 0, 0, 0, -1, 2, 0},  // bottom-left
    {false, false, 1, 0, 0, 0, 4, 6},  // top
    {true, false, 0, 1, -1, 0, 7, 5},  // right
    {false, true, 1, 0, 0, -1, 6, 4},  // bottom
    {false, false, 0, 1, 0, 0, 5, 7},  // left
};

CRect Normalized(const RECT& r) {
    CRect copy(r);
    copy.NormalizeRect();
    return copy;
}

// The coordinates of a rectangle a hit moves (none for a handle that keeps that axis).
void MovingCoordinates(int hit, RECT& r, LONG*& x, LONG*& y) {
    // A move is tracked as a drag of the top-left corner; TrackPart then restores the size.
    if (hit == CEBaseRectTracker::HitInside) hit = CEBaseRectTracker::HitTopLeft;
    const HandleInfo& info = kHandles[hit];
    x = info.horizontalInverse == hit ? nullptr : (info.xFromRight ? &r.right : &r.left);
    y = info.verticalInverse == hit ? nullptr : (info.yFromBottom ? &r.bottom : &r.top);
}

}  // namespace

void CEBaseRectTracker::Construct() {
    const SharedResources& shared = Shared();
    style = 0;
    handleSize = std::max(shared.defaultHandleSize, 7);
    minSize = CSize(2 * handleSize, 2 * handleSize);
    rect.SetRectEmpty();
    lastRect.SetRectEmpty();
    lastSize = CSize(0, 0);
    erase = FALSE;
    finalErase = FALSE;
}

UINT CEBaseRectTracker::GetVisibleHandles() {
    // The corners are always in the mask. Top and bottom (0x50, bits 4 and 6) depend on the width,
    // right and left (0xA0, bits 5 and 7) on the height: with handleSize 7 that side must be at
    // least 3 x 7 + 5 = 26.
    UINT mask = 0x0F;
    if (std::abs(rect.Width()) - 3 * handleSize >= 5) mask |= 0x50;
    if (std::abs(rect.Height()) - 3 * handleSize >= 5) mask |= 0xA0;
    return mask;
}

int CEBaseRectTracker::GetEffectiveHandleSize(const RECT* rectangle) {
    if (style & StyleResizeOutside) return handleSize;
    const CRect r = rectangle ? CRect(*rectangle) : rect;
    const int smaller = std::min(std::abs(r.Width()), std::abs(r.Height()));
    // Handles inside a small rectangle shrink to half its shorter side so that opposite ones do
    // not overlap: with handleSize 7 and a shorter side of 10, 10 < 14 gives 5.
    return smaller < 2 * handleSize ? smaller / 2 : handleSize;
}

CRect CEBaseRectTracker::GetOuterRect() {
    CRect outer = Normalized(rect);
    int grow = 0;
    if (style & (StyleResizeOutside | StyleHatchedBorder)) grow += GetEffectiveHandleSize(nullptr) - 1;
    if (style & (StyleSolid | StyleDotted)) grow += 1;
    outer.InflateRect(grow, grow);
    return outer;
}

int CEBaseRectTracker::MapHandleForInversion(int hit) {
    if (hit < 0 || hit == HitInside) return hit;
    // Each inverted axis applies its own mirror, the second to the result of the first: with both
    // inverted, top-left 0 becomes 1 and then 2. Apart from HitInside and negative values, a hit
    // indexes the table and must be 0 to 7.
    if (rect.right - rect.left < 0) hit = kHandles[hit].horizontalInverse;
    if (rect.bottom - rect.top < 0) hit = kHandles[hit].verticalInverse;
    return hit;
}

CRect CEBaseRectTracker::GetHandleBox(int handle) {
    CRect r = Normalized(rect);
    if (style & (StyleSolid | StyleDotted)) r.InflateRect(1, 1);
    // The handle names stored coordinates; the mapping turns it into the place on the normalised
    // rectangle where those coordinates appear.
    handle = MapHandleForInversion(handle);
    if (handle < 0 || handle > 7) return CRect();
    const int s = GetEffectiveHandleSize(nullptr);
    if (style & StyleResizeOutside) r.InflateRect(s - 1, s - 1);
    const HandleInfo& info = kHandles[handle];
    // A centred handle adds half the free length: width 50 and s = 7 shift it by (50 - 7) / 2 =
    // 21.
    const int left =
        (info.xFromRight ? r.right : r.left) + s * info.shiftX + info.centredX * (r.Width() - s) / 2;
    const int top =
        (info.yFromBottom ? r.bottom : r.top) + s * info.shiftY + info.centredY * (r.Height() - s) / 2;
    return CRect(left, top, left + s, top + s);
}

int CEBaseRectTracker::HitTestParts(POINT point) {
    const UINT mask = GetVisibleHandles();
    if (!GetOuterRect().PtInRect(point)) return HitNone;
    // Corners come first in the numbering and so win where boxes overlap. The index returned is
    // unmapped, which is what TrackPart needs to move the right stored coordinate.
    for (int i = 0; i < 8; ++i) {
        if ((mask & (1u << i)) && GetHandleBox(i).PtInRect(point)) return i;
    }
    if (style & StyleHatchedBorder) return HitInside;
    CRect body = Normalized(rect);
    body.InflateRect(1, 1);
    // Between two handles outside the rectangle nothing is hit.
    return body.PtInRect(point) ? HitInside : HitNone;
}

int CEBaseRectTracker::HitTest(POINT point) {
    if (!GetOuterRect().PtInRect(point)) return HitNone;
    if (style & (StyleResizeInside | StyleResizeOutside)) return HitTestParts(point);
    return HitInside;
}

BOOL CEBaseRectTracker::SetCursor(CWnd* window, UINT hitArea) {
    if (!window || hitArea != HTCLIENT) return FALSE;
    POINT point{};
    ::GetCursorPos(&point);
    window->ScreenToClient(&point);
    int hit = HitTestParts(point);
    if (hit < 0) return FALSE;
    // The cursor has to match where the handle appears, so the number is mapped before it picks
    // the arrow.
    hit = MapHandleForInversion(hit);
    if (hit == HitInside && !Normalized(rect).PtInRect(point) && (style & StyleHatchedBorder)) hit = 9;
    ::SetCursor(Shared().cursors[hit]);
    return TRUE;
}

BOOL CEBaseRectTracker::Track(CWnd* window, POINT point) {
    const int hit = HitTestParts(point);
    if (hit < 0) return FALSE;
    allowInvert = TRUE;
    return TrackPart(hit, window, point);
}

void CEBaseRectTracker::GetMovingEdges(int hit, LONG** movingX, LONG** movingY, int* startX, int* startY) {
    LONG* x = nullptr;
    LONG* y = nullptr;
    MovingCoordinates(hit, rect, x, y);
    if (movingX) *movingX = x;
    if (movingY) *movingY = y;
    if (startX) *startX = x ? int(*x) : int(rect.left + std::abs(rect.Width()) / 2);
    if (startY) *startY = y ? int(*y) : int(rect.top + std::abs(rect.Height()) / 2);
}

void CEBaseRectTracker::AdjustTrackedRect(int hit, RECT* rectangle) {
    if (!rectangle || hit == HitInside || hit < 0) return;
    LONG* x = nullptr;
    LONG* y = nullptr;
    MovingCoordinates(hit, *rectangle, x, y);
    // The moving coordinate is set from the opposite side: left and top with +1, right and bottom with -1.
    auto keep = [&](LONG* moving, LONG& low, LONG& high, int minimum) {
        if (!moving) return;
        int extent = int(high - low);
        // With inversion allowed only the size counts; otherwise a negative extent falls below the
        // minimum and the rectangle is turned back upright.
        if (allowInvert) extent = std::abs(extent);
        if (extent >= minimum) return;
        // The sign keeps the direction, and an extent of 0 is handled first to avoid dividing by
        // it. With minimum 14 and low 100, a moving high of 105 becomes 114; a high of 95 becomes
        // 100 - 14 = 86 when allowInvert is set, and 114 when it is not.
        const int sign = extent == 0 ? 1 : int(high - low) / extent;
        if (moving == &low) {
            low = high - minimum * sign;
        } else {
            high = low + minimum * sign;
        }
    };
    keep(x, rectangle->left, rectangle->right, minSize.cx);
    keep(y, rectangle->top, rectangle->bottom, minSize.cy);
}

// Hook for derived trackers: TrackPart calls it with the former rectangle when rect already holds
// the new one.
void CEBaseRectTracker::OnTrackedRectChanged(const RECT*) {}

void CEBaseRectTracker::DrawTrackingOutline(const RECT* rectangle, CWnd* clipWindow, CDC* dc, CWnd* window) {
    if (!rectangle || !dc) return;
    CRect copy = Normalized(*rectangle);
    if (clipWindow && window) {
        window->ClientToScreen(&copy);
        clipWindow->ScreenToClient(&copy);
    }
    int thickness = 1;
    if (finalErase) {
        // A zero thickness draws no new outline, so DrawDragRect only removes the last one.
        thickness = 0;
    } else if (style & StyleHatchedBorder) {
        thickness = std::max(1, GetEffectiveHandleSize(&copy) - 1);
        copy.InflateRect(thickness, thickness);
    }
    // With erase set and finalErase clear nothing is drawn; the call only stores the old
    // rectangle, which the following draw then removes by XOR.
    if (finalErase || !erase) dc->DrawDragRect(&copy, CSize(thickness, thickness), &lastRect, lastSize);
    lastRect = copy;
    lastSize = CSize(thickness, thickness);
}

void CEBaseRectTracker::Draw(CDC* dc) {
    if (!dc) return;
    // Taken before SaveDC, so a throw leaves the DC untouched.
    const SharedResources& shared = Shared();
    const int saved = dc->SaveDC();
    // rect is in client pixels, so mapping mode and origins are reset for the drawing; RestoreDC
    // brings the caller's back.
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(0, 0);
    dc->SetWindowOrg(0, 0);
    const CRect r = Normalized(rect);
    HGDIOBJ oldPen = nullptr;
    HGDIOBJ oldBrush = nullptr;
    auto selectPen = [&](HGDIOBJ pen) {
        HGDIOBJ previous = dc->SelectObject(pen);
        if (!oldPen) oldPen = previous;
    };
    auto selectBrush = [&](HGDIOBJ brush) {
        HGDIOBJ previous = dc->SelectObject(brush);
        if (!oldBrush) oldBrush = previous;
    };

    if (style & (StyleSolid | StyleDotted)) {
        selectPen((style & StyleDotted) ? HGDIOBJ(shared.dottedPen) : GetStockObject(BLACK_PEN));
        selectBrush(GetStockObject(NULL_BRUSH));
        const int rop = dc->SetROP2(R2_COPYPEN);
        CRect outline = r;
        outline.InflateRect(1, 1);
        dc->Rectangle(&outline);
        dc->SetROP2(rop);
    }
    // Resets the brush origin, which has to happen while the brush is not selected into a DC.
    if (style & (StyleHatchInside | StyleHatchedBorder)) UnrealizeObject(shared.hatchBrush);
    if (style & StyleHatchInside) {
        selectPen(GetStockObject(NULL_PEN));
        selectBrush(shared.hatchBrush);
        dc->SetBkMode(TRANSPARENT);
        const int rop = dc->SetROP2(R2_MASKNOTPEN);
        dc->Rectangle(r.left + 1, r.top + 1, r.right, r.bottom);
        dc->SetROP2(rop);
    }
    if (style & StyleHatchedBorder) {
        selectBrush(shared.hatchBrush);
        dc->SetBkMode(OPAQUE);
        const CRect outer = GetOuterRect();
        constexpr DWORD kInvertedPattern = 0x000F0001;
        // The top and bottom strips span the outer width, the side strips only the height of r, so
        // the corners are not painted twice.
        dc->PatBlt(outer.left, outer.top, outer.Width(), r.top - outer.top, kInvertedPattern);
        dc->PatBlt(outer.left, r.bottom, outer.Width(), outer.bottom - r.bottom, kInvertedPattern);
        dc->PatBlt(outer.left, r.top, r.left - outer.left, r.Height(), kInvertedPattern);
        dc->PatBlt(r.right, r.top, outer.right - r.right, r.Height(), kInvertedPattern);
    }
    if (style & (StyleResizeInside | StyleResizeOutside)) {
        const UINT mask = GetVisibleHandles();
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1u << i))) continue;
            const CRect box = GetHandleBox(i);
            dc->FillSolidRect(&box, RGB(0, 0, 0));
        }
    }
    if (oldPen) dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->RestoreDC(saved);
}

BOOL CEBaseRectTracker::TrackPart(int hit, CWnd* window, POINT point) {
    if (!window || ::GetCapture()) return FALSE;
    const int startWidth = rect.Width();
    const int startHeight = rect.Height();
    const CRect saved = rect;
    window->SetCapture();
    // Pending paints run now, since painting over an XOR outline later would leave remains when it
    // is erased.
    window->UpdateWindow();

    LONG* movingX = nullptr;
    LONG* movingY = nullptr;
    int startX = 0, startY = 0;
    GetMovingEdges(hit, &movingX, &movingY, &startX, &startY);
    // Keeps the grabbed point under the mouse: an edge at 100 caught at 103 gives 3, so a mouse at
    // 120 puts the edge at 117.
    const int offsetX = point.x - startX;
    const int offsetY = point.y - startY;

    CDC* dc = window->GetDC();
    bool drawn = false;
    MSG msg{};
    for (;;) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: leave the loop and hand WM_QUIT back to the outer loop.
            if (got == 0) ::PostQuitMessage(int(msg.wParam));
            break;
        }
        // A dispatched handler may have taken or dropped the capture, which ends the drag.
        if (::GetCapture() != window->m_hWnd) break;
        bool leave = false;
        switch (msg.message) {
            case WM_MOUSEMOVE:
            case WM_LBUTTONUP: {
                if (msg.message == WM_MOUSEMOVE && !(msg.wParam & MK_LBUTTON)) {
                    leave = true;
                    break;
                }
                const CRect old = rect;
                if (movingX) *movingX = GET_X_LPARAM(msg.lParam) - offsetX;
                if (movingY) *movingY = GET_Y_LPARAM(msg.lParam) - offsetY;
                if (hit == HitInside) {
                    // Only left and top followed the mouse; the starting extents, possibly
                    // negative, carry the other two along.
                    rect.right = rect.left + startWidth;
                    rect.bottom = rect.top + startHeight;
                }
                AdjustTrackedRect(hit, &rect);
                finalErase = msg.message == WM_LBUTTONUP;
                // Compared after the correction, so a move clamped back to the same rectangle
                // causes no redraw.
                const bool changed = rect != old;
                if (changed || finalErase) {
                    if (drawn) {
                        erase = TRUE;
                        DrawTrackingOutline(&old, nullptr, dc, window);
                    }
                    OnTrackedRectChanged(&old);
                    // Set by moves alone. A click without one leaves it false, and the restore
                    // after the loop discards any offset the button-up wrote.
                    if (msg.message != WM_LBUTTONUP) drawn = true;
                }
                if (finalErase) {
                    leave = true;
                    break;
                }
                if (changed) {
                    erase = FALSE;
                    DrawTrackingOutline(&rect, nullptr, dc, window);
                }
                break;
            }
            case WM_KEYDOWN:
                if (msg.wParam != VK_ESCAPE) break;  // other keys are swallowed
                [[fallthrough]];
            case WM_RBUTTONDOWN:
                if (drawn) {
                    erase = finalErase = TRUE;
                    DrawTrackingOutline(&rect, nullptr, dc, window);
                }
                rect = saved;
                leave = true;
                break;
            default:
                ::DispatchMessageA(&msg);
                break;
        }
        if (leave) break;
    }
    window->ReleaseDC(dc);
    if (::GetCapture() == window->m_hWnd) ::ReleaseCapture();
    if (!drawn) rect = saved;
    finalErase = FALSE;
    erase = FALSE;
    // A drag brought back to its starting place counts as unchanged.
    return rect != saved;
}
