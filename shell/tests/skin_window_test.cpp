// Skinned window bases: the skin rectangle and CompleteRect, controls made and moved by the layout, two
// windows over one container, and modal popups with the owner overlay (the owner is enabled again on every
// path).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/services/MyError.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinGdi.h"
#include "shell/skin/SkinPopupWnd.h"
#include "skin_window_test_util.h"
#include "tests/support/TempDir.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

// The name and first number of each row repeat those of the records in PaneFile. The table is
// passed without a count, and the row with the empty name ends it.
const SkinElementClass kTable[] = {
    {"Pane", 3, 0, 0, 0, 0, 0}, {"Ok", 0, 101, 0, 0, 0, 0}, {"Right", 0, 102, 0, 0, 0, 0},
    {"Area", 4, 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0},
};

// A pane at (50, 40) of the container, 120 x 60, with two buttons (one anchored right) and an item.
Bytes PaneFile() {
    // The records give positions in the container, while the window places its controls relative
    // to its own corner. With the pane at (50, 40), the button at (60, 50) ends up at (10, 10) and
    // the item at (60, 75) at (10, 35).
    return ContainerFile(
        {GroupRecord({"Pane", 3, 0, -1, 50, 40, 120, 60}, SolidImage(120, 60, 0x336699),
                     {
                         SolidButtonRecord({"Ok", 0, 0, -1, 60, 50, 30, 20}),
                         SolidButtonRecord({"Right", 0, SKIN_ANCHOR_RIGHT, -1, 130, 50, 30, 20}),
                     }),
         ItemRecord({"Area", 4, 0, -1, 60, 75, 100, 20}, 3)},
        400, 300);
}

class SkinWindowTest : public SkinUiTest {
  protected:
    void SetUp() override {
        SkinUiTest::SetUp();
        const Bytes file = PaneFile();
        container.LoadFromBytes(file.data(), file.size());
    }
    // Belongs to the fixture, so it outlives the windows the tests build over it as locals.
    SkinContainer container{"pane"};
};

