// The frame's side of updating on the headless screen: the manual check's window, the question, the patch
// window's download, check and hand-off to the updater, against the HTTPS stub and a package signed here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/services/IniSettings.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinImage.h"
#include "tests/support/HeadlessScreen.h"
#include "update/UpdateController.h"
#include "update/tests/UpdateFrameStandIn.h"
#include "update/tests/UpdateTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
using namespace update_test;

// A fixed time handed to the controller, so the date written to the INI file can be compared
// exactly.
constexpr std::int64_t kNow = 1'800'000'000;
const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

// One message box the program tried to show, recorded instead of displayed.
struct Box {
    std::string text;
    std::string caption;
};

// Sets up a frame window on a headless screen, an INI file and a signed package. RunManualCheck
// runs its windows modally and returns only when they are done, so a test acts in the meantime
// through the frame's timer, in onTick, and looks at the recorded boxes, pauses and close requests
// afterwards.
class UpdateWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_stub.Ready()) << "openssl and python3 are needed for the HTTPS stub";
        ASSERT_TRUE(m_signed.Ready());
        SetSkinFolder(kSkin);
        m_frame.CreateEx(0, AfxRegisterWndClass(0), "Vistrelle", WS_POPUP | WS_VISIBLE,
                         CRect(100, 100, 900, 700), nullptr, 0);
        // The timer keeps firing inside a modal window's message loop; without it onTick would not
        // run while RunManualCheck is busy.
        m_frame.SetTimer(1, 100);
        // The handler answers IDOK at once, so a message box cannot block the test, and keeps the
        // text for later checks. The previous handler is kept because TearDown has to put it back:
        // this one refers to the fixture, which is gone after the test.
        m_previousBox =
            platform::SetMessageBoxHandler([this](HWND, const char* text, const char* caption, UINT) {
                m_boxes.push_back({text, caption});
                return IDOK;
            });
        fs::create_directories(m_program);
        fs::create_directories(m_dir / "library");
        // The date 5 is a marker that no check would write, so reading it back proves that the
        // date was left alone.
        std::ofstream(m_mainIni) << "[Main]\nLastCheckUpdate=5\n";
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(m_previousBox);
        m_frame.DestroyWindow();
        SetSkinFolder("");
    }

    // The callbacks hold a pointer to the fixture. That works because each controller is a local
    // of the test body and is destroyed before the fixture.
    UpdateSettings Settings() {
        UpdateSettings settings;
        settings.endpoint = m_stub.Endpoint("/spawn.tar");
        settings.mainIni = m_mainIni;
        settings.patch.downloadFolder = m_dir / "library/.update";
        settings.patch.publicKeyPath = m_signed.PublicKey();
        settings.patch.notifySocket = m_dir / "instance.sock";
        settings.patch.programFolder = m_program;
        settings.patch.frame = m_frame.GetSafeHwnd();
        settings.patch.closeForUpdate = [this] { ++m_closeRequests; };
        settings.pauseThumbnails = [this](bool pause) {
            m_pauses.push_back(pause);
            return true;
        };
        return settings;
    }

    // The active modal window's pixels, once, into the build folder for a look.
    void CaptureActive(const std::string& name) {
        // When no modal window is up, the active window is the frame itself or none, and nothing
        // is captured. Callers try again on the next tick while m_captured is empty.
        HWND active = ::GetActiveWindow();
        if (!active || active == m_frame.GetSafeHwnd()) return;
        m_captured.push_back(headless::CaptureWindow(active));
        headless::RenderWindowToPng(active, std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/../" + name);
    }

    // The screen comes first so that it exists before the frame is constructed and goes after it.
    // Likewise m_dir precedes the package and the paths made from it.
    test_support::ScopedFixedPitchScreen m_screen{1000, 800};
    UpdateStub m_stub;
    test_support::TempDir m_dir{"update-windows"};
    SignedPackage m_signed{m_dir};
    std::string m_mainIni = m_dir / "Main.ini";
    std::string m_program = m_dir / "program";
    CUpdateFrameStandIn m_frame;
    platform::MessageBoxHandler m_previousBox;
    std::vector<Box> m_boxes;
    std::vector<headless::Image> m_captured;
    int m_closeRequests = 0;
    // The calls to pauseThumbnails in order: true for pause, false for resume.
    std::vector<bool> m_pauses;
};

