// Drop-target registration and the DoDragDrop loop: a hidden tracker window holds the mouse capture while
// the loop takes the mouse and key messages itself and tells the registered target under the pointer.
#include <map>
#include <mutex>

#include "platform/ui/OleDragDrop.h"
#include "platform/ui/detail/Internal.h"

namespace {

constexpr char kTrackerClass[] = "VistrelleDragTracker";

struct Registry {
    std::mutex mutex;
    std::map<HWND, IDropTarget*> targets;
};

Registry& Targets() {
    static Registry registry;
    return registry;
}

IDropTarget* RegisteredTarget(HWND hwnd) {
    auto& r = Targets();
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(hwnd);
    return it == r.targets.end() ? nullptr : it->second;
}

// The registered window under the point, or its nearest registered ancestor.
HWND TargetWindowAt(POINT screen) {
    for (HWND h = WindowFromPoint(screen); h; h = GetParent(h))
        if (RegisteredTarget(h)) return h;
    return nullptr;
}

DWORD ModifierKeys() {
    DWORD keys = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000) keys |= MK_ALT;
    return keys;
}

// The buttons still held after a mouse message.
DWORD ButtonsAfter(const MSG& msg, DWORD before) {
    switch (msg.message) {
        case WM_LBUTTONUP:
            return before & ~static_cast<DWORD>(MK_LBUTTON);
        case WM_RBUTTONUP:
            return before & ~static_cast<DWORD>(MK_RBUTTON);
        case WM_MBUTTONUP:
            return before & ~static_cast<DWORD>(MK_MBUTTON);
        case WM_LBUTTONDOWN:
            return before | MK_LBUTTON;
        case WM_RBUTTONDOWN:
            return before | MK_RBUTTON;
        case WM_MBUTTONDOWN:
            return before | MK_MBUTTON;
        default:
            return static_cast<DWORD>(msg.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    }
}

class DragLoop {
  public:
    DragLoop(IDataObject* data, IDropSource* source, DWORD okEffects)
        : data_(data), source_(source), ok_(okEffects) {}

    HRESULT Run(DWORD* effect) {
        platform::ui::detail::RegisterLayerClass(kTrackerClass, DefWindowProcA);
        tracker_ = CreateWindowExA(WS_EX_TOOLWINDOW, kTrackerClass, "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, nullptr, nullptr);
        SetCapture(tracker_);
        SetTimer(tracker_, kRestTimer, kRestInterval, nullptr);
        buttons_ = MK_LBUTTON;
        // Where the drag started: the pointer of the last message taken (later input may be queued already).
        const DWORD start = GetMessagePos();
        point_ = POINT{static_cast<short>(LOWORD(start)), static_cast<short>(HIWORD(start))};
        Retarget();
        HRESULT result = S_OK;
        while (result == S_OK)
            result = Step();
        if (result == DRAGDROP_S_DROP) {
            result = Drop();
        } else {
            Leave();
            effect_ = DROPEFFECT_NONE;
        }
        if (GetCapture() == tracker_) ReleaseCapture();
        KillTimer(tracker_, kRestTimer);
        DestroyWindow(tracker_);
        if (effect) *effect = effect_;
        return result;
    }

  private:
    static constexpr UINT_PTR kRestTimer = 1;
    static constexpr UINT kRestInterval = 50;

    HRESULT Step() {
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return DRAGDROP_S_CANCEL;
        }
        bool escape = false;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            buttons_ = ButtonsAfter(msg, buttons_);
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, &p);
            point_ = p;
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
                   msg.message == WM_SYSKEYUP) {
            escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
        } else if (msg.message == WM_TIMER && msg.hwnd == tracker_ && msg.wParam == kRestTimer) {
            // A pointer resting over a target is dragged over again, so the target can scroll under it.
            const HRESULT go = source_->QueryContinueDrag(FALSE, KeyState());
            if (go != S_OK) return go;
            Retarget();
            return GetCapture() == tracker_ ? S_OK : DRAGDROP_S_CANCEL;
        } else {
            DispatchMessageA(&msg);
            return GetCapture() == tracker_ ? S_OK : DRAGDROP_S_CANCEL;
        }
        const HRESULT go = source_->QueryContinueDrag(escape, KeyState());
        if (go != S_OK) return go;
        if (msg.message == WM_MOUSEMOVE) Retarget();
        return GetCapture() == tracker_ ? S_OK : DRAGDROP_S_CANCEL;
    }

    DWORD KeyState() const { return buttons_ | ModifierKeys(); }
    POINTL Where() const { return POINTL{point_.x, point_.y}; }

    // The target under the pointer is entered, dragged over or left.
    void Retarget() {
        const HWND now = TargetWindowAt(point_);
        if (now != current_) {
            Leave();
            current_ = now;
            effect_ = DROPEFFECT_NONE;
            if (IDropTarget* t = Current()) {
                DWORD effect = ok_;
                if (t->DragEnter(data_, KeyState(), Where(), &effect) == S_OK) effect_ = effect & ok_;
            }
        } else if (IDropTarget* t = Current()) {
            DWORD effect = ok_;
            effect_ = t->DragOver(KeyState(), Where(), &effect) == S_OK ? (effect & ok_) : DROPEFFECT_NONE;
        }
        if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorA(nullptr, effect_ ? IDC_ARROW : IDC_NO));
    }

    // The current target while its window is still registered; one revoked meanwhile is forgotten uncalled.
    IDropTarget* Current() {
        if (!current_) return nullptr;
        IDropTarget* t = IsWindow(current_) ? RegisteredTarget(current_) : nullptr;
        if (!t) current_ = nullptr;
        return t;
    }

    void Leave() {
        if (IDropTarget* t = Current()) t->DragLeave();
        current_ = nullptr;
    }

    HRESULT Drop() {
        IDropTarget* t = Current();
        if (!t || effect_ == DROPEFFECT_NONE) {
            Leave();
            effect_ = DROPEFFECT_NONE;
            return DRAGDROP_S_DROP;
        }
        DWORD effect = effect_;
        if (t->Drop(data_, KeyState(), Where(), &effect) != S_OK) effect = DROPEFFECT_NONE;
        effect_ = effect & ok_;
        current_ = nullptr;
        return DRAGDROP_S_DROP;
    }

    IDataObject* data_;
    IDropSource* source_;
    DWORD ok_;
    HWND tracker_ = nullptr;
    HWND current_ = nullptr;
    POINT point_{};
    DWORD buttons_ = 0;
    DWORD effect_ = DROPEFFECT_NONE;
};

}  // namespace

HRESULT CDefaultDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT CDefaultDropSource::GiveFeedback(DWORD) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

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

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
    if (!source) return E_INVALIDARG;
    DragLoop loop(data, source, okEffects);
    return loop.Run(effect);
}
