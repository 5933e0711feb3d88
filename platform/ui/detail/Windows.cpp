// The window tree: classes, creation and destruction, relations, placement, show states, z-order, enable
// state, regions and layering.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/base/Errors.h"
#include "platform/base/Sync.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/detail/Internal.h"

namespace platform::ui::detail {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Builds the key of the class table. Text names are lowered, so "Edit" and "EDIT" are one class; a
// name that is really a small integer becomes "#" and its number, so 5 gives "#5". Registration
// and lookup must both go through here or they would miss each other.
std::string ClassKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        // Appending (rather than "#" + ...) keeps GCC 12's -Wrestrict false alarm away in optimised builds.
        std::string key = "#";
        key += std::to_string(reinterpret_cast<ULONG_PTR>(name));
        return key;
    }
    return Lower(name);
}

// Returns the live list, not a copy: the parent's children, or the top-level list when there is no
// parent. The result depends on w->parent, so code that changes the parent must take the window
// out of the old list first. A parent handle that is set must name a window that still exists.
std::vector<HWND>& SiblingsLocked(Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    return w->parent ? FindLocked(w->parent)->children : S().topLevels;
}

// Places the window in its sibling list according to insertAfter (a sibling or one of the HWND_ values).
void PlaceInZOrderLocked(Window* w, HWND insertAfter) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    auto& list = SiblingsLocked(w);
    // Taking the window out first keeps it from being listed twice and means the searches below
    // see only the other windows.
    std::erase(list, w->handle);
    const bool topLevel = !w->parent;
    // The topmost bit has to be settled before the position is chosen, because the test for the
    // front below reads it. Children do not get the bit changed here.
    if (topLevel && insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (topLevel && insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    auto firstNonTopmost = [&] {
        return std::find_if(list.begin(), list.end(), [](HWND h) {
            AssertLayerLocked();
            return !(FindLocked(h)->exStyle & WS_EX_TOPMOST);
        });
    };
    if (insertAfter == HWND_BOTTOM) {
        list.push_back(w->handle);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        // Children and topmost windows go to the very front. An ordinary top-level window goes
        // below the topmost group: with T1, T2, N1 in the list, placing N2 at HWND_TOP gives T1,
        // T2, N2, N1.
        const bool front = !topLevel || (w->exStyle & WS_EX_TOPMOST);
        list.insert(front ? list.begin() : firstNonTopmost(), w->handle);
    } else {
        auto it = std::find(list.begin(), list.end(), insertAfter);
        // A handle that is not among the siblings puts the window at the front; otherwise it lands
        // directly behind the named sibling.
        list.insert(it == list.end() ? list.begin() : it + 1, w->handle);
    }
}

// Appends the window itself first, then its descendants in depth-first order. EnumChildWindows
// relies on the first entry being the window it passed in.
void CollectSubtreeLocked(Window* w, std::vector<HWND>& out) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    out.push_back(w->handle);
    for (HWND c : w->children)
        if (Window* cw = FindLocked(c)) CollectSubtreeLocked(cw, out);
}

// Sends WM_DESTROY to a parent before its children. The child list is copied under the lock and
// the lock is released before recursing, because a handler may create or destroy windows and so
// change the list being walked.
void SendDestroyPreOrder(HWND h) {
    SendMessageA(h, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(S().mutex);
        if (Window* w = FindLocked(h)) children = w->children;
    }
    for (HWND c : children)
        SendDestroyPreOrder(c);
}

// The counterpart of SendDestroyPreOrder with the order reversed: the children get WM_NCDESTROY
// before their parent, so a parent's last message comes after those of its children. The child
// list is read anew, since WM_DESTROY handlers may have changed it.
void SendNcDestroyPostOrder(HWND h) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(S().mutex);
        if (Window* w = FindLocked(h)) children = w->children;
    }
    for (HWND c : children)
        SendNcDestroyPostOrder(c);
    SendMessageA(h, WM_NCDESTROY, 0, 0);
}

}  // namespace

