/*
 * Checks how windows, message queues and activation behave as threads and windows come and go, and
 * how painting and stacking follow the windows' state. The tests across threads pass results
 * through promises, events and atomics, and the UI thread either pumps or deliberately doesn't,
 * which decides what a worker's send or show may wait for. The others work on one thread and read
 * the shared Recorder, the screen image or the window under a point. Where messages of the set-up
 * would disturb a count, the test pumps and clears the Recorder first.
 */
#include <atomic>
#include <future>
#include <thread>

#include "platform/base/Sync.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {
// A payload that reports its own destruction, so a test can tell an object freed once from one
// leaked or freed twice.
struct Counted {
    explicit Counted(std::atomic<int>* c) : counter(c) {}
    ~Counted() { ++*counter; }
    // Not owned; the counter has to outlive every payload that points to it.
    std::atomic<int>* counter;
};
}  // namespace

TEST_F(UiThreads, AThreadThatEndsTakesItsWindowsAndQueueWithIt) {
    std::atomic<int> freed{0};
    std::promise<HWND> made;
    std::promise<void> go;
    // The owner never pumps: it hands out its window and then blocks, so whatever is posted to it
    // is still queued when the thread ends.
    std::thread owner([&] {
        HWND mine =
            CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        made.set_value(mine);
        go.get_future().wait();
    });
    HWND w = made.get_future().get();
    // Only the owner thread may destroy its window.
    EXPECT_FALSE(DestroyWindow(w));
    // The refusal must leave the window alive, as the post that follows needs it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(platform::ui::PostOwned(w, WM_USER, 0, std::make_unique<Counted>(&freed)));
    go.set_value();
    // The counts are read after the join, when the thread's clean-up is over.
    owner.join();
    EXPECT_EQ(freed, 1);  // the queued object went with the queue
    EXPECT_FALSE(IsWindow(w));
    // Ownership passes with the call, so a post that fails must free the object itself; that makes
    // the second count.
    EXPECT_FALSE(platform::ui::PostOwned(w, WM_USER, 0, std::make_unique<Counted>(&freed)));
    EXPECT_EQ(freed, 2);
    DWORD_PTR result = 0;
    // Returns 0 because the window is gone.
    EXPECT_EQ(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result), 0);
}

TEST_F(UiThreads, ReplyMessageReleasesTheSenderEarly) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    std::atomic<bool> replied{false};
    Handle(w, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            EXPECT_TRUE(InSendMessage());
            // The sender's SendMessageA returns 11 from here on, while this handler is still
            // running.
            ReplyMessage(11);
            replied = true;
            return 99;  // too late: the sender already has its answer
        }
        // The sender posts this message only after its send has returned, so the loop below can't
        // end before the reply was delivered.
        if (m == WM_USER + 2) PostQuitMessage(0);
        return std::nullopt;
    });
    // The async policy is needed: a deferred task would not start until get(), and the message
    // loop before it would wait forever.
    auto sender = std::async(std::launch::async, [&] {
        const LRESULT r = SendMessageA(w, WM_USER + 1, 0, 0);
        PostMessageA(w, WM_USER + 2, 0, 0);
        return r;
    });
    MSG msg;
    // Comparing with > 0 ends the loop on WM_QUIT (0) and on an error (-1).
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(sender.get(), 11);
    EXPECT_TRUE(replied);
    EXPECT_FALSE(InSendMessage());
}