TEST_F(UpdateWindows, ManualCheckShowsItsWindowAndAsksAboutANewerVersion) {
    m_stub.SetRoutes(m_signed.Routes(
        R"("x-amz-meta-version: 1.3.0.0", "x-amz-meta-flag: 1", "x-amz-meta-desc: Faster$$Safer")",
        R"(, "delay": 1)"));
    CUpdateController controller(m_frame, Settings());
    // The server holds its answer back for a second, which leaves the timer several ticks to find
    // the window open. Only the first picture is kept.
    m_frame.onTick = [this] {
        if (m_captured.empty()) CaptureActive("update-tips-window.png");
    };
    std::string asked;
    // The callback stands for the user's answer. Returning false declines, so no download begins,
    // but the date is still recorded: the question was asked.
    controller.RunManualCheck(kNow, [&](const std::string& question) {
        asked = question;
        return false;
    });
    EXPECT_EQ(asked,
              "A new version has been detected. Do you want to update Vistrelle now?\nThe latest version: "
              "1.3.0.0\nFaster\nSafer");
    EXPECT_EQ(ReadIniInt64("LastCheckUpdate", m_mainIni.c_str()), kNow);
    ASSERT_EQ(m_captured.size(), 1u) << "the check's window was shown";
    const headless::Image& tips = m_captured.front();
    // The width identifies the window: 260 is the check's window, 400 the patch window. The two
    // pixels lie near the right edge, at heights within the title strip and the body.
    EXPECT_EQ(tips.width, 260);
    EXPECT_EQ(tips.At(250, 15), 0x262B38u) << "the title strip";
    EXPECT_EQ(tips.At(250, 60), 0xE8E8E8u) << "the body";
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(controller.Worker()->Result().version, "1.3.0.0") << "the worker stays for the download";
    EXPECT_EQ(m_pauses, (std::vector<bool>{true, false}))
        << "the thumbnail loader waits while the window runs";
}

TEST_F(UpdateWindows, ManualCheckWithoutNetworkSaysSoAndRecordsNothing) {
    UpdateSettings settings = Settings();
    // A connection refused on the local machine takes the place of a missing network, so the test
    // does not depend on the real one.
    settings.endpoint = {"https://127.0.0.1:1/spawn.tar", ""};
    CUpdateController controller(m_frame, settings);
    controller.RunManualCheck(kNow, [](const std::string&) { return true; });
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Could not connect to server, please check your internet connection.");
    EXPECT_EQ(m_boxes[0].caption, "Vistrelle Update");
    // Still the marker from SetUp: a check that reached no server does not count as made.
    EXPECT_EQ(ReadIniInt64("LastCheckUpdate", m_mainIni.c_str()), 5);
}

