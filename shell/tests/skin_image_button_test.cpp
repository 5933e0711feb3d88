// The skinned image button made by a layout inside a skinned window: its eight states and image fall-backs,
// driven by synthetic mouse input; the hover fade and auto-repeat on the fake clock; double clicks; the link
// button's partner; the face copied into the group background; blending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Resources.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinStrings.h"
#include "skin_window_test_util.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

// Each button record takes the control id of the entry with its name, so "Btn" reports its clicks
// as 101 and "Only" is dialog control 102. "Link" is an ordinary button record in the container;
// it is the 5 here that makes the layout build the CGraphLinkButton which the partner test casts
// to.
const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0},      {"Btn", 0, 101, 0, 0, 0, 0},  {"Only", 0, 102, 0, 0, 0, 0},
    {"NoCheck", 0, 103, 0, 0, 0, 0}, {"Link", 5, 104, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0},
};

// Buttons at x 10, 60, 110, 160 (y 10, 40 x 20) in a 200 x 100 group.
Bytes ButtonsFile() {
    // The last argument of a button record is a mask of the image slots it carries: 0b1 gives
    // "Only" just slot 0, 0b1111 gives "NoCheck" slots 0 to 3, and without a mask the eight slots
    // are filled. The white group image lets a test tell a copied button face from untouched
    // background.
    return ContainerFile({GroupRecord({"Main", 3, 0, -1, 0, 0, 200, 100}, SolidImage(200, 100, 0xFFFFFF),
                                      {
                                          SolidButtonRecord({"Btn", 0, 0, -1, 10, 10, 40, 20}),
                                          SolidButtonRecord({"Only", 0, 0, -1, 60, 10, 40, 20}, 0b1),
                                          SolidButtonRecord({"NoCheck", 0, 0, -1, 110, 10, 40, 20}, 0b1111),
                                          SolidButtonRecord({"Link", 0, 0, -1, 160, 10, 40, 20}),
                                      })});
}

class ImageButtonTest : public SkinHostTest {
  protected:
    void SetUp() override {
        SkinHostTest::SetUp();
        MakeHost(ButtonsFile(), kTable);
    }

    // There is no null check, so the name must belong to a button that is both in the table and in
    // the file; GetButton gives null for a group name such as "Main".
    CGraphButton& Button(const char* name) { return *host.Layout()->GetButton(name); }
    // The slot whose colour the button shows at its top-left pixel (-1: none).
    int Face(CGraphButton& b) {
        // The pixel comes from the drawn window and not from State(), so an image fall-back is
        // visible as a difference between the two: "Only" in state 5 gives face 0. Each slot is
        // one solid colour, which is why a single pixel is enough.
        const uint32_t pixel = headless::CaptureWindow(b.m_hWnd).At(0, 0);
        for (int i = 0; i < 8; ++i)
            if (SlotColour(i) == pixel) return i;
        return -1;
    }
    // The whole wParam is kept, notification code included. BN_CLICKED is 0, so a click compares
    // equal to the bare control id.
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> ids;
        for (const auto& m : host.Of(WM_COMMAND))
            ids.push_back(m.wParam);
        return ids;
    }
};

struct Step {
    const char* what;
    int state;
    int face;
};

