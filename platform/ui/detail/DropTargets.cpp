/*
 * Keeps one locked table of windows and their drop targets, and steers a drag across it. Each
 * MoveTo looks for the nearest registered window under the pointer; when that window changes, the
 * old target gets DragLeave before the new one gets DragEnter. The walk remembers the window
 * handle and looks its target up again before calling it. Drop uses the window that the last
 * MoveTo settled on, so MoveTo has to come first.
 */
#include "platform/ui/detail/DropTargets.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    // The table takes no reference on a target, so the target must stay alive until it is revoked.
    std::map<HWND, IDropTarget*> targets;
};

Registry& Targets() {
    static Registry registry;
    return registry;
}

POINTL AsPointL(POINT p) {
    return POINTL{p.x, p.y};
}

}  // namespace

namespace platform::ui::detail {

IDropTarget* RegisteredTarget(HWND hwnd) {
    auto& r = Targets();
    // The lock ends with the lookup, so a target may register or revoke windows from inside its
    // callbacks without a deadlock.
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(hwnd);
    return it == r.targets.end() ? nullptr : it->second;
}

DWORD ModifierKeys() {
    DWORD keys = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000) keys |= MK_ALT;
    return keys;
}

namespace {

// The registered window under the point, or its nearest registered ancestor.
HWND TargetWindowAt(POINT screen) {
    for (HWND h = WindowFromPoint(screen); h; h = GetParent(h))
        if (RegisteredTarget(h)) return h;
    return nullptr;
}

}  // namespace

DWORD DropTargetWalk::MoveTo(POINT screen, DWORD keyState) {
    const HWND now = TargetWindowAt(screen);
    if (now != current_) {
        Leave();
        current_ = now;
        effect_ = DROPEFFECT_NONE;
        if (IDropTarget* t = Current()) {
            DWORD effect = ok_;
            // A target may answer more than the source allows: with copy allowed (1), an answer of
            // copy and move (3) is masked to 1.
            if (t->DragEnter(data_, keyState, AsPointL(screen), &effect) == S_OK) effect_ = effect & ok_;
        }
    } else if (IDropTarget* t = Current()) {
        DWORD effect = ok_;
        effect_ = t->DragOver(keyState, AsPointL(screen), &effect) == S_OK ? (effect & ok_) : DROPEFFECT_NONE;
    }
    return effect_;
}

IDropTarget* DropTargetWalk::Current() {
    if (!current_) return nullptr;
    IDropTarget* t = IsWindow(current_) ? RegisteredTarget(current_) : nullptr;
    if (!t) current_ = nullptr;
    return t;
}

void DropTargetWalk::Leave() {
    if (IDropTarget* t = Current()) t->DragLeave();
    current_ = nullptr;
}

DWORD DropTargetWalk::Drop(POINT screen, DWORD keyState) {
    IDropTarget* t = Current();
    if (!t || effect_ == DROPEFFECT_NONE) {
        Leave();
        effect_ = DROPEFFECT_NONE;
        return effect_;
    }
    DWORD effect = effect_;
    if (t->Drop(data_, keyState, AsPointL(screen), &effect) != S_OK) effect = DROPEFFECT_NONE;
    effect_ = effect & ok_;
    // Drop itself ends the visit, so the window is forgotten without a DragLeave.
    current_ = nullptr;
    return effect_;
}

}  // namespace platform::ui::detail

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    if (!target) return E_INVALIDARG;
    auto& r = Targets();
    std::lock_guard lock(r.mutex);
    // Handles are never reused: a stale registration of a destroyed window is simply dropped here.
    for (auto it = r.targets.begin(); it != r.targets.end();)
        it = IsWindow(it->first) ? std::next(it) : r.targets.erase(it);
    return r.targets.emplace(hwnd, target).second ? S_OK : DRAGDROP_E_ALREADYREGISTERED;
}

HRESULT RevokeDragDrop(HWND hwnd) {
    auto& r = Targets();
    std::lock_guard lock(r.mutex);
    return r.targets.erase(hwnd) ? S_OK : DRAGDROP_E_NOTREGISTERED;
}
