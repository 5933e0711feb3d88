// The skinned combo box: plain without an owner-draw style, the skinned face with drop images made by
// ImageMagick (their corner colour becomes the background), the default item colours, the button states,
// and the item images freed with the control.
#include <gtest/gtest.h>

#include <atomic>

#include "media/image/PixelOps.h"
#include "shell/skin/GraphCombo.h"
#include "shell/skin/SkinFont.h"
#include "skin_window_test_util.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

// Creates real combo boxes on the fixture's host window, drives them with headless mouse input and
// judges them by captured pixels and by the button state. Input and painting go through messages,
// so the tests pump before they look. The drop image test writes its pictures to the fixture's
// folder first and loads the skin from there. This counter is shared by the image objects of the
// last test, which expects it to start and end at 0.
std::atomic<int> gLiveImages{0};
// Counts itself in and out. The base destructor is virtual, so deleting the image through a CDIB
// pointer still lowers the counter.
class CountedImage : public CDIB {
  public:
    CountedImage() : CDIB(24, 12, 12, false) { ++gLiveImages; }
    ~CountedImage() override { --gLiveImages; }
};

// Only the test that calls MakeDropImages needs ImageMagick; the others run without a skin folder.
class GraphComboTest : public PlainHostTest {
  protected:
    // btndrop_*.bi: 12 x 12 magenta with a green (normal), yellow (highlight) or blue (down) square inside.
    void MakeDropImages() {
        if (!test_support::HaveMagick("convert")) VISTRELLE_FAIL_MISSING("needs ImageMagick convert");
        // The square covers pixels 3 to 8 both ways, so pixel (0, 0) is magenta and (5, 5) has the
        // state's colour. The test below probes these two points.
        const std::pair<const char*, const char*> files[] = {{"btndrop_normal.bi", "#00ff00"},
                                                             {"btndrop_highlight.bi", "#ffff00"},
                                                             {"btndrop_down.bi", "#0000ff"}};
        for (const auto& [name, colour] : files) {
            // The "BMP3:" prefix sets the format, since the extension .bi does not tell
            // ImageMagick to write a bitmap.
            const auto result = test_support::RunMagick(
                "convert", "-size 12x12 xc:magenta -fill '" + std::string(colour) +
                               "' -draw 'rectangle 3,3 8,8' BMP3:" + test_support::Quote(dir / name));
            ASSERT_TRUE(result.Ok()) << result.output;
        }
    }
    test_support::TempDir dir{"graphcombo"};
};

TEST_F(GraphComboTest, WithoutAnOwnerDrawStyleItLooksAndActsLikeAPlainComboBox) {
    CComboBox plain;
    CGraphCombo graph;
    // Both boxes are 150 x 20 with the same style, so their captures can be compared as whole
    // pixel arrays.
    ASSERT_TRUE(plain.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 160, 30), &host, 1));
    ASSERT_TRUE(graph.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 50, 160, 70), &host, 2));
    EXPECT_FALSE(graph.IsSkinned());
    for (CComboBox* c : {static_cast<CComboBox*>(&plain), static_cast<CComboBox*>(&graph)}) {
        // The qualified call runs the base AddString on both boxes, even where the derived class
        // has its own.
        c->CComboBox::AddString("Camera");
        c->SetCurSel(0);
    }
    // The point lies on the graph combo only. The captures below are taken while the mouse is
    // there, so a hover effect would show as a difference.
    headless::MoveMouse(50, 60);
    Pump();
    EXPECT_EQ(graph.ButtonState(), 0);  // no hover tracking
    EXPECT_EQ(headless::CaptureWindow(plain.m_hWnd).pixels, headless::CaptureWindow(graph.m_hWnd).pixels);
    headless::Click(50, 60);
    Pump();
    EXPECT_TRUE(graph.GetDroppedState());
    graph.ShowDropDown(FALSE);
}

