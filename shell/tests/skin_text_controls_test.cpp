// The skinned text controls: the skin edit's colours and font, text buttons (kinds, radio groups, faces,
// hover), the graph static's colours, the hyperlink (opening its address through a stand-in xdg-open,
// hovering, notifying) and the preview static (shrinking once, loaders, RAW files).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "media/image/PixelOps.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/GraphTextButton.h"
#include "shell/skin/PreviewStatic.h"
#include "shell/skin/SkinEdit.h"
#include "shell/skin/SkinFont.h"
#include "shell/skin/SkinGdi.h"
#include "skin_window_test_util.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

class TextControlsTest : public PlainHostTest {
  protected:
    // The message named here is the one the hyperlink tests look for in host.received.
    TextControlsTest() : PlainHostTest(WM_SKIN_NOTIFY) {}
    using PlainHostTest::PixelAt;
    // Declaring this overload hides the base's PixelAt, so the using line above keeps the version
    // for plain window handles reachable.
    static uint32_t PixelAt(const CWnd& w, int x, int y) { return PlainHostTest::PixelAt(w.m_hWnd, x, y); }
};

TEST_F(TextControlsTest, TheSkinEditColoursItselfAndSwitchesFontsBeforeDeletingTheOld) {
    CSkinEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(10, 10, 200, 40), &host, 3));
    // Asks the window for its font instead of trusting the edit's own record. The structure starts
    // zeroed, so a font already deleted would give a height of 0.
    auto fontHeight = [&] {
        LOGFONTA lf{};
        GetObjectA(reinterpret_cast<HGDIOBJ>(edit.SendMessage(WM_GETFONT)), sizeof(lf), &lf);
        return lf.lfHeight;
    };
    EXPECT_EQ(fontHeight(), -12);
    Pump();
    EXPECT_EQ(PixelAt(edit, 150, 20), 0xFFFFFFu);
    // Green is the middle byte in both a COLORREF and an 0xRRGGBB value, so this check holds in
    // either byte order. The graph static's test uses red to tell the two apart.
    edit.SetBkColor(RGB(0, 128, 0));
    Pump();
    EXPECT_EQ(PixelAt(edit, 150, 20), 0x008000u);
    LOGFONTA big = SkinLogFont(700);
    big.lfHeight = -20;
    edit.SetLogFont(big);
    EXPECT_EQ(fontHeight(), -20);  // the window's font is alive and is the new one
    LOGFONTA back{};
    edit.GetLogFont(&back);
    EXPECT_EQ(back.lfWeight, 700);
}

// Three auto radio buttons and a check box of a dialog (plain button windows), subclassed into text buttons.
struct RadioGroup {
    CGraphTextButton buttons[4];

    void Build(CWnd& host) {
        // The "Button" class has to be registered before CreateWindowExA can make a window of it.
        platform::ui::RegisterControlClasses();
        // WS_GROUP starts a group that runs up to the next control with that style. The first
        // three buttons therefore form one radio group, and the check box's own WS_GROUP keeps it
        // out of it.
        const DWORD styles[4] = {WS_GROUP | BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON,
                                 WS_GROUP | BS_AUTOCHECKBOX};
        for (int i = 0; i < 4; ++i) {
            // Button i covers x from 10 to 110 and 25 pixels from y = 10 + 30 * i. The tests'
            // mouse positions follow from this: (50, 20) is the first button, (50, 50) the second
            // and (50, 110) the check box.
            HWND h = ::CreateWindowExA(0, "Button", "choice", WS_CHILD | WS_VISIBLE | styles[i], 10,
                                       10 + 30 * i, 100, 25, host.m_hWnd,
                                       reinterpret_cast<HMENU>(INT_PTR(20 + i)), nullptr, nullptr);
            ASSERT_TRUE(buttons[i].SubclassWindow(h));
        }
    }
};

