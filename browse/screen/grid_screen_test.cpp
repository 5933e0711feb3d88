// The thumbnail grid on a real display: a library of 300 pictures taken in twelve months, shown as month
// groups through the GTK backend, driven with xdotool (wheel, keys, click, Shift-click, rubber band) and
// read back from the X server with ImageMagick. The screenshot stays in the build folder for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "browse/grid/MediaGridView.h"
#include "browse/grid/ThumbWorker.h"
#include "browse/model/TagModel.h"
#include "browse/tests/grid_host_fake.h"
#include "core/db/MediaDb.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Headless.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;
using test_support::Quote;
using Positions = std::vector<GridPosition>;

constexpr char kTitle[] = "Vistrelle grid screen";
const CRect kFrame(200, 150, 200 + 800, 150 + 600);
constexpr int kMonths = 12;
constexpr int kPerMonth = 25;

// Pictures of twelve months (one folder each), all different, with their EXIF dates; made once.
const std::string& PictureFolder() {
    static test_support::TempDir folder("grid-screen-pictures");
    static const bool made = [] {
        for (int month = 1; month <= kMonths; ++month) {
            const std::string dir = folder.File("m" + std::to_string(month));
            std::filesystem::create_directories(dir);
            std::string script =
                "for i in $(seq 1 " + std::to_string(kPerMonth) + "); do " +
                test_support::MagickProgram("convert") + " -size 160x120 xc:\"hsl($(( (i * 14 + " +
                std::to_string(month * 29) +
                ") % 360 )),60%,$(( 35 + i % 30 ))%)\" -fill white -draw \"circle 80,60 80,$(( 20 + i ))\" " +
                Quote(dir) + "/p$i.jpg || exit 1; done";
            if (!test_support::RunQuiet("bash -c " + Quote(script))) return false;
            char date[32];
            std::snprintf(date, sizeof date, "2024:%02d:15 12:00:00", month);
            if (!test_support::RunQuiet("exiftool -q -overwrite_original -DateTimeOriginal=" + Quote(date) +
                                        " " + Quote(dir)))
                return false;
        }
        return true;
    }();
    if (!made) ADD_FAILURE() << "the pictures could not be made (ImageMagick, exiftool)";
    return folder.Path();
}

class StatusFrame : public browsetest::FakeGridHost {
  public:
    const CMedia* status = nullptr;
    void UpdateStatusText(const CMedia* media, int) override { status = media; }
};

class GridScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveProgram("exiftool"))
            VISTRELLE_FAIL_MISSING("needs a display (xvfb-run), xdotool, exiftool and ImageMagick");
        SetCloudLibraryShown(false);
        const std::string folder = dir.File("library");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(db.Open(folder.c_str()));
        db.m_minPictureWidth = db.m_minPictureHeight = 70;
        db.BeginTransaction(nullptr, FALSE);
        int imported = 0;
        for (int month = 1; month <= kMonths; ++month)
            for (int i = 1; i <= kPerMonth; ++i) {
                const std::string path =
                    PictureFolder() + "/m" + std::to_string(month) + "/p" + std::to_string(i) + ".jpg";
                imported += db.ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo()) != nullptr;
            }
        db.EndTransaction(nullptr, FALSE, FALSE);
        ASSERT_EQ(imported, kMonths * kPerMonth);
        model.SetCurrentView(kTagCategory);

        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), kTitle, WS_POPUP, kFrame, nullptr, 0));
        ASSERT_TRUE(grid.Create(&frame, CRect(0, 0, kFrame.Width(), kFrame.Height()), 1));
        grid.SetTagModel(&model, true);
        grid.SetMediaList(model.GetMediaList(kTagCategory));
        grid.SetThumbSize(132);
        frame.ShowWindow(SW_SHOW);
        ASSERT_TRUE(test_support::PumpUntilPresented(frame.m_hWnd))
            << "the window was never mapped and drawn";
        ASSERT_TRUE(PumpUntil(
            [&] { return grid.GetThumbCache()->DecodedCount() >= grid.GetThumbCache()->Cells().size(); }));
    }
    void TearDown() override {
        if (grid.m_hWnd) grid.DestroyWindow();
        if (frame.m_hWnd) frame.DestroyWindow();
        if (platform::ui::IsDisplayBackendRunning()) test_support::DispatchAndPresent();
        model.FreeLists();
        db.Close();
    }

    static bool PumpUntil(const std::function<bool()>& done) { return test_support::PumpUntil(done, 60); }
    // Runs xdotool while this thread handles the input it makes, the last of it once xdotool has ended.
    void Xdotool(const std::string& arguments) {
        ASSERT_TRUE(test_support::RunWhilePumping("timeout 20 xdotool " + arguments)) << arguments;
        Settle();
    }
    // Any scrolling animation run out, and its frames shown.
    void Settle() {
        PumpUntil([&] { return !grid.ScrollingInProgress(); });
        test_support::DispatchAndPresent();
    }
    // The screen point of a cell's centre.
    std::string At(GridPosition p) {
        const RECT cell = grid.Layout().CellRect(p);
        const int x = kFrame.left + cell.left + 66;
        const int y = kFrame.top + cell.top + 66 - grid.ScrollBar().Position();
        return std::to_string(x) + " " + std::to_string(y);
    }
    static std::string Point(int x, int y) {
        return std::to_string(kFrame.left + x) + " " + std::to_string(kFrame.top + y);
    }

    // The X server's pixels of the window, kept as a PNG in the build folder.
    headless::Image Screenshot(const std::string& name) {
        test_support::DispatchAndPresent();
        const std::string png = std::string(VISTRELLE_SCREEN_ARTEFACT_DIR) + "/" + name + ".png";
        std::filesystem::create_directories(VISTRELLE_SCREEN_ARTEFACT_DIR);
        const std::string crop = std::to_string(kFrame.Width()) + "x" + std::to_string(kFrame.Height()) +
                                 "+" + std::to_string(kFrame.left) + "+" + std::to_string(kFrame.top);
        EXPECT_TRUE(
            test_support::RunMagick("import", "-window root -crop " + crop + " +repage " + Quote(png)).Ok());
        const std::string rgb = png + ".rgb";
        EXPECT_TRUE(test_support::RunMagick("convert", Quote(png) + " -depth 8 " + Quote("rgb:" + rgb)).Ok());
        std::ifstream in(rgb, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(rgb);
        headless::Image image;
        if (bytes.size() != static_cast<size_t>(kFrame.Width()) * kFrame.Height() * 3) return image;
        image.width = kFrame.Width();
        image.height = kFrame.Height();
        image.pixels.resize(bytes.size() / 3);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 3;
            image.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
        return image;
    }

    test_support::TempDir dir{"grid-screen"};
    MediaDb db;
    CTagModel model{db};
    CWnd frame;
    StatusFrame status;
    CMediaGridView grid{status};
};