TEST_F(SkinWindowTest, CompleteRectFillsMissingSidesFromTheSkinRectangle) {
    CSkinWnd wnd;
    wnd.InitFromGroup(&container, kTable);
    EXPECT_EQ(CRect(wnd.SkinRect()), CRect(50, 40, 170, 100));
    struct Case {
        RECT in;
        RECT out;
    };
    // Each axis is completed by itself. A negative left or top counts as not given, and so does a
    // right or bottom of 0 or less. With neither side given the skin's own are used; with one
    // given, the other follows from the skin's size of 120 x 60. So a right of 300 gives a left of
    // 180, and a left of 10 gives a right of 130. A left of 0 is a real position, and two given
    // sides stay as they are.
    const std::vector<Case> cases = {
        {{-1, -1, 0, 0}, {50, 40, 170, 100}},
        {{10, 20, 0, 0}, {10, 20, 130, 80}},
        {{-1, -1, 300, 200}, {180, 140, 300, 200}},
        {{10, -1, 0, 0}, {10, 40, 130, 100}},
        {{0, 0, 0, 0}, {0, 0, 120, 60}},
        {{5, 6, 7, 8}, {5, 6, 7, 8}},
        {{-5, 30, -1, 35}, {50, 30, 170, 35}},
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        wnd.CompleteRect(&r);
        EXPECT_EQ(CRect(r), CRect(c.out))
            << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

TEST_F(SkinWindowTest, ControlsSitRelativeToTheWindowAndFollowTheirAnchors) {
    RecordingSkinWnd wnd;
    wnd.InitFromGroup(&container, kTable);
    // Position -1 and size 0 leave every side open, so the window takes the skin rectangle itself.
    ASSERT_TRUE(wnd.CreateAt(-1, -1, nullptr, WS_POPUP | WS_VISIBLE, 0, 0));
    Pump();
    RECT r;
    ::GetWindowRect(wnd.m_hWnd, &r);
    EXPECT_EQ(CRect(r), CRect(50, 40, 170, 100));
    CGraphButton* ok = wnd.Layout()->GetButton("Ok");
    CGraphButton* right = wnd.Layout()->GetButton("Right");
    ASSERT_TRUE(ok && right && ok->m_hWnd && right->m_hWnd);
    auto placeOf = [](HWND h) {
        RECT rect;
        GetRectInParent(h, &rect);
        return CRect(rect);
    };
    EXPECT_EQ(placeOf(ok->m_hWnd), CRect(10, 10, 40, 30));
    EXPECT_EQ(placeOf(right->m_hWnd), CRect(80, 10, 110, 30));
    RECT area;
    int extra = 0;
    ASSERT_EQ(wnd.Layout()->GetItemRect("Area", &area, &extra), 1);
    EXPECT_EQ(CRect(area), CRect(10, 35, 110, 55));

    // The window grows from 120 to 170. The button anchored right moves by the same 50, from 80 to
    // 130, and the other one stays.
    wnd.SetWindowPos(nullptr, 0, 0, 170, 60, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(placeOf(ok->m_hWnd), CRect(10, 10, 40, 30));
    EXPECT_EQ(placeOf(right->m_hWnd), CRect(130, 10, 160, 30));
    // The background is the group's image; the buttons show their normal face.
    const headless::Image pixels = headless::CaptureWindow(wnd.m_hWnd);
    // (5, 5) is clear of both buttons, while (15, 15) is inside the first, which covers (10, 10)
    // to (40, 30).
    EXPECT_EQ(pixels.At(5, 5), 0x336699u);
    EXPECT_EQ(pixels.At(15, 15), SlotColour(0));
}

TEST_F(SkinWindowTest, AWindowMadeAtAnotherSizeAnchorsItsControlsForThatSize) {
    RecordingSkinWnd wnd;
    wnd.InitFromGroup(&container, kTable);
    // 50 wider than the skin rectangle: the right-anchored button is 50 further right from the start.
    ASSERT_TRUE(wnd.CreateAt(0, 0, nullptr, WS_POPUP | WS_VISIBLE, 170, 60));
    Pump();
    CGraphButton* ok = wnd.Layout()->GetButton("Ok");
    CGraphButton* right = wnd.Layout()->GetButton("Right");
    ASSERT_TRUE(ok && right && ok->m_hWnd && right->m_hWnd);
    RECT placed;
    GetRectInParent(right->m_hWnd, &placed);
    EXPECT_EQ(CRect(placed), CRect(130, 10, 160, 30));
    GetRectInParent(ok->m_hWnd, &placed);
    EXPECT_EQ(CRect(placed), CRect(10, 10, 40, 30));
}

TEST_F(SkinWindowTest, TwoWindowsOverOneContainerAndTheOneThatSharesItGoesFirst) {
    const test_support::TempDir dir("skinwnd");
    const Bytes file = PaneFile();
    std::ofstream(dir.File("pane.ui"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // The skin folder is a setting of the whole process, so the old value is kept and put back at
    // the end for the tests that follow.
    const std::string previousFolder = GetSkinFolder();
    SetSkinFolder(dir.Path() + "/");
    {
        // This constructor finds the container by name in the skin folder, here pane.ui, and the
        // window owns what it loaded. InitFromGroup instead takes a container that somebody else
        // keeps alive.
        CSkinWnd owner("pane", kTable);
        EXPECT_FALSE(owner.SharesContainer());
        ASSERT_TRUE(owner.CreateAt(0, 0, nullptr, WS_POPUP | WS_VISIBLE, 0, 0));
        SkinContainer* shared = owner.Layout()->Container();
        ASSERT_NE(shared, nullptr);
        {
            // Lives in an inner block so that it is destroyed before the owner whose container it
            // borrows. The checks after the block show that it left the container alone.
            auto second = std::make_unique<CSkinWnd>();
            second->InitFromGroup(shared, kTable);
            EXPECT_TRUE(second->SharesContainer());
            ASSERT_TRUE(second->CreateChild(WS_VISIBLE, nullptr, &owner));
            Pump();
            EXPECT_NE(second->Layout()->GetButton("Ok")->m_hWnd, nullptr);
        }
        // The owner's container is still there and can build another window.
        EXPECT_TRUE(shared->IsLoaded());
        CSkinWnd third;
        third.InitFromGroup(shared, kTable);
        EXPECT_EQ(third.Layout()->Groups().size(), 1u);
        EXPECT_THROW(CSkinWnd("absent", kTable), EMyUIError);
    }
    SetSkinFolder(previousFolder);
}

// A popup that looks at its surroundings once its modal loop runs (Probe) and then ends it with the code
// Probe returns.
class ProbingPopup : public CSkinPopupWnd {
  public:
    using CSkinPopupWnd::CSkinPopupWnd;
    // Makes OnCreate return -1, which makes the window's creation fail, so that the tests can
    // follow that path through DoModal.
    bool failCreate = false;

  protected:
    virtual int Probe() = 0;
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        if (failCreate) return -1;
        // Posted and not sent, so that it is handled only once the modal loop takes messages. By
        // then the popup is fully made and its owner disabled.
        PostMessage(WM_USER + 1);
        return CSkinPopupWnd::OnCreate(cs);
    }
    afx_msg LRESULT OnProbe(WPARAM, LPARAM) {
        // Whatever Probe returns becomes the result of DoModal.
        EndModalLoop(Probe());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbingPopup, CSkinPopupWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_USER + 1, OnProbe)
END_MESSAGE_MAP()

class ProbePopup : public ProbingPopup {
  public:
    using ProbingPopup::ProbingPopup;
    // These fields keep what Probe saw, because the popup and its overlay are gone again by the
    // time DoModal returns.
    bool ownerWasDisabled = false;
    bool hadFocus = false;
    HWND overlay = nullptr;
    BYTE alpha = 0;
    CWnd* owner = nullptr;

  protected:
    int Probe() override {
        ownerWasDisabled = !owner->IsWindowEnabled();
        hadFocus = ::GetFocus() == m_hWnd;
        overlay = Overlay() ? Overlay()->m_hWnd : nullptr;
        DWORD flags = 0;
        ::GetLayeredWindowAttributes(m_hWnd, nullptr, &alpha, &flags);
        // Any value but -1 would do, since -1 is what a failed popup returns.
        return 7;
    }
};

TEST_F(SkinWindowTest, AModalPopupDisablesItsOwnerAndEnablesItAgainOnEveryPath) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    struct Case {
        const char* name;
        bool layered;
        bool overlay;
        bool ownerVisible;
        bool failCreate;
        int result;
        bool overlayShown;
    };
    // An overlay appears only if it was asked for and the owner is visible. A failed creation
    // gives -1 in both the layered and the opaque form.
    const std::vector<Case> cases = {
        {"layered with overlay", true, true, true, false, 7, true},
        {"opaque without overlay", false, false, true, false, 7, false},
        {"overlay over an invisible owner", true, true, false, false, 7, false},
        {"creation fails", true, true, true, true, -1, false},
        {"opaque creation fails", false, false, true, true, -1, false},
    };
    // The owner is shared by all cases and the popup is new in each, so an owner left disabled by
    // one case would show up at once.
    for (const Case& c : cases) {
        owner.ShowWindow(c.ownerVisible ? SW_SHOW : SW_HIDE);
        ProbePopup popup;
        popup.InitFromGroup(&container, kTable);
        popup.owner = &owner;
        popup.failCreate = c.failCreate;
        const int result = c.layered ? popup.DoModalLayered(&owner, 20, 30, -1, -1, c.overlay, 200)
                                     : popup.DoModal(&owner, 20, 30, -1, -1, c.overlay);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_TRUE(owner.IsWindowEnabled()) << c.name;
        EXPECT_EQ(popup.m_hWnd, nullptr) << c.name;
        EXPECT_EQ(popup.Overlay(), nullptr) << c.name;
        // Probe never ran if the creation failed, so the recorded fields still hold their
        // defaults.
        if (c.failCreate) continue;
        EXPECT_TRUE(popup.ownerWasDisabled) << c.name;
        EXPECT_TRUE(popup.hadFocus) << c.name;
        EXPECT_EQ(popup.overlay != nullptr, c.overlayShown) << c.name;
        // The handle was noted during the loop, so this checks that the overlay's window was
        // destroyed with the popup. It also holds for a case without overlay, where the handle is
        // null.
        EXPECT_FALSE(::IsWindow(popup.overlay)) << c.name;
        if (c.layered) {
            EXPECT_EQ(popup.alpha, 200) << c.name;
        }
    }
    ProbePopup orphan;
    orphan.InitFromGroup(&container, kTable);
    // Without an owner DoModal gives up with -1 and never reaches Probe, which would have returned
    // 7.
    EXPECT_EQ(orphan.DoModal(nullptr, 0, 0, -1, -1, TRUE), -1);
}

TEST_F(SkinWindowTest, AnOwnerDisabledBeforeThePopupStaysDisabled) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    owner.EnableWindow(FALSE);  // an outer modal loop runs over it
    ProbePopup popup;
    popup.InitFromGroup(&container, kTable);
    popup.owner = &owner;
    EXPECT_EQ(popup.DoModal(&owner, 0, 0, -1, -1, FALSE), 7);
    // The popup has to put back the state it found. Enabling the owner regardless would let input
    // into a window that the outer loop keeps shut.
    EXPECT_FALSE(owner.IsWindowEnabled());
}

// A popup that focuses one of its boxes when it is made (a login window's e-mail box).
class BoxFocusingPopup : public ProbingPopup {
  public:
    using ProbingPopup::ProbingPopup;
    CWnd box;
    HWND boxInLoop = nullptr;
    HWND focusInLoop = nullptr;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // The base handler runs first because it posts the message that starts the probe. Its -1
        // is passed on, so that no box is made in a window that is about to fail.
        if (ProbingPopup::OnCreate(cs) == -1) return -1;
        if (!box.CreateEx(0, nullptr, "box", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, m_hWnd, nullptr))
            return -1;
        box.SetFocus();
        return 0;
    }
    int Probe() override {
        boxInLoop = box.m_hWnd;
        focusInLoop = ::GetFocus();
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BoxFocusingPopup, ProbingPopup)
ON_WM_CREATE()
END_MESSAGE_MAP()

// Keys typed into a popup that just opened reach the box it focused, not the popup behind the box.
TEST_F(SkinWindowTest, AModalPopupKeepsTheFocusItGaveOneOfItsBoxes) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    for (const bool layered : {false, true}) {
        BoxFocusingPopup popup;
        popup.InitFromGroup(&container, kTable);
        const int result = layered ? popup.DoModalLayered(&owner, 20, 30, -1, -1, TRUE, 200)
                                   : popup.DoModal(&owner, 20, 30, -1, -1, TRUE);
        EXPECT_EQ(result, 7) << (layered ? "layered" : "opaque");
        EXPECT_NE(popup.boxInLoop, nullptr);
        // A popup without boxes takes the focus itself, as hadFocus shows in the test above. Here
        // it must notice that one of its children already has it.
        EXPECT_EQ(popup.focusInLoop, popup.boxInLoop) << (layered ? "layered" : "opaque");
    }
}

// The overlay sits exactly over the owner, is layered with the popup's colour and alpha, takes no input.
class OverlayProbe : public ProbingPopup {
  public:
    using ProbingPopup::ProbingPopup;
    RECT overlayRect{};
    BYTE alpha = 0;
    DWORD flags = 0;
    BOOL overlayEnabled = TRUE;
    bool regionCopied = false;

  protected:
    int Probe() override {
        // Overlay() is used without a check because this popup is only run with an overlay over a
        // visible owner.
        HWND o = Overlay()->m_hWnd;
        ::GetWindowRect(o, &overlayRect);
        ::GetLayeredWindowAttributes(o, nullptr, &alpha, &flags);
        overlayEnabled = ::IsWindowEnabled(o);
        // GetWindowRgn copies into a region that must already exist, hence the empty one. It
        // returns RGN_ERROR for a window that has no region set.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        regionCopied = ::GetWindowRgn(o, region) != RGN_ERROR;
        DeleteObject(region);
        return 1;
    }
};

TEST_F(SkinWindowTest, TheOverlayCoversTheOwnerWithItsRegionAndAlphaAndTakesNoInput) {
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 30, 40, 300, 200, nullptr, nullptr));
    // Gives the owner a region of its own, since without one there would be nothing for the
    // overlay to copy.
    SetRoundedRegion(20, 300, owner.m_hWnd, 200, TRUE);
    OverlayProbe popup;
    popup.InitFromGroup(&container, kTable);
    EXPECT_EQ(popup.DoModalLayered(&owner, 50, 60, -1, -1, TRUE, 255), 1);
    EXPECT_EQ(CRect(popup.overlayRect), CRect(30, 40, 330, 240));
    // The popup's alpha of 255 does not carry over unchanged: the overlay gets 128, so the owner
    // still shows through.
    EXPECT_EQ(popup.alpha, 128);
    EXPECT_EQ(popup.flags, DWORD(LWA_ALPHA));
    EXPECT_FALSE(popup.overlayEnabled);
    EXPECT_TRUE(popup.regionCopied);
}

