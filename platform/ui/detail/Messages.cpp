// Queues: posting, sending within and across threads, retrieval with filters, dispatch, quit and timers.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/Errors.h"
#include "platform/base/Sync.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/detail/State.h"

namespace platform::ui::detail {
namespace {

constexpr std::uint64_t kHungAfterMs = 5000;

bool InRange(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

bool MatchesWindowLocked(HWND target, HWND filter) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
    for (Window* w = FindLocked(target); w; w = w->parent ? FindLocked(w->parent) : nullptr)
        if (w->handle == filter) return true;
    return false;
}

bool IsHungLocked(const ThreadQueue& q) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    // A pump stamped ahead of the clock (a clock replaced by one that reads earlier) is no sign of a hang.
    const std::uint64_t now = NowMs();
    return !q.waitingForMessages && now > q.lastPumpMs && now - q.lastPumpMs > kHungAfterMs;
}

bool IsInputMessage(const QueuedMessage& m) {
    return m.input;
}

// A mouse message of the input queue carries its client point as of when it is taken: the window may have
// moved since the pointer's screen point (`pt`) was queued. The wheel carries a screen point.
MSG AsTakenLocked(const QueuedMessage& m, HWND target) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    MSG msg = m.msg;
    msg.hwnd = target;
    if (!m.input || msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || msg.message == WM_MOUSEWHEEL)
        return msg;
    if (const Window* w = FindLocked(msg.hwnd)) {
        const POINT o = ScreenOriginLocked(w);
        msg.lParam = MAKELPARAM(static_cast<WORD>(msg.pt.x - o.x), static_cast<WORD>(msg.pt.y - o.y));
    }
    return msg;
}

// Input that arrived while a press was queued is routed when it is taken, once no press before it is left:
// mouse input to the window of this thread that holds the capture by then, keys to the one that holds the
// focus (else the active one); where it arrived when this thread has no such window.
HWND InputTargetLocked(const ThreadQueue& self, const QueuedMessage& m, bool pressAhead)
    VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    if (pressAhead || !(m.followsCapture || m.followsFocus)) return m.msg.hwnd;
    const auto& s = S();
    const Window* now = FindLocked(m.followsCapture ? s.capture : s.focus ? s.focus : s.active);
    return now && now->queue.get() == &self ? now->handle : m.msg.hwnd;
}

// Window procedures running on this thread (dispatched or sent), and how many payloads the thread took
// inside one of them (a hint to skip the lock: only the thread itself takes payloads).
thread_local int tProcedureDepth = 0;
thread_local int tNestedRetrieved = 0;

// Payloads taken by procedures deeper than `depth` that have returned without dispatching them: dropped.
void TakeDroppedDeeperLocked(ThreadQueue& self, int depth, std::vector<OwnedPayload>& freed)
    VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    std::erase_if(self.retrieved, [&](RetrievedPayload& r) {
        if (r.depth <= depth) return false;
        freed.push_back(std::move(r.payload));
        return true;
    });
    tNestedRetrieved = static_cast<int>(std::count_if(self.retrieved.begin(), self.retrieved.end(),
                                                      [](const auto& r) { return r.depth > 0; }));
}

// Calls a window procedure one level deeper. Called without the lock.
LRESULT CallProcedure(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    struct Level {
        Level() { ++tProcedureDepth; }
        ~Level() {
            --tProcedureDepth;
            if (tNestedRetrieved == 0) return;
            std::vector<OwnedPayload> freed;  // freed after the lock is released
            std::lock_guard lock(S().mutex);
            TakeDroppedDeeperLocked(*CurrentQueueLocked(), tProcedureDepth, freed);
        }
    } level;
    return proc(hwnd, message, wParam, lParam);
}

// A retrieval wrote a message into `buffer`: what that buffer held before can no longer be dispatched from
// it, so its payload is dropped; the new message's payload (if any) is kept until it is dispatched.
void KeepPayloadLocked(ThreadQueue& self, const MSG* buffer, OwnedPayload taken,
                       std::vector<OwnedPayload>& freed) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    std::erase_if(self.retrieved, [&](RetrievedPayload& r) {
        if (r.buffer != buffer) return false;
        freed.push_back(std::move(r.payload));
        return true;
    });
    if (!taken) return;
    self.retrieved.push_back(RetrievedPayload{*buffer, std::move(taken), buffer, tProcedureDepth});
    if (tProcedureDepth > 0) ++tNestedRetrieved;
}

