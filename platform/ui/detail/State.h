// Internal state of the window layer: the window tree, the per-thread queues and the global input state.
// Everything here is guarded by the one layer lock (State::mutex); window procedures are never called with
// it held. Functions named ...Locked expect the caller to hold it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/WinUser.h"
#include "platform/ui/detail/LayerMutex.h"
#include "platform/ui/detail/Region.h"

namespace platform::ui::detail {

// A heap object carried by a posted message, freed by its deleter unless the receiver takes it.
using OwnedPayload = std::unique_ptr<void, void (*)(void*)>;
inline OwnedPayload NoPayload() {
    return OwnedPayload(nullptr, [](void*) {});
}

struct QueuedMessage {
    MSG msg;
    OwnedPayload payload;
    bool input = false;  // came from the mouse or keyboard (PM_QS_INPUT)
    // Mouse input that arrived while a press was still queued: routed when it is taken, to the window that
    // holds the capture then (if any), not to the one it arrived over.
    bool followsCapture = false;
    // A key that arrived while a press was still queued: routed when it is taken, to the window that holds
    // the focus then (a click on a box and the typing after it reach the box the click focused).
    bool followsFocus = false;
};

inline bool IsButtonPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

// The payload of a message taken off the queue, kept until the message is dispatched or dropped. It is
// dropped when the MSG it was taken into is overwritten by a later retrieval, or when the window procedure
// that took it (at `depth` procedures deep) returns.
struct RetrievedPayload {
    MSG msg;
    OwnedPayload payload;
    const MSG* buffer;
    int depth;
};

struct ThreadQueue;

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool started = false;
    bool done = false;
    bool failed = false;     // the receiver went away before answering
    bool abandoned = false;  // the sender stopped waiting (time-out)
    bool notify = false;     // SendNotifyMessage: nobody waits for the answer
    std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    std::uint64_t due;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::condition_variable cv;
    std::deque<QueuedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<std::shared_ptr<SentMessage>> handling;  // sends being handled, innermost last
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    bool alive = true;
    std::uint64_t lastPumpMs = 0;
    bool waitingForMessages = false;  // blocked in GetMessage or WaitMessage: responsive, not hung
    // Payloads of messages taken off the queue but not yet dispatched (see DispatchMessage).
    std::vector<RetrievedPayload> retrieved;
    MSG lastMessage{};
    std::function<void()> wakeHook;  // a backend's way to break its own wait (called with the lock held)
    // A backend that runs its own event loop on this thread waits there instead of on `cv` (called without
    // the lock; the argument is the longest wait in milliseconds, none for no limit).
    std::function<void(std::optional<std::uint64_t>)> waitHook;

    void Wake() {
        cv.notify_all();
        if (wakeHook) wakeHook();
    }
};

struct WindowClass {
    std::string name;
    WNDCLASSEXA wc{};
};

// The pixels of a top-level window: 32-bit B,G,R,X, top-down, stride = width * 4.
struct BackingStore {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;       // child windows only
    HWND owner = nullptr;        // top-level windows only
    std::vector<HWND> children;  // z-order, topmost first
    RECT rect{};                 // in the parent's client coordinates; screen coordinates for top-levels
    RECT normalRect{};           // placement to restore after minimise or maximise
    std::string text;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;  // cbWndExtra bytes
    HMENU menu = nullptr;
    Region update;  // client coordinates
    bool erasePending = false;
    std::optional<Region> windowRegion;  // window coordinates
    BYTE alpha = 255;
    COLORREF colorKey = 0;
    DWORD layeredFlags = 0;
    bool destroying = false;
    void* framework = nullptr;              // the framework object (CWnd) bound to the window
    std::shared_ptr<BackingStore> backing;  // top-level windows only

