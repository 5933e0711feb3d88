// The editor's title pane over a recording view and edit pane, on the English skin: what opening each tool
// does and where the pane goes, switching and closing tools, the command buttons, and the panels drawn
// (PNGs written to the build folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>

#include "import/editor/BlurSharpPanel.h"
#include "import/editor/BrightnessPanel.h"
#include "import/editor/ColorPanel.h"
#include "import/editor/CropPanel.h"
#include "import/editor/RedEyeTipsPanel.h"
#include "import/editor/ResizePanel.h"
#include "import/editor/TitlePane.h"
#include "import/tests/editor_panel_test_util.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinLayout.h"

namespace {

using namespace paneltest;
using Calls = std::vector<std::string>;

// Opens tools on a title pane whose view and edit pane merely record what is asked of them.
// SelectTool takes the right and bottom edge for the pane and the tool to open, and commits a tool
// that is already open before it goes on. The checks read the window's place, the view's recorded
// calls and the pane's counters and zoom states. Take hands over the calls recorded so far and
// starts afresh, so each comparison covers only the steps since the previous one.
class TitlePaneTest : public EditorPanelTest {
  protected:
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a failed creation is reported with EXPECT.
    TitlePaneTest() { EXPECT_TRUE(m_title.CreateFor(m_pane.PaneWindow())); }

    CRect PaneRect() const {
        CRect r;
        m_title.GetWindowRect(&r);
        return r;
    }

