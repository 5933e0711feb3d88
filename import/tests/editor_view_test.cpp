// The image edit view over a library of pictures ImageMagick draws: the fitted layout, print-size selections,
// a crop checked against ImageMagick's crop of the same file, red-eye removal through the mouse against the
// filter run on the file, the live preview and the queue of adjustments, blur that adds up, Apply and Cancel.
#include <gtest/gtest.h>

#include "import/tests/editor_test_util.h"
#include "media/edit/ColorAdjust.h"
#include "media/edit/RedEye.h"
#include "media/items/MediaObjectMaker.h"
#include "shell/app/MediaImages.h"

namespace edittest {
namespace {

const char kPattern[] = "gradient:red-blue -fill yellow -draw \"rectangle 300,200 700,600\"";

TEST_F(EditorFixture, PhotoOpensFittedInsideTheMargins) {
    const auto id = AddPicture("photo.png", 1000, 800, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 520, 420);
    EXPECT_TRUE(view.IsFitMode());
    EXPECT_EQ(view.ImageRect(), CRect(8, 10, 508, 410));
    ASSERT_TRUE(view.DisplayCopy());
    EXPECT_EQ(view.DisplayCopy()->width, 500);
    EXPECT_EQ(view.DisplayCopy()->height, 400);
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.5);

    // 100 %: the whole picture as the display copy, its centre drawn.
    view.SetFitToWindow(false);
    EXPECT_FALSE(view.IsFitMode());
    EXPECT_EQ(view.DisplayCopy()->width, 1000);
    EXPECT_EQ(view.SourceRect(), CRect(250, 196, 750, 604));
    view.SetFitToWindow(true);
    EXPECT_EQ(view.ImageRect(), CRect(8, 10, 508, 410));
}

TEST_F(EditorFixture, PanningAZoomedPhotoStopsAtItsEdges) {
    const auto id = AddPicture("photo.png", 1000, 800, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 520, 420);
    view.SetFitToWindow(false);
    ASSERT_TRUE(view.IsPannable());
    const CPoint start = view.ImageRect().CenterPoint();
    // Dragged far to the left and up: the far right and bottom of the photo show.
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x - 2000, start.y - 2000));
    EXPECT_EQ(Text(view.SourceRect()), Text(CRect(500, 392, 1000, 800)));
    // And back past the start: the top-left corner, the size kept.
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 2000, start.y + 2000));
    EXPECT_EQ(Text(view.SourceRect()), Text(CRect(0, 0, 500, 408)));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(start.x, start.y));
    EXPECT_NEAR(view.GetCentre().x, 0.25, 0.001);
    // In fit mode a press goes to the selection instead: nothing pans.
    view.SetFitToWindow(true);
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x - 50, start.y));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(start.x - 50, start.y));
    EXPECT_EQ(Text(view.SourceRect()), Text(CRect(0, 0, 500, 400)));
}

TEST_F(EditorFixture, CropMatchesImageMagicksCropOfTheFile) {
    const auto id = AddPicture("big.png", 3000, 2000, kPattern);
    ASSERT_GT(id, 0);
    // Client 620 x 416: the photo is shown 600 x 400 at (8, 8).
    CImageEditView& view = OpenInView(id, 620, 416);
    ASSERT_EQ(view.ImageRect(), CRect(8, 8, 608, 408));
    view.BeginSelection(selection::kFree, 0, 0, false);
    ASSERT_TRUE(view.Tracker());
    EXPECT_EQ(view.Tracker()->rect, CRect(158, 108, 458, 308)) << "a new selection is the middle half";
    view.UpdateSelection(CRect(58, 48, 158, 128), false);
    ASSERT_EQ(view.ApplyCropOrResize(0, 0, true), 1);
    CImgBlock* crop = view.Document()->Result();
    ASSERT_TRUE(crop);
    const std::string expected = PathOf("crop.ppm");
    ASSERT_TRUE(test_support::Magick(
        "convert", Quote(PathOf("big.png")) + " -crop 500x400+250+200 +repage -depth 8 " + Quote(expected)));
    const test_support::Pnm cut = test_support::ReadPnm(expected);
    EXPECT_EQ(crop->width, cut.width);
    EXPECT_EQ(crop->height, cut.height);
    EXPECT_TRUE(SameAsPnm(crop, cut));
    EXPECT_EQ(view.ImageWidth(), 500);
    EXPECT_TRUE(view.Tracker()->rect.IsRectEmpty());
}