TEST_F(TextControlsTest, TextButtonsTakeTheirKindAndKeepOneRadioCheckedThroughPostedMessages) {
    RadioGroup g;
    g.Build(host);
    EXPECT_EQ(g.buttons[0].GetKind(), CGraphTextButton::kRadio);
    EXPECT_EQ(g.buttons[3].GetKind(), CGraphTextButton::kCheckBox);
    // Subclassing replaces the button type in the style by BS_OWNERDRAW. The original type can no
    // longer be read from the style afterwards, so GetKind is the way to tell a radio button from
    // a check box.
    EXPECT_EQ(g.buttons[0].GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    g.buttons[0].SetCheck(TRUE);
    // The other buttons of the group learn of the change through posted messages, so the group is
    // settled only after the queue has run.
    Pump();
    headless::Click(50, 50);  // the second radio button
    Pump();
    EXPECT_FALSE(g.buttons[0].IsChecked());
    EXPECT_TRUE(g.buttons[1].IsChecked());
    EXPECT_FALSE(g.buttons[2].IsChecked());
    // A check box ignores BM_SETCHECK from outside; its look follows SetCheck.
    g.buttons[3].SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_FALSE(g.buttons[3].IsChecked());
    g.buttons[3].SetCheck(TRUE);
    EXPECT_TRUE(g.buttons[3].IsChecked());
}

TEST_F(TextControlsTest, CheckingADisabledRadioButtonEndsItsWalkOverTheGroup) {
    RadioGroup g;
    g.Build(host);
    g.buttons[2].EnableWindow(FALSE);  // the group walk never comes back to it
    g.buttons[0].SetCheck(TRUE);
    Pump();
    // The walk starts from the disabled button, which group navigation skips. A walk that ended
    // only on returning to its start would never finish.
    g.buttons[2].SetCheck(TRUE);
    Pump();
    EXPECT_TRUE(g.buttons[2].IsChecked());
    EXPECT_FALSE(g.buttons[0].IsChecked());
}

TEST_F(TextControlsTest, ATextButtonWithoutImagesDrawsTheGradientFaceInEveryState) {
    RadioGroup g;
    g.Build(host);
    CGraphTextButton& b = g.buttons[0];
    // The passes add up: plain, then hovered, then hovered and checked. The same colours are
    // expected each time, since without images the face does not depend on the state.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) headless::MoveMouse(50, 20);
        if (pass == 2) b.SetCheck(TRUE);
        Pump();
        // The face's colours are written as COLORREFs, with blue in the high byte, and are
        // converted before the comparison. The points are the corner, two neighbouring columns at
        // the left edge, and the middle near the top and near the bottom.
        EXPECT_EQ(PixelAt(b, 0, 0), ColourRefToRgb(0xE1D7C8)) << pass;
        EXPECT_EQ(PixelAt(b, 1, 5), ColourRefToRgb(0xBEAD9C)) << pass;
        EXPECT_EQ(PixelAt(b, 2, 5), ColourRefToRgb(0xF6F1ED)) << pass;
        EXPECT_EQ(PixelAt(b, 50, 3), ColourRefToRgb(0xE4DBD0)) << pass;
        EXPECT_EQ(PixelAt(b, 50, 21), ColourRefToRgb(0xAE9986)) << pass;
    }
}

TEST_F(TextControlsTest, ATextButtonWithImagesShowsTheHighlightWhileHovered) {
    RadioGroup g;
    g.Build(host);
    CGraphTextButton& b = g.buttons[3];
    ButtonImageSet set;
    // Each image is one solid colour, SlotColour(i + 1), so a single pixel tells which image the
    // button drew: SlotColour(1) when idle and SlotColour(2) under the pointer.
    for (int i = 0; i < 3; ++i) {
        auto image = std::make_unique<CDIB>(24, 16, 16, false);
        FillBlockRect(0, 0, 16, 16, SlotColour(i + 1), image.get());
        set.images[size_t(i)] = std::move(image);
    }
    b.SetImageSet(&set);
    Pump();
    EXPECT_EQ(PixelAt(b, 2, 12), SlotColour(1));
    headless::MoveMouse(50, 110);
    Pump();
    EXPECT_EQ(b.State(), 1);
    EXPECT_EQ(PixelAt(b, 2, 12), SlotColour(2));
    // The set is declared after the buttons and so destroyed before them. It is taken from the
    // button while it still exists.
    b.SetImageSet(nullptr);
}

