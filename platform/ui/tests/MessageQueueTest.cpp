#include <atomic>
#include <future>
#include <thread>

#include "platform/base/Sync.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
using platform::ui::PostOwned;

namespace {

struct Tracked {
    explicit Tracked(std::atomic<int>* counter) : counter(counter) {}
    ~Tracked() { ++*counter; }
    std::atomic<int>* counter;
};

}  // namespace

TEST_F(UiTest, PostedMessagesArriveInOrderAfterSentOnes) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    Recorder::Get().Clear();
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 2, 0, 0);
    PostMessageA(w, WM_USER + 3, 0, 0);
    SendMessageA(w, WM_USER + 9, 0, 0);  // same thread: runs at once
    Pump();
    EXPECT_EQ(Recorder::Get().MessagesOf(w, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 9}),
              (std::vector<UINT>{WM_USER + 9, WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

TEST_F(UiTest, PeekFiltersByRangeWindowAndKind) {
    HWND a = Make(WS_POPUP, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP, 0, 0, 10, 10);
    Drain();
    PostMessageA(a, WM_USER + 5, 0, 0);
    PostMessageA(b, 0xBFF2, 0, 0);
    PostMessageA(b, 0xBFF0, 0, 0);
    MSG msg;
    // Range 0..0xBFF0 leaves 0xBFF2 queued (the transfer pump of the account windows relies on it).
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0xBFF0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0xBFF0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0xBFF0u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0xBFF0, PM_REMOVE));
    // Window filter and PM_NOREMOVE.
    EXPECT_FALSE(PeekMessageA(&msg, a, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0xBFF2u);

    // PM_QS_INPUT takes mouse input only; PM_QS_PAINT takes only paint.
    ShowWindow(a, SW_SHOWNA);
    PostMessageA(a, WM_USER + 7, 0, 0);
    platform::ui::headless::MoveMouse(5, 5);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&msg);  // validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 7u);
}

TEST_F(UiTest, AQueuedClickCarriesItsClientPointAsOfWhenItIsTaken) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    Drain();
    platform::ui::headless::MoveMouse(120, 130);
    platform::ui::headless::PressButton(WM_LBUTTONDOWN, 120, 130);
    // The window moves before the click is taken: the point stays where the pointer was on the screen.
    SetWindowPos(w, nullptr, 110, 105, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    MSG msg;
    bool found = false;
    while (!found && PeekMessageA(&msg, w, 0, 0, PM_REMOVE))
        found = msg.message == WM_LBUTTONDOWN;
    ASSERT_TRUE(found);
    EXPECT_EQ(GET_X_LPARAM(msg.lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(msg.lParam), 25);
    EXPECT_EQ(msg.pt.x, 120);
    EXPECT_EQ(msg.pt.y, 130);
}

TEST_F(UiTest, PaintComesAfterPostsAndQuitEndsGetMessage) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
}