// Gives a root window a pixel store of its current size and keeps the overlapping picture. Going
// from 100x50 to 80x60 copies 50 rows of 80 pixels and leaves the last 10 rows zero. Negative
// sizes count as 0, and an unchanged size keeps the present store.
void ResizeBackingLocked(Window* root) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    const int w = std::max(0, root->Width()), h = std::max(0, root->Height());
    auto old = root->backing;
    if (old && old->width == w && old->height == h) return;
    auto fresh = std::make_shared<BackingStore>();
    fresh->width = w;
    fresh->height = h;
    fresh->pixels.assign(static_cast<size_t>(w) * h, 0);
    if (old) {
        // The copy goes row by row because the two stores have different row lengths once the
        // width changes.
        for (int y = 0; y < std::min(h, old->height); ++y)
            std::copy_n(old->pixels.begin() + static_cast<ptrdiff_t>(y) * old->width, std::min(w, old->width),
                        fresh->pixels.begin() + static_cast<ptrdiff_t>(y) * w);
    }
    // The store is replaced rather than resized in place, so a holder of the old shared pointer
    // keeps a buffer whose size and pixels still agree.
    root->backing = std::move(fresh);
}

// Adds an area, given in the window's own coordinates, to what it has to repaint, clipped to its
// bounds, and wakes its queue if anything is pending. With children set it recurses through the
// whole subtree.
void InvalidateLocked(Window* w, const Region& area, bool erase, bool children)
    VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    w->update = w->update.Union(area.Intersect(RECT{0, 0, w->Width(), w->Height()}));
    if (erase && !area.IsEmpty()) w->erasePending = true;
    if (!w->update.IsEmpty()) w->queue->Wake();
    if (!children) return;
    for (HWND ch : w->children) {
        Window* c = FindLocked(ch);
        if (!c) continue;
        // A child's rect is relative to its parent, so the area is shifted into child coordinates:
        // 10,10 to 50,50 over a child at 20,20 becomes -10,-10 to 30,30, which the recursive call
        // clips to start at 0,0.
        InvalidateLocked(c, area.Offsetted(-c->rect.left, -c->rect.top), erase, true);
    }
}

// Makes the parent repaint the place a child occupied. oldRect is in parent coordinates, as
// Window::rect is for a child, and siblings in that place are repainted too. A top-level window
// has no parent to repaint, so nothing happens.
void ExposeInParentLocked(Window* w, const RECT& oldRect) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    if (!w->parent) return;
    Window* parent = FindLocked(w->parent);
    if (parent) InvalidateLocked(parent, Region(oldRect), true, true);
}

// A class may give a system colour index plus one in place of a brush handle; the one is added so
// that index 0 differs from a null brush. COLOR_WINDOW is 5, so 6 comes in and GetSysColorBrush(5)
// goes out. Null and real handles pass through unchanged.
HBRUSH ClassBackgroundBrush(HBRUSH value) {
    const auto v = reinterpret_cast<ULONG_PTR>(value);
    if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
    return value;
}

}  // namespace platform::ui::detail

using namespace platform::ui;
using namespace platform::ui::detail;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(S().mutex);
    const std::string key = ClassKey(wc->lpszClassName);
    if (S().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    // The name keeps the caller's spelling for GetClassNameA, while the table is searched by the
    // lowered key.
    cls->name = IS_INTRESOURCE(wc->lpszClassName) ? key : std::string(wc->lpszClassName);
    cls->wc = *wc;
    // The caller's strings need not outlive this call, so the stored copy drops both pointers; the
    // class name lives on in cls->name.
    cls->wc.lpszClassName = nullptr;
    cls->wc.lpszMenuName = nullptr;
    S().classes[key] = cls;
    return static_cast<ATOM>(0xC000 + S().classes.size());
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) return 0;
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