// Flag 0: the download starts without a question; the updater the package brought runs with its arguments
// and asks the program to close.
TEST_F(UpdateWindows, UnaskedUpdateIsDownloadedCheckedAndHandedToTheUpdater) {
    m_stub.SetRoutes(m_signed.Routes(R"("x-amz-meta-version: 2.0", "x-amz-meta-flag: 0")"));
    CUpdateController controller(m_frame, Settings());
    const std::string args = m_program + "/args.out";
    // args.out shows that the updater has started. The tick then plays the updater's part and
    // sends its request to close the program, for which the patch window is waiting.
    m_frame.onTick = [&] {
        if (!fs::exists(args)) return;
        if (m_captured.empty()) CaptureActive("update-patch-window.png");
        controller.OnUpdaterNotify(kUpdaterCloseProgram);
    };
    bool asked = false;
    // The callback notes that it was called and would agree; with flag 0 it must not be called at
    // all.
    controller.RunManualCheck(kNow, [&](const std::string&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(m_closeRequests, 1);
    EXPECT_TRUE(m_boxes.empty());
    // An unasked update first stores 0; the date becomes the current one only when the hand-off
    // has succeeded. The tampered package below shows the other outcome, where the 0 stays.
    EXPECT_EQ(ReadIniInt64("LastCheckUpdate", m_mainIni.c_str()), kNow) << "finished";
    const auto argv = test_support::SplitArgvEcho(ReadText(args));
    ASSERT_EQ(argv.size(), 4u);
    // The arguments are process number, socket, own version and program folder. Only the socket
    // and the folder are compared here, as they come from the settings.
    EXPECT_EQ(argv[1], m_dir / "instance.sock");
    EXPECT_EQ(argv[3], m_program);
    ASSERT_EQ(m_captured.size(), 1u);
    EXPECT_EQ(m_captured.front().width, 400);
    EXPECT_EQ(controller.Worker(), nullptr) << "the worker goes after the hand-off";
    // The check paused the loader and resumed it; the download paused it and, as the program closes for the
    // update, left it paused.
    EXPECT_EQ(m_pauses, (std::vector<bool>{true, true, false}));
}

TEST_F(UpdateWindows, TamperedPackageIsNeverRunAndTheUserIsTold) {
    std::string package = ReadText(m_signed.Archive());
    package[1536] ^= 0x20;  // the payload's first letter: the updater stays runnable
    // The archive is changed on disk before the routes are set, so the stub serves the changed
    // bytes and the download itself succeeds. The refusal has to come from the check that follows
    // it.
    std::ofstream(m_signed.Archive(), std::ios::binary | std::ios::trunc) << package;
    m_stub.SetRoutes(m_signed.Routes(R"("x-amz-meta-version: 2.0", "x-amz-meta-flag: 0")"));
    CUpdateController controller(m_frame, Settings());
    controller.RunManualCheck(kNow, [](const std::string&) { return true; });
    EXPECT_FALSE(fs::exists(m_program + "/args.out"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "The update could not be installed. Please restart Vistrelle to try again.");
    EXPECT_EQ(ReadIniInt64("LastCheckUpdate", m_mainIni.c_str()), 0)
        << "an unasked update is looked for again";
}

// An updater that ends without telling the program anything fails the update instead of leaving the window
// waiting.
TEST_F(UpdateWindows, UpdaterEndingWithoutAReportFailsTheUpdate) {
    m_stub.SetRoutes(m_signed.Routes(R"("x-amz-meta-version: 2.0", "x-amz-meta-flag: 0")"));
    CUpdateController controller(m_frame, Settings());
    // No onTick is set, so nobody sends the close request. The package's script writes its
    // arguments and ends, and the controller has to notice the end of the process by itself.
    controller.RunManualCheck(kNow, [](const std::string&) { return true; });
    EXPECT_TRUE(fs::exists(m_program + "/args.out")) << "the updater ran";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "The update could not be installed. Please restart Vistrelle to try again.");
    // The program must stay open after a failed update, so it is not asked to close.
    EXPECT_EQ(m_closeRequests, 0);
}

TEST_F(UpdateWindows, AutomaticCheckRunsWhenDueAndOffersTheUpdateInANotice) {
    m_stub.SetRoutes(m_signed.Routes(R"("x-amz-meta-version: 1.3.0.0", "x-amz-meta-flag: 1")"));
    // Replaces the INI file from SetUp before the controller is made. The stored date lies 3 *
    // 86400 = 259200 seconds back: at kNow the check is not due, one second later, at 259201, it
    // is.
    std::ofstream(m_mainIni) << "[Main]\nLastCheckUpdate=" << kNow - 3 * 86400 << "\nUpdateCheckDays=3\n";
    CUpdateController controller(m_frame, Settings());
    EXPECT_FALSE(controller.StartAutomaticCheck(kNow)) << "exactly three days are not yet due";
    EXPECT_TRUE(controller.StartAutomaticCheck(kNow + 1));
    // An automatic check returns at once and works on its thread. The test waits for that thread
    // to end, because the status is final only then, and passes it on itself.
    ASSERT_TRUE(PumpUntil([&] { return !controller.Worker()->HasThread(); }, std::chrono::seconds(20)));
    controller.OnAutomaticCheckDone(controller.Worker()->Status(), kNow + 1);
    EXPECT_EQ(ReadIniInt64("LastCheckUpdate", m_mainIni.c_str()), kNow + 1);
    ASSERT_NE(controller.Notice(), nullptr);
    CRect notice;
    controller.Notice()->GetWindowRect(&notice);
    // The frame's right edge is at 900 and its bottom at 700, so the notice ends 2 pixels inside
    // the right edge and level with the bottom.
    EXPECT_EQ(notice.right, 900 - 2) << "docked to the frame's bottom right";
    EXPECT_EQ(notice.bottom, 700);
}

}  // namespace
