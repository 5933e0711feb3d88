// The cloud journey of the built program on the display (Xvfb under ctest), against the fake TLS account
// server and the storage emulator its settings name: the account button opens the login window, where the
// typed e-mail and password log in and open the (empty) cloud library; back in the local library the photos
// of a tag are selected and uploaded with the toolbar's Upload button, and the cloud library then shows them.
// Each step is read back from the account server's log, the emulator's objects and the cloud library's rows
// (sqlite3), and a screenshot stays in the build folder (cloud-screen-*.png).
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/CloudJourney.h"
#include "app/tests/ScreenColour.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kTagged = 3;
// The toolbar's buttons (design 1280 x 800): Upload, Local, Cloud.
constexpr int kUploadX = 222, kLocalX = 326, kCloudX = 416, kToolbarY = 48;
// The tag's row in the left view, and the first and third cells of the grid.
constexpr int kTagRowX = 22, kTagRowY = 200;
constexpr int kFirstCellX = 330, kThirdCellX = 330 + 2 * 150, kCellY = 170;

// The fill of the skin's "Downloading" picture (images.skin), shown where a cloud thumbnail has not come.
const std::string kDownloadingFill = "#e9ecf1";

std::string Shot(const std::string& step) {
    return std::string(VISTRELLE_SCREENSHOT_DIR) + "/cloud-screen-" + step + ".png";
}

void TakeShot(const std::string& step) {
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(Shot(step)));
}

std::string Sql(const fs::path& database, const std::string& sql) {
    return app_test::OutputOf("sqlite3 " + test_support::Quote(database) + " " + test_support::Quote(sql));
}

// The media objects: every key but the cloud library's.
std::vector<std::string> MediaObjects(const std::vector<std::string>& keys) {
    std::vector<std::string> media;
    for (const std::string& key : keys)
        if (key.rfind("m/", 0) != 0) media.push_back(key);
    return media;
}

class CloudScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3") ||
            !test_support::HaveProgram("xz") || !test_support::HaveProgram("openssl"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick, sqlite3, xz and openssl");
        ASSERT_EQ(servers.Error(), "");
        ASSERT_EQ(app_test::MakeLibraryWithTag(dir.Path(), "Trip", kTagged), "");
        servers.PointProgramAt(dir.Path());
    }

    void Click(int x, int y) {
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(frame.x + x) + " " +
                               std::to_string(frame.y + y) + " click 1")
                                  .c_str()),
                  0);
    }

    // Waits until the emulator holds that many objects of media and the cloud library object.
    std::vector<std::string> WaitForObjects(size_t media) {
        std::vector<std::string> keys;
        for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
            keys = servers.Objects();
            const bool library = std::find(keys.begin(), keys.end(), LibraryKey()) != keys.end();
            if (library && MediaObjects(keys).size() >= media) break;
            std::this_thread::sleep_for(200ms);
        }
        return keys;
    }
    static std::string LibraryKey() { return std::string("m/") + app_test::kJourneyKeyPrefix; }

    test_support::TempDir dir{"cloud-screen"};
    app_test::CloudServers servers;
    app_test::WindowGeometry frame;
};