// Removes only the table entry. Each window holds a shared pointer to its class, so windows
// already created keep working and only new ones can no longer be made from it.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard lock(S().mutex);
    return S().classes.erase(ClassKey(className)) ? TRUE : FALSE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
    std::lock_guard lock(S().mutex);
    auto it = S().classes.find(ClassKey(className));
    if (it == S().classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    // The name handed back is the caller's own pointer, and the menu name is null because
    // registration does not keep it.
    const auto& c = it->second->wc;
    *wc = WNDCLASSA{c.style, c.lpfnWndProc, c.cbClsExtra,    c.cbWndExtra, c.hInstance,
                    c.hIcon, c.hCursor,     c.hbrBackground, nullptr,      className};
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR name, int size) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || size <= 0) return 0;
    // One byte is kept for the terminator: with size 4, "Button" is copied as "But" and the result
    // is 3.
    const int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
    std::memcpy(name, w->cls->name.data(), n);
    name[n] = 0;
    return n;
}

// Builds the window in two stages. Under the lock it is checked, filled in and linked into the
// tree; after that, with the lock released, the hook and the creation messages run. Those may call
// any window function, even destroy the new window, so its existence is checked again before the
// later messages and before the handle is returned.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    HWND hwnd = nullptr;
    const bool wantVisible = style & WS_VISIBLE;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        auto it = s.classes.find(ClassKey(className ? className : ""));
        if (it == s.classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // A window is a child only with WS_CHILD and without WS_POPUP, and then it needs an
        // existing parent. HWND_MESSAGE is accepted as a parent value but treated as having none.
        const bool child = (style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
        Window* parentWindow = parent && parent != HWND_MESSAGE ? FindLocked(parent) : nullptr;
        if ((parent && parent != HWND_MESSAGE && !parentWindow) || (child && !parentWindow)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        hwnd = reinterpret_cast<HWND>(s.nextHandle);
        s.nextHandle += 2;
        w->handle = hwnd;
        w->queue = CurrentQueueLocked();
        w->cls = it->second;
        w->proc = it->second->wc.lpfnWndProc;
        // The window starts hidden even when WS_VISIBLE was asked for. ShowWindow at the end then
        // sees a real change from hidden to visible and sends the matching messages.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->extra.assign(std::max(0, it->second->wc.cbWndExtra), 0);
        w->text = windowName ? windowName : "";
        if (!child) {
            // CW_USEDEFAULT in x also replaces y, and in width also replaces height. The values
            // are written back to the parameters because the rectangle, CREATESTRUCTA and WM_MOVE
            // below use them.
            if (x == CW_USEDEFAULT) x = y = 100;
            if (width == CW_USEDEFAULT) {
                width = 800;
                height = 600;
            }
        } else {
            if (x == CW_USEDEFAULT) x = y = 0;
            if (width == CW_USEDEFAULT) width = height = 0;
        }
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        // The restored placement must be set here: a window created with WS_MAXIMIZE or
        // WS_MINIMIZE already carries the state bit, so ShowWindow will not record it later.
        w->normalRect = w->rect;
        if (child) {
            w->parent = parent;
            // The menu argument has two meanings: for a child it is the numeric control id that
            // GetDlgItem looks for, otherwise it is the menu.
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else {
            w->menu = menu;
            // The owner is the root of the given window, not the window itself, so passing a
            // button as parent makes its top-level window the owner.
            if (parentWindow) w->owner = RootLocked(parentWindow)->handle;
        }
        Window* raw = w.get();
        s.windows.emplace(hwnd, std::move(w));
        // Children are added at the end, so their list follows creation order, which GetDlgItem
        // and GetWindow then walk. New top-level windows go on top.
        PlaceInZOrderLocked(raw, child ? HWND_BOTTOM : HWND_TOP);
        if (!child) ResizeBackingLocked(raw);
    }
    if (auto hook = TakeCreationHook()) hook(hwnd);

    // Position and size carry the resolved defaults, while style is still the caller's, including
    // the WS_VISIBLE bit that the window itself does not have yet.
    CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // WM_NCCREATE refuses with 0 but WM_CREATE refuses with -1. After the first refusal WM_CREATE
    // is not sent, and either way the half-made window is destroyed.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if (wantVisible) {
        // The last matching test wins, so WS_EX_NOACTIVATE overrides the maximized and minimized
        // commands, and minimized overrides maximized.
        int cmd = SW_SHOW;
        if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
        if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
        if (exStyle & WS_EX_NOACTIVATE) cmd = SW_SHOWNA;
        ShowWindow(hwnd, cmd);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Destroys a window with its children and the windows it owns. The steps are: mark the subtree,
// destroy owned windows, hide, move focus and activation away, send the messages, then unlink and
// erase. Handles stay valid until the last step so that handlers can still use their windows. Only
// the thread that owns the window's queue may do this.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->queue != CurrentQueueLocked()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler may call DestroyWindow again on a window already being destroyed; the flag,
        // set for the whole subtree, turns that into a harmless success instead of endless
        // recursion.
        if (w->destroying) return TRUE;
        std::vector<HWND> subtree;
        CollectSubtreeLocked(w, subtree);
        for (HWND h : subtree)
            FindLocked(h)->destroying = true;
        for (HWND h : S().topLevels)
            if (FindLocked(h)->owner == hwnd) owned.push_back(h);
    }
    for (HWND o : owned)
        DestroyWindow(o);

    bool wasActive = false;
    {
        std::lock_guard lock(S().mutex);
        // The window is looked up again each time the lock is retaken, as the messages sent in
        // between may have changed the tree.
        Window* w = FindLocked(hwnd);
        if (w && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            ExposeInParentLocked(w, w->rect);
            if (!w->parent && Hooks().topLevelChanged) Hooks().topLevelChanged(hwnd);
        }
        wasActive = S().active == hwnd;
    }
    DropFocusInside(hwnd, true);
    if (wasActive) ActivateAnother(hwnd);

    SendDestroyPreOrder(hwnd);
    SendNcDestroyPostOrder(hwnd);

    // Declared outside the locked block so that the purged payloads are released after the mutex,
    // not while it is held.
    std::vector<OwnedPayload> freed;
    std::vector<HWND> gone;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        Window* w = FindLocked(hwnd);
        if (w) {
            // The subtree is collected anew because handlers may have added or removed children
            // since the first pass.
            CollectSubtreeLocked(w, gone);
            // Unlinking and erasing happen under one lock. Other functions use FindLocked on
            // listed handles without a null test, so a list must not name a window that is gone
            // from s.windows.
            std::erase(SiblingsLocked(w), hwnd);
            for (HWND h : gone) {
                Window* g = FindLocked(h);
                PurgeWindowMessagesLocked(g, freed);
                if (s.focus == h) s.focus = nullptr;
                if (s.active == h) s.active = nullptr;
                if (s.capture == h) s.capture = nullptr;
                if (s.mouseTracked == h) s.mouseTracked = nullptr;
                if (s.underMouse == h) s.underMouse = nullptr;
            }
            // Owned windows can still exist here, for instance those of another thread, whose
            // DestroyWindow call above was denied. They lose their owner rather than keep a dead
            // handle.
            for (auto& [h, other] : s.windows)
                if (other->owner && std::find(gone.begin(), gone.end(), other->owner) != gone.end())
                    other->owner = nullptr;
            for (HWND h : gone)
                s.windows.erase(h);
        }
    }
    // The hook runs without the lock and after the erase, so it gets handles that no longer name a
    // window. Parents come before their children.
    if (auto hook = GetWindowGoneHook())
        for (HWND h : gone)
            hook(h);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    return FindLocked(hwnd) ? TRUE : FALSE;
}

