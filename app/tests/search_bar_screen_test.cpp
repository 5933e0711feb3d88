// The search bar of the built program on the display (Xvfb under ctest): letters typed into it with xdotool,
// as a user types, bring up the suggestion list of the library's tags under the edit; a click on a suggestion
// takes it and closes the list. The screenshot with the list open stays in the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "app/tests/Child.h"
#include "app/tests/ScreenProbe.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::Child;
using app_test::OutputOf;
using app_test::PixelOf;
using app_test::WaitForPixel;
using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// The edit of the search bar ("RECT_Edit" of the container "main") and the list's first row under it.
constexpr int kEditX = 986, kEditY = 38, kEditHeight = 20;
const std::string kListBack = "srgb(82,92,115)";

class SearchBarScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick and sqlite3");
        fs::create_directories(dir / "home/home");
        fs::create_directories(dir / "home/config/Vistrelle");
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        std::ofstream(dir / "home/config/Vistrelle/Main.ini")
            << "[UIConfig]\nMainWndMax=0\nMainWndWidth=" << kWidth << "\nMainWndHeight=" << kHeight << "\n";
    }

    std::unique_ptr<Child> Start() {
        const std::vector<std::string> argv{std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle"};
        const std::map<std::string, std::string> env{{"VISTRELLE_HOME", dir / "home"},
                                                     {"VISTRELLE_DRIVES", "C=" + (dir / "home/home")},
                                                     {"XDG_RUNTIME_DIR", dir / "run"},
                                                     {"VISTRELLE_PROGRAM_DIR", VISTRELLE_BUILT_PROGRAM_DIR}};
        return std::make_unique<Child>(argv, env);
    }

    // The frame's window id on the display, or empty.
    static std::string WaitForFrame(Child& program) {
        std::string window;
        for (const auto deadline = app_test::Clock::now() + 60s;
             window.empty() && app_test::Clock::now() < deadline && program.Running();) {
            window = OutputOf("xdotool search --onlyvisible --name '^Vistrelle$' 2>/dev/null | head -1");
            if (window.empty()) std::this_thread::sleep_for(100ms);
        }
        return window;
    }

    std::string Sql(const std::string& sql) {
        return OutputOf("sqlite3 " + test_support::Quote(dir / "home/home/Vistrelle.dirs/.lib/mmdb") + " " +
                        test_support::Quote(sql));
    }

    test_support::TempDir dir{"search-bar-screen"};
};

TEST_F(SearchBarScreen, TypedLettersOfferTheTagsAndAClickTakesOne) {
    // A first start makes the library; the tags go in while the program is not running.
    {
        auto program = Start();
        ASSERT_FALSE(WaitForFrame(*program).empty()) << "no main frame on the display";
        ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
        ASSERT_EQ(program->Wait(30s), 0);
    }
    Sql("create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
        "conflict ignore);"
        "create table if not exists Tbl_Event(id integer primary key,name text,position integer default 0,"
        "status integer default 0);"
        "insert into Tbl_Event(id,name,position) values(1,'Beach',1),(2,'Bear',2),(3,'Mountain',3);"
        "insert into Tbl_EventMedia select 1,media_id from Tbl_Media limit 2;");
    ASSERT_EQ(Sql("select count(*) from Tbl_Event;"), "3");

    auto program = Start();
    const std::string window = WaitForFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const app_test::WindowGeometry frame = app_test::GeometryOf(window);
    const int rowX = frame.x + kEditX + 4, rowY = frame.y + kEditY + kEditHeight + 2;
    const std::string before = std::string(VISTRELLE_SCREENSHOT_DIR) + "/search-bar-screen-before.png";
    const std::string beneath = WaitForPixel(before, frame.x + 300, frame.y + 10, "srgb(38,43,56)");
    ASSERT_EQ(beneath, "srgb(38,43,56)") << "the frame is not drawn";
    const std::string under = PixelOf(before, rowX, rowY);
    ASSERT_NE(under, kListBack);

    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    ASSERT_EQ(std::system(("xdotool mousemove " + at(frame.x + kEditX + 60, frame.y + kEditY + 10) +
                           " click 1 type --delay 150 Bea")
                              .c_str()),
              0);
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/search-bar-screen.png";
    ASSERT_EQ(WaitForPixel(shot, rowX, rowY, kListBack), kListBack) << "no suggestion list under the edit";

    // A click on the first suggestion takes it: the list goes.
    ASSERT_EQ(std::system(("xdotool mousemove " + at(rowX + 6, rowY + 6) + " click 1").c_str()), 0);
    const std::string after = std::string(VISTRELLE_SCREENSHOT_DIR) + "/search-bar-screen-after.png";
    EXPECT_EQ(WaitForPixel(after, rowX, rowY, under), under);
    EXPECT_TRUE(program->Running());
    // The name taken is searched: the grid shows the tag's media under the search's caption instead of all
    // media, and takes the focus (the edit shows its grey cue again).
    EXPECT_GT(app_test::DifferingPixels(before, after, frame.x + 260, frame.y + 64, 600, 300), 1000);

    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

}  // namespace