TEST_F(GraphComboTest, TheSkinnedFaceShowsTheDropImageOnTheBackgroundAndFollowsTheMouse) {
    MakeDropImages();
    CGraphCombo combo;
    // The images must already be in the folder; the skin is loaded before the window exists.
    combo.LoadSkin(dir.Path().c_str());
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 160, 34), &host, 3));
    EXPECT_TRUE(combo.IsSkinned());
    combo.AddString("Import");
    combo.SetCurSel(0);
    Pump();
    // A COLORREF keeps red in its low byte while captures hold 0x00RRGGBB, so 0x45403E is compared
    // as 0x3E4045.
    const uint32_t background = ColourRefToRgb(0x45403E);
    // The button is at (150 - 12 - 4, 1): its image at (136, 7); the magenta corners are the background now.
    EXPECT_EQ(PixelAt(combo.m_hWnd, 20, 3), background);
    EXPECT_EQ(PixelAt(combo.m_hWnd, 136, 7), background);
    // This is (5, 5) within the image at (136, 7), inside the coloured square.
    EXPECT_EQ(PixelAt(combo.m_hWnd, 141, 12), 0x00FF00u);
    EXPECT_EQ(PixelAt(combo.m_hWnd, 0, 0), ColourRefToRgb(0x706D6B));  // the frame
    // The point is about 50 pixels into the box, far left of the button at 134: hovering over any
    // part of the face is meant to light the button.
    headless::MoveMouse(60, 20);
    Pump();
    EXPECT_EQ(combo.ButtonState(), 1);
    EXPECT_EQ(PixelAt(combo.m_hWnd, 141, 12), 0xFFFF00u);
    headless::MoveMouse(300, 250);
    Pump();
    EXPECT_EQ(combo.ButtonState(), 0);
    EXPECT_EQ(PixelAt(combo.m_hWnd, 141, 12), 0x00FF00u);
}

TEST_F(GraphComboTest, ASelectedItemIsBlackWithWhiteTextAndOthersAreDark) {
    CGraphCombo combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 160, 34), &host, 3));
    EXPECT_EQ(combo.GetItemHeight(0), 16);
    combo.AddString("First");
    combo.AddString("Second");
    combo.SetCurSel(1);
    combo.ShowDropDown(TRUE);
    Pump();
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is set first. The dropped list is a window of its own,
    // so it is captured through the handle returned here.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo.m_hWnd, &info));
    const headless::Image list = headless::CaptureWindow(info.hwndList);
    // Below a border of 1 pixel the rows are 16 high, so the rows' middles are at 9 and 25. Column
    // 140 is clear of the short texts.
    EXPECT_EQ(list.At(140, 1 + 8), ColourRefToRgb(0x45403E));  // "First": background colour
    EXPECT_EQ(list.At(140, 1 + 16 + 8), 0x000000u);            // "Second", selected: black
    // Searches the second row, y 17 to 32, for one pure white pixel, so the check does not depend
    // on where the glyphs fall.
    bool whiteText = false;
    for (int x = 1; x < 60; ++x)
        for (int y = 17; y < 33; ++y)
            whiteText = whiteText || list.At(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(whiteText);
    combo.ShowDropDown(FALSE);
}

TEST_F(GraphComboTest, DestroyingTheComboBoxDeletesEveryItemImage) {
    {
        CGraphCombo combo;
        ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                 CRect(10, 10, 160, 34), &host, 3));
        for (int i = 0; i < 3; ++i) {
            const int index = combo.AddString("item");
            // The combo box takes ownership of the image here.
            combo.SetItemImage(index, std::make_unique<CountedImage>());
        }
        EXPECT_EQ(gLiveImages.load(), 3);
        EXPECT_EQ(combo.RemoveFirstItem(), 1);
        EXPECT_EQ(gLiveImages.load(), 2);
        EXPECT_EQ(combo.GetCount(), 2);
        // The images must go with the window, while the C++ object is still alive.
        combo.DestroyWindow();
        EXPECT_EQ(gLiveImages.load(), 0);
        // With the window gone there is nothing to remove, and the call must report 0.
        EXPECT_EQ(combo.RemoveFirstItem(), 0);
    }
    // The destructor runs after DestroyWindow and must not delete the images again, which would
    // take the counter below 0.
    EXPECT_EQ(gLiveImages.load(), 0);
}

}  // namespace