// Climbs from the window through its parents, so a grandchild counts as well, but a window is not
// its own child. Ownership is not followed.
BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = FindLocked(w->parent);
    }
    return FALSE;
}

// A child gives its parent. A top-level window gives its owner, but only if it has WS_POPUP;
// otherwise the result is null even when an owner is set.
HWND GetParent(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (w->parent) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Moves a window to another parent, or to the top level when newParent is null. A null result can
// mean failure or that there was no parent before; only failure sets the last error here.
HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(child);
    Window* p = newParent ? FindLocked(newParent) : nullptr;
    if (!w || (newParent && !p)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const HWND old = w->parent;
    const RECT oldRect = w->rect;
    ExposeInParentLocked(w, oldRect);
    // The window must leave its old list before w->parent changes, because SiblingsLocked picks
    // the list by that field and would otherwise search the new one.
    std::erase(SiblingsLocked(w), child);
    w->parent = newParent;
    if (!newParent) w->style &= ~WS_CHILD;
    PlaceInZOrderLocked(w, HWND_TOP);
    // Top-level windows own the pixel store, so a former child needs one before it can be painted.
    if (!w->parent) ResizeBackingLocked(w);
    InvalidateLocked(w, Region(RECT{0, 0, w->Width(), w->Height()}), true, true);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    switch (flags) {
        case GA_PARENT:
            return w->parent;
        case GA_ROOT:
            return RootLocked(w)->handle;
        case GA_ROOTOWNER: {
            // Climbs to the root, then to its owner's root, and so on until a root has no living
            // owner. For a button in a dialog owned by a main window the result is the main
            // window.
            Window* r = RootLocked(w);
            while (r->owner && FindLocked(r->owner))
                r = RootLocked(FindLocked(r->owner));
            return r->handle;
        }
    }
    return nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_ENABLEDPOPUP) {
        // The list is in z-order, so this finds the uppermost owned window that is visible and
        // enabled.
        for (HWND h : S().topLevels) {
            Window* o = FindLocked(h);
            if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
        }
        return nullptr;
    }
    const auto& list = SiblingsLocked(w);
    auto it = std::find(list.begin(), list.end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST:
            return list.front();
        case GW_HWNDLAST:
            return list.back();
        case GW_HWNDNEXT:
            return it + 1 == list.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == list.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) {
        std::lock_guard lock(S().mutex);
        return S().topLevels.empty() ? nullptr : S().topLevels.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow() {
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(dialog);
    if (!w) return nullptr;
    // Looks at direct children only; when ids repeat, the first in the sibling order wins.
    for (HWND c : w->children)
        if (FindLocked(c)->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return w->queue->threadId;
}

// Walks a snapshot of all descendants, so the callback runs without the lock and may create or
// destroy windows. Those destroyed meanwhile are skipped and new ones are not visited. The result
// is TRUE even if the callback stopped the walk; FALSE means the parent does not exist.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    std::vector<HWND> all;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(parent);
        if (!w) return FALSE;
        CollectSubtreeLocked(w, all);
        // The first collected entry is the parent itself, which must not be reported.
        all.erase(all.begin());
    }
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, param)) break;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    std::vector<HWND> all;
    {
        std::lock_guard lock(S().mutex);
        all = S().topLevels;
    }
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, param)) break;
    return TRUE;
}