// A popup whose Escape key reaches it as IDCANCEL through its dialog keys.
class EscapePopup : public CSkinPopupWnd {
  public:
    using CSkinPopupWnd::CSkinPopupWnd;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // Posted so that the key is pressed only when the modal loop is there to turn Escape into
        // the IDCANCEL command.
        PostMessage(WM_USER + 1);
        return CSkinPopupWnd::OnCreate(cs);
    }
    afx_msg LRESULT OnStart(WPARAM, LPARAM) {
        platform::ui::headless::PressKey(VK_ESCAPE);
        platform::ui::headless::ReleaseKey(VK_ESCAPE);
        return 0;
    }
    // The test expects this 2 back from DoModal, which shows that the loop was ended by the
    // command.
    afx_msg void OnCancel() { EndModalLoop(2); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EscapePopup, CSkinPopupWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_USER + 1, OnStart)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

TEST_F(SkinWindowTest, EscapeInAModalPopupBecomesItsCancelCommand) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    EscapePopup popup;
    popup.InitFromGroup(&container, kTable);
    EXPECT_EQ(popup.DoModal(&owner, 10, 10, -1, -1, FALSE), 2);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(DwmCompositionTest, ThereIsNoCompositorInterface) {
    EXPECT_EQ(IsDwmCompositionEnabled(), 0);
    // Without a compositor the call reports 0 even when asked to enable the blur, and the global
    // flag stays false.
    EXPECT_EQ(EnableDwmBlurBehind(nullptr, TRUE), 0);
    EXPECT_FALSE(g_dwmCompositionEnabled);
}

}  // namespace