    bool IsChild() const { return (style & (WS_CHILD | WS_POPUP)) == WS_CHILD; }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

struct State {
    LayerMutex mutex;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevels;                                  // z-order, topmost first
    std::map<std::string, std::shared_ptr<WindowClass>> classes;  // lower-case names
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::uintptr_t nextHandle = 0x10010;
    UINT_PTR nextThreadTimerId = 1;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND mouseTracked = nullptr;
    HWND underMouse = nullptr;
    POINT cursor{};
    struct Click {
        HWND hwnd = nullptr;
        UINT message = 0;
        std::uint64_t time = 0;
        bool serverTime = false;  // time is the display server's (32-bit, wrapping), not NowMs()
        POINT at{};
    } lastClick;  // for turning a second press into a double click
    HCURSOR cursorHandle = nullptr;
    int cursorShowCount = 0;
    BYTE keys[256] = {};
    int screenWidth = 1920;
    int screenHeight = 1080;
};

State& S();
// The product clock's time (platform/base/Clock.h), read under the layer lock so a message's time and the
// timers it is compared with agree.
std::uint64_t NowMs() VISTRELLE_REQUIRES(S().mutex);

// Every ...Locked function starts with this: its caller must hold the layer lock (checked in Debug builds).
inline void AssertLayerLocked(const char* caller = __builtin_FUNCTION())
    VISTRELLE_ASSERT_CAPABILITY(S().mutex) {
    S().mutex.AssertHeld(caller);
}

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueueLocked() VISTRELLE_REQUIRES(S().mutex);
DWORD CurrentThreadId();

Window* FindLocked(HWND hwnd) VISTRELLE_REQUIRES(S().mutex);
bool IsVisibleLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex);  // this and every ancestor visible
Window* RootLocked(Window* w) VISTRELLE_REQUIRES(S().mutex);
POINT OriginInRootLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex);
POINT ScreenOriginLocked(const Window* w)
    VISTRELLE_REQUIRES(S().mutex);  // client origin in screen coordinates
// The part of the root's backing store that the window may paint: its rectangle within its ancestors,
// without the siblings above it and its own visible children.
Region VisibleRegionLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex);

// Removes every queued message for the window (their payloads are handed back for freeing outside the lock).
void PurgeWindowMessagesLocked(Window* w, std::vector<OwnedPayload>& freed) VISTRELLE_REQUIRES(S().mutex);
// Wakes every queue (time moved, or a state every waiter must re-check changed).
void WakeAllLocked() VISTRELLE_REQUIRES(S().mutex);

// Hooks the backend of the screen installs (the headless backend leaves them empty). They may be called with
// the layer lock held (and `presented` from any thread drawing on a window DC): they must only take note and
// wake the backend's thread.
struct BackendHooks {
    std::function<void(HWND)> topLevelChanged;         // shown, hidden, moved, resized or destroyed
    std::function<void(HWND, const RECT&)> presented;  // pixels of a top-level were drawn (root coordinates)
    std::function<void(HCURSOR)> cursorChanged;        // SetCursor chose another shape
};
BackendHooks& Hooks();

// Invalidates part of a window (client coordinates) and, when asked, its descendants.
void InvalidateLocked(Window* w, const Region& area, bool erase, bool children) VISTRELLE_REQUIRES(S().mutex);
// After a window moved, hid or resized: its old area in the parent is repainted.
void ExposeInParentLocked(Window* w, const RECT& oldRectInParent) VISTRELLE_REQUIRES(S().mutex);

// Mouse tracking that depends on the tree; called after input moved the pointer or windows changed.
void RefreshMouseLeaveLocked() VISTRELLE_REQUIRES(S().mutex);

// Called by the framework when a window it owns is gone (set by the framework layer).
using WindowGoneHook = void (*)(HWND);
void SetWindowGoneHook(WindowGoneHook hook);
WindowGoneHook GetWindowGoneHook();
// Called on the creating thread before the first message reaches a new window (framework subclassing).
using CreationHook = void (*)(HWND);
void SetCreationHook(CreationHook hook);
CreationHook TakeCreationHook();

}  // namespace platform::ui::detail
