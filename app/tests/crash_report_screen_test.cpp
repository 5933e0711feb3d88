// The crash reporter program on the display: the report dialog (1005) over a crash report folder, its details
// dialog (1004), the fields section opened by its link, and Send, which hands the mail to the mail program
// (a stand-in xdg-email on PATH) and deletes the report afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/tests/Child.h"
#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::Child;
using app_test::GeometryOf;
using namespace std::chrono_literals;

// A report folder as the crash handler leaves it.
void WriteReportFolder(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "crash_description.xml")
        << "<?xml version=\"1.0\"?>\n<CrashDescription>\n  <Application>Vistrelle</Application>\n"
           "</CrashDescription>\n";
    std::ofstream(folder / "backtrace.txt") << "#0 CrashInImport\n#1 main\n";
    std::ofstream(folder / "maps.txt") << "00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/vistrelle\n";
    std::ofstream(folder / "crash_report.txt") << "===== crash_description.xml =====\n";
}

std::string ShotPath(const std::string& name) {
    return std::string(VISTRELLE_SCREENSHOT_DIR) + "/" + name;
}

// Clicks at a point of the dialog's client area (the window layer draws no frame of its own: the dialog's
// window is its client area).
void ClickAt(const std::string& window, int x, int y) {
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                           std::to_string(y) + " click 1")
                              .c_str()),
              0);
}

TEST(CrashReportScreen, ReportDialogShowsDetailsTakesTheUsersTextAndHandsTheMailOver) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("crash-report-screen");
    const fs::path folder = fs::path(dir.Path()) / "crashes/20261215-031200-4242";
    WriteReportFolder(folder);
    const fs::path bin = fs::path(dir.Path()) / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-email") << "#!/bin/sh\ncd \"$FAKE_MAIL_DIR\" || exit 9\n"
                                     << test_support::kArgvEchoScript << "\n";
    std::ofstream(bin / "xdg-mime") << "#!/bin/sh\necho fakemail.desktop\n";
    fs::permissions(bin / "xdg-email", fs::perms::owner_all);
    fs::permissions(bin / "xdg-mime", fs::perms::owner_all);

    Child reporter({std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle-crash-report", "--folder",
                    folder.string(), "--file", (folder / "crash_report.txt").string()},
                   {{"PATH", bin.string() + ":" + std::getenv("PATH")}, {"FAKE_MAIL_DIR", dir.Path()}});
    const std::string window = app_test::WaitForWindow(reporter, "Vistrelle error report");
    ASSERT_FALSE(window.empty()) << "no report dialog on the display";
    ASSERT_TRUE(app_test::WaitForWindowPainted(ShotPath("crash-report-1005.png"), window));
    const auto collapsed = GeometryOf(window);
    EXPECT_EQ(collapsed.width, 440);
    EXPECT_EQ(collapsed.height, 383 - 148) << "the fields section starts collapsed";

    // The details dialog lists the report's files; Close goes back.
    ClickAt(window, 40, 80);
    const std::string details = app_test::WaitForWindow(reporter, "Contents of the error report");
    ASSERT_FALSE(details.empty()) << "no details dialog";
    ASSERT_TRUE(app_test::WaitForWindowPainted(ShotPath("crash-report-1004.png"), details));
    ClickAt(details, 460, 375);
    ASSERT_TRUE(app_test::WaitForWindowGone("Contents of the error report")) << "Close leaves the details";

    // The fields section opens (the dialog grows); the e-mail address goes in; Send.
    ClickAt(window, 40, 102);
    int height = 0;
    for (const auto deadline = app_test::Clock::now() + 60s;
         (height = GeometryOf(window).height) != 383 && app_test::Clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(height, 383);
    const auto open = GeometryOf(window);
    // Shot once the typed address shows in its box.
    EXPECT_TRUE(app_test::ActAndWaitForChange(
        ShotPath("crash-report-1005-fields.png"), open.x + 20, open.y + 141, 380, 20, [&] {
            ClickAt(window, 100, 151);
            return std::system("xdotool type --delay 20 'ann@example.com'") == 0;
        }));
    ClickAt(window, 288, 358);
    ASSERT_EQ(reporter.Wait(30s), 0) << "the report was sent";

    const auto argv = test_support::SplitArgvEcho(app_test::ReadText(dir / "args.out"));
    ASSERT_EQ(argv.size(), 8u);
    EXPECT_EQ(argv[2], "Error from Vistrelle v1.2.0.125 beta");
    EXPECT_NE(argv[4].find("This error report was sent by ann@example.com."), std::string::npos) << argv[4];
    EXPECT_EQ(argv[6], (folder / "crash_report.txt").string());
    EXPECT_FALSE(fs::exists(folder / "crash_report.txt")) << "the report goes once the mail program took it";
    EXPECT_NE(
        app_test::ReadText(folder / "crash_description.xml").find("<UserEmail>ann@example.com</UserEmail>"),
        std::string::npos);
}

}  // namespace