// Returns the uppermost top-level window that fits; a null argument matches anything. Class names
// are compared without case through ClassKey, but the window text must match exactly.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::lock_guard lock(S().mutex);
    for (HWND h : S().topLevels) {
        Window* w = FindLocked(h);
        if (className && Lower(w->cls->name) != ClassKey(className)) continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return 0;
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
    }
    // Indices from 0 up are byte offsets into the extra bytes. A full LONG_PTR is read if it fits,
    // otherwise a LONG: with 12 extra bytes and sizes of 8 and 4, index 0 reads 8 bytes and index
    // 8 reads the last 4. memcpy is used because the offset need not be aligned.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->owner);
            // Only the owner can change here, and only for a window without a parent; changing the
            // parent needs the relinking done in SetParent.
            if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            // Visibility and enable state change through ShowWindow and EnableWindow only.
            w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED)) |
                       (w->style & (WS_VISIBLE | WS_DISABLED));
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
    }
    // Uses the same size rule as GetWindowLongPtrA, so a value is read back with the width it was
    // written in. The tail that only holds a LONG truncates the value.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG o, v = static_cast<LONG>(value);
        std::memcpy(&o, w->extra.data() + index, sizeof o);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
        return o;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    // Null becomes an empty string, so the window procedure gets a valid pointer.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int size) {
    if (!text || size <= 0) return 0;
    // Terminating the buffer first leaves an empty string if the window procedure does not write
    // to it.
    text[0] = 0;
    return static_cast<int>(
        SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// The common path for moving, sizing, reordering, showing and hiding. It offers the new placement
// to the window through WM_WINDOWPOSCHANGING, applies whatever comes back in pos under the lock,
// then adjusts focus and activation and reports WM_WINDOWPOSCHANGED. Messages are sent with the
// lock released, hence the second lookup of the window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The parts that stay as they are get filled with the current values, so the message
        // handler sees real numbers instead of the caller's ignored ones.
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = w->Width();
            pos.cy = w->Height();
        }
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool activate = false;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        const RECT oldRect = w->rect;
        const bool wasVisible = w->style & WS_VISIBLE;
        const RECT newRect{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
        const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        const bool sized =
            newRect.right - newRect.left != w->Width() || newRect.bottom - newRect.top != w->Height();
        // The flags are set from what really changed, so WM_WINDOWPOSCHANGED is right even if a
        // handler altered the size or the caller asked for the present position.
        if (moved)
            pos.flags &= ~SWP_NOMOVE;
        else
            pos.flags |= SWP_NOMOVE;
        if (sized)
            pos.flags &= ~SWP_NOSIZE;
        else
            pos.flags |= SWP_NOSIZE;
        w->rect = newRect;
        // While a window is maximized or minimized its normal rectangle is left alone, so that
        // ShowWindow can restore it.
        if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) w->normalRect = newRect;
        const bool reorder = !(flags & SWP_NOZORDER);
        if (reorder) PlaceInZOrderLocked(w, pos.hwndInsertAfter);
        if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        const bool visible = w->style & WS_VISIBLE;
        // This must come before the invalidation below, so that the repaint finds a pixel store of
        // the new size.
        if (!w->parent && sized) ResizeBackingLocked(w);
        if (!(flags & SWP_NOREDRAW)) {
            const bool changed = moved || sized || reorder || visible != wasVisible;
            // The old place is exposed only if the window was visible there; a hidden one left
            // nothing to cover.
            if (w->parent && changed && wasVisible) ExposeInParentLocked(w, oldRect);
            // A child that moved is painted anew at its place in the root's pixels; a top-level window
            // only repaints when its size changes or it appears.
            const bool repaint = w->parent ? changed : (sized || (visible && !wasVisible));
            if (visible && repaint)
                InvalidateLocked(w, Region(RECT{0, 0, w->Width(), w->Height()}), true, true);
        }
        if (!w->parent && Hooks().topLevelChanged) Hooks().topLevelChanged(hwnd);
        // Only a top-level window that goes from hidden to visible is activated; moving one
        // already visible does not. The call itself waits until the lock is released.
        activate = !w->parent && visible && !wasVisible && !(flags & SWP_NOACTIVATE) &&
                   !(w->exStyle & WS_EX_NOACTIVATE);
        if (!visible && wasVisible) RefreshMouseLeaveLocked();
    }
    if (!(flags & SWP_SHOWWINDOW) && (flags & SWP_HIDEWINDOW)) {
        DropFocusInside(hwnd, false);
        if (GetActiveWindow() == hwnd) ActivateAnother(hwnd);
    }
    if (activate) SetActiveWindow(hwnd);
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Works out the state bits and target rectangle under the lock, then lets SetWindowPos do the
// change. The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
    bool wasVisible = false;
    bool child = false;
    RECT target{};
    DWORD stateBits = 0;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = w->style & WS_VISIBLE;
        child = w->parent != nullptr;
        stateBits = w->style & (WS_MAXIMIZE | WS_MINIMIZE);
        target = w->rect;
        switch (cmd) {
            case SW_SHOWMAXIMIZED:
                // The placement is saved only when leaving the normal state. Going from minimized
                // to maximized keeps the earlier one, so restoring still returns to the normal
                // size.
                if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) w->normalRect = w->rect;
                stateBits = WS_MAXIMIZE;
                if (child) {
                    Window* p = FindLocked(w->parent);
                    target = RECT{0, 0, p->Width(), p->Height()};
                } else {
                    target = RECT{0, 0, S().screenWidth, S().screenHeight};
                }
                break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
                if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) w->normalRect = w->rect;
                stateBits = WS_MINIMIZE;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
            case SW_SHOWDEFAULT:
                if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) target = w->normalRect;
                stateBits = 0;
                break;
            default:
                break;
        }
        // The bits must be stored before SetWindowPos runs, since it updates normalRect whenever
        // neither is set. Otherwise maximizing would overwrite the saved placement with the
        // full-screen one.
        w->style = (w->style & ~(WS_MAXIMIZE | WS_MINIMIZE)) | stateBits;
    }
    if (cmd == SW_HIDE) {
        if (!wasVisible) return FALSE;
        SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
        return TRUE;
    }
    if (!wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // Children are not activated, and neither are windows shown minimized or with one of the "no
    // activate" commands.
    const bool noActivate = child || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE ||
                            cmd == SW_SHOWMINNOACTIVE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED;
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
                 target.bottom - target.top,
                 SWP_NOZORDER | SWP_SHOWWINDOW | (noActivate ? SWP_NOACTIVATE : 0));
    // SetWindowPos activates only a window that was hidden; this covers one already visible, such
    // as a window being restored.
    if (!noActivate && !child && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
    if (stateBits & WS_MINIMIZE) {
        DropFocusInside(hwnd, false);
        if (GetActiveWindow() == hwnd) ActivateAnother(hwnd);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    return w && IsVisibleLocked(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !rect) return FALSE;
    // Window::rect is relative to the parent for a child, so the screen position comes from
    // ScreenOriginLocked and only the size from the window.
    const POINT p = ScreenOriginLocked(w);
    *rect = RECT{p.x, p.y, p.x + w->Width(), p.y + w->Height()};
    return TRUE;
}

// The client area is as large as the window itself, as no frame or caption is subtracted; the left
// and top are 0.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->Width(), w->Height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !point) return FALSE;
    const POINT p = ScreenOriginLocked(w);
    point->x += p.x;
    point->y += p.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !point) return FALSE;
    const POINT p = ScreenOriginLocked(w);
    point->x -= p.x;
    point->y -= p.y;
    return TRUE;
}

