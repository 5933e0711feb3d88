/*
 * Keeps the shared window tree and the message queue of each thread, and answers the geometry
 * questions that painting asks of the tree. A thread's queue is made on first use, registered in
 * the shared state and also held by a thread-local holder, whose destructor takes the thread's
 * windows out of the tree when the thread ends. Windows name their parents, children and owners by
 * handle, so a walk through the tree goes through FindLocked with the layer lock held. Payload
 * deleters and the window-gone hook are left until that lock is released.
 */
#include "platform/ui/detail/State.h"

#include "platform/base/Clock.h"
#include "platform/base/Sync.h"

namespace platform::ui::detail {
namespace {

// Ends the thread's queue when the thread ends: pending sends to it fail, posted payloads are freed and its
// remaining windows leave the tree (their procedures are not called any more).
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder();
};
thread_local QueueHolder tQueue;

thread_local CreationHook tCreationHook = nullptr;
WindowGoneHook gWindowGoneHook = nullptr;

// `parent` must be null or name a window still in the map, since the lookup result is used
// directly. The field itself stays set, so the thread-end code can still find the parent to
// repaint.
void UnlinkWindowLocked(Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    auto& s = S();
    auto& list = w->parent ? FindLocked(w->parent)->children : s.topLevels;
    std::erase(list, w->handle);
}

QueueHolder::~QueueHolder() {
    if (!queue) return;
    // Declared outside the locked block, so the payload deleters run when the destructor finishes,
    // without the layer lock.
    std::vector<OwnedPayload> freed;
    std::vector<HWND> gone;
    std::vector<HWND> toldBackend;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        queue->alive = false;
        s.queues.erase(queue->threadId);
        // Both flags are set under the lock before the wake, so a sender that wakes finds its send
        // already failed.
        for (auto& sent : queue->incoming) {
            sent->done = sent->failed = true;
            if (sent->sender) sent->sender->Wake();
        }
        queue->incoming.clear();
        for (auto& m : queue->posted)
            freed.push_back(std::move(m.payload));
        queue->posted.clear();
        for (auto& r : queue->retrieved)
            freed.push_back(std::move(r.payload));
        queue->retrieved.clear();
        queue->timers.clear();
        // Children go with their parents; collect the thread's windows, deepest last.
        for (auto& [h, w] : s.windows)
            if (w->queue == queue) gone.push_back(h);
        // Every window is unlinked before one is exposed or erased: the handles still resolve in
        // the next loop, and parents are repainted from a tree that no longer lists them.
        for (HWND h : gone) {
            Window* w = FindLocked(h);
            if (!w) continue;
            if (w->parent && !FindLocked(w->parent)) w->parent = nullptr;
            UnlinkWindowLocked(w);
            w->children.clear();
        }
        for (HWND h : gone) {
            // A top-level window leaves the screen; a child leaves its parent (another thread's) repainted.
            Window* w = FindLocked(h);
            if (!w->parent && Hooks().topLevelChanged) toldBackend.push_back(h);
            // A parent on the same queue is going away too, so only another thread's parent needs
            // repainting.
            if (w->parent && FindLocked(w->parent)->queue != queue && (w->style & WS_VISIBLE))
                ExposeInParentLocked(w, w->rect);
        }
        // The global input handles are cleared along with the window; otherwise focus or capture
        // would name a handle that FindLocked can't resolve.
        for (HWND h : gone) {
            if (s.focus == h) s.focus = nullptr;
            if (s.active == h) s.active = nullptr;
            if (s.capture == h) s.capture = nullptr;
            if (s.mouseTracked == h) s.mouseTracked = nullptr;
            if (s.underMouse == h) s.underMouse = nullptr;
            s.windows.erase(h);
        }
        for (auto& [h, other] : s.windows)
            if (other->owner && std::find(gone.begin(), gone.end(), other->owner) != gone.end())
                other->owner = nullptr;
        for (HWND h : toldBackend)
            Hooks().topLevelChanged(h);  // gone from the tree: the backend takes its window off the screen
    }
    // Runs after the lock is released, so the hook can take it itself.
    if (gWindowGoneHook)
        for (HWND h : gone)
            gWindowGoneHook(h);
}

}  // namespace

State& S() {
    // Never destroyed: queues of threads that end after main() still reach it.
    static State* state = [] {
        // The listener calls S() itself, so it must not run until this initializer has returned:
        // re-entering the initialization of a local static is undefined.
        auto* s = new State;
        // Time moved or the clock changed: every queue re-checks its due timers.
        platform::AddClockListener([] {
            std::lock_guard lock(S().mutex);
            WakeAllLocked();
        });
        return s;
    }();
    return *state;
}

std::uint64_t NowMs() VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    return platform::GetClock()->NowMs();
}

DWORD CurrentThreadId() {
    return ::GetCurrentThreadId();
}

