// The busy and notice popup on the English skin: its animation's frames against ImageMagick's, the busy-loop
// protocol with a fake worker, Escape and clicks, where it is centred, and its border. Headless.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "media/image/ImgBlock.h"
#include "platform/ui/Headless.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinImage.h"
#include "tests/support/Commands.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

// Drives the popup through its real modal loop and checks the code that DoModal returns, the
// owner's state and the pictures shown. The popup sends its start, cancel and click notices to a
// separate notify window, which plays the program's part: it starts a worker thread and calls
// EndModalLoop. The worker never touches the popup; it posts a message, so the popup is ended on
// the thread that runs the loop. A test sets the notify window's fields before DoModal, because
// the handlers read them while that call is blocking. The remaining tests check decoded frames,
// placement and border pixels directly.
inline void PrintTo(const CPoint& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}

namespace {

namespace headless = platform::ui::headless;
using namespace std::chrono_literals;

// Posted by the worker thread to the notify window, whose OnDone turns it into the end of the
// popup.
constexpr UINT kWorkDone = WM_APP + 1;
// The trailing slash is needed because file names are appended to this string as they are.
const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

// The window that owns the work: starts a fake worker when the popup runs and ends the popup with the
// worker's code; Escape ends it with 2.
class NotifyWindow : public CWnd {
  public:
    CTipPopupWnd* popup = nullptr;
    bool endInsideStart = false;
    // Removes the race between Escape and the worker: with this set, the worker cannot post its
    // code until OnCancel has run.
    bool workEndsOnCancel = false;  // the worker finishes only once a cancel was asked
    int workerCode = 7;
    int starts = 0;
    int clicks = 0;
    LPARAM clickedPopup = 0;
    bool ownerDisabledWhileBusy = false;
    CWnd* owner = nullptr;
    std::thread worker;

    // Destroying a std::thread that is still joinable terminates the program. The join also makes
    // sure the worker is finished before the promise it may wait on is destroyed.
    ~NotifyWindow() override {
        if (worker.joinable()) worker.join();
    }

  protected:
    afx_msg LRESULT OnStart(WPARAM, LPARAM) {
        ++starts;
        if (!popup) return 0;  // a notice popup: no work
        // Ends the loop from within the start notice itself, with no thread and no posted message.
        if (endInsideStart) {
            popup->EndModalLoop(workerCode);
            return 0;
        }
        // The thread gets copies of the handle and the code, so it reads no member of this object
        // while the window's own thread may be changing them.
        const HWND self = m_hWnd;
        const int code = workerCode;
        std::shared_future<void> until;
        // A promise gives out its future only once, so a NotifyWindow can take only one start in
        // this mode. In the other mode the future stays invalid, which is how the thread knows to
        // sleep for 30 ms instead.
        if (workEndsOnCancel) until = cancelAsked.get_future().share();
        worker = std::thread([self, code, until] {
            if (until.valid())
                until.wait();
            else
                std::this_thread::sleep_for(30ms);
            ::PostMessageA(self, kWorkDone, static_cast<WPARAM>(code), 0);
        });
        return 0;
    }
    afx_msg LRESULT OnDone(WPARAM code, LPARAM) {
        if (!popup || !popup->GetSafeHwnd()) return 0;  // the popup was cancelled meanwhile
        // Has to be read before EndModalLoop, because the owner is enabled again by the time
        // DoModal returns.
        ownerDisabledWhileBusy = owner && !owner->IsWindowEnabled();
        popup->EndModalLoop(static_cast<int>(code));
        return 0;
    }
    afx_msg LRESULT OnCancel(WPARAM, LPARAM) {
        // The result 2 is set before the worker is released, so the worker's own code can only
        // arrive after it.
        popup->EndModalLoop(2);
        // A second set_value on the same promise would throw, so a repeated cancel must not reach
        // it.
        if (workEndsOnCancel && !cancelSignalled) {
            cancelSignalled = true;
            cancelAsked.set_value();
        }
        return 0;
    }
    std::promise<void> cancelAsked;
    bool cancelSignalled = false;
    afx_msg LRESULT OnClicked(WPARAM, LPARAM lParam) {
        ++clicks;
        // lParam carries the address of the clicked popup, which lets one notify window tell
        // several popups apart.
        clickedPopup = lParam;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NotifyWindow, CWnd)
ON_MESSAGE(WM_TIPPOPUP_START, OnStart)
ON_MESSAGE(kWorkDone, OnDone)
ON_MESSAGE(WM_TIPPOPUP_CANCEL, OnCancel)
ON_MESSAGE(WM_TIPPOPUP_CLICKED, OnClicked)
END_MESSAGE_MAP()

class TipPopupTest : public ::testing::Test {
  protected:
    TipPopupTest() {
        // The skin folder is a setting outside the fixture, so the destructor clears it again for
        // the tests that follow.
        SetSkinFolder(kSkin);
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400),
                         nullptr, 0);
        m_notify.CreateEx(0, AfxRegisterWndClass(0), "notify", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        m_notify.owner = &m_owner;
    }
    ~TipPopupTest() override {
        m_notify.DestroyWindow();
        m_owner.DestroyWindow();
        SetSkinFolder("");
    }