TEST_F(EditorFixture, PrintSizesHoldTheirRatio) {
    const auto id = AddPicture("big.png", 3000, 2000, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 620, 416);
    // 5 x 7 on the landscape photo: 560 x 400, centred across.
    view.BeginSelection(selection::kRatio, 7, 5, false);
    EXPECT_EQ(view.Tracker()->rect, CRect(28, 8, 588, 408));
    view.RemoveSelection();
    // 4 x 6 is the photo's own ratio: a new selection keeps the middle half.
    view.BeginSelection(selection::kRatio, 6, 4, false);
    EXPECT_EQ(view.Tracker()->rect, CRect(158, 108, 458, 308));
    // The outside is dimmed in the preview copy, the inside kept.
    ASSERT_TRUE(view.PreviewCopy());
    EXPECT_EQ(PixelAt(view.PreviewCopy(), 300, 200), PixelAt(view.DisplayCopy(), 300, 200));
    EXPECT_NE(PixelAt(view.PreviewCopy(), 10, 10), PixelAt(view.DisplayCopy(), 10, 10));
}

TEST_F(EditorFixture, RatioModeOffersOnlyCornersAndDrawsAtTheRatio) {
    const auto id = AddPicture("big.png", 3000, 2000, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 620, 416);
    view.BeginSelection(selection::kRatio, 1, 1, false);
    const CRect before = view.Tracker()->rect;
    // No side handles: where the bottom one would be, a press starts a new rectangle instead.
    const CPoint side((before.left + before.right) / 2, before.bottom + 3);
    EXPECT_EQ(view.Tracker()->HitTest(side), CEBaseRectTracker::HitNone);
    const CPoint corner(before.right + 3, before.bottom + 3);
    EXPECT_EQ(view.Tracker()->HitTest(corner), CEBaseRectTracker::HitBottomRight);
    // A corner drag keeps the opposite corner and the ratio.
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(corner.x, corner.y));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 150));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 150));
    EXPECT_EQ(Text(view.Tracker()->rect), Text(CRect(108, 8, 250, 150)));
    // A new rectangle drawn outside: square, from the anchor toward the pointer.
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 70));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 70));
    EXPECT_EQ(Text(view.Tracker()->rect), Text(CRect(20, 20, 70, 70)));
}

TEST_F(EditorFixture, AClickWithoutADragShowsThePlainPhoto) {
    const auto id = AddPicture("photo.png", 1000, 800, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 520, 420);
    view.BeginSelection(selection::kFree, 0, 0, false);
    ASSERT_FALSE(view.Tracker()->rect.IsRectEmpty());
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
    EXPECT_TRUE(view.Tracker()->rect.IsRectEmpty());
    EXPECT_TRUE(SamePixels(view.PreviewCopy(), view.DisplayCopy())) << "no shading left";
}

TEST_F(EditorFixture, RedEyeDrawnWithTheMouseIsRemovedFromTheFullImage) {
    const auto id =
        AddPicture("eye.png", 600, 400, "xc:'#d8a080' -fill '#d01818' -draw 'circle 300,200 300,214'");
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 620, 416);
    ASSERT_EQ(view.ImageRect(), CRect(8, 8, 608, 408));
    view.BeginSelection(selection::kFree, 0, 0, true);
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8 + 270, 8 + 170));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8 + 330, 8 + 230));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(8 + 330, 8 + 230));

    auto expected = LoadMediaImage(MediaObjectMaker::WithoutVideo(), nullptr, PathOf("eye.png").c_str(), id,
                                   -1, -1, kMediaTypeUnknown);
    ASSERT_TRUE(expected);
    const uint32_t before = PixelAt(expected.get(), 300, 200);
    ASSERT_EQ(RemoveRedEye(CRect(270, 170, 330, 230), expected.get()), 1);
    CImgBlock* edited = view.Document()->GetImage(-1, -1);
    EXPECT_TRUE(SamePixels(edited, expected.get()));
    EXPECT_LT(PixelAt(edited, 300, 200) >> 16, before >> 16) << "less red in the eye";
    EXPECT_TRUE(view.Tracker()->rect.IsRectEmpty());
}

