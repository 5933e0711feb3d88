// Invalidation and WM_PAINT: update regions, BeginPaint/EndPaint, window DCs, window regions, scrolling.
#include <algorithm>

#include "platform/base/Errors.h"
#include "platform/ui/detail/Gdi.h"
#include "platform/ui/detail/Internal.h"

namespace platform::ui::detail {
namespace {

// Works in the root window's coordinates: the visible region is cut by the update region and by
// extraClip, both kept relative to the window and so shifted by its origin. A window at (10,20) in
// its root with {0,0,5,5} to paint gets the clip {10,20,15,25}. With update set, the pending
// region and erase flag are taken and cleared under one lock, so an invalidation that comes in
// while the caller paints starts a fresh region instead of being lost.
HDC WindowDc(HWND hwnd, const Region* extraClip, bool update, RECT* paintBounds, bool* erase) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    Window* root = RootLocked(w);
    const POINT origin = OriginInRootLocked(w);
    Region clip = VisibleRegionLocked(w);
    if (update) {
        clip = clip.Intersect(w->update.Offsetted(origin.x, origin.y));
        // These bounds stay in the window's own coordinates and are not cut to the visible region,
        // so rcPaint can cover more than the DC lets through.
        if (paintBounds) *paintBounds = w->update.Bounds();
        if (erase) *erase = w->erasePending;
        w->update = Region();
        w->erasePending = false;
    }
    if (extraClip) clip = clip.Intersect(extraClip->Offsetted(origin.x, origin.y));
    return gdi::MakeWindowDc(hwnd, root->handle, root->backing, origin, std::move(clip));
}

// Starts at (0,0) because update regions are stored relative to their window.
Region WholeClient(const Window* w) {
    return Region(RECT{0, 0, w->Width(), w->Height()});
}

}  // namespace
}  // namespace platform::ui::detail

using namespace platform::ui;
using namespace platform::ui::detail;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    RECT bounds{};
    bool erase = false;
    HDC hdc = WindowDc(hwnd, nullptr, true, &bounds, &erase);
    if (!hdc) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = hdc;
    paint->rcPaint = bounds;
    paint->fErase = TRUE;
    // Sent after WindowDc has released the state lock, so the handler may itself call functions
    // here that take it. A nonzero answer means the background was erased and turns fErase to
    // FALSE.
    if (erase)
        paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

// The update region is left alone here: BeginPaint has already emptied it, and whatever was
// invalidated since must stay pending for the next WM_PAINT.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    // What was drawn reached the backend as it was drawn (gdi::Dc::Touched).
    gdi::Unregister(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        // The screen DC: measuring and compatible bitmaps only; nothing drawn on it shows.
        auto dc = std::make_shared<gdi::Dc>();
        // A temporary memory DC supplies a fresh drawing state. Its bitmap is dropped from the
        // copy, so the screen DC does not hold on to it after the temporary one is deleted.
        HDC mem = CreateCompatibleDC(nullptr);
        auto m = gdi::LookupDc(mem);
        dc->state = m->state;
        dc->state.bitmap.reset();
        DeleteDC(mem);
        return static_cast<HDC>(gdi::Register(dc));
    }
    return WindowDc(hwnd, nullptr, false, nullptr, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

// Narrows the clip of an ordinary GetDC. With both flags given, intersecting wins; with neither,
// or with a handle that is no region, the DC keeps its full clip.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    HDC hdc = GetDC(hwnd);
    auto rgn = gdi::LookupAs<gdi::RegionObject>(clip);
    if (hdc && rgn && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)))
        ExtSelectClipRgn(hdc, clip, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
    return hdc;
}

// Memory DCs are refused with 0, since they belong to DeleteDC.
int ReleaseDC(HWND, HDC hdc) {
    auto dc = gdi::LookupDc(hdc);
    if (!dc || dc->memory) return 0;
    gdi::Unregister(hdc);
    return 1;
}

HWND WindowFromDC(HDC hdc) {
    auto dc = gdi::LookupDc(hdc);
    return dc ? dc->hwnd : nullptr;
}

