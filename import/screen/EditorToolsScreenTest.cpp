// The editor's tools on a real X display (xvfb-run): a library photo in the edit pane, the brightness tool
// opened by its button, one curve slider dragged with xdotool, the adjustment shown and queued, Apply
// clicked and the tool closed by its close button with the adjustment committed. The screenshot of the
// title pane stays in the build folder as screen/editor_brightness_tool.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import/editor/BrightnessPanel.h"
#include "import/editor/TitlePane.h"
#include "import/tests/editor_test_util.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Backend.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinLayout.h"
#include "tests/support/Commands.h"
#include "tests/support/Pump.h"

namespace fs = std::filesystem;
using test_support::Quote;

namespace {

constexpr int kPatience = 60;  // seconds: a deadline that only ends a test that hangs

bool Xdotool(const std::string& arguments) {
    return test_support::RunCommand("xdotool " + arguments).status == 0;
}

CPoint CentreOnScreen(CWnd& window) {
    CRect r;
    window.GetWindowRect(&r);
    return r.CenterPoint();
}

bool ClickAt(CPoint p) {
    return Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

// The share of the picture's pixels within 12 of the colour in every channel.
double ShareNear(const std::string& png, const char* colour) {
    const auto result = test_support::RunMagick("convert", Quote(png) + " -fuzz 5% -fill black +opaque '" +
                                                               colour + "' -fill white -opaque '" + colour +
                                                               "' -format '%[fx:mean]' info:");
    return result.Ok() ? std::stod(result.output) : -1;
}

}  // namespace

TEST(EditorToolsScreen, ACurveSliderDraggedOnScreenAdjustsThePhotoAndTheToolCommitsIt) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("editor-screen");
    SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
    SetCloudLibraryShown(false);
    MediaDb& db = *MediaDb::Acquire();
    const std::string library = dir.File("library");
    fs::create_directories(library);
    ASSERT_TRUE(db.Open(library.c_str()));
    const std::string photo = dir.File("photo.png");
    ASSERT_TRUE(test_support::Magick(
        "convert", "-size 900x600 gradient:gray20-gray80 -type TrueColor -depth 8 " + Quote(photo)));
    db.BeginTransaction(nullptr, FALSE);
    auto imported = db.ImportMediaFile(photo.c_str(), MediaObjectMaker::WithoutVideo());
    db.EndTransaction(nullptr, FALSE, FALSE);
    ASSERT_TRUE(imported);
    ASSERT_TRUE(platform::ui::StartDisplayBackend());

    {
        CWnd frame;
        ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "Editor", WS_POPUP | WS_VISIBLE,
                                   CRect(0, 0, 1300, 760), nullptr, 0));
        FakeEditPaneHost host;
        edittest::LibraryPane pane(db, host);
        ASSERT_TRUE(pane.Create(&frame, CRect(380, 0, 1300, 760)));
        ASSERT_TRUE(pane.OpenMedia(imported->mediaId, 0));
        CImgBlock* original = pane.View().Document()->GetImage(-1, -1);
        ASSERT_NE(original, nullptr);
        const uint32_t before = edittest::PixelAt(original, 450, 300);
        ASSERT_TRUE(test_support::RoundTripToDisplay());  // drawn and mapped where clicks reach it

        // The brightness tool by its button in the pane's tool bar.
        ASSERT_TRUE(ClickAt(CentreOnScreen(*pane.Button(kEditToolBrightness))));
        test_support::PumpUntil([&] { return pane.TitlePane() != nullptr; }, kPatience);
        CEditTitlePane* title = pane.TitlePane();
        ASSERT_NE(title, nullptr);
        auto* panel = dynamic_cast<CBrightnessPanel*>(title->Panel());
        ASSERT_NE(panel, nullptr);
        test_support::RoundTripToDisplay();

        // Column 4 (the middle tones) dragged up: brighter.
        CSkinSlider* middle = panel->Slider(CBrightnessPanel::kBrightnessSliderId + 4);
        ASSERT_NE(middle, nullptr);
        CRect thumb = middle->ThumbRect();
        CPoint grab = thumb.CenterPoint();
        middle->ClientToScreen(&grab);
        // Each xdotool ran all its requests when it closed its display: a round trip of ours then brings in
        // the input they made, and it is handled before the next step.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(grab.x) + " " + std::to_string(grab.y)));
        test_support::RoundTripToDisplay();
        ASSERT_TRUE(Xdotool("mousedown 1"));
        test_support::RoundTripToDisplay();
        for (int step = 1; step <= 6; ++step) {
            ASSERT_TRUE(
                Xdotool("mousemove " + std::to_string(grab.x) + " " + std::to_string(grab.y - 6 * step)));
            test_support::RoundTripToDisplay();
        }
        ASSERT_TRUE(Xdotool("mouseup 1"));
        test_support::RoundTripToDisplay();
        // The preview follows the slider.
        test_support::PumpUntil(
            [&] {
                return middle->Position() < 0 &&
                       pane.View().brightnessCurve[4] == -middle->Position() / 10.0 &&
                       pane.View().PreviewCode() == kEditOpBrightness;
            },
            kPatience);
        EXPECT_LT(middle->Position(), 0);
        EXPECT_DOUBLE_EQ(pane.View().brightnessCurve[4], -middle->Position() / 10.0);
        EXPECT_EQ(pane.View().PreviewCode(), kEditOpBrightness);

        // The title pane on the screen: its title bar and the panel's colour.
        ::SetCursorPos(5, 5);
        test_support::RoundTripToDisplay();
        const fs::path artefacts(VISTRELLE_SCREEN_ARTEFACT_DIR);
        fs::create_directories(artefacts);
        const std::string shot = (artefacts / "editor_screen.png").string();
        ASSERT_TRUE(test_support::RunMagick("import", "-window root " + Quote(shot)).Ok());
        CRect titleRect;
        title->GetWindowRect(&titleRect);
        const std::string crop = (artefacts / "editor_brightness_tool.png").string();
        ASSERT_TRUE(
            test_support::RunMagick("convert", Quote(shot) + " -crop " + std::to_string(titleRect.Width()) +
                                                   "x" + std::to_string(titleRect.Height()) + "+" +
                                                   std::to_string(titleRect.left) + "+" +
                                                   std::to_string(titleRect.top) + " +repage " + Quote(crop))
                .Ok());
        EXPECT_GT(ShareNear(crop, "rgb(77,79,83)"), 0.4) << "the panel's colour fills most of the pane";

        // Apply puts the panel back to zero; the close button closes the tool and commits the adjustment.
        ASSERT_TRUE(ClickAt(CentreOnScreen(*title->Layout()->GetControl(CEditTitlePane::kApply))));
        test_support::PumpUntil([&] { return middle->Position() == 0; }, kPatience);
        EXPECT_EQ(middle->Position(), 0);
        ASSERT_TRUE(ClickAt(CentreOnScreen(*title->Layout()->GetControl(CEditTitlePane::kClose))));
        test_support::PumpUntil([&] { return pane.TitlePane() == nullptr; }, kPatience);
        EXPECT_EQ(pane.TitlePane(), nullptr);
        CImgBlock* edited = pane.View().Document()->GetImage(-1, -1);
        ASSERT_NE(edited, nullptr);
        EXPECT_GT(edited->width, 0);
        const uint32_t after = edittest::PixelAt(edited, 450, 300);
        EXPECT_GT(after & 0xFF, before & 0xFF) << "the middle tones are brighter";
        pane.DestroyWindow();
        frame.DestroyWindow();
        test_support::RoundTripToDisplay();
    }
    db.Close();
    MediaDb::Release();
    SetSkinFolder("");
}
