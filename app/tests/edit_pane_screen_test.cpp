// The image editor in the built program on the display (Xvfb under ctest): a library of one photo, red at
// the left and blue at the right, is made before the program starts. A double click on its
// thumbnail in the grid opens it in the edit pane; the crop tool's button shades the photo around the
// selection; the brightness tool's curve slider dragged with the mouse brightens the photo's grey band,
// Apply and close keep it; the frame's size slider zooms the photo and fits it again; the
// rotate-right button turns the file (read back with ImageMagick and sqlite3)
// and the pane shows it turned; a double click on the photo goes back to the grid, whose thumbnail now shows
// red above blue. Screenshots stay in the build folder (edit-pane-*.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/Child.h"
#include "app/tests/EditPaneDriver.h"
#include "app/tests/ScreenProbe.h"
#include "core/db/MediaDb.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::At;
using app_test::Box;
using app_test::FindColour;
using app_test::OutputOf;
using app_test::Shoot;
using app_test::WaitForColour;
using app_test::WaitForShownRed;
using app_test::Xdotool;
using namespace std::chrono_literals;
using test_support::Quote;

constexpr int kWidth = 1280, kHeight = 800;

// A library of one photo under dir's home: red at the left, blue at the right, a grey band under both. The
// photo's path, empty when it could not be made.
std::string MakeLibraryOfHalves(const std::string& dir) {
    const fs::path pictures = fs::path(dir) / "home/home/Pictures";
    const fs::path library = fs::path(dir) / "home/home/Vistrelle.dirs/.lib";
    fs::create_directories(pictures);
    fs::create_directories(library);
    const std::string photo = (pictures / "halves.jpg").string();
    if (!test_support::Magick(
            "convert",
            "-size 384x288 xc:red -size 384x288 xc:blue +append -fill gray50 -draw 'rectangle 0,224 767,287' "
            "-quality 95 " +
                Quote(photo)))
        return {};
    MediaDb db;
    if (!db.Open(library.c_str())) return {};
    db.BeginTransaction(nullptr, FALSE);
    const bool imported = db.ImportMediaFile(photo.c_str(), MediaObjectMaker::WithoutVideo()) != nullptr;
    db.EndTransaction(nullptr, FALSE, FALSE);
    db.Close();
    return imported ? photo : std::string();
}