    // Declared before the windows so that the screen is destroyed after them.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    CWnd m_owner;
    NotifyWindow m_notify;
};

TEST_F(TipPopupTest, TheAnimationsFramesAreThoseImageMagickComposes) {
    if (!test_support::HaveMagick("convert")) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    const std::string file = kSkin + "zemwait.gi";
    GifAnimation animation;
    ASSERT_TRUE(animation.Load(file.c_str()));
    // The "gif:" prefix is needed because the extension does not name the format. Coalescing turns
    // each frame into the full picture seen at that moment, and the raw output puts the frames one
    // after another, three bytes per pixel with no header or row padding. At 64 by 64, for
    // example, a frame takes 12288 bytes and frame 2 starts at byte 24576.
    const auto frames = test_support::CheckedMagick(
        "convert", "gif:" + test_support::Quote(file) + " -coalesce -depth 8 rgb:-");
    const std::size_t frameBytes = static_cast<std::size_t>(animation.Width()) * animation.Height() * 3;
    // With a single frame there would be no composing of one frame over another to compare.
    ASSERT_GT(animation.Frames().size(), 1u);
    ASSERT_EQ(frames.output.size(), frameBytes * animation.Frames().size());
    for (std::size_t f = 0; f < animation.Frames().size(); ++f) {
        SCOPED_TRACE(f);
        const CDIB& ours = *animation.Frames()[f].picture;
        int differing = 0;
        for (int y = 0; y < ours.height; ++y)
            for (int x = 0; x < ours.width; ++x) {
                // Our rows are stride bytes apart and hold blue, green, red; ImageMagick's are
                // packed and hold red, green, blue. Hence byte 2 here is compared with byte 0
                // there.
                const std::uint8_t* bgr = ours.pixels + static_cast<std::size_t>(y) * ours.stride + x * 3;
                const char* rgb = frames.output.data() + f * frameBytes +
                                  (static_cast<std::size_t>(y) * ours.width + x) * 3;
                differing += bgr[2] != std::uint8_t(rgb[0]) || bgr[1] != std::uint8_t(rgb[1]) ||
                             bgr[0] != std::uint8_t(rgb[2]);
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(TipPopupTest, TheBusyPopupRunsUntilTheWorkersFinishingMessageEndsIt) {
    CTipPopupWnd popup;
    ASSERT_TRUE(popup.LoadImage("zemwait"));
    m_notify.popup = &popup;
    m_notify.workerCode = 7;
    // DoModal sends the start notice, OnStart launches the worker, and about 30 ms later its
    // message reaches OnDone, which ends the loop with 7.
    EXPECT_EQ(popup.DoModal(&m_owner, m_notify.GetSafeHwnd(), TRUE), 7);
    EXPECT_EQ(m_notify.starts, 1);
    EXPECT_TRUE(m_notify.ownerDisabledWhileBusy);
    EXPECT_TRUE(m_owner.IsWindowEnabled());
    // After the loop nothing may be left behind: the owner accepts input, the popup's window is
    // gone and the mouse capture is released.
    EXPECT_FALSE(popup.GetSafeHwnd());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TipPopupTest, WorkThatEndsInsideTheStartNoticeEndsThePopup) {
    CTipPopupWnd popup;
    ASSERT_TRUE(popup.LoadImage("zemwait"));
    m_notify.popup = &popup;
    m_notify.endInsideStart = true;
    m_notify.workerCode = 5;
    // The loop is ended while DoModal is still delivering the start notice, so the code 5 has to
    // survive until DoModal returns.
    EXPECT_EQ(popup.DoModal(&m_owner, m_notify.GetSafeHwnd(), FALSE), 5);
    EXPECT_TRUE(m_owner.IsWindowEnabled());
}

TEST_F(TipPopupTest, EscapeAsksTheNotifyWindowToCancel) {
    CTipPopupWnd popup;
    ASSERT_TRUE(popup.LoadImage("zemwait"));
    m_notify.popup = &popup;
    // Differs from the cancel code 2, so the result shows which of the two ended the popup.
    m_notify.workerCode = 9;
    m_notify.workEndsOnCancel = true;
    // Escape reaches the popup while the worker is busy.
    SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR timer, DWORD) {
        // The timer has no window, so its callback runs when the popup's own loop dispatches it,
        // which puts the key press inside the blocking DoModal. Killing the timer first makes it
        // fire once.
        KillTimer(nullptr, timer);
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(popup.DoModal(&m_owner, m_notify.GetSafeHwnd(), FALSE), 2);
}

TEST_F(TipPopupTest, WithoutItsPictureItIsNotShown) {
    CTipPopupWnd popup;
    EXPECT_FALSE(popup.LoadImage("no-such-animation"));
    // -1 means the popup never ran: the start notice is not sent, so no work begins that nothing
    // would wait for. A missing owner gives the same result below.
    EXPECT_EQ(popup.DoModal(&m_owner, m_notify.GetSafeHwnd(), FALSE), -1);
    EXPECT_EQ(m_notify.starts, 0);
    CTipPopupWnd orphan;
    ASSERT_TRUE(orphan.LoadImage("zemwait"));
    EXPECT_EQ(orphan.DoModal(nullptr, m_notify.GetSafeHwnd(), FALSE), -1);
}

TEST_F(TipPopupTest, CentredOnItsOwnerWithinTheScreen) {
    struct Case {
        CRect owner;
        CPoint at;
    };
    // Half of 72 is 36, so the first owner, centred at (300, 250), gives (264, 214). The second
    // would give x 764 and is held at 800 - 72 = 728. The third comes out negative and is held at
    // 0. The last would give y 594 and is held at 600 - 72 = 528.
    const CSize size(72, 72), screen(800, 600);
    for (const Case& c :
         {Case{CRect(100, 100, 500, 400), CPoint(264, 214)},
          Case{CRect(700, 100, 900, 400), CPoint(728, 214)},  // pulled back to the right edge
          Case{CRect(-300, -200, 0, 0), CPoint(0, 0)}, Case{CRect(0, 560, 200, 700), CPoint(64, 528)}}) {
        EXPECT_EQ(CTipPopupWnd::CentredOn(c.owner, size, screen), c.at);
    }
}

TEST_F(TipPopupTest, TheBorderFramesTheAnimation) {
    const auto horizontal = LoadSkinImageFrom(kSkin, "cprog_hori");
    const auto vertical = LoadSkinImageFrom(kSkin, "cprog_vert");
    ASSERT_TRUE(horizontal && vertical);
    const auto border = CTipPopupWnd::BuildBorder(horizontal.get(), vertical.get(), 64, 64);
    ASSERT_TRUE(border);
    // The vertical piece's width is the border's thickness on all four sides, so it is added twice
    // to the height as well.
    EXPECT_EQ(border->width, 64 + 2 * vertical->width);
    EXPECT_EQ(border->height, 64 + 2 * vertical->width);
    EXPECT_FALSE(CTipPopupWnd::BuildBorder(nullptr, vertical.get(), 64, 64));
    // The top-left corner of the piece, and turned by half a turn the bottom-right corner.
    auto at = [](const CDIB& picture, int x, int y) {
        // Stepping by bitsPerPixel / 8 lets the same lambda read pictures of different depths; the
        // result is 0x00RRGGBB.
        const std::uint8_t* p =
            picture.pixels + static_cast<std::size_t>(y) * picture.stride + x * (picture.bitsPerPixel / 8);
        return (p[2] << 16) | (p[1] << 8) | p[0];
    };
    EXPECT_EQ(at(*border, 0, 0), at(*horizontal, 0, 0));
    EXPECT_EQ(at(*border, border->width - 1, border->height - 1), at(*horizontal, 0, 0));
}

TEST_F(TipPopupTest, OnlyAClickablePopupReportsClicks) {
    for (const BOOL clickable : {FALSE, TRUE}) {
        SCOPED_TRACE(clickable);
        // Both rounds share the fixture's notify window, so the count starts again for each popup.
        m_notify.clicks = 0;
        CTipPopupWnd popup;
        popup.m_clickable = clickable;
        ASSERT_TRUE(popup.LoadImage("zemnewarrival"));
        ASSERT_TRUE(
            popup.Create(600, 500, &m_owner, m_notify.GetSafeHwnd(), 0, WS_POPUP | WS_VISIBLE, FALSE));
        headless::MoveMouse(620, 520);
        test_support::DispatchQueued();
        // The border appears under the mouse whether or not the popup is clickable; only the click
        // notice depends on that.
        EXPECT_EQ(popup.ShownBorder() != nullptr, true);
        headless::Click(620, 520);
        test_support::DispatchQueued();  // a click's notice is posted while the click is handled
        EXPECT_EQ(m_notify.clicks, clickable ? 1 : 0);
        if (clickable) {
            EXPECT_EQ(m_notify.clickedPopup, reinterpret_cast<LPARAM>(&popup));
        }
        // Takes the mouse off the popup, so the next round's popup also begins without the mouse
        // over it.
        headless::MoveMouse(10, 590);
        test_support::DispatchQueued();
    }
}

TEST_F(TipPopupTest, AOneFrameAnimationKeepsShowingItsFrame) {
    if (!test_support::HaveMagick("convert")) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    test_support::TempDir dir("tip-popup");
    test_support::CheckedMagick("convert",
                                "-size 16x16 xc:red " + test_support::Quote("gif:" + dir.File("one.gi")));
    SetSkinFolder(dir.Path() + "/");
    CTipPopupWnd popup;
    // The temporary folder holds only the one animation and no border pieces, so the popup is made
    // without a frame. Its picture then starts at the window's corner, and (8, 8) lies inside the
    // 16 by 16 red square.
    popup.m_framed = FALSE;
    ASSERT_TRUE(popup.LoadImage("one"));
    ASSERT_EQ(popup.FrameCount(), 1);
    ASSERT_TRUE(popup.Create(10, 10, &m_owner, nullptr, 0, WS_POPUP | WS_VISIBLE, FALSE));
    // The animation's clock has ticked twice: a frame that would follow the first has come.
    ASSERT_TRUE(test_support::PumpUntilHandled(
        [&](const MSG& m) { return m.hwnd == popup.GetSafeHwnd() && m.message == WM_TIMER; }, 2));
    // The index has to come back to 0 after each tick, as there is no frame 1.
    EXPECT_EQ(popup.CurrentFrame(), 0);
    EXPECT_EQ(headless::CaptureWindow(popup.GetSafeHwnd()).At(8, 8), 0xFF0000u);
}

}  // namespace