// A null window means each top-level window with its children, and rect is then ignored. Otherwise
// one window is invalidated without its children, and a null rect stands for its whole client
// area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    std::lock_guard lock(S().mutex);
    if (!hwnd) {
        for (HWND h : S().topLevels) {
            Window* w = FindLocked(h);
            InvalidateLocked(w, WholeClient(w), erase, true);
        }
        return TRUE;
    }
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateLocked(w, rect ? Region(*rect) : WholeClient(w), erase, false);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    auto rgn = gdi::LookupAs<gdi::RegionObject>(region);
    // Done before the lock is taken, because InvalidateRect takes it itself.
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    InvalidateLocked(w, rgn->region, erase, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    w->update = rect ? w->update.Subtract(*rect) : Region();
    // With nothing left to paint, a pending erase would have no area to act on. Validating
    // {0,0,100,30} out of {0,0,100,50} leaves {0,30,100,50}, and the erase stays pending for that
    // rest.
    if (w->update.IsEmpty()) w->erasePending = false;
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    auto rgn = gdi::LookupAs<gdi::RegionObject>(region);
    if (!rgn) return ValidateRect(hwnd, nullptr);
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    w->update = w->update.Subtract(rgn->region);
    return TRUE;
}

// Reads without clearing, so asking does not use up the coming WM_PAINT.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->update.Bounds();
    return w->update.IsEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
    auto rgn = gdi::LookupAs<gdi::RegionObject>(region);
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !rgn) return RGN_ERROR;
    // Copied before the test for empty, so the caller's region does not keep its old contents when
    // nothing is pending.
    rgn->region = w->update;
    if (w->update.IsEmpty()) return NULLREGION;
    return w->update.IsSingleRect() ? SIMPLEREGION : COMPLEXREGION;
}

// The choice is made under the lock, but WM_PAINT is sent after it is released, since the
// handler's BeginPaint locks again. A hidden window gets no message and keeps its update region.
BOOL UpdateWindow(HWND hwnd) {
    bool pending = false;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        pending = !w->update.IsEmpty() && IsVisibleLocked(w);
    }
    if (pending) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
    std::vector<HWND> subtree;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        // A valid region handle wins over the rectangle, and the whole client area is used when
        // neither is given.
        Region area = WholeClient(w);
        if (auto rgn = gdi::LookupAs<gdi::RegionObject>(region))
            area = rgn->region;
        else if (update)
            area = Region(*update);
        const bool children = flags & RDW_ALLCHILDREN;
        if (flags & RDW_INVALIDATE) InvalidateLocked(w, area, flags & RDW_ERASE, children);
        if (flags & RDW_VALIDATE) w->update = w->update.Subtract(area);
        subtree.push_back(hwnd);
        if (children) {
            // The list grows while it is walked, which puts parents before their children. It must
            // be walked by index, because insert may move the storage.
            for (size_t i = 0; i < subtree.size(); ++i)
                if (Window* c = FindLocked(subtree[i]))
                    subtree.insert(subtree.end(), c->children.begin(), c->children.end());
        }
    }
    // Painting runs without the lock and may destroy windows, so handles are kept rather than
    // Window pointers; UpdateWindow looks each one up again.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        for (HWND h : subtree)
            UpdateWindow(h);
    return TRUE;
}

// Moves no pixels: the scrolled area is invalidated with erase and the window redraws it at its
// new offset. Children move along when no scroll rectangle is given; one at client (10,40) with dy
// = -15 goes to (10,25).
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT*) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        if (!scroll) children = w->children;
        InvalidateLocked(w, scroll ? Region(*scroll) : WholeClient(w), true, false);
    }
    for (HWND c : children) {
        RECT r;
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(hwnd, &p);
        SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    std::optional<Region> shape;
    // The shape is copied out because the handle is deleted at the end. A null handle leaves it
    // unset, which takes the window's region away. On the failing return the handle is not deleted
    // and stays with the caller.
    if (auto rgn = gdi::LookupAs<gdi::RegionObject>(region)) shape = rgn->region;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) return 0;
        // The whole old rectangle is exposed in the parent, since the new shape may uncover any
        // part of it.
        if (w->parent && (w->style & WS_VISIBLE)) ExposeInParentLocked(w, w->rect);
        w->windowRegion = std::move(shape);
        if (redraw) InvalidateLocked(w, WholeClient(w), true, true);
        if (!w->parent && Hooks().topLevelChanged) Hooks().topLevelChanged(hwnd);
        RefreshMouseLeaveLocked();
    }
    // The system owns the region from here on.
    if (region) DeleteObject(region);
    return 1;
}

// A window without a region answers RGN_ERROR and leaves the caller's region as it was.
int GetWindowRgn(HWND hwnd, HRGN region) {
    auto rgn = gdi::LookupAs<gdi::RegionObject>(region);
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !rgn || !w->windowRegion) return RGN_ERROR;
    rgn->region = *w->windowRegion;
    return w->windowRegion->IsSingleRect() ? SIMPLEREGION : COMPLEXREGION;
}