// Handles one message sent from another thread, on the receiving thread.
// The caller holds the layer lock; it is released while the procedure runs.
void HandleSent(const std::shared_ptr<SentMessage>& sent, ThreadQueue& self) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    Window* w = FindLocked(sent->hwnd);
    if (!w || sent->abandoned) {
        sent->done = sent->failed = !w;
        if (sent->sender) sent->sender->Wake();
        return;
    }
    WNDPROC proc = w->proc;
    sent->started = true;
    self.handling.push_back(sent);
    S().mutex.unlock();
    const LRESULT result = CallProcedure(proc, sent->hwnd, sent->message, sent->wParam, sent->lParam);
    S().mutex.lock();
    self.handling.pop_back();
    if (!sent->done) {
        sent->result = result;
        sent->done = true;
    }
    if (sent->sender) sent->sender->Wake();
}

// Runs every send waiting for this thread. Returns whether any ran.
bool DrainSent(ThreadQueue& self) VISTRELLE_REQUIRES(S().mutex) {
    bool any = false;
    while (!self.incoming.empty()) {
        auto sent = std::move(self.incoming.front());
        self.incoming.pop_front();
        HandleSent(sent, self);
        any = true;
    }
    return any;
}

HWND PaintCandidateLocked(const ThreadQueue& self, HWND filter, const std::vector<HWND>& list)
    VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    for (HWND h : list) {
        Window* w = FindLocked(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (w->queue.get() == &self && !w->update.IsEmpty() && MatchesWindowLocked(h, filter)) return h;
        if (HWND c = PaintCandidateLocked(self, filter, w->children)) return c;
    }
    return nullptr;
}

enum class Found { None, Message, Quit };

struct Request {
    HWND filter;
    UINT min, max;
    UINT flags;
};

// Finds the next message for the request; a posted payload taken off the queue with it goes to `taken`.
Found FindMessageLocked(ThreadQueue& self, const Request& r, MSG* out, OwnedPayload& taken)
    VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    const bool remove = r.flags & PM_REMOVE;
    UINT kinds = r.flags >> 16;
    if (kinds == 0) kinds = QS_ALLINPUT;
    const std::uint64_t now = NowMs();

    // Posted messages, then input, each in arrival order.
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantInput = pass == 1;
        if (!wantInput && !(kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE))) continue;
        if (wantInput && !(kinds & QS_INPUT)) continue;
        bool pressAhead = false;
        for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
            if (IsInputMessage(*it) != wantInput) continue;
            const HWND target = wantInput ? InputTargetLocked(self, *it, pressAhead) : it->msg.hwnd;
            pressAhead = pressAhead || (wantInput && IsButtonPress(it->msg.message));
            if (!InRange(it->msg.message, r.min, r.max) || !MatchesWindowLocked(target, r.filter)) continue;
            *out = AsTakenLocked(*it, target);
            if (remove) {
                if (it->payload) {
                    if (it->msg.hwnd) {
                        taken = std::move(it->payload);
                    } else {
                        it->payload.release();  // thread messages belong to the loop that takes them
                    }
                }
                self.posted.erase(it);
            }
            return Found::Message;
        }
    }
    if (self.quitPosted && InRange(WM_QUIT, r.min, r.max)) {
        *out =
            MSG{nullptr, WM_QUIT, static_cast<WPARAM>(self.quitCode), 0, static_cast<DWORD>(now), S().cursor};
        if (remove) self.quitPosted = false;
        return Found::Quit;
    }
    if ((kinds & QS_PAINT) && InRange(WM_PAINT, r.min, r.max)) {
        if (HWND h = PaintCandidateLocked(self, r.filter, S().topLevels)) {
            *out = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(now), S().cursor};
            return Found::Message;
        }
    }
    if ((kinds & QS_TIMER) && InRange(WM_TIMER, r.min, r.max)) {
        Timer* best = nullptr;
        for (auto& t : self.timers)
            if (t.due <= now && MatchesWindowLocked(t.hwnd, r.filter) && (!best || t.due < best->due))
                best = &t;
        if (best) {
            *out = MSG{
                best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                S().cursor};
            if (remove) best->due = now + best->elapse;
            return Found::Message;
        }
    }
    return Found::None;
}