TEST(EditPaneScreen, OpenFromTheGridCropAndRotateAndTheGridFollows) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick and sqlite3");
    test_support::TempDir dir("edit-pane-screen");
    const fs::path library = dir.Path() / fs::path("home/home/Vistrelle.dirs/.lib");
    const std::string photo = MakeLibraryOfHalves(dir.Path());
    ASSERT_FALSE(photo.empty());

    const auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const auto frame = app_test::GeometryOf(window);
    const std::string dirShots = VISTRELLE_SCREENSHOT_DIR;

    // The thumbnail in the grid: its red half and its blue half side by side.
    const int areaLeft = frame.x + 270, areaTop = frame.y + 80, areaWidth = kWidth - 300,
              areaHeight = kHeight - 120;
    const std::string gridShot = dirShots + "/edit-pane-grid.png";
    const Box red = WaitForColour(gridShot, "rgb(255,0,0)", areaLeft, areaTop, areaWidth, areaHeight);
    ASSERT_TRUE(red.Found()) << "no thumbnail in the grid";
    const Box blue = FindColour(gridShot, "rgb(0,0,255)", areaLeft, areaTop, areaWidth, areaHeight);
    ASSERT_TRUE(blue.Found());
    EXPECT_LT(red.CentreX(), blue.CentreX()) << "red at the left";
    ASSERT_TRUE(app_test::OpenThumbnail(red));

    // The edit pane: the view's grey round the photo, the photo fitted, much larger than the thumbnail.
    const std::string paneShot = dirShots + "/edit-pane-open.png";
    Box view;
    const Box shownRed = WaitForShownRed(paneShot, areaLeft, areaTop, areaWidth, areaHeight, red, &view);
    ASSERT_TRUE(view.Found()) << "the edit pane does not show";
    EXPECT_GT(shownRed.width, red.width) << "the photo is shown large";
    // The tool bar lies above the view: 44 pixels, its buttons at the design's places.
    const app_test::EditPanePlaces places(view);
    const int barLeft = places.barLeft, barTop = places.barTop;

    // Crop: the outside of the selection is dimmed, so the photo's red is dimmed at its left edge.
    const auto edgeIsRed = [&](const std::string& shot) {
        int r = 0, g = 255, b = 255;
        std::sscanf(app_test::PixelOf(shot, shownRed.x + 4, shownRed.CentreY()).c_str(), "srgb(%d,%d,%d)", &r,
                    &g, &b);
        return r >= 240 && g <= 15 && b <= 15;
    };
    ASSERT_TRUE(Xdotool("mousemove " + At(barLeft + 122 + 16, barTop + 22) + " click 1"));
    const std::string cropShot = dirShots + "/edit-pane-crop.png";
    EXPECT_TRUE(app_test::ShootUntil(cropShot, [&](const std::string& shot) { return !edgeIsRed(shot); }))
        << "dimmed outside the selection; see " << cropShot;
    // A second click closes the tool: the plain photo again. It lands a few pixels beside the first, so
    // that however soon it comes it is no double click.
    ASSERT_TRUE(Xdotool("mousemove " + At(barLeft + 122 + 22, barTop + 22) + " click 1"));
    const std::string plainShot = dirShots + "/edit-pane-plain.png";
    ASSERT_TRUE(app_test::ShootUntil(plainShot, edgeIsRed)) << "the crop tool closed; see " << plainShot;

    // Brightness: the tool's title pane opens left of the view; its middle curve slider dragged up makes
    // the grey band under the red and blue brighter; Apply, then the close button keeps it.
    const int greyBefore = app_test::BandBrightness(plainShot, shownRed);
    ASSERT_TRUE(Xdotool("mousemove " + places.BrightnessButton() + " click 1"));
    // The title pane (352 x 442 for this tool) opens left of the view with its bottom at the view's bottom;
    // its left strip has the panel's colour.
    const int titleLeft = places.titleLeft, titleTop = places.titleTop;
    const std::string toolShot = dirShots + "/edit-pane-brightness.png";
    ASSERT_EQ(app_test::WaitForPixel(toolShot, titleLeft + 3, titleTop + 100, "srgb(77,79,83)"),
              "srgb(77,79,83)")
        << "the brightness tool's title pane shows";
    ASSERT_TRUE(places.DragBrightnessCurveUp());
    const std::string draggedShot = dirShots + "/edit-pane-brightness-dragged.png";
    EXPECT_GT(app_test::WaitForBrighterBand(draggedShot, shownRed, greyBefore), greyBefore + 30)
        << "the preview is brighter";
    // Apply, then close: the title pane goes, the photo stays brighter. The program takes the clicks in
    // their order, so the close comes after the apply has run.
    ASSERT_TRUE(Xdotool("mousemove " + places.ApplyButton() + " click 1"));
    ASSERT_TRUE(Xdotool("mousemove " + places.CloseButton() + " click 1"));
    const std::string appliedShot = dirShots + "/edit-pane-brightness-applied.png";
    EXPECT_NE(app_test::WaitForPixelNot(appliedShot, titleLeft + 3, titleTop + 100, "srgb(77,79,83)"),
              "srgb(77,79,83)")
        << "the tool is closed";
    EXPECT_GT(app_test::BandBrightness(appliedShot, shownRed), greyBefore + 30)
        << "the applied adjustment stays shown";

    // The frame's size slider zooms the photo: clicked near its right end, the photo fills the view, where
    // its grey background showed above the fitted photo; at its left end the photo fits the view again.
    const int sliderX = frame.x + 1250, sliderY = frame.y + 780;
    const int probeX = view.x + 100, probeY = view.y + 100;
    ASSERT_EQ(app_test::PixelOf(appliedShot, probeX, probeY), "srgb(92,92,92)");
    ASSERT_TRUE(Xdotool("mousemove " + At(sliderX, sliderY) + " click 1"));
    const std::string zoomShot = dirShots + "/edit-pane-zoomed.png";
    EXPECT_TRUE(WaitForColour(zoomShot, "rgb(255,0,0)", probeX - 5, probeY - 5, 10, 10).Found())
        << "zoomed in, the photo's red fills the view";
    ASSERT_TRUE(Xdotool("mousemove " + At(frame.x + 1082, sliderY) + " click 1"));
    const std::string fitShot = dirShots + "/edit-pane-fit-again.png";
    EXPECT_EQ(app_test::WaitForPixel(fitShot, probeX, probeY, "srgb(92,92,92)"), "srgb(92,92,92)")
        << "fitted again";

    // Rotate right: the file turns, its row follows and the pane shows red above blue.
    ASSERT_TRUE(Xdotool("mousemove " + At(barLeft + 272 + 16, barTop + 22) + " click 1"));
    std::string size;
    for (const auto deadline = app_test::Clock::now() + 30s;
         size != "288x768" && app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(300ms);
        size = test_support::MagickOutput("identify", "-format %wx%h " + Quote(photo));
    }
    EXPECT_EQ(size, "288x768");
    const std::string turnedShot = dirShots + "/edit-pane-rotated.png";
    Box turnedRed, turnedBlue;
    app_test::ShootUntil(turnedShot, [&](const std::string& taken) {
        turnedRed = FindColour(taken, "rgb(255,0,0)", view.x, view.y, view.width, view.height);
        turnedBlue = FindColour(taken, "rgb(0,0,255)", view.x, view.y, view.width, view.height);
        return turnedRed.Found() && turnedBlue.Found() && turnedRed.CentreY() < turnedBlue.CentreY();
    });
    ASSERT_TRUE(turnedRed.Found() && turnedBlue.Found());
    EXPECT_LT(turnedRed.CentreY(), turnedBlue.CentreY()) << "red above blue in the pane";
    EXPECT_EQ(OutputOf("sqlite3 " + Quote((library / "mmdb").string()) +
                       " 'select width||\"x\"||height from tbl_attrib;'"),
              "288x768");

    // Back to the grid: its thumbnail shows the turned photo.
    ASSERT_TRUE(Xdotool("mousemove " + At(turnedRed.CentreX(), turnedRed.CentreY()) +
                        " click --repeat 2 --delay 80 1"));
    const std::string backShot = dirShots + "/edit-pane-grid-after.png";
    Box gridRed, gridBlue;
    for (const auto deadline = app_test::Clock::now() + 30s; app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(300ms);
        Shoot(backShot);
        if (FindColour(backShot, "rgb(92,92,92)", areaLeft, areaTop, areaWidth, areaHeight, "1%").Found())
            continue;
        gridRed = FindColour(backShot, "rgb(255,0,0)", areaLeft, areaTop, areaWidth, areaHeight);
        gridBlue = FindColour(backShot, "rgb(0,0,255)", areaLeft, areaTop, areaWidth, areaHeight);
        if (gridRed.Found() && gridBlue.Found() && gridRed.CentreY() < gridBlue.CentreY()) break;
    }
    ASSERT_TRUE(gridRed.Found() && gridBlue.Found()) << "the thumbnail shows in the grid";
    EXPECT_LT(gridRed.CentreY(), gridBlue.CentreY()) << "the grid's thumbnail is turned";
    EXPECT_LT(gridRed.width, gridRed.height * 3);
}

}  // namespace

