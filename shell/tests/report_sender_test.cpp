/*
 * Checks the wording of an error report mail and its hand-off to the desktop's mail program. The
 * table cases compare ComposeReportText with whole texts. The sending tests put shell scripts in
 * front of PATH, start a CReportSender, and pump messages until the receiving window gets
 * WM_REPORT_SENT. Its window procedure stores the outcome in a static list that Send reads, while
 * the arguments the script received come back through a file in the temporary folder. The scripts,
 * variables and window must therefore exist before Send runs.
 */
#include "shell/crash/ReportSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/crash/ReportMail.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Env.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct TextCase {
    const char* name;
    const char* email;
    const char* description;
    const char* text;
};

class ReportText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReportText, NamesTheSenderAndDescriptionOnlyWhenGiven) {
    EXPECT_EQ(ComposeReportText(GetParam().email, GetParam().description), GetParam().text);
}

// An empty email or description counts as not given, and its whole paragraph then drops out. The
// last argument turns each case's name into the test's suffix, so names must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReportText,
    ::testing::Values(
        TextCase{
            "Plain", "", "",
            "This is an error report from Vistrelle 1.2.0.125 beta.\n\nYou may find detailed information "
            "about the error in files attached.\n\n"},
        TextCase{
            "WithEmail", "ann@example.com", "",
            "This is an error report from Vistrelle 1.2.0.125 beta.\n\nThis error report was sent by "
            "ann@example.com.\n\nYou may find detailed information about the error in files attached.\n\n"},
        TextCase{
            "WithDescription", "", "It froze.",
            "This is an error report from Vistrelle 1.2.0.125 beta.\n\nThe user has provided the following "
            "problem description:\n<<< It froze. >>>\n\nYou may find detailed information about the error "
            "in files attached.\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A mail program's stand-ins on PATH: xdg-email records its arguments and ends with $FAKE_MAIL_EXIT; xdg-mime
// names the default mail program.
class ReportSending : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string bin = m_dir / "bin";
        fs::create_directories(bin);
        // The script changes folder first, so its record lands in the test's own folder. Each
        // stream is a temporary that closes at the end of its statement, so the script is complete
        // before anything runs it.
        std::ofstream(bin + "/xdg-email") << "#!/bin/sh\ncd \"$FAKE_MAIL_DIR\" || exit 9\n"
                                          << test_support::kArgvEchoScript << "\nexit \"$FAKE_MAIL_EXIT\"\n";
        std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\necho fakemail.desktop\n";
        fs::permissions(bin + "/xdg-email", fs::perms::owner_all);
        fs::permissions(bin + "/xdg-mime", fs::perms::owner_all);
        m_path.emplace("PATH", bin + ":" + std::getenv("PATH"));
        m_mailDir.emplace("FAKE_MAIL_DIR", m_dir.Path());
        m_report = m_dir / "crash_report.txt";
        std::ofstream(m_report) << "report";
        WNDCLASSA wc{};
        // A lambda used as a window procedure cannot capture, so it reaches the results through a
        // static function rather than a fixture member.
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_REPORT_SENT) {
                Results().push_back(static_cast<int>(wParam));
                return 0;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        };
        wc.lpszClassName = "ReportSenderReceiver";
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, "ReportSenderReceiver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr);
        // The list outlives each fixture; a result left from an earlier test would end the wait in
        // Send at once.
        Results().clear();
    }
    void TearDown() override { DestroyWindow(m_window); }

    static std::vector<int>& Results() {
        static std::vector<int> results;
        return results;
    }

    // Sends and returns WM_REPORT_SENT's wParam (-1 when it did not come).
    int Send(const char* exitCode, const std::string& email = "", const std::string& description = "") {
        test_support::ScopedEnv exit("FAKE_MAIL_EXIT", exitCode);
        CReportSender sender(m_window, m_report, "support@example.com");
        sender.SetUserInfo(email, description);
        // Start returns 1 even in the tests where sending fails, so the outcome has to come from
        // the message.
        EXPECT_EQ(sender.Start(), 1);
        test_support::PumpUntil([] { return !Results().empty(); }, std::chrono::seconds(20));
        m_client = sender.MailClientName();
        return Results().empty() ? -1 : Results().front();
    }

    std::vector<std::string> MailArguments() const {
        std::ifstream in(m_dir / "args.out", std::ios::binary);
        return test_support::SplitArgvEcho({std::istreambuf_iterator<char>(in), {}});
    }

    // Declared before the variables, so it is destroyed after them and PATH is restored before the
    // folder goes.
    test_support::TempDir m_dir{"report-sender"};
    std::optional<test_support::ScopedEnv> m_path;
    std::optional<test_support::ScopedEnv> m_mailDir;
    std::string m_report;
    std::string m_client;
    HWND m_window = nullptr;
};

TEST_F(ReportSending, MailProgramGetsSubjectTextAndReportAndTheReportGoesAfterwards) {
    EXPECT_EQ(Send("0", "ann@example.com", "It froze."), 1);
    const std::vector<std::string> expected = {"--utf8",
                                               "--subject",
                                               "Error from Vistrelle v1.2.0.125 beta",
                                               "--body",
                                               ComposeReportText("ann@example.com", "It froze."),
                                               "--attach",
                                               m_report,
                                               "support@example.com"};
    EXPECT_EQ(MailArguments(), expected);
    EXPECT_FALSE(fs::exists(m_report));
    // The desktop entry "fakemail.desktop" is reported without its suffix.
    EXPECT_EQ(m_client, "fakemail");
}

TEST_F(ReportSending, FailedHandOffKeepsTheReport) {
    EXPECT_EQ(Send("3"), 0);
    // One flag, three option and value pairs, and the recipient: 1 + 6 + 1 = 8.
    EXPECT_EQ(MailArguments().size(), 8u) << "the mail program was asked";
    EXPECT_TRUE(fs::exists(m_report));
    EXPECT_EQ(m_client, "fakemail");
}

TEST_F(ReportSending, NoMailToolKeepsTheReport) {
    test_support::ScopedEnv path("PATH", m_dir / "nothing");
    EXPECT_EQ(Send("0"), 0);
    EXPECT_TRUE(fs::exists(m_report));
    EXPECT_EQ(m_client, "") << "no mail program detected";
}

}  // namespace