TEST_F(TextControlsTest, TheGraphStaticFillsItsBackgroundInTheColourItWasGiven) {
    CGraphStatic label;
    ASSERT_TRUE(label.Create("label", &host, CRect(10, 10, 110, 30)));
    label.SetColors(RGB(0, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(label, 95, 3), 0xFF0000u);  // red, not blue: the COLORREF reaches the block fill right
    // Disabling may change how the text is drawn, but the background must keep its colour.
    label.EnableWindow(FALSE);
    Pump();
    EXPECT_EQ(PixelAt(label, 95, 3), 0xFF0000u);
}

// A stand-in xdg-open on PATH that records its argument.
class FakeOpener {
  public:
    // The opener's folder comes first on PATH, so its xdg-open wins over an installed one. The
    // system folders stay on PATH because the script needs mv.
    FakeOpener() : m_path("PATH", m_dir.Path() + ":/usr/bin:/bin") {
        // The script writes to a .part file and then renames it within the same folder, so a
        // reader waiting for the final name never sees half an address. The '%s' format keeps
        // percent signs in the address from being interpreted and adds no line end.
        test_support::WriteFileText(m_dir / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + Record() +
                                                            ".part'\nmv '" + Record() + ".part' '" +
                                                            Record() + "'\n");
        chmod((m_dir / "xdg-open").c_str(), 0755);
    }
    std::string Record() const { return m_dir / "opened"; }
    // The opener runs as a process of its own, so the test has to wait for its file. If the file
    // never appears the result is empty, and the comparison in the test fails.
    std::string WaitForArgument() const {
        return test_support::WaitForFile(Record()) ? test_support::ReadFileText(Record()) : "";
    }

  private:
    // Declared before m_path, whose initial value is built from this folder's path. On destruction
    // PATH is put back first and the folder goes after it.
    test_support::TempDir m_dir{"hyperlink"};
    test_support::ScopedEnv m_path;
};

TEST_F(TextControlsTest, AHyperlinkOpensItsAddressAndTellsItsParent) {
    FakeOpener opener;
    CHyperLink link;
    ASSERT_TRUE(link.Create("Vistrelle site", &host, CRect(10, 10, 200, 30)));
    // A static control without SS_NOTIFY lets mouse input through to its parent, so the click
    // would never reach the link.
    link.ModifyStyle(0, SS_NOTIFY);
    link.m_notify = TRUE;
    // The address contains & and ?, which a shell would treat specially, so it arrives whole only
    // if it is passed as a single argument.
    link.SetUrl("https://www.example.org/help?a=1&b=2");
    // Beeps are compared with the count before the click, since earlier tests may have raised it.
    const int beeps = platform::ui::BeepCount();
    headless::Click(20, 20);
    Pump();
    EXPECT_EQ(opener.WaitForArgument(), "https://www.example.org/help?a=1&b=2");
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].message, UINT(WM_SKIN_NOTIFY));
    // The link identifies itself by its address in wParam. lParam tells how the opening went: 1
    // here, and 0 when no opener can be started.
    EXPECT_EQ(host.received[0].wParam, reinterpret_cast<WPARAM>(&link));
    EXPECT_EQ(host.received[0].lParam, 1);
    EXPECT_EQ(platform::ui::BeepCount(), beeps);
}

TEST_F(TextControlsTest, AHyperlinkWithoutAddressDoesNotBeepAndOneThatCannotOpenDoes) {
    CHyperLink link;
    ASSERT_TRUE(link.Create("nowhere", &host, CRect(10, 10, 200, 30)));
    link.ModifyStyle(0, SS_NOTIFY);
    link.m_notify = TRUE;
    const int beeps = platform::ui::BeepCount();
    headless::Click(20, 20);
    Pump();
    EXPECT_EQ(platform::ui::BeepCount(), beeps);
    ASSERT_EQ(host.received.size(), 1u);
    // Having no address counts as success: the parent is still told, with 1, and nothing beeps.
    EXPECT_EQ(host.received[0].lParam, 1);

    // With an empty folder as the whole PATH no xdg-open can be found, so opening fails.
    const test_support::TempDir empty("noopener");
    test_support::ScopedEnv path("PATH", empty.Path());
    link.SetUrl("https://www.example.org/");
    // Lets time pass so that the second click on the same spot counts as a click of its own and
    // not as half of a double click.
    clock->Advance(1000);
    headless::Click(20, 20);
    Pump();
    EXPECT_EQ(platform::ui::BeepCount(), beeps + 1);
    ASSERT_EQ(host.received.size(), 2u);
    EXPECT_EQ(host.received[1].lParam, 0);
}

TEST_F(TextControlsTest, AHyperlinkSizesItselfToItsTextAndLooksLikeALink) {
    CHyperLink link;
    ASSERT_TRUE(link.Create("link text", &host, CRect(30, 40, 300, 90)));
    link.SetLogFont(SkinLogFont(400));
    RECT r;
    GetRectInParent(link.m_hWnd, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom - r.top, 20);
    // The text's width depends on the font, so it is only bounded: narrower than the 270 pixels
    // the link was created with, but not empty.
    EXPECT_LT(r.right - r.left, 270);
    EXPECT_GT(r.right - r.left, 0);
    // Colours of the text: link blue, red while hovered; grey and not underlined when disabled.
    auto hasTextColour = [&](uint32_t colour) {
        const headless::Image image = headless::CaptureWindow(link.m_hWnd);
        // Searches the whole window because the place of the letters depends on the font. The top
        // byte is masked off, and one pixel of the exact colour is enough.
        for (uint32_t p : image.pixels)
            if ((p & 0xFFFFFF) == colour) return true;
        return false;
    };
    Pump();
    // These are COLORREFs, so 0xFF0000 is blue and 0x0000FF is red.
    EXPECT_TRUE(hasTextColour(ColourRefToRgb(0xFF0000)));
    headless::MoveMouse(35, 45);
    Pump();
    EXPECT_TRUE(link.IsHovering());
    EXPECT_TRUE(hasTextColour(ColourRefToRgb(0x0000FF)));
    link.EnableWindow(FALSE);
    Pump();
    EXPECT_TRUE(hasTextColour(ColourRefToRgb(0xC0C0C0)));
    // The pointer is still over the link, so this shows that the disabled look wins over the
    // hovered one.
    EXPECT_FALSE(hasTextColour(ColourRefToRgb(0x0000FF)));
    headless::MoveMouse(300, 300);
    Pump();
}