// The save dialog on the display: a photo opened from the grid is brightened with the brightness tool,
// applied and saved as its "_fixed" copy through the title pane's Save button and the dialog. The copy holds
// the brighter picture and the photo's EXIF date (exiftool), the library row follows it (sqlite3), and back
// in the grid the thumbnail shows the brighter band. Screenshots: edit-save-*.png.
TEST(EditPaneScreen, BrightenApplyAndSaveAsTheFixedCopy) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3") ||
        !test_support::HaveProgram("exiftool"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick, sqlite3 and exiftool");
    test_support::TempDir dir("edit-save-screen");
    const fs::path library = dir.Path() / fs::path("home/home/Vistrelle.dirs/.lib");
    const std::string photo = MakeLibraryOfHalves(dir.Path());
    ASSERT_FALSE(photo.empty());
    ASSERT_EQ(test_support::RunCommand(
                  "exiftool -q -overwrite_original -DateTimeOriginal='2020:01:02 03:04:05' " + Quote(photo))
                  .status,
              0);

    const auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const auto frame = app_test::GeometryOf(window);
    const std::string shots = VISTRELLE_SCREENSHOT_DIR;
    const int areaLeft = frame.x + 270, areaTop = frame.y + 80, areaWidth = kWidth - 300,
              areaHeight = kHeight - 120;

    // The grid's thumbnail and the grey of its band, below its red half.
    const std::string gridShot = shots + "/edit-save-grid.png";
    const Box red = WaitForColour(gridShot, "rgb(255,0,0)", areaLeft, areaTop, areaWidth, areaHeight);
    ASSERT_TRUE(red.Found()) << "no thumbnail in the grid";
    const int thumbBandY = red.y + red.height + red.height * 32 / 224;
    const int thumbBandBefore = app_test::Brightness(gridShot, red.CentreX(), thumbBandY);
    ASSERT_TRUE(app_test::OpenThumbnail(red));

    const std::string paneShot = shots + "/edit-save-open.png";
    Box view;
    const Box shownRed = WaitForShownRed(paneShot, areaLeft, areaTop, areaWidth, areaHeight, red, &view);
    ASSERT_TRUE(view.Found()) << "the edit pane does not show";
    ASSERT_GT(shownRed.width, red.width) << "the photo is shown large";
    const app_test::EditPanePlaces places(view);

    // Brightness: the middle curve slider dragged up, then Apply.
    ASSERT_TRUE(Xdotool("mousemove " + places.BrightnessButton() + " click 1"));
    const std::string toolShot = shots + "/edit-save-brightness.png";
    ASSERT_EQ(app_test::WaitForPixel(toolShot, places.StripX(), places.StripY(), app_test::kTitlePaneColour),
              app_test::kTitlePaneColour)
        << "the brightness tool's title pane shows";
    const int bandBefore = app_test::BandBrightness(paneShot, shownRed);
    ASSERT_TRUE(places.DragBrightnessCurveUp());
    const std::string draggedShot = shots + "/edit-save-dragged.png";
    ASSERT_GT(app_test::WaitForBrighterBand(draggedShot, shownRed, bandBefore), bandBefore + 30)
        << "the preview is brighter";
    // Apply, then Save: the program takes the clicks in their order. The dialog opens over the program.
    ASSERT_TRUE(Xdotool("mousemove " + places.ApplyButton() + " click 1"));
    ASSERT_TRUE(Xdotool("mousemove " + places.SaveButton() + " click 1"));
    const std::string dialog = app_test::WaitForWindow(*program, app_test::kSaveDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "the save dialog does not show";
    const std::string dialogShot = shots + "/edit-save-dialog.png";
    ASSERT_TRUE(app_test::WaitForWindowPainted(dialogShot, dialog)) << "see " << dialogShot;
    const auto box = app_test::GeometryOf(dialog);
    // The copy's radio, then the dialog's Save button.
    const std::string chosenShot = shots + "/edit-save-dialog-copy.png";
    ASSERT_TRUE(app_test::ChooseSaveDialogCopy(chosenShot, box));
    ASSERT_TRUE(Xdotool("mousemove " + app_test::SaveDialogSaveButton(box) + " click 1"));

    const std::string copy = (fs::path(photo).parent_path() / "halves_fixed.jpg").string();
    std::string attrib;
    for (const auto deadline = app_test::Clock::now() + 30s;
         attrib != "halves_fixed.jpg" && app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(300ms);
        attrib = OutputOf("sqlite3 " + Quote((library / "mmdb").string()) +
                          " 'select file_name from tbl_attrib;'");
    }
    EXPECT_EQ(attrib, "halves_fixed.jpg") << "the row follows the copy";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(OutputOf("exiftool -s3 -DateTimeOriginal " + Quote(copy)), "2020:01:02 03:04:05");
    const auto bandOf = [](const std::string& file) {
        return std::stoi(test_support::MagickOutput(
            "convert", Quote(file) + " -format '%[fx:int(255*p{384,256}.g)]' info:"));
    };
    EXPECT_GT(bandOf(copy), bandOf(photo) + 10) << "the copy holds the brighter band";
    EXPECT_NEAR(bandOf(photo), 128, 2) << "the photo itself is untouched (grey 50 %)";
    EXPECT_TRUE(app_test::WaitForWindowGone(app_test::kSaveDialogTitle)) << "the dialog is closed";
    Shoot(shots + "/edit-save-saved.png");

    // Back in the grid the thumbnail is the copy's: the band brighter.
    ASSERT_TRUE(Xdotool("mousemove " + At(shownRed.CentreX(), shownRed.CentreY()) +
                        " click --repeat 2 --delay 80 1"));
    const std::string backShot = shots + "/edit-save-grid-after.png";
    int thumbBandAfter = thumbBandBefore;
    for (const auto deadline = app_test::Clock::now() + 30s; app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(300ms);
        Shoot(backShot);
        if (FindColour(backShot, "rgb(92,92,92)", areaLeft, areaTop, areaWidth, areaHeight, "1%").Found())
            continue;
        const Box after = FindColour(backShot, "rgb(255,0,0)", areaLeft, areaTop, areaWidth, areaHeight);
        if (!after.Found()) continue;
        thumbBandAfter =
            app_test::Brightness(backShot, after.CentreX(), after.y + after.height + after.height * 32 / 224);
        if (thumbBandAfter > thumbBandBefore + 30) break;
    }
    EXPECT_GT(thumbBandAfter, thumbBandBefore + 30) << "the grid's thumbnail shows the saved picture";
}