TEST_F(CloudScreen, LogInUploadATagsPhotosAndSeeThemInTheCloudLibrary) {
    auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight, app_test::kCloudMainIni);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    frame = app_test::GeometryOf(window);
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("1-local"), frame)) << "see " << Shot("1-local");
    // The toolbar's Local button looks pressed while the local library shows.
    const std::string pressed =
        app_test::PixelOf(Shot("1-local"), frame.x + kLocalX - 30, frame.y + kToolbarY);

    // Log in: the account server saw the typed e-mail, and the cloud library opened empty.
    ASSERT_EQ(app_test::LogInOnScreen(*program, window, "me@example.com", "secret", Shot("2-login")), "");
    const auto logins = servers.Account().RequestsTo("login_do.php");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Field("e"), "me%40example%2Ecom");
    EXPECT_EQ(logins[0].Field("pw"), "secret");
    const fs::path webdb = app_test::CloudLibraryFile(dir.Path());
    ASSERT_TRUE(fs::exists(webdb));
    EXPECT_EQ(Sql(webdb, "select count(*) from Tbl_Media;"), "0");
    EXPECT_TRUE(servers.Objects().empty());
    // The cloud library shows: the Cloud button pressed, no picture in the grid's first cell.
    EXPECT_TRUE(app_test::ShootUntil(
        Shot("3-cloud-empty"),
        [&](const std::string& taken) {
            return app_test::PixelOf(taken, frame.x + kCloudX - 30, frame.y + kToolbarY) == pressed &&
                   app_test::ColoursIn(taken, frame.x + kFirstCellX - 40, frame.y + kCellY - 30, 80, 60) < 64;
        }))
        << "see " << Shot("3-cloud-empty");

    // Back to the local library: the tag's photos selected and uploaded. The program takes the clicks in
    // their order; the tag's photos show before the cells are clicked.
    Click(kLocalX, kToolbarY);
    ASSERT_EQ(
        app_test::WaitForPixel(Shot("3-local-again"), frame.x + kLocalX - 30, frame.y + kToolbarY, pressed),
        pressed);
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("3-local-again"), frame));
    ASSERT_TRUE(app_test::ActAndWaitForChange(Shot("3-tag"), frame.x + 260, frame.y + 80, 1000, 600,
                                              [&] {
                                                  Click(kTagRowX, kTagRowY);
                                                  return !HasFatalFailure();
                                              }))
        << "the grid does not show the tag; see " << Shot("3-tag");
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("3-tag"), frame)) << "see " << Shot("3-tag");
    // The first cell clicked, the third Shift+clicked: Shift is held until the grid draws both selected (the
    // selection frame's light blue round them), since the program reads the key's state when it handles the
    // click.
    const auto drawnSelected = [&](const std::string& shot, int cellX) {
        return app_test::FindColour(shot, "#54DFF7", frame.x + cellX - 75, frame.y + kCellY - 60, 150, 120,
                                    "3%")
            .Found();
    };
    Click(kFirstCellX, kCellY);
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(frame.x + kThirdCellX) + " " +
                           std::to_string(frame.y + kCellY) + " keydown shift click 1")
                              .c_str()),
              0);
    const bool selected = app_test::ShootUntil(Shot("4-selected"), [&](const std::string& shot) {
        return drawnSelected(shot, kFirstCellX) && drawnSelected(shot, kThirdCellX);
    });
    ASSERT_EQ(std::system("xdotool keyup shift"), 0);
    ASSERT_TRUE(selected) << "the cells are not drawn selected; see " << Shot("4-selected");
    Click(kUploadX, kToolbarY);
    const std::vector<std::string> keys = WaitForObjects(kTagged);
    TakeShot("5-uploaded");
    ASSERT_NE(std::find(keys.begin(), keys.end(), LibraryKey()), keys.end()) << "no cloud library object";
    // Each photo: its object under the account's gigabyte prefix, with its thumbnail beside it.
    const std::vector<std::string> media = MediaObjects(keys);
    EXPECT_GE(media.size(), static_cast<size_t>(kTagged));
    for (const std::string& key : media)
        EXPECT_EQ(key.rfind("u/", 0), 0u) << key;
    // The cloud library rows name the three photos, and the packed library in the emulator holds them too.
    for (const auto deadline = app_test::Clock::now() + 30s;
         Sql(webdb, "select count(*) from Tbl_Media;") != std::to_string(kTagged) &&
         app_test::Clock::now() < deadline;)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Sql(webdb, "select count(*) from Tbl_Media;"), std::to_string(kTagged));
    const fs::path unpacked = fs::path(dir.Path()) / "packed.db";
    ASSERT_TRUE(test_support::RunCommand("xz --format=lzma -dc " +
                                         test_support::Quote(servers.ObjectFile(LibraryKey())) + " > " +
                                         test_support::Quote(unpacked))
                    .Ok());
    EXPECT_EQ(Sql(unpacked, "select count(*) from Tbl_Media;"), std::to_string(kTagged));

    // The cloud library shows them (the Cloud button pressed, pictures in the grid): their thumbnails come
    // down in place of the downloading pictures.
    Click(kCloudX, kToolbarY);
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(frame.x + kCloudX) + " " +
                           std::to_string(frame.y + kToolbarY + 300))
                              .c_str()),
              0)
        << "the pointer leaves the button, which then shows its pressed look";
    int placeholder = 0;
    const bool shown = app_test::ShootUntil(Shot("6-cloud"), [&](const std::string& taken) {
        placeholder =
            app_test::PixelsOfColour(taken, frame.x + 260, frame.y + 100, 1000, 400, kDownloadingFill);
        return app_test::PixelOf(taken, frame.x + kCloudX - 30, frame.y + kToolbarY) == pressed &&
               app_test::ColoursIn(taken, frame.x + kFirstCellX - 40, frame.y + kCellY - 30, 80, 60) >= 64 &&
               placeholder < 100;
    });
    EXPECT_TRUE(shown) << "see " << Shot("6-cloud");
    EXPECT_LT(placeholder, 100) << "the cloud grid still shows downloading pictures; objects:\n"
                                << ::testing::PrintToString(keys);
    EXPECT_GT(app_test::DifferingPixels(Shot("3-cloud-empty"), Shot("6-cloud"), frame.x + kFirstCellX - 60,
                                        frame.y + kCellY - 60, 400, 150),
              3000);
    EXPECT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

}  // namespace