// The steps form one script: each starts from the look the step before left behind, so they cannot
// be reordered or run alone. A checked button has the unchecked state plus 4, for instance hover 1
// + 4 = 5 and disabled 3 + 4 = 7. Face and state agree throughout because "Btn" has an image for
// each slot.
TEST_F(ImageButtonTest, TheEightStatesFollowTheMouseTheCheckAndTheEnabling) {
    CGraphButton& b = Button("Btn");
    b.m_selfManaged = TRUE;
    const std::vector<std::pair<std::function<void()>, Step>> steps = {
        {[] { headless::MoveMouse(20, 15); }, {"hover", 1, 1}},
        {[] { headless::PressButton(WM_LBUTTONDOWN, 20, 15); }, {"press", 2, 2}},
        // The release posts a move to itself: the hover look comes back.
        {[] { headless::ReleaseButton(WM_LBUTTONUP, 20, 15); }, {"release", 1, 1}},
        {[] { headless::MoveMouse(300, 300); }, {"leave", 0, 0}},
        {[&] {
             b.SetCheck(TRUE);
             clock->Advance(1000);  // the next press is no double click
         },
         {"check", 4, 4}},
        {[] { headless::MoveMouse(20, 15); }, {"checked hover", 5, 5}},
        {[] { headless::PressButton(WM_LBUTTONDOWN, 20, 15); }, {"checked press", 6, 6}},
        {[] { headless::ReleaseButton(WM_LBUTTONUP, 20, 15); }, {"checked release", 5, 5}},
        {[&] { b.Enable(FALSE, TRUE); }, {"checked disable", 7, 7}},
        {[&] { b.Enable(TRUE, TRUE); }, {"checked enable", 4, 4}},
        {[&] { b.SetCheck(FALSE); }, {"uncheck", 0, 0}},
        {[&] { b.Enable(FALSE, TRUE); }, {"disable", 3, 3}},
        {[&] { b.Enable(FALSE, TRUE); }, {"disable again", 3, 3}},
        {[&] { b.Enable(TRUE, TRUE); }, {"enable", 0, 0}},
    };
    // State and face are read only after Pump, because part of the change arrives as posted
    // messages, such as the move that follows a release.
    for (const auto& [act, expected] : steps) {
        act();
        Pump();
        EXPECT_EQ(b.State(), expected.state) << expected.what;
        EXPECT_EQ(Face(b), expected.face) << expected.what;
    }
    // One click each for the two presses, as WM_COMMAND with the control id.
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{101, 101}));
    EXPECT_EQ(host.Of(WM_SKINBUTTON_UP).size(), 2u);
    EXPECT_EQ(host.Of(WM_SKINBUTTON_UP)[0].wParam, reinterpret_cast<WPARAM>(b.m_hWnd));
    EXPECT_FALSE(host.Of(WM_SKINBUTTON_LEAVE).empty());
}

// A missing checked image is replaced by the down image, whatever the pointer does: "NoCheck"
// shows slot 2 in states 4, 5 and 6, and hover slot 1 only when unchecked. Checked and disabled
// (7) goes to the disabled slot 3. Where that replacement is missing too, as in "Only", slot 0 is
// the last resort.
TEST_F(ImageButtonTest, MissingImagesFallBackToNormalDownAndDisabled) {
    struct Case {
        const char* button;
        BOOL checked;
        int state;
        int face;
    };
    const std::vector<Case> cases = {
        {"Only", FALSE, 1, 0},   {"Only", FALSE, 2, 0},    {"Only", FALSE, 3, 0},   {"Only", TRUE, 5, 0},
        {"Only", TRUE, 7, 0},    {"NoCheck", TRUE, 4, 2},  {"NoCheck", TRUE, 5, 2}, {"NoCheck", TRUE, 6, 2},
        {"NoCheck", TRUE, 7, 3}, {"NoCheck", FALSE, 1, 1},
    };
    for (const Case& c : cases) {
        CGraphButton& b = Button(c.button);
        // The check has to be set first, since SetCheck changes the look state itself (to 4 or 0
        // in the test above) and would overwrite the state under test.
        b.SetCheck(c.checked);
        b.SetLookState(c.state);
        EXPECT_EQ(Face(b), c.face) << c.button << " state " << c.state;
    }
}

TEST_F(ImageButtonTest, APlainButtonClicksThroughTheButtonWindowAndReportsTheFormerFocus) {
    CGraphButton& b = Button("Btn");
    CGraphButton& other = Button("Only");
    // Focus is put on another button so that the up message has a known window to report in its
    // lParam.
    other.SetFocus();
    headless::Click(20, 15);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(101, BN_CLICKED)}));
    ASSERT_EQ(host.Of(WM_SKINBUTTON_UP).size(), 1u);
    EXPECT_EQ(host.Of(WM_SKINBUTTON_UP)[0].lParam, reinterpret_cast<LPARAM>(other.m_hWnd));
    // Unlike the self-managed button, which returns to hover after a release, this one ends in the
    // normal state with the pointer still over it.
    EXPECT_EQ(b.State(), 0);
}

TEST_F(ImageButtonTest, ADoubleClickPostsOneCommandWithoutAutoRepeatAndTwoWithIt) {
    CGraphButton& b = Button("Btn");
    b.m_selfManaged = TRUE;
    for (BOOL repeat : {FALSE, TRUE}) {
        // Each round counts from zero, so the second round does not include the command of the
        // first.
        host.received.clear();
        b.m_autoRepeat = repeat;
        headless::Click(20, 15);
        headless::Click(20, 15);  // at once: a double click
        Pump();
        EXPECT_EQ(Commands().size(), repeat ? 2u : 1u) << "auto-repeat " << repeat;
        // The two seconds also separate this round's last click from the first click of the next
        // round, which would otherwise join it as a double click.
        Advance(2000);  // no repeat runs on after the release
        EXPECT_EQ(Commands().size(), repeat ? 2u : 1u) << "auto-repeat " << repeat;
    }
}