// Waits until something may have arrived: a post, a send, a wake, or the earliest timer.
// The caller holds the layer lock; it is released while waiting.
void WaitForWork(ThreadQueue& self) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    std::optional<std::uint64_t> due;
    for (const auto& t : self.timers)
        due = due ? std::min(*due, t.due) : t.due;
    self.waitingForMessages = true;
    if (self.waitHook) {
        std::optional<std::uint64_t> limit;
        if (due && !platform::GetClock()->IsManual()) {
            const std::uint64_t now = NowMs();
            limit = *due > now ? *due - now : 0;
        }
        auto hook = self.waitHook;
        S().mutex.unlock();
        hook(limit);
        S().mutex.lock();
    } else if (due && !platform::GetClock()->IsManual()) {
        const std::uint64_t now = NowMs();
        const auto wait = std::chrono::milliseconds(*due > now ? *due - now : 0);
        S().mutex.WaitFor(self.cv, wait);
    } else {
        S().mutex.Wait(self.cv);
    }
    self.waitingForMessages = false;
}

// GetMessage and PeekMessage. Returns None only when not waiting.
Found Retrieve(MSG* out, const Request& r, bool wait) {
    std::vector<OwnedPayload> freed;  // freed after the lock is released
    std::unique_lock lock(S().mutex);
    auto self = CurrentQueueLocked();
    for (;;) {
        self->lastPumpMs = NowMs();
        DrainSent(*self);
        OwnedPayload taken = NoPayload();
        const Found found = FindMessageLocked(*self, r, out, taken);
        if (found != Found::None) {
            KeepPayloadLocked(*self, out, std::move(taken), freed);
            self->lastMessage = *out;
            lock.unlock();
            return found;
        }
        if (!wait) return Found::None;
        WaitForWork(*self);
    }
}

BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, OwnedPayload payload) {
    std::unique_lock lock(S().mutex);
    std::shared_ptr<ThreadQueue> queue;
    if (!hwnd) {
        queue = CurrentQueueLocked();
    } else {
        Window* w = FindLocked(hwnd);
        if (!w || !w->queue->alive) {
            lock.unlock();
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;  // the payload is freed here: nobody can receive it
        }
        queue = w->queue;
    }
    queue->posted.push_back(
        QueuedMessage{MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(NowMs()), S().cursor},
                      std::move(payload), false});
    queue->Wake();
    return TRUE;
}