// Converts points between two windows, with null meaning the screen. From a window at 100,50 to
// one at 30,20 the shift is 70,30. The shift is also the result, dx in the low word and dy in the
// high word, so 0 can mean an unknown window or no shift.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    std::lock_guard lock(S().mutex);
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = FindLocked(from);
        if (!w) return 0;
        a = ScreenOriginLocked(w);
    }
    if (to) {
        Window* w = FindLocked(to);
        if (!w) return 0;
        b = ScreenOriginLocked(w);
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Returns whether the window was disabled before, as the Windows function does, so FALSE is also
// the normal answer for a window that was enabled.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        std::lock_guard lock(S().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = w->style & WS_DISABLED;
        // Both sides mean "disabled", before and after; if they agree nothing changes and no
        // WM_ENABLE is sent.
        if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Focus leaves before WM_ENABLE is sent, so a disabled window does not go on receiving keys.
    if (!enable) DropFocusInside(hwnd, true);
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

int GetSystemMetrics(int index) {
    std::lock_guard lock(S().mutex);
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CXFULLSCREEN:
            return S().screenWidth;
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN:
            return S().screenHeight;
        case SM_CYFULLSCREEN:
            // The caption height of 23 given below is taken off: a screen 1080 high gives 1057.
            // Keep the two numbers equal.
            return S().screenHeight - 23;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 17;
        case SM_CYCAPTION:
            return 23;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CXDRAG:
        case SM_CYDRAG:
            return 4;
        case SM_CMONITORS:
            return 1;
    }
    // An index that is not listed gives 0 and sets no error.
    return 0;
}