// The loader is a free function with no object to keep its results in, so it leaves them in
// globals. The test sets the counter to 0 before using them.
int gLoaderCalls = 0;
std::string gLoaderPath;
// Returns a picture half the size asked for, so that the test can recognise it: an inner width of
// 60 gives a picture 30 wide.
std::unique_ptr<CImgBlock> PaintedLoader(const char* path, int width, int height, int flags) {
    ++gLoaderCalls;
    gLoaderPath = path;
    EXPECT_EQ(flags, 1);
    auto block = std::make_unique<CDIB>(24, width / 2, height / 2, false);
    FillBlockRect(0, 0, block->width, block->height, 0x0000FF, block.get());
    return block;
}

TEST_F(TextControlsTest, APreviewShrinksALargePictureOnceAndCentresASmallOne) {
    CPreviewStatic preview{nullptr};
    ASSERT_TRUE(preview.Create("", WS_VISIBLE, CRect(10, 10, 74, 54), &host, 9));  // 64 x 44: inner 60 x 40
    preview.m_bkColour = RGB(0, 255, 0);
    auto big = std::make_unique<CDIB>(24, 300, 100, false);
    FillBlockRect(0, 0, 300, 100, 0xFF0000, big.get());
    preview.SetImage(std::move(big));
    ASSERT_NE(preview.Picture(), nullptr);
    // The tighter side sets the scale: 60 / 300 is 0.2 and 40 / 100 is 0.4, so 300 x 100 becomes
    // 60 x 20.
    EXPECT_EQ(preview.Picture()->width, 60);
    EXPECT_EQ(preview.Picture()->height, 20);
    Pump();
    EXPECT_GE(PixelAt(preview, 32, 22), 0xF00000u);  // the (smoothly shrunk) red picture, centred vertically
    EXPECT_EQ(PixelAt(preview, 32, 22) & 0xFFFF, 0u);
    // The picture is 20 high in a window of 44, so it covers rows 12 to 31 and row 5 lies above
    // it.
    EXPECT_EQ(PixelAt(preview, 32, 5), 0x00FF00u);  // background above it

    CDIB small(24, 10, 10, false);
    FillBlockRect(0, 0, 10, 10, 0x0000FF, &small);
    preview.SetImage(&small);
    EXPECT_EQ(preview.Picture(), &small);  // fits: shown as it is, still the caller's
    Pump();
    EXPECT_EQ(PixelAt(preview, 32, 22), 0x0000FFu);
    // The small picture is 10 wide in a window of 64 and starts at x = 27, so x = 20 shows
    // background.
    EXPECT_EQ(PixelAt(preview, 20, 22), 0x00FF00u);
    // The preview keeps a pointer to the caller's picture, and small is destroyed before the
    // preview is. The pointer is dropped while it is still valid.
    preview.SetImage(nullptr);
}

TEST_F(TextControlsTest, APreviewAsksTheLoaderForPicturesButNotForRawFiles) {
    CPreviewStatic preview{&PaintedLoader};
    ASSERT_TRUE(preview.Create("", WS_VISIBLE, CRect(10, 10, 74, 54), &host, 9));
    preview.m_bkColour = RGB(0, 255, 0);
    gLoaderCalls = 0;
    // The extension alone decides here, as no such file exists. A RAW file neither reaches the
    // loader nor stays as the preview's path.
    preview.SetText("/photos/camera.nef");
    EXPECT_EQ(gLoaderCalls, 0);
    EXPECT_EQ(preview.Path(), "");
    EXPECT_EQ(PixelAt(preview, 32, 22), 0x00FF00u);
    preview.SetText("/photos/beach.jpg");
    EXPECT_EQ(gLoaderCalls, 1);
    EXPECT_EQ(gLoaderPath, "/photos/beach.jpg");
    ASSERT_NE(preview.Picture(), nullptr);
    EXPECT_EQ(preview.Picture()->width, 30);
    Pump();
    EXPECT_EQ(PixelAt(preview, 32, 22), 0x0000FFu);
}

}  // namespace