BOOL PostToThread(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, OwnedPayload payload) {
    std::unique_lock lock(S().mutex);
    auto it = S().queues.find(threadId);
    if (it == S().queues.end() || !it->second->alive) {
        lock.unlock();
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    it->second->posted.push_back(
        QueuedMessage{MSG{nullptr, message, wParam, lParam, static_cast<DWORD>(NowMs()), S().cursor},
                      std::move(payload), false});
    it->second->Wake();
    return TRUE;
}

// SendMessage family. Returns FALSE (with the last error) when the message could not be handled.
BOOL Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, LRESULT* result,
          bool notify) {
    std::unique_lock lock(S().mutex);
    auto self = CurrentQueueLocked();
    Window* w = FindLocked(hwnd);
    if (!w) {
        lock.unlock();
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->queue == self) {
        WNDPROC proc = w->proc;
        lock.unlock();
        const LRESULT r = CallProcedure(proc, hwnd, message, wParam, lParam);
        if (result) *result = r;
        return TRUE;
    }
    auto target = w->queue;
    if (!target->alive || ((flags & SMTO_ABORTIFHUNG) && IsHungLocked(*target))) {
        lock.unlock();
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->notify = notify;
    if (!notify) sent->sender = self;
    target->incoming.push_back(sent);
    target->Wake();
    if (notify) return TRUE;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        if (sent->done) {
            if (sent->failed) {
                lock.unlock();
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            if (result) *result = sent->result;
            return TRUE;
        }
        // While waiting, messages sent to this thread are handled, so two threads sending to each other
        // cannot deadlock (unless the caller asked to block).
        if (!(flags & SMTO_BLOCK) && DrainSent(*self)) continue;
        if (timeout == INFINITE) {
            S().mutex.Wait(self->cv);
            continue;
        }
        if (S().mutex.WaitUntil(self->cv, deadline) == std::cv_status::timeout && !sent->done) {
            if ((flags & SMTO_NOTIMEOUTIFNOTHUNG) && !IsHungLocked(*target)) continue;
            // Abandoned: a send that has not started is withdrawn, so its arguments (often on the
            // sender's stack) are never read after the sender moved on.
            sent->abandoned = true;
            sent->sender = nullptr;
            if (!sent->started) std::erase(target->incoming, sent);
            lock.unlock();
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
}

}  // namespace
}  // namespace platform::ui::detail

using namespace platform::ui;
using namespace platform::ui::detail;

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> all;
        {
            std::lock_guard lock(S().mutex);
            all = S().topLevels;
        }
        for (HWND h : all)
            Post(h, message, wParam, lParam, NoPayload());
        return TRUE;
    }
    return Post(hwnd, message, wParam, lParam, NoPayload());
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostToThread(threadId, message, wParam, lParam, NoPayload());
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    Send(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result, false);
    return result;
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
    LRESULT r = 0;
    const BOOL ok = Send(hwnd, message, wParam, lParam, flags, timeout, &r, false);
    if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
    return ok ? 1 : 0;
}

BOOL SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, nullptr, true);
}

BOOL InSendMessage() {
    std::lock_guard lock(S().mutex);
    return !CurrentQueueLocked()->handling.empty();
}

BOOL ReplyMessage(LRESULT result) {
    std::lock_guard lock(S().mutex);
    auto self = CurrentQueueLocked();
    if (self->handling.empty()) return FALSE;
    auto& sent = self->handling.back();
    if (sent->done) return FALSE;
    sent->result = result;
    sent->done = true;
    if (sent->sender) sent->sender->Wake();
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    const Found found = Retrieve(msg, Request{hwnd, filterMin, filterMax, PM_REMOVE}, true);
    // A WM_QUIT that was posted like any other message (PostThreadMessage, PostMessage) ends the loop too.
    return found == Found::Quit || msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    return Retrieve(msg, Request{hwnd, filterMin, filterMax, removeFlags}, false) != Found::None;
}

BOOL WaitMessage() {
    MSG msg;
    Retrieve(&msg, Request{nullptr, 0, 0, PM_NOREMOVE}, true);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // The display sent the key's character itself.
    if (msg->lParam & platform::ui::headless::kKeyCharSent) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    char ch = 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (vk >= 'A' && vk <= 'Z' && GetKeyState(VK_CONTROL) < 0) {
        ch = static_cast<char>(vk - 'A' + 1);  // Ctrl+letter: the control character
    } else if (vk >= 'A' && vk <= 'Z') {
        ch = static_cast<char>(shift ? vk : vk - 'A' + 'a');
    } else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) {
        ch = static_cast<char>(vk);
    } else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB) {
        ch = static_cast<char>(vk);
    }
    if (!ch) return FALSE;
    PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch),
                 msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    OwnedPayload payload = NoPayload();
    WNDPROC proc = nullptr;
    TIMERPROC timerProc = nullptr;
    DWORD now = 0;
    {
        std::lock_guard lock(S().mutex);
        now = static_cast<DWORD>(NowMs());
        auto self = CurrentQueueLocked();
        for (auto it = self->retrieved.begin(); it != self->retrieved.end(); ++it) {
            const MSG& m = it->msg;
            if (m.hwnd == msg->hwnd && m.message == msg->message && m.wParam == msg->wParam &&
                m.lParam == msg->lParam) {
                payload = std::move(it->payload);
                if (it->depth > 0) --tNestedRetrieved;
                self->retrieved.erase(it);
                break;
            }
        }
        if (msg->message == WM_TIMER && msg->lParam) {
            // Only a procedure registered with SetTimer is called, never an address read from the message.
            for (const auto& t : self->timers)
                if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    timerProc = t.proc;
        }
        if (!timerProc && msg->hwnd) {
            Window* w = FindLocked(msg->hwnd);
            if (w && w->queue == self) proc = w->proc;
        }
    }
    if (timerProc) {
        timerProc(msg->hwnd, WM_TIMER, msg->wParam, now);
        return 0;
    }
    if (!proc) {
        if (msg->hwnd) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;  // an undeliverable payload is freed on return
    }
    payload.release();  // the receiver owns it from here
    return CallProcedure(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    std::lock_guard lock(S().mutex);
    auto self = CurrentQueueLocked();
    self->quitPosted = true;
    self->quitCode = exitCode;
    self->Wake();
}