// The point 70, 70 lies inside all three windows, so the hit test shows which one is on top.
TEST_F(UiTest, TopmostWindowsStayAboveOthers) {
    HWND normal = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND topmost = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, 0, WS_EX_TOPMOST);
    HWND later = Make(WS_POPUP | WS_VISIBLE, 60, 60, 100, 100);
    EXPECT_EQ(WindowFromPoint(POINT{70, 70}), topmost);  // a newer normal window stays below
    // Losing topmost puts the window at the top of the normal ones, so the later window has to be
    // raised explicitly to cover it. The two flags keep position and size, and the zeros are
    // ignored.
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(later);
    EXPECT_EQ(WindowFromPoint(POINT{70, 70}), later);
    // The oldest window now beats both others through its topmost state alone.
    SetWindowPos(normal, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{70, 70}), normal);
    EXPECT_TRUE(GetWindowLongA(normal, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(UiTest, ActivationFollowsShowHideAndDestroy) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner);
    EXPECT_EQ(GetActiveWindow(), popup);
    const auto activations = Recorder::Get().Matching(WM_ACTIVATE);
    // At least three: the owner activated, the owner deactivated, the popup activated.
    ASSERT_GE(activations.size(), 3u);
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), owner);  // the owner takes over
    ShowWindow(popup, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
    // A window shown without activation leaves the active one alone.
    HWND quiet = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, WS_EX_NOACTIVATE);
    ShowWindow(quiet, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), owner);
}

// A UI thread that waits for a worker without pumping: the worker's window takes the activation from the UI
// thread's window without waiting for that thread, which hears of it when it pumps again.
TEST_F(UiThreads, AWorkerShowingAWindowDoesNotWaitForTheUiThread) {
    HWND mine = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_EQ(GetActiveWindow(), mine);
    Pump();
    Recorder::Get().Clear();
    // Manual reset matters: the event stays set after the first successful wait, so the loop that
    // waits again also sees it and ends.
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND theirs = nullptr;
    std::thread worker([&] {
        theirs =
            CreateWindowExA(0, "Recorder", "", WS_POPUP, 20, 20, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(theirs, SW_SHOW);
        DestroyWindow(theirs);
        SetEvent(finished);
    });
    // Nothing is pumped during this wait, so it succeeds only if the worker gets through without
    // this thread's help.
    const DWORD waited = WaitForSingleObject(finished, 20000);
    // Had the worker blocked on this thread, pumping frees it so the test ends instead of hanging.
    while (WaitForSingleObject(finished, 10) != WAIT_OBJECT_0)
        Pump();
    worker.join();
    CloseHandle(finished);
    // Checked only after the join, because leaving the test with a joinable std::thread would
    // terminate the program.
    ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
    // The activation messages for this thread's window are delivered here, not while the worker
    // ran.
    Pump();
    // Deactivated for the worker's window, then activated again when it went.
    std::vector<WPARAM> states;
    for (const auto& r : Recorder::Get().Matching(WM_ACTIVATE))
        if (r.hwnd == mine) states.push_back(r.wParam);
    EXPECT_EQ(states, (std::vector<WPARAM>{WA_INACTIVE, WA_ACTIVE}));
    EXPECT_EQ(GetActiveWindow(), mine);
}

TEST_F(UiTest, PaintRequestsAreMergedAndUpdateWindowPaintsAtOnce) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    Recorder::Get().Clear();
    RECT a{0, 0, 10, 10}, b{50, 50, 60, 60};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, TRUE);
    RECT bounds;
    // The bounds enclose both rectangles: 0 to 10 joined with 50 to 60 gives a right edge of 60.
    ASSERT_TRUE(GetUpdateRect(w, &bounds, FALSE));
    EXPECT_EQ(bounds.right, 60);
    UpdateWindow(w);
    // One paint serves both requests, and one request asking for an erase is enough. The erase
    // follows WM_PAINT because it is sent while that message is being handled.
    EXPECT_EQ(Recorder::Get().MessagesOf(w, {WM_PAINT, WM_ERASEBKGND}),
              (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_FALSE(GetUpdateRect(w, &bounds, FALSE));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Hidden windows get no paint until they show.
    ShowWindow(w, SW_HIDE);
    // The request made while hidden is not lost: it turns into a paint once the window shows.
    InvalidateRect(w, nullptr, TRUE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ShowWindow(w, SW_SHOWNA);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(UiTest, RedrawWindowReachesChildrenWhenAsked) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top);
    Pump();
    Recorder::Get().Clear();
    // The child lies inside the redrawn area, yet without RDW_ALLCHILDREN it gets no paint.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(Recorder::Get().MessagesOf(child, {WM_PAINT}).empty());
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(Recorder::Get().MessagesOf(child, {WM_PAINT}).size(), 1u);
}

TEST_F(UiTest, ColourKeyedWindowsShowWhatIsBehind) {
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HWND front = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0, WS_EX_LAYERED);
    Handle(back, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
        RECT r{0, 0, 50, 50};
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    });
    Handle(front, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH key = CreateSolidBrush(RGB(16, 0, 16));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 50, 50}, dot{20, 20, 30, 30};
        FillRect(dc, &all, key);
        FillRect(dc, &dot, red);
        DeleteObject(key);
        DeleteObject(red);
        EndPaint(h, &ps);
        return 0;
    });
    // Only LWA_COLORKEY is given, so the 255 for alpha has no effect.
    SetLayeredWindowAttributes(front, RGB(16, 0, 16), 255, LWA_COLORKEY);
    const headless::Image screen = headless::CaptureScreen();
    // The image holds 0xRRGGBB, while RGB() keeps red in the lowest byte. Point 5, 5 is key colour
    // in front and shows the green behind; 25, 25 falls in the red square from 20 to 30.
    EXPECT_EQ(screen.At(5, 5), 0x008000u);
    EXPECT_EQ(screen.At(25, 25), 0xFF0000u);
    EXPECT_FALSE(SetLayeredWindowAttributes(back, 0, 10, LWA_ALPHA));  // needs WS_EX_LAYERED
}

