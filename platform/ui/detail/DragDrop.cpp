// The DoDragDrop loop: a hidden tracker window holds the mouse capture while the loop takes the mouse and
// key messages itself and tells the registered target under the pointer (DropTargets.cpp).
#include "platform/ui/OleDragDrop.h"
#include "platform/ui/detail/DropTargets.h"
#include "platform/ui/detail/Internal.h"

namespace {

using platform::ui::detail::DropTargetWalk;
using platform::ui::detail::ModifierKeys;

constexpr char kTrackerClass[] = "VistrelleDragTracker";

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
        : source_(source), walk_(data, okEffects) {}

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

    // The target under the pointer is entered, dragged over or left.
    void Retarget() {
        targetPoint_ = point_;
        const DWORD effect = walk_.MoveTo(point_, KeyState());
        if (source_->GiveFeedback(effect) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorA(nullptr, effect ? IDC_ARROW : IDC_NO));
    }

    void Leave() { walk_.Leave(); }

    HRESULT Drop() {
        // A button released away from the last move drops on what lies under the release point.
        if (point_.x != targetPoint_.x || point_.y != targetPoint_.y) Retarget();
        effect_ = walk_.Drop(point_, KeyState());
        return DRAGDROP_S_DROP;
    }

    IDropSource* source_;
    DropTargetWalk walk_;
    HWND tracker_ = nullptr;
    POINT point_{};
    POINT targetPoint_{};  // where the target was last told of the pointer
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

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
    if (!source) return E_INVALIDARG;
    DragLoop loop(data, source, okEffects);
    return loop.Run(effect);
}
