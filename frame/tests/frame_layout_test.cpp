// Where the main frame puts its panes, from the English skin's container "main", at its design size and on a
// full-HD screen.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/FrameLayout.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinLayout.h"
#include "shell/skin/SkinSlider.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

TEST(FrameLayoutTest, PanesAtTheDesignSizeAndAtFullHd) {
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    CSkinLayout layout("main", kMainFrameClasses);
    CSkinLayout searchBar("main", kSearchPaneClasses);
    ASSERT_EQ(layout.designWidth, 1280);
    ASSERT_EQ(layout.designHeight, 800);
    struct Case {
        int width, height;
        CRect search, leftView, browser, leftStatus, rightStatus;
    };
    const Case cases[] = {
        {1280, 800, CRect(968, 27, 1268, 69), CRect(4, 132, 256, 764), CRect(262, 72, 1276, 764),
         CRect(10, 774, 351, 791), CRect(356, 774, 1050, 791)},
        // 640 more: the search pane takes half of it; 280 more: the panes and the bottom row move down.
        {1920, 1080, CRect(1288, 27, 1908, 69), CRect(4, 132, 256, 1044), CRect(262, 72, 1916, 1044),
         CRect(10, 1054, 351, 1071), CRect(356, 1054, 1690, 1071)},
        // The smallest track size.
        {800, 550, CRect(728, 27, 788, 69), CRect(4, 132, 256, 514), CRect(262, 72, 796, 514),
         CRect(10, 524, 351, 541), CRect(356, 524, 570, 541)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        FramePanes panes;
        ASSERT_TRUE(ComputeFramePanes(layout, searchBar, c.width, c.height, panes));
        EXPECT_EQ(panes.statusSplit, 356);
        EXPECT_EQ(panes.search, c.search);
        EXPECT_EQ(panes.leftView, c.leftView);
        EXPECT_EQ(panes.browser, c.browser);
        EXPECT_EQ(panes.leftStatus, c.leftStatus);
        EXPECT_EQ(panes.rightStatus, c.rightStatus);
    }
    SetSkinFolder("");
}

}  // namespace

namespace {

// Until the skinned buttons make their windows, the frame finds which of them a click hit.
TEST(FrameLayoutTest, ClicksOnWindowlessButtons) {
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    CSkinLayout layout("main", kMainFrameClasses);
    struct Case {
        int width, height;
        CPoint point;
        int id;
    };
    for (const Case& c : {Case{1280, 800, CPoint(1266, 12), 813}, Case{1920, 1080, CPoint(1906, 12), 813},
                          Case{1920, 1080, CPoint(1266, 12), 0}, Case{1920, 1080, CPoint(1878, 12), 812},
                          Case{1280, 800, CPoint(48, 48), 101}, Case{1280, 800, CPoint(600, 400), 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.point.x) + "," +
                     std::to_string(c.point.y));
        EXPECT_EQ(HitWindowlessControl(layout, c.width, c.height, c.point), c.id);
    }
    SetSkinFolder("");
}

}  // namespace

namespace {

// The frame takes its size slider by control id, like its buttons.
TEST(FrameLayoutTest, TheSizeSliderIsControl180) {
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    CSkinLayout layout("main", kMainFrameClasses);
    EXPECT_NE(dynamic_cast<CSkinSlider*>(layout.GetControl(180)), nullptr);
    EXPECT_EQ(layout.GetControl(180), dynamic_cast<CWnd*>(layout.FindElementByName("Scroll_zoomthumb")));
    SetSkinFolder("");
}

}  // namespace

namespace {

// The left view's "<" button keeps its place at the tab row's right end wherever the splitter puts the view's
// edge; with no view of its own (hidden, not made) the row keeps its design width and the button its place.
TEST(FrameLayoutTest, TheLeftViewToggleFollowsTheViewsRightEdge) {
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    CSkinLayout layout("main", kMainFrameClasses);
    layout.Resize(1280, 800);
    const auto toggle = [&] {
        RECT rect{};
        EXPECT_TRUE(layout.GetItemRect("Toggle", &rect, nullptr));
        return CRect(rect);
    };
    ASSERT_EQ(toggle(), CRect(234, 78, 254, 98));
    // The button's face, as a drawn button copies it into the row's picture at its design place.
    SkinGroup* row = layout.FindGroup("MarginL");
    ASSERT_TRUE(row && row->background);
    const int red[3] = {255, 0, 0};
    ASSERT_TRUE(CopyBlockAt(CDIB::CreateFilled(red, 20, 20, row->background->bitsPerPixel).get(),
                            row->background.get(), 230, 6, nullptr));
    struct Case {
        CRect leftView;
        CRect toggle;
    };
    for (const Case& c : {Case{CRect(4, 132, 477, 764), CRect(455, 78, 475, 98)},  // widened 221
                          Case{CRect(4, 132, 256, 764), CRect(234, 78, 254, 98)},  // back at the design
                          Case{CRect(4, 132, 200, 764), CRect(178, 78, 198, 98)},  // narrowed 56
                          Case{CRect(), CRect(234, 78, 254, 98)}}) {
        SCOPED_TRACE(c.leftView.right);
        FitRowsAboveLeftView(layout, c.leftView);
        EXPECT_EQ(toggle(), c.toggle);
    }
    // Once the button left it, its design place in the row's picture shows the row as it stretches.
    CImgBlock* picture = row->background.get();
    BlockLock pixels(picture);
    ASSERT_TRUE(pixels);
    const int bytes = picture->BytesPerPixel();
    for (int y = 6; y < 26; ++y)
        for (int x = 230; x < 250; ++x)
            ASSERT_EQ(std::memcmp(pixels.pixels() + y * picture->stride + x * bytes,
                                  pixels.pixels() + y * picture->stride + row->split * bytes,
                                  static_cast<std::size_t>(bytes)),
                      0)
                << x << "," << y;
    SetSkinFolder("");
}

}  // namespace