TEST_F(UiTest, GetMessageRejectsAnUnknownWindowFilter) {
    MSG msg;
    // The call must return instead of waiting for a message that can't come, which is why message
    // loops test for > 0.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x7FFFFFF0), 0, 0), -1);
}

// Workers that each make and show a window, hand objects to the UI thread, send to it and end while it
// pumps: every object arrives once, every send is answered, and the workers' windows are gone after.
TEST_F(UiThreads, WorkersComeAndGoWhileTheUiThreadPumps) {
    constexpr int kWorkers = 4, kEach = 25;
    std::atomic<int> freed{0}, adopted{0}, answered{0}, finished{0};
    HWND ui = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    Handle(ui, [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER + 20) {
            // Adopting takes the object back from the lParam, and it is freed at the end of this
            // block. A message left unadopted would show as a shortfall in both counts.
            auto object = platform::ui::AdoptPayload<Counted>(lp);
            ++adopted;
        }
        if (m == WM_USER + 21) return 7;
        return std::nullopt;
    });
    // Sized before the threads start and never resized. Each worker writes only its own slot, and
    // the slots are read after the join.
    std::vector<HWND> theirs(kWorkers);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            theirs[i] = CreateWindowExA(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 10 * i, 10, 30, 30, nullptr,
                                        nullptr, nullptr, nullptr);
            for (int k = 0; k < kEach; ++k) {
                platform::ui::PostOwned(ui, WM_USER + 20, k, std::make_unique<Counted>(&freed));
                // Blocks until the UI thread answers, so each worker has at most one send open at
                // a time.
                if (SendMessageA(ui, WM_USER + 21, 0, 0) == 7) ++answered;
            }
            ++finished;
        });
    // Joining at once would deadlock, as the workers need this thread to answer their sends. The 5
    // ms limit lets the loop look at the counter again even when no message arrives.
    while (finished < kWorkers) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    for (auto& w : workers)
        w.join();
    Pump();
    // 4 workers with 25 rounds each make 100 of everything.
    EXPECT_EQ(adopted, kWorkers * kEach);
    EXPECT_EQ(freed, kWorkers * kEach);
    EXPECT_EQ(answered, kWorkers * kEach);
    // The workers never destroy their windows; the end of the thread does.
    for (HWND h : theirs)
        EXPECT_FALSE(IsWindow(h));
}
