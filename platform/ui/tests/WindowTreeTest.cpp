/*
 * Exercises the window layer through its Win32 calls: the window tree, positions, focus, capture,
 * hit testing, and mouse and keyboard input. The tests build windows whose procedure logs what it
 * receives, act on them, and compare the log or the state with what is expected. Direct calls such
 * as SetFocus deliver their messages before they return, while headless input waits in the queue
 * until Pump dispatches it. Tests that count messages therefore clear the log just before the
 * action, and drain the queue first where setup may have left something in it. Handlers installed
 * on a window let a test change focus or capture in the middle of that dispatch.
 */
#include <tuple>

#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

TEST_F(UiTest, CreateAndDestroySendMessagesInOrder) {
    HWND parent = Make(WS_POPUP, 10, 10, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, parent, 42);
    // These were logged inside CreateWindowExA, before Make returned the handle; they can be
    // looked up now because the log keeps the handle with each message.
    EXPECT_EQ(Recorder::Get().MessagesOf(child, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetDlgItem(parent, 42), child);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    Recorder::Get().Clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& r : Recorder::Get().log)
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.emplace_back(r.hwnd, r.message);
    // WM_DESTROY runs from the parent down, while the children still exist; WM_NCDESTROY runs from
    // the children up, so the parent's is the last message of the four.
    const std::vector<std::pair<HWND, UINT>> expected{
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(UiTest, CreateFailsWhenTheWindowRefuses) {
    // Handle cannot be used here, because no handle exists until creation returns. A result of -1
    // from WM_CREATE makes the creation fail.
    Recorder::Get().anyHandler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) return -1;
        return std::nullopt;
    };
    // Called directly and not through Make, since there is no window for TearDown to destroy.
    EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(UiTest, OwnedPopupsGoBeforeTheirOwner) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HWND child = Make(WS_CHILD, 0, 0, 10, 10, owner);
    // Popup style together with the child style makes a popup owned by the root of the given parent.
    HWND popup = Make(WS_POPUP | WS_CHILD, 0, 0, 50, 50, child);
    // The given parent was the child, but ownership climbs to its top-level window. The popup is
    // no part of the child tree, so it has no parent.
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetAncestor(popup, GA_PARENT), nullptr);
    Recorder::Get().Clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
    const auto destroys = Recorder::Get().Matching(WM_DESTROY);
    // Owner, child and popup each get one WM_DESTROY. The popup's comes first, even before the
    // owner's own, unlike a child's, which follows its parent's.
    ASSERT_EQ(destroys.size(), 3u);
    EXPECT_EQ(destroys[0].hwnd, popup);
}

TEST_F(UiTest, SetWindowPosMovesResizesAndReorders) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
    HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent);
    HWND b = Make(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, parent);
    // New children go below their siblings.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    // The point 60,60 lies in both children, a covering 0 to 100 and b 50 to 150, so the stacking
    // order alone decides.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{60, 60}), a);
    // The two flags make the zero position and size ignored; only the stacking order changes.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{60, 60}), b);
    Recorder::Get().Clear();
    // SWP_NOZORDER is needed because a null insert-after handle equals HWND_TOP, which would
    // otherwise raise the window.
    SetWindowPos(a, nullptr, 10, 20, 30, 40, SWP_NOZORDER);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 10);
    // Top 20 plus height 40. The parent is a borderless popup at 0,0, so its client coordinates
    // are also screen coordinates.
    EXPECT_EQ(r.bottom, 60);
    const auto sizes = Recorder::Get().Matching(WM_SIZE);
    // One call that both moves and resizes gives one WM_SIZE, with the width in the low word and
    // the height in the high word.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(sizes[0].lParam), 30);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 40);
    EXPECT_EQ(Recorder::Get().MessagesOf(a, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    POINT p{0, 0};
    ClientToScreen(a, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
}

TEST_F(UiTest, ShowStatesAndVisibilityFollowTheAncestors) {
    HWND top = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    // The child has WS_VISIBLE itself, but its parent is not shown yet, and visibility needs the
    // whole chain of ancestors.
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded,
    // hence false here and true for the SW_HIDE below.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    ShowWindow(top, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(top));
    RECT r;
    GetWindowRect(top, &r);
    // Maximized, the window reaches the right edge of the 800 pixel wide screen; SW_RESTORE then
    // brings back the earlier right edge of 300.
    EXPECT_EQ(r.right, 800);
    ShowWindow(top, SW_RESTORE);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right, 300);
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    // A minimized window still counts as visible, so the previous state reported here is true.
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(UiTest, FocusMovesWithKillAndSetFocusMessages) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    HWND b = Make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top);
    SetFocus(a);
    Recorder::Get().Clear();
    // SetFocus returns the window that had the focus before, and both messages are logged by the
    // time it returns, so no Pump is needed.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    const auto kill = Recorder::Get().Matching(WM_KILLFOCUS);
    const auto set = Recorder::Get().Matching(WM_SETFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(kill[0].hwnd, a);
    // Each message names the other side: WM_KILLFOCUS carries the window gaining the focus,
    // WM_SETFOCUS the one losing it.
    EXPECT_EQ(reinterpret_cast<HWND>(kill[0].wParam), b);
    EXPECT_EQ(set[0].hwnd, b);
    EXPECT_EQ(reinterpret_cast<HWND>(set[0].wParam), a);
    // Disabling the focus window takes the focus away; a disabled window cannot take it.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(b), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(b, TRUE));   // was disabled
    EXPECT_FALSE(EnableWindow(b, TRUE));  // was enabled
}

TEST_F(UiTest, CaptureRoutesTheMouseAndReportsItsLoss) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
    HWND b = Make(WS_CHILD | WS_VISIBLE, 150, 0, 100, 100, top);
    // Removes what creating and showing the windows queued, so that the single WM_MOUSEMOVE
    // counted below can only come from the test's own move.
    Drain();
    SetCapture(a);
    Recorder::Get().Clear();
    headless::MoveMouse(200, 50);  // over b, but a has the capture
    Pump();
    auto moves = Recorder::Get().Matching(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, a);
    // The value lies beyond a's width of 100: captured coordinates are measured from the capturing
    // window and not clipped to it.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 200);  // client coordinates of a
    Recorder::Get().Clear();
    SetCapture(b);
    // The loser is told during SetCapture itself, so the message is in the log without a Pump.
    // ReleaseCapture below tells b in the same way.
    EXPECT_EQ(Recorder::Get().MessagesOf(a, {WM_CAPTURECHANGED}).size(), 1u);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Recorder::Get().MessagesOf(b, {WM_CAPTURECHANGED}).size(), 1u);
    headless::MoveMouse(20, 20);
    Pump();
    moves = Recorder::Get().Matching(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // With the capture gone, the window under the pointer gets the move again, and 20,20 lies in
    // a.
    EXPECT_EQ(moves[0].hwnd, a);
}

