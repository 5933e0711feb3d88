// The places map of the built program on the display: started in Places, the map (tiles from a fake service
// on loopback) fills the centre; the list button puts the grid of places there instead, the globe button
// brings the map back, and the Tags tab leaves it again. Each step waits until the screen shows it; the
// screenshots stay in artefacts/places-map/ of the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/tests/Child.h"
#include "app/tests/ScreenColour.h"
#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "browse/tests/map_fake_services.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1280, kHeight = 800;
// On the frame: the left view's Tags tab, the places' globe and list buttons, and the centre right of the
// left view.
constexpr int kTagsTabX = 42, kTabY = 87;
constexpr int kGlobeX = 19, kListX = 46, kLayoutButtonY = 118;
constexpr int kCentreLeft = 280, kCentreTop = 110, kCentreWidth = 960, kCentreHeight = 620;
// The fake tiles' green.
constexpr char kTileGreen[] = "rgb(46,139,87)";

class PlacesMapScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
        fs::create_directories(m_shots);
        fs::create_directories(m_dir / "home/config/Vistrelle");
        std::ofstream(m_dir / "home/config/Vistrelle/Option.ini")
            << "[Map]\nTiles=" << m_map.TileTemplate()
            << "\nAttribution=Fake tiles\nGeocoder=" << m_map.Geocoder() << "\n";
        m_program = app_test::StartProgramOnScreen(m_dir.Path(), kWidth, kHeight, "TagMode0=2\n");
        m_window = app_test::WaitForMainFrame(*m_program);
        ASSERT_FALSE(m_window.empty()) << "no main frame on the display";
        m_frame = app_test::GeometryOf(m_window);
    }

    // Takes screenshots until the centre shows the map (most of it tiles) or none of it (at most 30 s).
    bool MapShown(const std::string& name, bool shown) {
        return app_test::ShootUntil((m_shots / (name + ".png")).string(), [&](const std::string& shot) {
            const int pixels = app_test::PixelsOfColour(shot, m_frame.x + kCentreLeft, m_frame.y + kCentreTop,
                                                        kCentreWidth, kCentreHeight, kTileGreen, 2);
            return shown ? pixels > kCentreWidth * kCentreHeight / 2 : pixels == 0;
        });
    }
    void Click(int x, int y) { ASSERT_TRUE(app_test::ClickInWindow(m_frame, x, y)); }

    maptest::FakeMapServices m_map;
    test_support::TempDir m_dir{"places-map-screen"};
    const fs::path m_shots = fs::path(VISTRELLE_SCREENSHOT_DIR) / "artefacts/places-map";
    std::unique_ptr<app_test::Child> m_program;
    std::string m_window;
    app_test::WindowGeometry m_frame;
};

TEST_F(PlacesMapScreen, ListAndGlobeButtonsAndTheTabsTakeTheMapAwayAndBack) {
    ASSERT_TRUE(MapShown("01-started-in-places", true)) << "no map with tiles in the centre";
    Click(kListX, kLayoutButtonY);
    EXPECT_TRUE(MapShown("02-list", false)) << "the map stayed over the list of places";
    Click(kGlobeX, kLayoutButtonY);
    EXPECT_TRUE(MapShown("03-globe", true)) << "the globe button did not bring the map back";
    Click(kTagsTabX, kTabY);
    EXPECT_TRUE(MapShown("04-tags", false)) << "the map stayed over the tags' grid";
}

}  // namespace
