// Where the map pages take their tiles and addresses from: the public services, unless Option.ini of the
// common settings folder names others in its [Map] section; a new local web server gives the pages what
// the settings name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "browse/web/MapAssets.h"
#include "browse/web/WebServer.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

struct MapSettingsCase {
    const char* name;
    const char* section;  // Option.ini's text; nullptr for no file
    MapProviders expected;
};

void PrintTo(const MapSettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class MapSettings : public ::testing::TestWithParam<MapSettingsCase> {};

TEST_P(MapSettings, TheServerGivesThePagesTheProvidersOfTheSettings) {
    const MapSettingsCase& c = GetParam();
    test_support::TempDir home("map-settings");
    const test_support::ScopedEnv env("VISTRELLE_HOME", home.Path());
    std::filesystem::create_directories(home.Path() + "/config/Vistrelle");
    if (c.section) std::ofstream(home.Path() + "/config/Vistrelle/Option.ini") << c.section;
    const MapProviders read = MapProviders::Configured();
    EXPECT_EQ(read.tiles, c.expected.tiles);
    EXPECT_EQ(read.attribution, c.expected.attribution);
    EXPECT_EQ(read.geocoder, c.expected.geocoder);
    CWebServer server;
    EXPECT_EQ(server.MapConfig(), MapConfigScript(c.expected));
}

const MapProviders kPublic = MapProviders::Public();

INSTANTIATE_TEST_SUITE_P(
    Cases, MapSettings,
    ::testing::Values(
        MapSettingsCase{"NoFile", nullptr, kPublic},
        MapSettingsCase{"OtherSections", "[View]\nVolumePos=30\n", kPublic},
        MapSettingsCase{
            "AllNamed",
            "[Map]\nTiles=http://127.0.0.1:9/t/{z}/{x}/{y}.png\nAttribution=Own tiles\n"
            "Geocoder=http://127.0.0.1:9/search?q=\n",
            {"http://127.0.0.1:9/t/{z}/{x}/{y}.png", "Own tiles", "http://127.0.0.1:9/search?q="}},
        MapSettingsCase{"TilesOnly",
                        "[Map]\nTiles=http://127.0.0.1:9/t/{z}/{x}/{y}.png\nGeocoder=\n",
                        {"http://127.0.0.1:9/t/{z}/{x}/{y}.png", kPublic.attribution, kPublic.geocoder}}),
    [](const ::testing::TestParamInfo<MapSettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
