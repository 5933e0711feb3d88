// The places map of the built program on the display: started in Places, the map (tiles from a fake service
// on loopback) fills the centre; the list button puts the grid of places there instead, the globe button
// brings the map back, and the Tags tab leaves it again. Each step waits until the screen shows it; the
// screenshots stay in artefacts/places-map/ of the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramScreenTest.h"
#include "app/tests/ScreenProbe.h"
#include "browse/tests/map_fake_services.h"

namespace {

// On the frame: the left view's Tags tab, the places' globe and list buttons, and the centre right of the
// left view.
constexpr int kTagsTabX = 42, kTabY = 87;
constexpr int kGlobeX = 19, kListX = 46, kLayoutButtonY = 118;
constexpr int kCentreLeft = 280, kCentreTop = 110, kCentreWidth = 960, kCentreHeight = 620;
// The fake tiles' green.
constexpr char kTileGreen[] = "rgb(46,139,87)";

class PlacesMapScreen : public app_test::ProgramScreenTest {
  protected:
    PlacesMapScreen() : ProgramScreenTest("places-map", "places-map-screen") {}

    void SetUp() override {
        std::filesystem::create_directories(m_dir / "home/config/Vistrelle");
        std::ofstream(m_dir / "home/config/Vistrelle/Option.ini")
            << "[Map]\nTiles=" << m_map.TileTemplate()
            << "\nAttribution=Fake tiles\nGeocoder=" << m_map.Geocoder() << "\n";
        ASSERT_NO_FATAL_FAILURE(StartProgram("TagMode0=2\n"));
    }

    // Takes screenshots until the centre shows the map (most of it tiles) or none of it (at most 30 s).
    bool MapShown(const std::string& name, bool shown) {
        return app_test::ShootUntil(Shot(name), [&](const std::string& shot) {
            const int pixels = app_test::PixelsOfColour(shot, m_frame.x + kCentreLeft, m_frame.y + kCentreTop,
                                                        kCentreWidth, kCentreHeight, kTileGreen, 2);
            return shown ? pixels > kCentreWidth * kCentreHeight / 2 : pixels == 0;
        });
    }

    maptest::FakeMapServices m_map;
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
