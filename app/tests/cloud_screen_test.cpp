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

    void Click(int x, int y, const std::string& keys = "") {
        const std::string modifiers = keys.empty() ? "" : " keydown " + keys;
        const std::string release = keys.empty() ? "" : " keyup " + keys;
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(frame.x + x) + " " +
                               std::to_string(frame.y + y) + modifiers + " click 1" + release)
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
    std::this_thread::sleep_for(2s);
    TakeShot("1-local");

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
    std::this_thread::sleep_for(1s);
    TakeShot("3-cloud-empty");

    // Back to the local library: the tag's photos selected and uploaded.
    Click(kLocalX, kToolbarY);
    std::this_thread::sleep_for(2s);
    Click(kTagRowX, kTagRowY);
    std::this_thread::sleep_for(2s);
    Click(kFirstCellX, kCellY);
    Click(kThirdCellX, kCellY, "shift");
    std::this_thread::sleep_for(1s);
    TakeShot("4-selected");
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

    // The cloud library shows them: their thumbnails come down in place of the downloading pictures.
    Click(kCloudX, kToolbarY);
    int placeholder = 0;
    for (const auto deadline = app_test::Clock::now() + 30s; app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(1s);
        TakeShot("6-cloud");
        placeholder = app_test::PixelsOfColour(Shot("6-cloud"), frame.x + 260, frame.y + 100, 1000, 400,
                                               kDownloadingFill);
        if (placeholder < 100) break;
    }
    EXPECT_LT(placeholder, 100) << "the cloud grid still shows downloading pictures; objects:\n"
                                << ::testing::PrintToString(keys);
    EXPECT_GT(app_test::DifferingPixels(Shot("3-cloud-empty"), Shot("6-cloud"), frame.x + kFirstCellX - 60,
                                        frame.y + kCellY - 60, 400, 150),
              3000);
    EXPECT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

// The end of the session arrives while modal windows run over the frame (their loops dispatch the exit
// command): the login window alone, and the login window with the message box of a refused login over it.
// The program ends cleanly (under the sanitizers, a frame destroyed inside a loop would be reported).
TEST_F(CloudScreen, TheExitSignalEndsTheProgramCleanlyOverModalWindows) {
    servers.Account().SetReply("login_do.php", "201");
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "login window and message box" : "login window");
        auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight, app_test::kCloudMainIni);
        const std::string window = app_test::WaitForMainFrame(*program);
        ASSERT_FALSE(window.empty()) << "no main frame on the display";
        frame = app_test::GeometryOf(window);
        std::this_thread::sleep_for(1s);
        const std::string login = app_test::OpenLoginWindow(*program, window);
        ASSERT_FALSE(login.empty()) << "no login window";
        if (refused) {
            const size_t before = servers.Account().RequestsTo("login_do.php").size();
            ASSERT_TRUE(app_test::FillLoginWindow(login, "me@example.com", "wrong", true));
            for (const auto deadline = app_test::Clock::now() + 30s;
                 servers.Account().RequestsTo("login_do.php").size() == before &&
                 app_test::Clock::now() < deadline;)
                std::this_thread::sleep_for(100ms);
            std::this_thread::sleep_for(1500ms);  // the refusal's message box shows
        }
        TakeShot(refused ? "7-exit-over-message-box" : "7-exit-over-login");
        ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
        EXPECT_EQ(program->Wait(60s), 0);
    }
}

}  // namespace
