// The import-from-folders dialog on a real X display (xvfb-run): xdotool opens a folder of the tree and ticks
// a sub-folder by its state image, then presses Import; the choice must reach the store file, and the
// screenshot (kept in the build folder as screen/import_folders.png) must show the tick.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import/folders/FolderSet.h"
#include "import/folders/ImportFoldersDlg.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Resources.h"
#include "platform/ui/Backend.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test_support::Quote;

namespace {

constexpr int kPatience = 60;  // seconds: a deadline that only ends a test that hangs

bool Click(int x, int y) {
    return test_support::RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                    " click 1")
               .status == 0;
}

// Clicks the middle of a part of the tree (client coordinates).
bool ClickPart(HWND tree, const RECT& part) {
    POINT p{(part.left + part.right) / 2, (part.top + part.bottom) / 2};
    ::ClientToScreen(tree, &p);
    return Click(p.x, p.y);
}

// The number of pixels of exactly that colour in the picture.
long CountColour(const std::string& png, const char* colour) {
    const auto result = test_support::RunMagick("convert", Quote(png) + " -fill black +opaque '" + colour +
                                                               "' -fill white -opaque '" + colour +
                                                               "' -format '%[fx:round(mean*w*h)]' info:");
    return result.Ok() ? std::stol(result.output) : -1;
}

}  // namespace

TEST(ImportFoldersScreen, TickingAFolderOnScreenReachesTheStoreAndTheScreenShowsTheTick) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("folders-screen");
    for (const char* folder : {"home/Pictures/2023 Trip", "home/Pictures/2024 Party", "home/Pictures/Family",
                               "home/Music", "home/Videos", "vh/home/Desktop"})
        fs::create_directories(dir / folder);
    test_support::ScopedEnv programDir("VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR));
    test_support::ScopedEnv home("VISTRELLE_HOME", dir / "vh");
    test_support::ScopedEnv drives("VISTRELLE_DRIVES", "C=" + (dir / "home"));
    HMODULE module = LoadLibraryA("enRES");
    ASSERT_NE(module, nullptr) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
    AfxSetResourceHandle(module);
    ASSERT_TRUE(platform::ui::StartDisplayBackend());

    CImportHDDlg dialog(nullptr, MediaObjectMaker::WithoutVideo(), dir / "DudozIdovuz.ini");
    ASSERT_TRUE(dialog.Create(CImportHDDlg::kTemplate, nullptr));
    dialog.ShowWindow(SW_SHOW);
    CDirTreeCtrl& tree = dialog.Tree();
    test_support::PumpUntil([&] { return tree.Model().Find(dir / "home/Pictures") != nullptr; }, kPatience);
    FolderTreeItem* root = tree.Model().Find(dir / "home");
    ASSERT_TRUE(root);
    ASSERT_TRUE(test_support::RoundTripToDisplay());  // drawn and mapped where clicks reach it

    // Open the drive by its expander, then "Pictures" by its expander.
    const auto expand = [&](const std::string& relative) {
        FolderTreeItem* item = tree.Model().Find(dir / relative);
        ASSERT_TRUE(item) << relative;
        ASSERT_TRUE(ClickPart(tree.m_hWnd, tree.ExpanderRect(item)));
        test_support::PumpUntil([&] { return item->expanded; }, kPatience);
        ASSERT_TRUE(item->expanded) << relative;
    };
    expand("home");
    expand("home/Pictures");

    // Tick "2023 Trip" by its state image.
    FolderTreeItem* trip = tree.Model().Find(dir / "home/Pictures/2023 Trip");
    ASSERT_TRUE(trip);
    ASSERT_TRUE(ClickPart(tree.m_hWnd, tree.StateRect(trip)));
    test_support::PumpUntil([&] { return trip->state == kFolderImported; }, kPatience);
    EXPECT_EQ(trip->state, kFolderImported);
    EXPECT_EQ(tree.Model().Find(dir / "home/Pictures")->state, kFolderPartialNotImported);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDOK)));

    // The screenshot shows the dialog with the tick (the tick's green) and the partial marks.
    ::SetCursorPos(5, 5);
    test_support::RoundTripToDisplay();
    const fs::path artefacts(VISTRELLE_SCREEN_ARTEFACT_DIR);
    fs::create_directories(artefacts);
    const std::string shot = (artefacts / "import_folders_screen.png").string();
    ASSERT_TRUE(test_support::RunMagick("import", "-window root " + Quote(shot)).Ok());
    RECT frame{};
    ::GetWindowRect(dialog.m_hWnd, &frame);
    const std::string crop = (artefacts / "import_folders.png").string();
    ASSERT_TRUE(test_support::RunMagick("convert", Quote(shot) + " -crop " +
                                                       std::to_string(frame.right - frame.left) + "x" +
                                                       std::to_string(frame.bottom - frame.top) + "+" +
                                                       std::to_string(frame.left) + "+" +
                                                       std::to_string(frame.top) + " +repage " + Quote(crop))
                    .Ok());
    EXPECT_GT(CountColour(crop, "rgb(20,130,40)"), 10) << "the tick is on the screen";

    // Import: the dialog ends and the store file holds the choice.
    RECT ok{};
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDOK), &ok);
    ASSERT_TRUE(Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
    CFolderSelectionStore saved(dir / "DudozIdovuz.ini");
    test_support::PumpUntil(
        [&] {
            if (saved.Nodes().empty()) saved.Load();
            return !saved.Nodes().empty();
        },
        kPatience);
    EXPECT_EQ(saved.CountSelected(), 1);
    const auto set = BuildFolderSet(saved);
    ASSERT_EQ(std::distance(set->begin(), set->end()), 1);
    EXPECT_EQ(set->begin()->path, dir / "home/Pictures/2023 Trip");
    if (dialog.m_hWnd) dialog.DestroyWindow();
    test_support::RoundTripToDisplay();
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}