TEST_F(UiTest, PostedObjectsAreFreedWhenUndeliverable) {
    std::atomic<int> freed{0};
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    std::unique_ptr<Tracked> received;
    Handle(w, [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER + 801) received = platform::ui::AdoptPayload<Tracked>(lp);
        return std::nullopt;
    });
    // Delivered: the receiver owns it.
    EXPECT_TRUE(PostOwned(w, WM_USER + 801, 0, std::make_unique<Tracked>(&freed)));
    Pump();
    EXPECT_EQ(freed, 0);
    ASSERT_TRUE(received);
    received.reset();
    EXPECT_EQ(freed, 1);
    // Still queued when the window goes: freed with it.
    EXPECT_TRUE(PostOwned(w, WM_USER + 801, 0, std::make_unique<Tracked>(&freed)));
    EXPECT_TRUE(PostOwned(w, WM_USER + 801, 0, std::make_unique<Tracked>(&freed)));
    DestroyWindow(w);
    EXPECT_EQ(freed, 3);
    // Posted to a window that is already gone: refused and freed.
    EXPECT_FALSE(PostOwned(w, WM_USER + 801, 0, std::make_unique<Tracked>(&freed)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(freed, 4);
}

TEST_F(UiTest, PostedObjectIsFreedWhenTakenAndDropped) {
    std::atomic<int> freed{0};
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    Drain();
    PostOwned(w, WM_USER + 1, 0, std::make_unique<Tracked>(&freed));
    PostMessageA(w, WM_USER + 2, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // taken, never dispatched
    EXPECT_EQ(freed, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(freed, 1);
}

// A loop may look ahead (PeekMessage with PM_REMOVE into another MSG) between taking a message and
// dispatching it: the object the first message carries must still be there when it is dispatched.
TEST_F(UiTest, PostedObjectSurvivesALookAheadBeforeItsDispatch) {
    std::atomic<int> freed{0};
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    Drain();
    std::unique_ptr<Tracked> received;
    Handle(w, [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) received = platform::ui::AdoptPayload<Tracked>(lp);
        return std::nullopt;
    });
    PostOwned(w, WM_USER + 1, 0, std::make_unique<Tracked>(&freed));
    PostMessageA(w, WM_USER + 2, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    MSG ahead;
    ASSERT_TRUE(PeekMessageA(&ahead, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(ahead.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_EQ(freed, 0);
    DispatchMessageA(&msg);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->counter, &freed);
    EXPECT_EQ(freed, 0);
    received.reset();
    EXPECT_EQ(freed, 1);
}

// A handler that takes a message into its own MSG and drops it: the object goes when the handler returns.
TEST_F(UiTest, PostedObjectDroppedInsideAHandlerIsFreedWhenTheHandlerReturns) {
    std::atomic<int> freed{0};
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    Drain();
    int seenInside = -1;
    Handle(w, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 3) {
            MSG inner;
            EXPECT_TRUE(PeekMessageA(&inner, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
            seenInside = freed;
        }
        return std::nullopt;
    });
    PostMessageA(w, WM_USER + 3, 0, 0);
    PostOwned(w, WM_USER + 1, 0, std::make_unique<Tracked>(&freed));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(seenInside, 0);
    EXPECT_EQ(freed, 1);
}

TEST_F(UiThreads, WorkerThreadPostsObjectsToTheUiThread) {
    std::atomic<int> freed{0};
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    std::vector<int> values;
    Handle(w, [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER + 802) {
            auto obj = platform::ui::AdoptPayload<Tracked>(lp);
            values.push_back(static_cast<int>(wp));
        }
        if (m == WM_USER + 803) PostQuitMessage(0);
        return std::nullopt;
    });
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            PostOwned(w, WM_USER + 802, i, std::make_unique<Tracked>(&freed));
        PostMessageA(w, WM_USER + 803, 0, 0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    worker.join();
    ASSERT_EQ(values.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(values[i], i);
    EXPECT_EQ(freed, 50);
}

TEST_F(UiThreads, CrossThreadSendBlocksUntilTheOwnerHandlesIt) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    DWORD handlerThread = 0;
    Handle(w, [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 10) {
            handlerThread = GetCurrentThreadId();
            return static_cast<LRESULT>(wp * 2);
        }
        if (m == WM_USER + 11) PostQuitMessage(0);
        return std::nullopt;
    });
    auto result = std::async(std::launch::async, [&] {
        const LRESULT r = SendMessageA(w, WM_USER + 10, 21, 0);
        PostMessageA(w, WM_USER + 11, 0, 0);
        return r;
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(result.get(), 42);
    EXPECT_EQ(handlerThread, GetCurrentThreadId());
}

TEST_F(UiThreads, MutualSendsBetweenThreadsDoNotDeadlock) {
    HWND ui = Make(WS_POPUP, 0, 0, 10, 10);
    std::promise<HWND> workerWindow;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HWND mine =
            CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        workerWindow.set_value(mine);
        // The UI thread sends to us while we send to it: each handles the other's send while waiting.
        const LRESULT r = SendMessageA(ui, WM_USER + 20, 0, 0);
        EXPECT_EQ(r, 7);
        MSG msg;
        while (!done) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            std::this_thread::yield();
        }
        DestroyWindow(mine);
    });
    HWND other = workerWindow.get_future().get();
    Handle(other, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 21) return 5;
        return std::nullopt;
    });
    Handle(ui, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 20) return 7;
        return std::nullopt;
    });
    // Send to the worker while its own send to us is (or soon will be) waiting.
    EXPECT_EQ(SendMessageA(other, WM_USER + 21, 0, 0), 5);
    // Let the worker's send through if it had not arrived before ours was answered.
    for (int i = 0; i < 1000 && Recorder::Get().MessagesOf(ui, {WM_USER + 20}).empty(); ++i) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
    worker.join();
    EXPECT_EQ(Recorder::Get().MessagesOf(ui, {WM_USER + 20}).size(), 1u);
}

TEST_F(UiThreads, SendMessageTimeoutGivesUpAndWithdrawsTheMessage) {
    std::promise<HWND> made;
    std::promise<void> release;
    std::thread owner([&] {
        HWND mine =
            CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        made.set_value(mine);
        release.get_future().wait();  // not pumping: sends to it cannot be handled
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        DestroyWindow(mine);
    });
    HWND w = made.get_future().get();
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 30, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 0u);
    // After five seconds without pumping the owner counts as hung: the send fails at once.
    clock->Advance(6000);
    EXPECT_EQ(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &result), 0);
    release.set_value();
    owner.join();
    // The timed-out send was withdrawn, so the owner never handled a WM_NULL.
    EXPECT_TRUE(Recorder::Get().MessagesOf(w, {WM_NULL}).empty());
}

