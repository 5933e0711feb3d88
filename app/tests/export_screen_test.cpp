// Export through the program on the display (Xvfb under ctest): a click selects a photo of the grid, the
// toolbar's Export button opens the export dialog, and its Export button writes the photo, reduced to the
// stored width, into a new folder under the stored base folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_regular_file()) files.push_back(it->path());
    return files;
}

TEST(ExportScreen, ExportASelectedPhotoReducedThroughTheDialog) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir temp("export-screen");
    const fs::path dir = temp.Path();
    const fs::path out = dir / "out";
    fs::create_directories(out);
    fs::create_directories(dir / "home/config/Vistrelle");
    std::ofstream(dir / "home/config/Vistrelle/Option.ini")
        << "[ExportSetting]\nExportPath=" << out.string() << "\nImgWidth=320\nLocation=0\nImageSize=0\n";
    auto program = app_test::StartProgramOnScreen(dir, 1280, 800);
    const std::string frame = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(frame.empty()) << "no main frame on the display";
    const app_test::WindowGeometry geometry = app_test::GeometryOf(frame);
    const auto shotOf = [](const std::string& name) {
        return std::string(VISTRELLE_SCREENSHOT_DIR) + "/export-screen-" + name + ".png";
    };
    ASSERT_TRUE(app_test::WaitForGridPictures(shotOf("filled"), geometry)) << "the grid shows no picture";
    const auto onFrame = [&](int px, int py) {
        return std::to_string(geometry.x + px) + " " + std::to_string(geometry.y + py);
    };
    // The grid's first thumbnail (drawn as selected once taken), then the toolbar's Export button.
    const int cellX = geometry.x + app_test::kFirstCellX, cellY = geometry.y + app_test::kFirstCellY;
    ASSERT_TRUE(app_test::ActAndWaitForChange(shotOf("selected"), cellX - 60, cellY - 50, 120, 100, [&] {
        return std::system(
                   ("xdotool mousemove " + onFrame(app_test::kFirstCellX, app_test::kFirstCellY) + " click 1")
                       .c_str()) == 0;
    })) << "the click did not select the photo";
    ASSERT_EQ(std::system(("xdotool mousemove " + onFrame(136, 46) + " click 1").c_str()), 0);
    const std::string dialog = app_test::WaitForWindow(*program, "Export media");
    ASSERT_FALSE(dialog.empty()) << "Export shows the export dialog";
    const auto [dx, dy, dw, dh] = app_test::GeometryOf(dialog);
    // The dialog is drawn (its text and buttons) before its button is clicked.
    ASSERT_TRUE(app_test::WaitForPicture(shotOf("dialog"), dx, dy, dw, dh)) << "the dialog was never drawn";
    // The dialog's Export button (template 1023: 276,292 80x26).
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(dx + 316) + " " + std::to_string(dy + 305) +
                           " click 1")
                              .c_str()),
              0);

    // The export writes the photo under a temporary name and renames it when it is complete.
    const auto complete = [](const std::vector<fs::path>& files) {
        return !files.empty() && std::all_of(files.begin(), files.end(),
                                             [](const fs::path& f) { return f.extension() == ".jpg"; });
    };
    std::vector<fs::path> written;
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        written = FilesBelow(out);
        if (complete(written)) break;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].parent_path().parent_path(), out) << "a new sub-folder under the base folder";
    int width = 0, height = 0;
    const std::string size =
        test_support::MagickOutput("identify", "-format '%w %h' " + test_support::Quote(written[0].string()));
    ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &width, &height), 2) << size;
    EXPECT_EQ(std::max(width, height), 320) << "the sample photos are larger than 320 pixels";
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(shotOf("after")));
}

}  // namespace