// The map and the thread-local holder share the queue. `lastPumpMs` starts at the current time, so
// a new queue doesn't look as if it had gone unpumped since time zero.
std::shared_ptr<ThreadQueue> CurrentQueueLocked() VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    if (!tQueue.queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = CurrentThreadId();
        q->lastPumpMs = NowMs();
        S().queues[q->threadId] = q;
        tQueue.queue = std::move(q);
    }
    return tQueue.queue;
}

// The map owns the window: the pointer survives rehashing but not the erase of its entry, so don't
// keep it after the lock is released.
Window* FindLocked(HWND hwnd) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    auto& s = S();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

bool IsVisibleLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    for (; w; w = w->parent ? FindLocked(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

Window* RootLocked(Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    while (w && w->parent)
        w = FindLocked(w->parent);
    return w;
}

// Stops before adding the root's own rectangle. A window at (10,20) in a child at (5,5) of the
// root gives (15,25); the root itself gives (0,0).
POINT OriginInRootLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    POINT p{0, 0};
    while (w && w->parent) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = FindLocked(w->parent);
    }
    return p;
}

// Also adds the root's rectangle, which is in screen coordinates: with that root at (100,100), the
// same window gives (115,125).
POINT ScreenOriginLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    POINT p{0, 0};
    while (w) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = w->parent ? FindLocked(w->parent) : nullptr;
    }
    return p;
}

namespace {

Region ShapeInParent(const Window* w) {
    Region r(w->rect);
    if (w->windowRegion) r = r.Intersect(w->windowRegion->Offsetted(w->rect.left, w->rect.top));
    return r;
}

}  // namespace

Region VisibleRegionLocked(const Window* w) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    if (!IsVisibleLocked(w)) return {};
    // Work in the coordinates of each level's parent client area, then move into root coordinates.
    Region r(RECT{0, 0, w->Width(), w->Height()});
    if (w->windowRegion) r = r.Intersect(*w->windowRegion);
    for (HWND ch : w->children) {
        const Window* c = FindLocked(ch);
        if (c && (c->style & WS_VISIBLE)) r = r.Subtract(ShapeInParent(c));
    }
    const Window* node = w;
    while (node->parent) {
        const Window* parent = FindLocked(node->parent);
        // The shift comes first because the parent's bounds, region and children are all in the
        // parent's coordinates. A 100 by 50 window at (80,10) becomes {80,10,180,60}, and a parent
        // 150 wide cuts it to {80,10,150,60}.
        r.Offset(node->rect.left, node->rect.top);
        r = r.Intersect(RECT{0, 0, parent->Width(), parent->Height()});
        if (parent->windowRegion) r = r.Intersect(*parent->windowRegion);
        for (HWND sib : parent->children) {
            // Children are listed topmost first, so those before the node cover it and those after
            // it lie beneath.
            if (sib == node->handle) break;
            const Window* s = FindLocked(sib);
            if (s && (s->style & WS_VISIBLE)) r = r.Subtract(ShapeInParent(s));
        }
        node = parent;
    }
    return r;
}

// Posted and retrieved messages and timers are looked for in the window's own queue only, but
// sends in every queue.
void PurgeWindowMessagesLocked(Window* w, std::vector<OwnedPayload>& freed) VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    auto& q = *w->queue;
    for (auto it = q.posted.begin(); it != q.posted.end();) {
        if (it->msg.hwnd == w->handle) {
            freed.push_back(std::move(it->payload));
            it = q.posted.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = q.retrieved.begin(); it != q.retrieved.end();) {
        if (it->msg.hwnd == w->handle) {
            freed.push_back(std::move(it->payload));
            it = q.retrieved.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == w->handle; });
    // Sends that wait for this window fail now rather than when the thread next pumps.
    for (auto& [id, queue] : S().queues) {
        for (auto it = queue->incoming.begin(); it != queue->incoming.end();) {
            if ((*it)->hwnd == w->handle) {
                (*it)->done = (*it)->failed = true;
                if ((*it)->sender) (*it)->sender->Wake();
                it = queue->incoming.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void WakeAllLocked() VISTRELLE_REQUIRES(S().mutex) {
    AssertLayerLocked();
    for (auto& [id, q] : S().queues)
        q->Wake();
}

BackendHooks& Hooks() {
    static BackendHooks* hooks = new BackendHooks;
    return *hooks;
}

void SetWindowGoneHook(WindowGoneHook hook) {
    gWindowGoneHook = hook;
}
WindowGoneHook GetWindowGoneHook() {
    return gWindowGoneHook;
}
void SetCreationHook(CreationHook hook) {
    tCreationHook = hook;
}
// Reading also clears the hook, so it serves one creation and a later window on this thread
// doesn't inherit it.
CreationHook TakeCreationHook() {
    CreationHook h = tCreationHook;
    tCreationHook = nullptr;
    return h;
}

}  // namespace platform::ui::detail