TEST_F(GridScreen, MonthGroupsScrollAndSelectAsTheUserDrives) {
    const auto* list = grid.GetShownList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), static_cast<size_t>(kMonths));
    for (const auto& group : *list)
        EXPECT_EQ(group->childCount, kPerMonth);

    // The first month's header and thumbnails, as the X server shows them.
    const auto first = Screenshot("grid_screen_top");
    ASSERT_EQ(first.width, kFrame.Width());
    EXPECT_EQ(first.At(5, 5), 0xD5D5D5u);
    EXPECT_EQ(first.At(10, 100), 0xE6E6E6u);
    EXPECT_NE(first.At(23 + 66, 36 + 66), 0xE6E6E6u);

    // A click focuses the grid and selects; the status line follows the focused medium.
    Xdotool("mousemove --sync " + At({0, 2}) + " click 1");
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 2}}));
    EXPECT_EQ(status.status, grid.GetItemAt({0, 2}));

    // The wheel scrolls one row a notch, the keys to the end and back.
    Xdotool("mousemove --sync " + Point(400, 300) + " click 5");
    EXPECT_EQ(grid.ScrollBar().Position(), grid.Layout().Pitch());
    Xdotool("click 4");
    EXPECT_EQ(grid.ScrollBar().Position(), 0);
    Xdotool("key End");
    EXPECT_EQ(grid.ScrollBar().Position(), grid.ScrollBar().Maximum());
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{kMonths - 1, kPerMonth - 1}}));
    Xdotool("key Home");
    EXPECT_EQ(grid.ScrollBar().Position(), 0);
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 0}}));

    // Three rows down, a click near the end of the first month and a Shift-click into the second: the
    // range runs across the two groups and the focus stays at the anchor.
    // Each notch's scroll has ended (at its row) before the next notch.
    for (int rows = 1; rows <= 3; ++rows) {
        Xdotool("click 5");
        ASSERT_TRUE(PumpUntil([&] {
            return !grid.ScrollingInProgress() && grid.ScrollBar().Position() == rows * grid.Layout().Pitch();
        })) << rows
            << " notches";
    }
    Xdotool("mousemove --sync " + At({0, 22}) + " click 1");
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 22}}));
    Xdotool("mousemove --sync " + At({1, 1}) + " keydown shift click 1 keyup shift");
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{0, 22}, {0, 23}, {0, 24}, {1, 0}, {1, 1}}));
    EXPECT_EQ(grid.Selection().Focus(), (GridPosition{0, 22}));
    const auto range = Screenshot("grid_screen_range");
    const int position = grid.ScrollBar().Position();
    const RECT cell = grid.Layout().CellRect({1, 0});
    // The second month's first cell is framed on screen (its picture is 128 x 96 in the 132 square).
    EXPECT_EQ(range.At(cell.left + 60, cell.top + 18 - position), 0x54DFF7u);

    // A rubber band from the second month's header over its first two cells.
    const int header = grid.Layout().Box(1).top - position;
    Xdotool("mousemove --sync " + Point(10, header + 4) + " mousedown 1 mousemove --sync " +
            Point(150, header + 80) + " mousemove --sync " + Point(300, header + 160) + " mouseup 1");
    EXPECT_EQ(grid.Selection().Positions(), (Positions{{1, 0}, {1, 1}}));
    const auto band = Screenshot("grid_screen_band");
    EXPECT_EQ(band.At(cell.left + 60, cell.top + 18 - position), 0x54DFF7u);
}

}  // namespace