// A quick drag: the moves and the release arrive while the press that takes the capture is still queued.
// Once the press is handled they go to the window that took the capture, measured from it, in their order;
// with no capture taken they stay with the windows they arrived over.
TEST_F(UiTest, MouseQueuedBehindAPressFollowsTheCaptureItTakes) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND bar = Make(WS_CHILD | WS_VISIBLE, 100, 0, 10, 200, top);
    HWND pane = Make(WS_CHILD | WS_VISIBLE, 150, 0, 100, 200, top);
    Drain();
    // Both passes use the same windows and the same input; only the handler's answer to the press
    // differs.
    for (const bool captures : {true, false}) {
        SCOPED_TRACE(captures ? "the bar takes the capture" : "no capture");
        // Returning nullopt keeps the default handling. The release is checked against GetCapture,
        // so the pass without a capture releases nothing.
        Handle(bar, [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_LBUTTONDOWN && captures) SetCapture(hwnd);
            if (message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
            return std::nullopt;
        });
        // Puts the pointer over the bar beforehand and discards the move, so the recorded sequence
        // begins with the press.
        headless::MoveMouse(105, 50);
        Drain();
        Recorder::Get().Clear();
        headless::PressButton(WM_LBUTTONDOWN, 105, 50);
        headless::MoveMouse(180, 50);  // over the pane
        headless::MoveMouse(200, 60);
        headless::ReleaseButton(WM_LBUTTONUP, 200, 60);
        headless::Click(200, 60);  // the release lets the mouse go: this click is the pane's
        // Everything above was queued before this one Pump, so the later input is still waiting
        // when the handler takes the capture.
        Pump();
        std::vector<std::tuple<HWND, UINT, int, int>> seen;
        for (const Record& r : Recorder::Get().log)
            if (r.message >= WM_MOUSEFIRST && r.message <= WM_MOUSELAST)
                seen.emplace_back(r.hwnd, r.message, GET_X_LPARAM(r.lParam), GET_Y_LPARAM(r.lParam));
        using Seen = std::vector<std::tuple<HWND, UINT, int, int>>;
        // The bar starts at x 100 and the pane at x 150. The move to 180,50 is therefore 80,50
        // measured from the bar and 30,50 from the pane; the release at 200,60 is 100,60 or 50,60.
        // In both passes the final click, with the move it brings, belongs to the pane.
        if (captures)
            EXPECT_EQ(seen, (Seen{{bar, WM_LBUTTONDOWN, 5, 50},
                                  {bar, WM_MOUSEMOVE, 80, 50},
                                  {bar, WM_MOUSEMOVE, 100, 60},
                                  {bar, WM_LBUTTONUP, 100, 60},
                                  {pane, WM_MOUSEMOVE, 50, 60},
                                  {pane, WM_LBUTTONDOWN, 50, 60},
                                  {pane, WM_LBUTTONUP, 50, 60}}));
        else
            EXPECT_EQ(seen, (Seen{{bar, WM_LBUTTONDOWN, 5, 50},
                                  {pane, WM_MOUSEMOVE, 30, 50},
                                  {pane, WM_MOUSEMOVE, 50, 60},
                                  {pane, WM_LBUTTONUP, 50, 60},
                                  {pane, WM_MOUSEMOVE, 50, 60},
                                  {pane, WM_LBUTTONDOWN, 50, 60},
                                  {pane, WM_LBUTTONUP, 50, 60}}));
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(UiTest, MouseLeaveIsPostedOnceWhenThePointerLeaves) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
    Drain();
    headless::MoveMouse(50, 50);
    // Asks for a single leave notice for a. The move to 60,60 stays inside the window and must not
    // use the request up.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    headless::MoveMouse(60, 60);
    Pump();
    EXPECT_TRUE(Recorder::Get().MessagesOf(a, {WM_MOUSELEAVE}).empty());
    // Both points are outside a, which ends at x 100. The first move uses the request up, so the
    // second adds no further notice.
    headless::MoveMouse(150, 50);
    headless::MoveMouse(160, 50);
    Pump();
    EXPECT_EQ(Recorder::Get().MessagesOf(a, {WM_MOUSELEAVE}).size(), 1u);
    // Asking while the pointer is already outside gives the notice at once.
    Recorder::Get().Clear();
    // The earlier request is spent, so the same structure is passed again to make a new one.
    TrackMouseEvent(&tme);
    Pump();
    EXPECT_EQ(Recorder::Get().MessagesOf(a, {WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(UiTest, HitTestingSkipsHiddenDisabledAndRegionedParts) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top);
    HWND hidden = Make(WS_CHILD, 150, 10, 100, 100, top);
    // WindowFromPoint takes screen coordinates: top starts at 100,100 and the child 10 further in,
    // so the child covers 110 to 210 and contains 120,120. The point 260,120 is over the hidden
    // window, which is passed over in favour of top.
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), child);
    EXPECT_EQ(WindowFromPoint(POINT{260, 120}), top);
    // ChildWindowFromPoint takes client coordinates of the parent and does count hidden children;
    // skipping them needs the flag of the Ex form.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{160, 20}), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{160, 20}, CWP_SKIPINVISIBLE), top);
    // A point outside the parent gives null, while a point inside it with no matching child gives
    // the parent itself.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{-1, 20}), nullptr);
    EnableWindow(child, FALSE);
    // A disabled child is passed over, and the point falls to the window behind it.
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_SKIPDISABLED), top);
    EnableWindow(child, TRUE);
    // A round region leaves the corners to the window below.
    SetWindowRgn(top, CreateRoundRectRgn(0, 0, 300, 200, 40, 40), TRUE);
    // The screen point 100,100 is top's own corner, cut off by the rounding, and nothing lies
    // below it. The point 250,200 is 150,100 within the window, well inside the region.
    EXPECT_EQ(WindowFromPoint(POINT{100, 100}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{250, 200}), top);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), nullptr);
}