TEST_F(EditorFixture, PreviewShowsAtOnceAndTheQueueAppliesTheSameToTheFullImage) {
    const auto id = AddPicture("photo.png", 1000, 800, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 520, 420);
    auto display = CloneBlock(view.DisplayCopy());
    for (double& point : view.brightnessCurve)
        point = -4;
    view.PreviewOperation(kEditOpBrightness);
    ASSERT_TRUE(view.PreviewCopy());
    EXPECT_TRUE(SamePixels(view.DisplayCopy(), display.get())) << "the display copy stays as it was";
    EXPECT_FALSE(SamePixels(view.PreviewCopy(), display.get()));

    view.QueueOperation();
    CEditWorker& doc = *view.Document();
    doc.WaitIdle();
    auto original = CloneBlock(doc.Working());
    auto expected = CloneBlock(original.get());
    EditCurves brighter;
    brighter.brightness.fill(-4.0);
    ASSERT_EQ(AdjustBrightnessWhiteness(expected.get(), original.get(), brighter.brightness.data(),
                                        brighter.whiteness.data(), nullptr),
              1);
    EXPECT_TRUE(SamePixels(doc.Result(), expected.get()));
    EXPECT_TRUE(SamePixels(doc.Working(), original.get())) << "not applied yet";

    view.ApplyEdits();
    EXPECT_EQ(doc.Result(), nullptr);
    EXPECT_TRUE(SamePixels(doc.Working(), expected.get()));

    // A colour change, then Cancel: back to the applied brightness.
    view.balance[0] = 90;
    view.PreviewOperation(kEditOpColorBalance);
    view.QueueOperation();
    doc.WaitIdle();
    ASSERT_TRUE(doc.Result());
    view.CancelEdits();
    EXPECT_EQ(doc.Result(), nullptr);
    EXPECT_TRUE(SamePixels(doc.Working(), expected.get()));
    EXPECT_EQ(view.PreviewCode(), 0);
}

TEST_F(EditorFixture, BlurAddsUpAlongADragAndCancelReturnsToTheCommittedImage) {
    const auto id = AddPicture("photo.png", 1000, 800, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 520, 420);
    auto original = CloneBlock(view.Document()->GetImage(-1, -1));
    view.levelA = -100;
    view.PreviewOperation(kEditOpBlurSharpen);
    view.PreviewOperation(kEditOpBlurSharpen);
    auto once = CImageEditView::BlurSharpen(original.get(), -100);
    auto twice = CImageEditView::BlurSharpen(once.get(), -100);
    EXPECT_TRUE(SamePixels(view.Document()->Result(), twice.get()));
    EXPECT_FALSE(SamePixels(twice.get(), once.get()));
    view.CancelEdits();
    EXPECT_TRUE(SamePixels(view.Document()->GetImage(-1, -1), original.get()));
}

TEST_F(EditorFixture, ResizeMakesTheResultOfTheSize) {
    const auto id = AddPicture("photo.png", 1000, 800, kPattern);
    ASSERT_GT(id, 0);
    CImageEditView& view = OpenInView(id, 520, 420);
    view.SetCurrentTool(kEditToolResize);
    EXPECT_EQ(view.ApplyCropOrResize(300, 240, false), 1);
    ASSERT_TRUE(view.Document()->Result());
    EXPECT_EQ(view.Document()->Result()->width, 300);
    EXPECT_EQ(view.ImageWidth(), 300);
    // A second resize starts again from the working image.
    EXPECT_EQ(view.ApplyCropOrResize(500, 400, false), 1);
    EXPECT_EQ(view.Document()->Result()->width, 500);
    EXPECT_EQ(view.ApplyCropOrResize(0, 400, false), 1) << "a size below 1 does nothing";
    EXPECT_EQ(view.Document()->Result()->width, 500);
}

}  // namespace
}  // namespace edittest