namespace {

// The desktop's interface face at its usual 9-point size; text drawing maps "Segoe UI" onto the installed
// sans-serif face.
LOGFONTA InterfaceFont(LONG weight) {
    LOGFONTA font{};
    // A negative height asks for the character height rather than the cell height; 9 points at 96
    // dots per inch are 9 * 96 / 72 = 12 pixels.
    font.lfHeight = -12;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    std::strncpy(font.lfFaceName, "Segoe UI", LF_FACESIZE - 1);
    return font;
}

// Accepts the structure with or without its last field, iPaddedBorderWidth, and tells the two
// apart by cbSize. Callers must set cbSize first; other sizes are refused.
BOOL FillNonClientMetrics(NONCLIENTMETRICSA& metrics) {
    const UINT full = sizeof(NONCLIENTMETRICSA);
    const UINT withoutPadding = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
    const UINT size = metrics.cbSize;
    if (size != full && size != withoutPadding) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    NONCLIENTMETRICSA filled{};
    filled.cbSize = size;
    filled.iBorderWidth = 1;
    filled.iScrollWidth = filled.iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
    filled.iCaptionWidth = filled.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
    filled.lfCaptionFont = InterfaceFont(FW_NORMAL);
    filled.iSmCaptionWidth = filled.iSmCaptionHeight = 17;
    filled.lfSmCaptionFont = InterfaceFont(FW_NORMAL);
    filled.iMenuWidth = filled.iMenuHeight = 19;
    filled.lfMenuFont = InterfaceFont(FW_NORMAL);
    filled.lfStatusFont = InterfaceFont(FW_NORMAL);
    filled.lfMessageFont = InterfaceFont(FW_NORMAL);
    // A complete structure is filled locally and only the caller's size is copied, so a caller
    // with the shorter layout has nothing written past its end.
    std::memcpy(&metrics, &filled, size);
    return TRUE;
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT, PVOID value, UINT) {
    if (action == SPI_GETNONCLIENTMETRICS && value)
        return FillNonClientMetrics(*static_cast<NONCLIENTMETRICSA*>(value));
    // The work area is the whole screen; no space is set aside for a taskbar.
    if (action == SPI_GETWORKAREA && value) {
        std::lock_guard lock(S().mutex);
        *static_cast<RECT*>(value) = RECT{0, 0, S().screenWidth, S().screenHeight};
        return TRUE;
    }
    return FALSE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->colorKey = key;
    w->alpha = alpha;
    w->layeredFlags = flags;
    // A child's pixels are part of its root's store, so the root is what gets reported. The hook
    // runs with the lock held.
    if (Hooks().topLevelChanged) Hooks().topLevelChanged(RootLocked(w)->handle);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    std::lock_guard lock(S().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    if (key) *key = w->colorKey;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

// ---- Rectangle helpers ----------------------------------------------------------------------------------

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT r) {
    return SetRect(r, 0, 0, 0, 0);
}
BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
// A null pointer and a rectangle with swapped edges both count as empty.
BOOL IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// The right and bottom edges lie outside: for 0,0 to 10,10 the point 9,9 is in and 10,10 is not,
// so touching rectangles never share a point.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// Each side moves, so the width changes by twice dx. Negative values shrink, and shrinking too far
// swaps the edges, which IsRectEmpty then reports as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // The result is built in a local first, so dst may be the same rectangle as a or b. Rectangles
    // that merely touch have no overlap and give an all-zero result.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle is left out instead of stretching the result to its position. If both are
    // empty, dst is empty and the result is FALSE.
    if (IsRectEmpty(a)) {
        *dst = *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}
// Cuts b out of a only where the remainder is still one rectangle, that is, when b spans a's full
// width or height and reaches an edge. From 0,0 to 100,50, removing 0,0 to 100,20 leaves 0,20 to
// 100,50. A corner or a middle strip leaves a unchanged.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = *a;
    RECT i;
    if (!IntersectRect(&i, a, b)) return !IsRectEmpty(dst);
    if (i.left == a->left && i.right == a->right) {
        if (i.top == a->top)
            dst->top = i.bottom;
        else if (i.bottom == a->bottom)
            dst->bottom = i.top;
    } else if (i.top == a->top && i.bottom == a->bottom) {
        if (i.left == a->left)
            dst->left = i.right;
        else if (i.right == a->right)
            dst->right = i.left;
    }
    return !IsRectEmpty(dst);
}