TEST_F(UiTest, DisabledOwnerGetsNoMouseInput) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    Drain();
    // Done after the drain and before the click, so whatever input is logged afterwards must have
    // come from the click.
    EnableWindow(owner, FALSE);
    Recorder::Get().Clear();
    headless::Click(50, 50);
    Pump();
    EXPECT_TRUE(Recorder::Get().MessagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}).empty());
}

TEST_F(UiTest, KeysGoToTheFocusWindow) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top);
    SetFocus(edit);
    Drain();
    Recorder::Get().Clear();
    headless::PressKey('A');
    headless::ReleaseKey('A');
    Pump();
    EXPECT_EQ(Recorder::Get().MessagesOf(edit, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
              (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    const auto chars = Recorder::Get().Matching(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    // PressKey takes the key code 'A'; with no Shift held the character that arrives is the lower
    // case letter.
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));
}

// Typing right after a click on another box: the keys arrive while the press is still queued. Once the press
// is handled they go to the box it focused, in their order; a press that moves no focus leaves them where the
// focus was.
TEST_F(UiTest, KeysQueuedBehindAPressGoWhereItMovesTheFocus) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND first = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top);
    HWND second = Make(WS_CHILD | WS_VISIBLE, 0, 50, 100, 20, top);
    for (const bool focuses : {true, false}) {
        SCOPED_TRACE(focuses ? "the click focuses the second box" : "the click moves no focus");
        // Runs only when Pump dispatches the press, by which time all the keys are already queued
        // behind it.
        Handle(second, [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_LBUTTONDOWN && focuses) SetFocus(hwnd);
            return std::nullopt;
        });
        // Resets the starting point of each pass, since the first pass leaves the focus on the
        // second box.
        SetFocus(first);
        Drain();
        Recorder::Get().Clear();
        // The second box covers y 50 to 70, so the click at y 60 lands in it and misses the first,
        // which ends at 20.
        headless::Click(50, 60);
        headless::PressKeyWithChar('M', 'm');
        headless::ReleaseKey('M');
        headless::PressKeyWithChar('E', 'e');
        Pump();
        const HWND typedInto = focuses ? second : first;
        // The list ends with WM_CHAR because the E key is never released. Both keys must reach the
        // same box whole, with no key split between the two.
        EXPECT_EQ(Recorder::Get().MessagesOf(typedInto, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
                  (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR}));
        EXPECT_TRUE(
            Recorder::Get().MessagesOf(focuses ? first : second, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}).empty());
        std::vector<WPARAM> chars;
        for (const auto& r : Recorder::Get().Matching(WM_CHAR))
            chars.push_back(r.wParam);
        // Matching looks at all windows, so this also shows that no character was doubled or lost
        // on the way.
        EXPECT_EQ(chars, (std::vector<WPARAM>{'m', 'e'}));
    }
}