    CEditTitlePane m_title{m_pane};
};

TEST_F(TitlePaneTest, EachToolOpensItsPanelBesideTheView) {
    struct Case {
        int tool;
        const char* title;
        const std::type_info* panel;
        int panelHeight;
        Calls opening;
        bool zoom;
    };
    // Brightness and colour have the tall 330 panel, the other four tools 140. Red eye and crop
    // start a selection and switch the zoom controls off. The last row is an id with no panel: it
    // still opens, with the plain title, the tall height and zoom left on.
    const Case cases[] = {
        {kEditToolBrightness,
         "Tune - Brightness/Whiteness",
         &typeid(CBrightnessPanel),
         330,
         {"fit on"},
         true},
        {kEditToolColor, "Tune - Color", &typeid(CColorPanel), 330, {"fit on"}, true},
        {kEditToolBlurSharp, "Tune - Blur/Sharp", &typeid(CBlurSharpPanel), 140, {"fit off"}, true},
        {kEditToolRedEye, "Edit - Red Eye", &typeid(CRedEyeTipsPanel), 140, {"select 0 0:0 red-eye"}, false},
        {kEditToolCrop, "Edit - Crop", &typeid(CCropPanel), 140, {"select 0 0:0"}, false},
        {kEditToolResize, "Edit - Resize", &typeid(CResizePanel), 140, {}, true},
        {300, "Edit", nullptr, 330, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh pane each time, as the edit pane makes one per opened tool.
        CEditTitlePane title(m_pane);
        ASSERT_TRUE(title.CreateFor(m_pane.PaneWindow()));
        EXPECT_EQ(title.SkinWidth(), 352);
        title.SelectTool(1000, 900, c.tool);
        EXPECT_EQ(m_view.Take(), c.opening);
        EXPECT_EQ(title.CurrentTool(), c.tool);
        EXPECT_EQ(title.Title(), c.title);
        CRect pane;
        title.GetWindowRect(&pane);
        // The pane grows up and to the left from the given corner. For crop the top is 900 - 140 -
        // 112 = 648 and the left edge 1000 - 352 = 648.
        EXPECT_EQ(pane, CRect(1000 - 352, 900 - c.panelHeight - 112, 1000, 900));
        EXPECT_TRUE(title.IsWindowVisible());
        ASSERT_EQ(title.Panel() != nullptr, c.panel != nullptr);
        if (c.panel) {
            // typeid on the dereferenced pointer gives the panel's dynamic type, which needs a
            // panel that exists; the branch keeps the row without one out.
            EXPECT_EQ(typeid(*title.Panel()), *c.panel);
            CRect panel;
            title.Panel()->GetWindowRect(&panel);
            EXPECT_EQ(panel,
                      CRect(pane.left + 6, pane.top + 28, pane.left + 346, pane.top + 28 + c.panelHeight));
        }
        ASSERT_FALSE(m_pane.zoomStates.empty());
        EXPECT_EQ(m_pane.zoomStates.back(), c.zoom);
        // Closing commits and gives the zoom controls back.
        title.SelectTool(1000, 900, kEditToolNone);
        EXPECT_EQ(m_view.Take(), (Calls{"apply-edits", "remove-selection"}));
        EXPECT_TRUE(m_pane.zoomStates.back());
    }
    // The recording pane is shared by the rows, so its counter adds up to one close per row, the
    // row without a panel included.
    EXPECT_EQ(m_pane.closes, int(std::size(cases)));
}

TEST_F(TitlePaneTest, TheLeftEdgeNeverGoesOffTheScreen) {
    m_title.SelectTool(100, 700, kEditToolCrop);
    // 100 - 352 would put the left edge at -252. It is held at 0 and the width is kept, so the
    // right edge moves to 352 instead of staying at 100.
    EXPECT_EQ(PaneRect(), CRect(0, 700 - 140 - 112, m_title.SkinWidth(), 700));
}

TEST_F(TitlePaneTest, ClickingTheOpenToolAgainClosesItWithItsEditsApplied) {
    m_title.SelectTool(1000, 900, kEditToolColor);
    // Drops the calls made by opening, so that the next comparison sees only the closing ones.
    m_view.Take();
    m_title.SelectTool(1000, 900, kEditToolColor);
    EXPECT_EQ(m_view.Take(), (Calls{"apply-edits", "remove-selection"}));
    EXPECT_EQ(m_pane.closes, 1);
    EXPECT_EQ(m_pane.zoomStates.back(), true);
}

TEST_F(TitlePaneTest, AnotherToolCommitsThePreviousOneFirst) {
    m_title.SelectTool(1000, 900, kEditToolCrop);
    m_view.Take();
    m_title.SelectTool(1000, 900, kEditToolBrightness);
    // The order matters: the old tool's edits are applied and its selection removed before the new
    // tool sets up the view.
    EXPECT_EQ(m_view.Take(), (Calls{"apply-edits", "remove-selection", "fit on"}));
    // Switching is not a close: the edit pane is told of one only when no tool remains open.
    EXPECT_EQ(m_pane.closes, 0);
    EXPECT_TRUE(m_pane.zoomStates.back());
}

TEST_F(TitlePaneTest, TheCommandButtonsReachTheViewAndThePanel) {
    m_title.SelectTool(1000, 900, kEditToolBlurSharp);
    m_view.Take();
    // The skin's buttons carry the command ids.
    for (int id : {101, 102, 103, 104, 105})
        EXPECT_NE(m_title.Layout()->GetControl(id), nullptr) << id;
    CRect cancel;
    m_title.Layout()->GetControl(CEditTitlePane::kCancel)->GetWindowRect(&cancel);
    headless::Click(cancel.CenterPoint().x, cancel.CenterPoint().y);
    Pump();
    // Cancel drops the edits without applying them or removing the selection, and the tool stays
    // open, as the count of closes below confirms.
    EXPECT_EQ(m_view.Take(), (Calls{"cancel-edits"}));
    // A save that is not confirmed keeps the tool open; a confirmed one closes it.
    m_title.SendMessage(WM_COMMAND, CEditTitlePane::kSave);
    EXPECT_EQ(m_pane.saves, 1);
    EXPECT_EQ(m_pane.closes, 0);
    m_pane.saveAnswer = true;
    m_title.SendMessage(WM_COMMAND, CEditTitlePane::kSave);
    EXPECT_EQ(m_pane.saves, 2);
    EXPECT_EQ(m_pane.closes, 1);
    // This takes the calls of both saves together. A single pair shows that the refused save left
    // the view alone and that the confirmed one committed once.
    EXPECT_EQ(m_view.Take(), (Calls{"apply-edits", "remove-selection"}));
}

TEST_F(TitlePaneTest, APressOnAPanelDragsTheTitlePane) {
    m_title.SelectTool(1000, 900, kEditToolRedEye);
    Pump();
    const CRect before = PaneRect();
    // 120 below the top of a panel 140 high, so the press lands on the panel's own surface and not
    // on the title bar.
    const CPoint grab(before.left + 40, before.top + 28 + 120);  // in the panel, below its text
    headless::MoveMouse(grab.x, grab.y);
    Pump();
    headless::PressButton(WM_LBUTTONDOWN, grab.x, grab.y);
    headless::MoveMouse(grab.x - 100, grab.y - 50);
    headless::ReleaseButton(WM_LBUTTONUP, grab.x - 100, grab.y - 50);
    Pump();
    // The whole rectangle shifts by the mouse's travel, 100 left and 50 up, with its size
    // unchanged.
    EXPECT_EQ(PaneRect(), CRect(before.left - 100, before.top - 50, before.right - 100, before.bottom - 50));
}

TEST_F(TitlePaneTest, TheRedEyeTipIsWrappedAndCentredInItsBox) {
    m_title.SelectTool(400, 600, kEditToolRedEye);
    Pump();
    const headless::Image image = headless::CaptureWindow(m_title.Panel()->m_hWnd);
    // The white rows of the tip inside its box (24, 38)-(308, 98).
    int first = -1, last = -1;
    // Only rows count here: one white pixel marks a row as text, and the inner loop then moves on
    // to the next row. The -1 start values tell an empty box from text in its first row.
    for (int y = 38; y < 98; ++y)
        for (int x = 24; x < 308; ++x)
            if (image.At(x, y) == 0xFFFFFFu) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, 24) << "three lines: the tip's first line, and its sentence wrapped";
    // Blank rows on either side of the text; 97 is the last row of the box. With text from row 45
    // to 88 these are 7 and 9, a difference of 2, which passes.
    const int above = first - 38, below = 98 - 1 - last;
    EXPECT_LE(std::abs(above - below), 4) << "above " << above << ", below " << below;
}

TEST_F(TitlePaneTest, EveryToolIsDrawnWithItsPanel) {
    const std::filesystem::path dir =
        std::filesystem::path(VISTRELLE_BUILT_PROGRAM_DIR).parent_path() / "import" / "editor-panels";
    std::filesystem::create_directories(dir);
    m_view.width = 4000;
    m_view.height = 3000;
    // Walks the tool ids as consecutive numbers on one title pane, so each step also commits the
    // tool opened before it.
    for (int tool = kEditToolBrightness; tool <= kEditToolResize; ++tool) {
        SCOPED_TRACE(tool);
        m_title.SelectTool(400, 600, tool);
        Pump();
        const headless::Image image = headless::CaptureWindow(m_title.m_hWnd);
        // The title bar, the panel colour behind the controls and a white text in the panel.
        EXPECT_EQ(image.At(200, 10), 0x262B38u);
        // The panel starts at (6, 28), so this point is two pixels inside its corner, clear of the
        // controls.
        EXPECT_EQ(image.At(8, 28 + 2), 0x4D4F53u);
        bool whiteInPanel = false;
        // Both loop conditions test the flag, so the search ends at the first white pixel. The
        // height comes from the tool itself, which keeps the scan off the command buttons below a
        // short panel.
        for (int y = 28; y < 28 + CEditTitlePane::PanelHeight(tool) && !whiteInPanel; ++y)
            for (int x = 6; x < 346 && !whiteInPanel; ++x)
                whiteInPanel = image.At(x, y) == 0xFFFFFFu;
        EXPECT_TRUE(whiteInPanel);
        EXPECT_TRUE(headless::WritePng(image, (dir / ("tool-" + std::to_string(tool) + ".png")).string()));
    }
}

}  // namespace
