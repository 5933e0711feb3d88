// The edit pane from the English skin over a library: the view below the tool bar, the rotate buttons by
// file type, the tools' opening steps with the zoom buttons, a second click that closes a tool, and a
// rotation through the button that turns the file and shows it turned.
#include <gtest/gtest.h>

#include "import/tests/editor_test_util.h"
#include "media/files/MediaFileType.h"
#include "shell/app/MediaRotation.h"
#include "shell/skin/GraphButton.h"

namespace edittest {
namespace {

class EditPaneTest : public EditorFixture {
  protected:
    LibraryPane& MakePane() {
        m_pane = std::make_unique<LibraryPane>(m_db, m_host);
        EXPECT_TRUE(m_pane->Create(&m_parent, CRect(0, 0, 640, 480)));
        return *m_pane;
    }
    void TearDown() override {
        m_pane.reset();
        EditorFixture::TearDown();
    }
    std::unique_ptr<LibraryPane> m_pane;
};

TEST_F(EditPaneTest, ThePhotoShowsBelowTheToolBarWithTheRotateButtonsForItsType) {
    const auto png = AddPicture("photo.png", 1000, 800, "gradient:red-blue");
    ASSERT_GT(png, 0);
    LibraryPane& pane = MakePane();
    CRect view;
    pane.View().GetWindowRect(&view);
    pane.ScreenToClient(&view);
    EXPECT_EQ(view, CRect(0, 44, 640, 480));
    ASSERT_TRUE(pane.OpenMedia(png, 0));
    EXPECT_EQ(pane.View().MediaId(), png);
    EXPECT_TRUE(pane.Button(CEditPane::kRotateLeft)->IsWindowEnabled());
    EXPECT_FALSE(pane.OpenMedia(png + 1000, 0)) << "no such medium";
    pane.MoveWindow(0, 0, 800, 600, TRUE);
    pane.View().GetWindowRect(&view);
    EXPECT_EQ(view.Width(), 800);
    EXPECT_EQ(view.Height(), 556);
}

TEST_F(EditPaneTest, TheZoomButtonsMoveTheFramesSliderBetweenFitAnd100) {
    const auto png = AddPicture("photo.png", 1000, 800, "gradient:red-blue");
    ASSERT_GT(png, 0);
    LibraryPane& pane = MakePane();
    // The view is 640 x 436: the photo fits 525 x 420, at 52 %.
    ASSERT_TRUE(pane.OpenMedia(png, 0));
    EXPECT_EQ(m_host.sliderCalls, "enable 1\nrange 1\nposition 52\n");
    EXPECT_EQ(pane.View().FitPercent(), 52);
    m_host.sliderCalls.clear();
    pane.SendMessage(WM_COMMAND, CEditPane::kActualSize);
    EXPECT_EQ(m_host.sliderCalls, "position 100\n");
    EXPECT_DOUBLE_EQ(pane.View().Zoom(), 1.0);
    m_host.sliderCalls.clear();
    pane.SendMessage(WM_COMMAND, CEditPane::kFitToWindow);
    EXPECT_EQ(m_host.sliderCalls, "position 52\n");
    // The crop tool holds the fit mode: the zoom buttons and the slider are disabled while it is open.
    m_host.sliderCalls.clear();
    pane.SendMessage(WM_COMMAND, CEditPane::kToolFirst + 4);
    EXPECT_EQ(m_host.sliderCalls, "enable 0\n");
}

TEST(EditPaneTypes, RotationIsOfferedForTheWritableFormats) {
    const struct {
        int type;
        bool rotatable;
    } cases[] = {{kMediaTypeBmp, true}, {kMediaTypeJpeg, true}, {kMediaTypePng, true}, {kMediaTypeGif, true},
                 {kMediaTypeTif, true}, {kMediaTypePgm, false}, {48, false},           {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRotatableFileType(c.type), c.rotatable) << c.type;
    EXPECT_STREQ(RotationFailureText(kMediaTypeGif), "This is an Animated GIF Image, could not be rotated.");
    EXPECT_STREQ(RotationFailureText(kMediaTypeTif),
                 "This is a multi-page TIFF Image, could not be rotated.");
    EXPECT_STREQ(RotationFailureText(kMediaTypeJpeg), "The image could not be rotated.");
}

TEST_F(EditPaneTest, CropAndRedEyeHoldTheFitModeAndASecondClickClosesTheTool) {
    const auto png = AddPicture("photo.png", 1000, 800, "gradient:red-blue");
    ASSERT_GT(png, 0);
    LibraryPane& pane = MakePane();
    ASSERT_TRUE(pane.OpenMedia(png, 0));
    pane.SendMessage(WM_COMMAND, CEditPane::kToolFirst + 4);  // crop
    EXPECT_EQ(pane.CurrentTool(), kEditToolCrop);
    ASSERT_TRUE(pane.View().Tracker());
    EXPECT_FALSE(pane.Button(CEditPane::kFitToWindow)->IsWindowEnabled());
    EXPECT_FALSE(pane.Button(CEditPane::kActualSize)->IsWindowEnabled());
    pane.SendMessage(WM_COMMAND, CEditPane::kToolFirst + 4);
    EXPECT_EQ(pane.CurrentTool(), 0);
    EXPECT_EQ(pane.View().Tracker(), nullptr);
    EXPECT_TRUE(pane.Button(CEditPane::kFitToWindow)->IsWindowEnabled());

    // Blur and sharpen show the photo at 100 %; red eye goes back to fit mode with its selection.
    pane.SendMessage(WM_COMMAND, CEditPane::kToolFirst + 2);
    EXPECT_FALSE(pane.View().IsFitMode());
    pane.SendMessage(WM_COMMAND, CEditPane::kToolFirst + 3);
    EXPECT_TRUE(pane.View().IsFitMode());
    EXPECT_TRUE(pane.View().IsRedEyeMode());
    EXPECT_EQ(pane.CurrentTool(), kEditToolRedEye);
}

TEST_F(EditPaneTest, RotateButtonTurnsTheFileAndShowsItTurned) {
    const auto jpeg = AddPicture("photo.jpg", 320, 200, "gradient:red-blue");
    ASSERT_GT(jpeg, 0);
    LibraryPane& pane = MakePane();
    ASSERT_TRUE(pane.OpenMedia(jpeg, 0));
    EXPECT_EQ(pane.View().ImageWidth(), 320);
    pane.SendMessage(WM_COMMAND, CEditPane::kRotateRight);
    EXPECT_EQ(pane.lastMessage, "");
    EXPECT_EQ(pane.View().ImageWidth(), 200);
    EXPECT_EQ(pane.View().ImageHeight(), 320);
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(PathOf("photo.jpg"))),
              "200x320");
}

}  // namespace
}  // namespace edittest

namespace edittest {
namespace {

TEST_F(EditPaneTest, TheGridsRotateCommandTurnsTheShownPhotoHereOrThroughTheCloud) {
    const auto jpeg = AddPicture("photo.jpg", 320, 200, "gradient:red-blue");
    ASSERT_GT(jpeg, 0);
    LibraryPane& pane = MakePane();
    ASSERT_TRUE(pane.OpenMedia(jpeg, 0));
    ISingleMediaPane& asShown = pane;
    SetCloudLibraryShown(true);
    // In the cloud library the pane turns its photo through the cloud rotation, never the file alone.
    EXPECT_TRUE(asShown.RotateShownImage(true));
    EXPECT_EQ(pane.cloudRotations, std::vector<std::string>{"left"});
    SetCloudLibraryShown(false);
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(PathOf("photo.jpg"))),
              "320x200");
    EXPECT_TRUE(asShown.RotateShownImage(true));
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(PathOf("photo.jpg"))),
              "200x320");
    EXPECT_EQ(pane.View().ImageWidth(), 200);
}

}  // namespace
}  // namespace edittest