TEST_F(UiTest, WindowTextAndLongs) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    SetWindowTextA(w, "Grüße");
    // Room for three bytes and the terminator. The third byte would be the first half of the "ü",
    // so the copy stops after two.
    char buf[4];
    // Cut at the buffer without splitting the two-byte character.
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "Gr");
    // The length counts bytes, not characters: three plain letters and two characters of two bytes
    // each make 7.
    EXPECT_EQ(GetWindowTextLengthA(w), 7);
    SetWindowLongPtrA(w, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
    // The cast makes the signed result unsigned before the test, as WS_POPUP is the topmost bit.
    EXPECT_TRUE(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & WS_POPUP);
}

// A recorded 100x100 pop-up at the origin of a class that asks for double clicks.
HWND MakeDoubleClickWindow(const char* className, std::vector<HWND>& created) {
    WNDCLASSA wc{};
    // Double clicks are a choice of the window class, which is why these tests register their own
    // besides "Recorder".
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    // This is a free function, so the fixture's list is passed in; being on it lets TearDown
    // destroy the window.
    created.push_back(w);
    return w;
}

TEST_F(UiTest, SecondQuickPressIsADoubleClickForClassesThatWantIt) {
    HWND dbl = MakeDoubleClickWindow("RecorderDoubleClicks", created);
    HWND plain = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Drain();
    Recorder::Get().Clear();
    // A press takes its time when it is made here, not when Pump reads it; otherwise the clock
    // steps between the clicks would have no effect.
    headless::Click(10, 10);
    headless::Click(11, 10);  // soon and near: double click
    headless::Click(11, 10);  // starts again
    // The pause of 600 ms is longer than the double-click time, so the fourth press starts a new
    // pair and the fifth completes it.
    clock->Advance(600);
    headless::Click(11, 10);
    headless::Click(11, 10);
    clock->Advance(100);
    headless::Click(40, 40);  // too far
    headless::Click(210, 10);
    headless::Click(210, 10);  // the class does not ask for double clicks
    Pump();
    EXPECT_EQ(Recorder::Get().MessagesOf(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN,
                                 WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    EXPECT_EQ(Recorder::Get().MessagesOf(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

// A busy program reads the presses late: the display server's stamps, not the time they are read, decide.
TEST_F(UiTest, PressesTheServerStampedCountByTheirStamps) {
    HWND dbl = MakeDoubleClickWindow("RecorderStampedClicks", created);
    Drain();
    Recorder::Get().Clear();
    // Only the press carries a stamp, as presses alone are paired into double clicks.
    const auto click = [](std::uint32_t stamp) {
        headless::PressButtonAt(WM_LBUTTONDOWN, 10, 10, stamp);
        headless::ReleaseButton(WM_LBUTTONUP, 10, 10);
    };
    click(5000);
    clock->Advance(2000);  // the second press read two seconds later
    click(5080);           // but made 80 ms after the first: a double click
    click(6000);
    click(6600);  // read at once, made 600 ms later: not one
    click(0xFFFFFFC0u);
    // The difference is taken modulo 2^32: 0x10 minus 0xFFFFFFC0 is 0x50, which is 80. A plain
    // signed comparison in a wider type would see a huge step backwards.
    click(0x00000010u);  // 80 ms later across the server clock's wrap
    Pump();
    // In pairs: 5000 and 5080 make a double click, 6000 and 6600 stay two single presses, and the
    // two around the wrap make a double click again.
    EXPECT_EQ(Recorder::Get().MessagesOf(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN,
                                 WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}