DWORD GetQueueStatus(UINT flags) {
    std::lock_guard lock(S().mutex);
    auto self = CurrentQueueLocked();
    DWORD kinds = 0;
    for (const auto& m : self->posted)
        kinds |= m.input ? QS_INPUT : QS_POSTMESSAGE;
    if (!self->incoming.empty()) kinds |= QS_SENDMESSAGE;
    if (PaintCandidateLocked(*self, nullptr, S().topLevels)) kinds |= QS_PAINT;
    const auto now = NowMs();
    for (const auto& t : self->timers)
        if (t.due <= now) kinds |= QS_TIMER;
    kinds &= flags;
    return (kinds << 16) | kinds;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (count > 0) {
            const DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (r != WAIT_TIMEOUT) return r;
        }
        {
            std::unique_lock lock(S().mutex);
            auto self = CurrentQueueLocked();
            self->lastPumpMs = NowMs();
            DrainSent(*self);
        }
        if (HIWORD(GetQueueStatus(wakeMask))) return WAIT_OBJECT_0 + count;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (milliseconds != INFINITE && waited >= std::chrono::milliseconds(milliseconds))
            return WAIT_TIMEOUT;
        // Kernel objects have no way to wake a message queue, so both are looked at in short slices.
        std::unique_lock lock(S().mutex);
        auto self = CurrentQueueLocked();
        S().mutex.WaitFor(self->cv, std::chrono::milliseconds(2));
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::lock_guard lock(S().mutex);
    auto self = CurrentQueueLocked();
    if (hwnd) {
        Window* w = FindLocked(hwnd);
        if (!w || w->queue != self) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        // Thread timers get a fresh id unless an existing thread timer is named.
        const bool exists = std::any_of(self->timers.begin(), self->timers.end(),
                                        [&](const Timer& t) { return !t.hwnd && t.id == id; });
        if (!exists) id = S().nextThreadTimerId++;
    }
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::erase_if(self->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    self->timers.push_back(Timer{hwnd, id, elapse, proc, NowMs() + elapse});
    self->Wake();
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(S().mutex);
    auto self = CurrentQueueLocked();
    const auto removed =
        std::erase_if(self->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return removed ? TRUE : FALSE;
}

DWORD GetMessagePos() {
    std::lock_guard lock(S().mutex);
    const POINT p = CurrentQueueLocked()->lastMessage.pt;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

LONG GetMessageTime() {
    std::lock_guard lock(S().mutex);
    return static_cast<LONG>(CurrentQueueLocked()->lastMessage.time);
}

namespace platform::ui {

BOOL PostMessageOwning(HWND hwnd, UINT message, WPARAM wParam, void* object, PayloadDeleter deleter) {
    return Post(hwnd, message, wParam, reinterpret_cast<LPARAM>(object), OwnedPayload(object, deleter));
}

BOOL PostThreadMessageOwning(DWORD threadId, UINT message, WPARAM wParam, void* object,
                             PayloadDeleter deleter) {
    return PostToThread(threadId, message, wParam, reinterpret_cast<LPARAM>(object),
                        OwnedPayload(object, deleter));
}

size_t PendingMessageCount() {
    std::lock_guard lock(S().mutex);
    auto self = CurrentQueueLocked();
    return self->posted.size() + self->incoming.size() + (self->quitPosted ? 1 : 0);
}

}  // namespace platform::ui