TEST_F(ImageButtonTest, AutoRepeatWaits800MsThenRepeatsEvery100MsAndOnceMoreOnRelease) {
    CGraphButton& b = Button("Btn");
    b.m_selfManaged = TRUE;
    b.m_autoRepeat = TRUE;
    headless::PressButton(WM_LBUTTONDOWN, 20, 15);
    Pump();
    // Each pair is a further wait and the total count after it. The sums are 799 ms with none, 800
    // with the first, 899 still one, 900 with two and 1000 with three.
    const std::vector<std::pair<int, size_t>> timeline = {{799, 0}, {1, 1}, {99, 1}, {1, 2}, {100, 3}};
    for (const auto& [ms, count] : timeline) {
        Advance(ms);
        EXPECT_EQ(Commands().size(), count) << "after " << ms;
    }
    // The release adds a command of its own, 3 + 1 = 4. The 500 ms that follow would hold five
    // more repeats if the timer were still running.
    headless::ReleaseButton(WM_LBUTTONUP, 20, 15);
    Pump();
    EXPECT_EQ(Commands().size(), 4u);
    Advance(500);
    EXPECT_EQ(Commands().size(), 4u);
    EXPECT_EQ(b.ActiveTimer(), 0u);
}

TEST_F(ImageButtonTest, TheFadeDrawsFourFramesAt200MsAndLeavingStopsIt) {
    CGraphButton& b = Button("Btn");
    b.m_fadeHover = 1;
    headless::MoveMouse(20, 15);
    Pump();
    // Hovering only starts the timer; the face stays on slot 0 until the first tick 200 ms later.
    EXPECT_EQ(b.ActiveTimer(), 120u);
    EXPECT_EQ(Face(b), 0);
    // Slot 0 is black, slot 1 blue 200: the frames blend 60, 80, 90 and 100 percent of it.
    for (uint32_t blue : {120u, 160u, 180u, 200u}) {
        Advance(200);
        EXPECT_EQ(headless::CaptureWindow(b.m_hWnd).At(0, 0), blue);
    }
    EXPECT_EQ(b.ActiveTimer(), 0u);
    // The finished fade has painted the full hover image, yet the state is still normal. It takes
    // another mouse move, here of a single pixel, to make it 1.
    EXPECT_EQ(b.State(), 0);
    headless::MoveMouse(21, 15);
    Pump();
    EXPECT_EQ(b.State(), 1);

    // A new fade stopped halfway by leaving.
    headless::MoveMouse(300, 300);
    Pump();
    headless::MoveMouse(20, 15);
    Pump();
    // One of the four frames is drawn, so the timer must still be running when the pointer leaves.
    Advance(200);
    ASSERT_EQ(b.ActiveTimer(), 120u);
    headless::MoveMouse(300, 300);
    Pump();
    EXPECT_EQ(b.ActiveTimer(), 0u);
    EXPECT_EQ(Face(b), 0);
    // Long enough for the three frames that were left, so a fade that survived the leave would
    // show here.
    Advance(1000);
    EXPECT_EQ(Face(b), 0);
}

// The pointer stays over "Link" (x 160 to 199) and does not touch "Btn", so what the partner shows
// comes from the link alone. After the release the partner drops to normal even though the link is
// still hovered, and only the next move lights it again.
TEST_F(ImageButtonTest, ALinkButtonMirrorsHoverAndPressOntoItsPartner) {
    auto* link = dynamic_cast<CGraphLinkButton*>(&Button("Link"));
    ASSERT_NE(link, nullptr);
    CGraphButton& partner = Button("Btn");
    link->m_partner = &partner;
    link->m_mirrorPress = TRUE;
    headless::MoveMouse(170, 15);
    Pump();
    EXPECT_EQ(partner.State(), 1);
    EXPECT_EQ(Face(partner), 1);
    headless::PressButton(WM_LBUTTONDOWN, 170, 15);
    Pump();
    EXPECT_EQ(partner.State(), 2);
    headless::ReleaseButton(WM_LBUTTONUP, 170, 15);
    Pump();
    EXPECT_EQ(partner.State(), 0);
    headless::MoveMouse(175, 15);
    Pump();
    EXPECT_EQ(partner.State(), 1);
    headless::MoveMouse(300, 300);
    Pump();
    EXPECT_EQ(partner.State(), 0);
}