// A clock replaced by one that reads earlier (a test's fake clock put in after the real one) leaves a
// thread's last pump ahead of the clock: that thread is not hung, so a send that gives up on hung threads
// waits for it.
TEST_F(UiThreads, AClockThatReadsEarlierMakesNoThreadLookHung) {
    clock->Advance(1000000);  // the owner's queue is made late on this clock
    std::promise<HWND> made;
    std::atomic<bool> senderDone{false};
    std::thread owner([&] {
        HWND mine =
            CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        made.set_value(mine);
        // Not pumping until the send is waiting: reading the queue's status is no pump.
        while (!senderDone && !HIWORD(GetQueueStatus(QS_SENDMESSAGE)))
            std::this_thread::yield();
        MSG msg;
        while (!senderDone) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            std::this_thread::yield();
        }
        DestroyWindow(mine);
    });
    HWND w = made.get_future().get();
    platform::SetClock(std::make_shared<platform::FakeClock>(1000));
    DWORD_PTR result = 99;
    const LRESULT sent =
        SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 60000, &result);
    senderDone = true;
    owner.join();
    platform::SetClock(clock);
    EXPECT_EQ(sent, 1) << "the owner was taken for hung";
    EXPECT_EQ(result, 0u);
}

TEST_F(UiThreads, SendMessageTimeoutSucceedsWhenTheOwnerPumps) {
    std::promise<HWND> made;
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        HWND mine =
            CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        made.set_value(mine);
        MSG msg;
        while (!stop) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            std::this_thread::yield();
        }
        DestroyWindow(mine);
    });
    HWND w = made.get_future().get();
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 10000, &result),
              1);
    EXPECT_EQ(result, 0u);
    stop = true;
    owner.join();
    // A window that is gone: failure, not a hang.
    EXPECT_EQ(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 0);
}

TEST_F(UiTest, TimersFireOnTheFakeClock) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    Drain();
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    clock->Advance(99);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    clock->Advance(1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.wParam, 7u);
    // One pending tick however long the wait was; the next comes a period after it was taken.
    clock->Advance(1000);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_TRUE(KillTimer(w, 7));
    clock->Advance(1000);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(KillTimer(w, 7));
}

namespace {
int gTimerCalls = 0;
void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++gTimerCalls;
}
}  // namespace

TEST_F(UiTest, TimerProceduresRunFromDispatchAndDieWithTheWindow) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    gTimerCalls = 0;
    SetTimer(w, 1, 10, CountTimer);
    const UINT_PTR threadTimer = SetTimer(nullptr, 0, 20, CountTimer);
    EXPECT_NE(threadTimer, 0u);
    clock->Advance(25);
    Pump();
    EXPECT_EQ(gTimerCalls, 2);
    DestroyWindow(w);
    KillTimer(nullptr, threadTimer);
    clock->Advance(100);
    Pump();
    EXPECT_EQ(gTimerCalls, 2);
}

TEST_F(UiThreads, GetMessageWaitsForAPostFromAnotherThread) {
    const DWORD self = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread has a queue
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostThreadMessageA(self, WM_USER + 55, 1, 2);
    });
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(msg.message, WM_USER + 55u);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
}

// However WM_QUIT reaches the queue (a thread post from another thread, a post without a window, a post to a
// window), GetMessage returns 0 for it, so a loop `while (GetMessage(...) > 0)` ends.
TEST_F(UiThreads, PostedQuitEndsGetMessageHoweverItWasPosted) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    Drain();
    const DWORD uiThread = GetCurrentThreadId();
    const std::function<void()> posts[] = {
        [&] { std::thread([&] { PostThreadMessageA(uiThread, WM_QUIT, 7, 0); }).join(); },
        [&] { PostThreadMessageA(uiThread, WM_QUIT, 7, 0); },
        [&] { PostMessageA(nullptr, WM_QUIT, 7, 0); },
        [&] { PostMessageA(w, WM_QUIT, 7, 0); },
    };
    for (std::size_t i = 0; i < std::size(posts); ++i) {
        posts[i]();
        PostMessageA(w, WM_USER + 20, 0, 0);  // after the quit: GetMessage must stop before it
        MSG msg{};
        EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE) << "post " << i;
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "post " << i;
        EXPECT_EQ(msg.wParam, 7u) << "post " << i;
        Drain();
    }
}
