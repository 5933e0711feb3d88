// The title pane opened by the edit pane's tool buttons over a library photo: the pane beside the view, a
// colour slider dragged with the mouse reaching the view's preview and the document, and the tool closed by
// its button again with the adjustment committed.
#include <gtest/gtest.h>

#include "import/editor/ColorPanel.h"
#include "import/editor/TitlePane.h"
#include "import/tests/editor_panel_test_util.h"
#include "import/tests/editor_test_util.h"

namespace edittest {
namespace {

// Runs a real edit pane over imported pictures and follows each action through three layers: the
// tool window, the view's preview and the document's image. A test adds its pictures first, then
// creates the pane under the fixture's parent window, opens a medium by id and switches tools by
// sending the pane the tool's command id. The pane belongs to the test and is dropped at the start
// of TearDown.
class TitlePaneOnPaneTest : public EditorFixture {
  protected:
    void TearDown() override {
        // The pane is a child of the parent window and holds a reference to the library, so it
        // goes before the base class destroys the one and closes the other.
        m_pane.reset();
        EditorFixture::TearDown();
    }
    std::unique_ptr<LibraryPane> m_pane;
};

TEST_F(TitlePaneOnPaneTest, TheColourToolAdjustsThePhotoAndClosingCommitsIt) {
    const auto png = AddPicture("photo.png", 1000, 800, "gradient:red-blue");
    ASSERT_GT(png, 0);
    // The fixture's parent is 1000 wide. The pane is to end at x 1400, and its left edge at 400
    // leaves room for the 352-wide title pane beside the view.
    m_parent.MoveWindow(0, 0, 1400, 800, TRUE);
    m_pane = std::make_unique<LibraryPane>(m_db, m_host);
    ASSERT_TRUE(m_pane->Create(&m_parent, CRect(400, 0, 1400, 700)));
    ASSERT_TRUE(m_pane->OpenMedia(png, 0));
    CImgBlock* before = m_pane->View().Document()->GetImage(-1, -1);
    ASSERT_NE(before, nullptr);
    // Kept as a value, because the commit may change or replace the image behind the pointer.
    const uint32_t centreBefore = PixelAt(before, 500, 400);

    m_pane->SendMessage(WM_COMMAND, kEditToolColor);
    CEditTitlePane* title = m_pane->TitlePane();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(m_pane->CurrentTool(), kEditToolColor);
    CRect view, titleRect;
    m_pane->View().GetWindowRect(&view);
    title->GetWindowRect(&titleRect);
    // The title pane's right edge touches the view's left edge and their bottoms align. Its height
    // is the 330 of the colour panel plus 112 of frame, 442 in all.
    EXPECT_EQ(titleRect, CRect(view.left - 352, view.bottom - 330 - 112, view.left, view.bottom));
    EXPECT_TRUE(title->IsWindowVisible());

    auto* panel = dynamic_cast<CColorPanel*>(title->Panel());
    ASSERT_NE(panel, nullptr);
    CSkinSlider* saturation = panel->Slider(CColorPanel::kLevelASliderId);
    ASSERT_NE(saturation, nullptr);
    paneltest::DragThumb(*saturation, -60, 0);
    EXPECT_LT(saturation->Position(), 50);
    EXPECT_EQ(m_pane->View().levelA, saturation->Position());
    EXPECT_EQ(m_pane->View().PreviewCode(), kEditOpUpperColorSlider);
    ASSERT_NE(m_pane->View().PreviewCopy(), nullptr);
    // The adjustment must show in the preview copy alone, so the display copy still differs from
    // it before the commit.
    EXPECT_FALSE(SamePixels(m_pane->View().PreviewCopy(), m_pane->View().DisplayCopy()));

    // The tool's button again closes the tool; the adjustment is now the photo's working image.
    m_pane->SendMessage(WM_COMMAND, kEditToolColor);
    EXPECT_EQ(m_pane->TitlePane(), nullptr);
    EXPECT_EQ(m_pane->CurrentTool(), 0);
    CImgBlock* after = m_pane->View().Document()->GetImage(-1, -1);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(PixelAt(after, 500, 400), centreBefore);
}

TEST_F(TitlePaneOnPaneTest, ResizingThePaneOrOpeningAnotherPhotoClosesTheTool) {
    const auto first = AddPicture("a.png", 400, 300, "gradient:red-blue");
    const auto second = AddPicture("b.png", 300, 400, "gradient:green-yellow");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    m_pane = std::make_unique<LibraryPane>(m_db, m_host);
    ASSERT_TRUE(m_pane->Create(&m_parent, CRect(360, 0, 1000, 600)));
    ASSERT_TRUE(m_pane->OpenMedia(first, 0));
    m_pane->SendMessage(WM_COMMAND, kEditToolCrop);
    ASSERT_NE(m_pane->TitlePane(), nullptr);
    EXPECT_NE(m_pane->View().Tracker(), nullptr);
    ASSERT_TRUE(m_pane->OpenMedia(second, 0));
    EXPECT_EQ(m_pane->TitlePane(), nullptr);
    EXPECT_EQ(m_pane->View().Tracker(), nullptr);
    // Opening the second photo closed the crop tool, so a tool has to be opened again before the
    // resize can be tested.
    m_pane->SendMessage(WM_COMMAND, kEditToolResize);
    ASSERT_NE(m_pane->TitlePane(), nullptr);
    m_pane->MoveWindow(360, 0, 600, 500, TRUE);
    EXPECT_EQ(m_pane->TitlePane(), nullptr);
    EXPECT_EQ(m_pane->CurrentTool(), 0);
}

}  // namespace
}  // namespace edittest