TEST_F(ImageButtonTest, TheFaceIsCopiedIntoTheGroupBackgroundSoRepaintsShowIt) {
    CGraphButton& b = Button("Btn");
    b.m_selfManaged = TRUE;
    SkinGroup* group = host.Layout()->FindGroup("Main");
    headless::PressButton(WM_LBUTTONDOWN, 20, 15);
    Pump();
    // The button covers x 10 to 49 and y 10 to 29, so these are its first and last pixels; (50,
    // 30) is the first one diagonally outside and must stay white.
    EXPECT_EQ(PixelOf(group->background.get(), 10, 10), SlotColour(2));
    EXPECT_EQ(PixelOf(group->background.get(), 49, 29), SlotColour(2));
    EXPECT_EQ(PixelOf(group->background.get(), 50, 30), 0xFFFFFFu);
    headless::ReleaseButton(WM_LBUTTONUP, 20, 15);
}

TEST_F(ImageButtonTest, BlendMixesTheColourBytesAndNeedsBothImages) {
    CGraphButton& b = Button("Btn");
    CDIB a(24, 4, 2, false), c(32, 2, 1, false);
    FillBlockRect(0, 0, 4, 2, 0x0000FF, &a);
    FillBlockRect(0, 0, 2, 1, 0xFF0000, &c);
    // The last argument is the second image's share in percent. The images differ in depth and
    // size on purpose of the check: the result takes both from the first one, 24 bits and 4 x 2.
    auto mixed = b.Blend(&a, &c, 25);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->width, 4);
    EXPECT_EQ(mixed->bitsPerPixel, 24);
    EXPECT_EQ(PixelOf(mixed.get(), 0, 0), 0x3F00BFu);  // (255 x 75) / 100 blue, (255 x 25) / 100 red
    EXPECT_EQ(PixelOf(mixed.get(), 3, 1), 0x0000FFu);  // outside the second image: the first's colour
    EXPECT_EQ(b.Blend(&a, nullptr, 50), nullptr);
    EXPECT_EQ(b.Blend(nullptr, &a, 50), nullptr);
}

TEST_F(ImageButtonTest, LayoutLookupsReachTheControls) {
    CSkinLayout& layout = *host.Layout();
    // The lookup by id hands out the window base, hence the cast before the pointers are compared.
    EXPECT_EQ(layout.GetControl(101), static_cast<CWnd*>(&Button("Btn")));
    EXPECT_EQ(layout.GetControl(999), nullptr);
    EXPECT_EQ(layout.GetButton("btn"), &Button("Btn"));
    EXPECT_EQ(layout.GetButton("Main"), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(Button("Only").m_hWnd), 102);
    EXPECT_EQ(Button("Only").GetWindowText(), "Only");
}

TEST_F(SkinUiTest, LayoutButtonsTakeTooltipAndCaptionStringsFromTheResourceModule) {
    const test_support::TempDir dir("skinstrings");
    std::filesystem::create_directory(dir / "enRES");
    test_support::WriteFileText(dir / "enRES/strings.txt", "7\tClose the window\n8\tOK\n");
    HMODULE module = LoadLibraryA((dir / "enRES").c_str());
    ASSERT_NE(module, nullptr);
    // The module and the shared tooltip are put in place before the window exists, because the
    // strings and the tool are expected right after creation with no further call.
    AfxSetResourceHandle(module);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(nullptr));
    SetSharedToolTip(&tip);
    // Here "Btn" has tooltip string 7 and caption string 8. "NoCheck" and "Link" have no entry, so
    // their records in the same file are passed over.
    const SkinElementClass table[] = {{"Main", 3, 0, 0, 0, 0, 0},
                                      {"Btn", 0, 101, 7, 8, 4, 2},
                                      {"Only", 0, 102, 0, 0, 0, 0},
                                      {"", 0, 0, 0, 0, 0, 0}};
    const Bytes file = ButtonsFile();
    SkinContainer container("buttons");
    container.LoadFromBytes(file.data(), file.size());
    {
        RecordingSkinWnd host;
        host.InitFromGroup(&container, table);
        ASSERT_TRUE(host.CreateAt(0, 0, nullptr, WS_POPUP | WS_VISIBLE, 0, 0));
        CGraphButton* button = host.Layout()->GetButton("Btn");
        EXPECT_EQ(button->TooltipText(), "Close the window");
        EXPECT_EQ(button->Caption(), "OK");
        EXPECT_EQ(tip.GetToolCount(), 1);  // only the button with a tooltip id
        EXPECT_EQ(tip.GetText(button), "Close the window");
        host.DestroyWindow();
    }
    // The tooltip control is a local, so the shared pointer is cleared before it goes out of
    // scope; likewise the resource handle is reset before its module is freed.
    SetSharedToolTip(nullptr);
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

}  // namespace
