// Scanners through SANE, with its test backend standing for the scanner.
#include <gtest/gtest.h>

#include <set>

#include "platform/devices/Scanners.h"
#include "platform/devices/tests/devices_test_fixtures.h"

using namespace platform::devices;

TEST(ScannersTest, TestBackendIsListed) {
    device_test::SaneTestBackend backend;
    const std::vector<ScannerInfo> scanners = ListScanners();
    ASSERT_EQ(scanners.size(), 1u);
    EXPECT_EQ(scanners[0].name, "test:0");
}

// One pass or three (one frame per colour): both give the same colour page. SANE reads the backend's settings
// once per process, so each case needs a process of its own (ctest runs every test so).
class ScannersPassesTest : public ::testing::TestWithParam<bool> {};

TEST_P(ScannersPassesTest, ColourPageArrivesWholeAsRgb) {
    device_test::SaneTestBackend backend(GetParam());
    std::string error;
    const auto scanner = ScannerConnection::Open("test:0", &error);
    ASSERT_TRUE(scanner) << error;
    EXPECT_TRUE(scanner->PreferColour());
    EXPECT_FALSE(scanner->FeedsPages());
    ScannedPage page;
    ASSERT_EQ(scanner->ScanPage(page), ScanResult::kPage);
    // 80 x 100 mm at 50 dpi.
    EXPECT_NEAR(page.width, 157, 2);
    EXPECT_NEAR(page.height, 196, 2);
    ASSERT_EQ(page.rgb.size(), static_cast<std::size_t>(page.width) * page.height * 3);
    // The colour pattern has pure red, green and blue stripes.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < page.rgb.size(); i += 3)
        colours.insert(page.rgb[i] << 16 | page.rgb[i + 1] << 8 | page.rgb[i + 2]);
    EXPECT_TRUE(colours.count(0xFF0000)) << colours.size();
    EXPECT_TRUE(colours.count(0x00FF00));
    EXPECT_TRUE(colours.count(0x0000FF));
}

INSTANTIATE_TEST_SUITE_P(Passes, ScannersPassesTest, ::testing::Bool());

TEST(ScannersTest, UnknownScannerDoesNotOpen) {
    device_test::SaneTestBackend backend;
    std::string error;
    EXPECT_FALSE(ScannerConnection::Open("test:9", &error));
    EXPECT_FALSE(error.empty());
}
