// One running program per user: a later start hands its command line to the running one over the socket and
// ends with 0; a running program that does not answer (stopped with SIGSTOP) is never ended from outside: the
// later start tells the user and ends; "Uninstall" asks the running program to close first. Each instance is
// a real process: a child run of this test program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "app/tests/Child.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Messaging.h"
#include "shell/app/MyApp.h"
#include "shell/app/SingleInstance.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

using app_test::Child;
using app_test::ChildTest;
using app_test::ReadText;
using app_test::WaitForText;
using namespace std::chrono_literals;

void Append(const std::string& path, const std::string& line) {
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

// The first instance's window: writes what reaches it into the marker file.
class ProbeWindow : public CFrameWnd {
  public:
    explicit ProbeWindow(std::string marker) : m_marker(std::move(marker)) {}

  protected:
    afx_msg LRESULT OnTray(WPARAM, LPARAM lParam) {
        if (lParam == WM_LBUTTONDOWN) Append(m_marker, "shown");
        return 0;
    }
    afx_msg LRESULT OnForward(WPARAM wParam, LPARAM lParam) {
        auto command = platform::ui::AdoptPayload<ForwardedCommand>(lParam);
        Append(m_marker, "forward " + std::to_string(wParam) + " path=" + command->path +
                             " device=" + command->device + " event=" + command->event);
        return 0;
    }
    afx_msg void OnExit() {
        Append(m_marker, "exit");
        DestroyWindow();
    }
    DECLARE_MESSAGE_MAP()

  private:
    std::string m_marker;
};

BEGIN_MESSAGE_MAP(ProbeWindow, CFrameWnd)
ON_MESSAGE(WM_TRAY_NOTIFY, OnTray)
ON_MESSAGE(WM_FORWARD_COMMANDLINE, OnForward)
ON_COMMAND(kCommandExit, OnExit)
END_MESSAGE_MAP()

// The second instance: the application object up to its first window, which it never gets to make.
class SecondApp : public CMyApp {
  protected:
    bool CreateMainFrame() override { return false; }
    int AskToDeleteLibrary() override { return IDCANCEL; }
};

std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::stringstream in(text);
    std::string argument;
    while (std::getline(in, argument, '|'))
        arguments.push_back(argument);
    return arguments;
}

}  // namespace

// ---- The child processes
// -----------------------------------------------------------------------------------

TEST(DISABLED_Child, FirstInstance) {
    const std::string marker = app_test::Env("VISTRELLE_TEST_MARKER");
    SingleInstance instance(GetInstancePaths());
    ASSERT_TRUE(instance.TryAcquire());
    auto* window = new ProbeWindow(marker);  // deletes itself with its window
    ASSERT_TRUE(window->Create(nullptr, "first", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100)));
    const HWND hwnd = window->GetSafeHwnd();
    instance.SetTargetWindow(hwnd);
    Append(marker, "ready");
    const auto deadline = app_test::Clock::now() + 120s;
    while (IsWindow(hwnd) && app_test::Clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(5ms);
    }
}

TEST(DISABLED_Child, SecondInstance) {
    const std::string messages = app_test::Env("VISTRELLE_TEST_MESSAGES");
    platform::SetMessageBoxHandler([&](HWND, const char* text, const char*, UINT) {
        Append(messages, text);
        return IDOK;
    });
    int code = 0;
    {
        SecondApp app;
        app.SetCommandLine(SplitArguments(app_test::Env("VISTRELLE_TEST_ARGS")));
        app.m_forwardPatience = 1500ms;
        code = AfxWinMain();
    }
    std::fflush(nullptr);
    _exit(code);
}

// ---- The checks
// --------------------------------------------------------------------------------------------

class SingleInstanceProcesses : public ::testing::Test {
  protected:
    SingleInstanceProcesses() {
        std::filesystem::create_directories(m_dir / "home");
        std::filesystem::create_directories(m_dir / "run");
        std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
        m_env = {{"VISTRELLE_HOME", m_dir / "home"},  {"VISTRELLE_DRIVES", "C=" + (m_dir / "home")},
                 {"XDG_RUNTIME_DIR", m_dir / "run"},  {"VISTRELLE_PROGRAM_DIR", VISTRELLE_BUILT_PROGRAM_DIR},
                 {"VISTRELLE_TEST_MARKER", Marker()}, {"VISTRELLE_TEST_MESSAGES", Messages()}};
    }

    std::string Marker() const { return m_dir / "first.log"; }
    std::string Messages() const { return m_dir / "messages.log"; }

    std::unique_ptr<Child> StartFirst() {
        auto first = std::make_unique<Child>(ChildTest("DISABLED_Child.FirstInstance"), m_env);
        EXPECT_TRUE(WaitForText(Marker(), "ready")) << ReadText(Marker());
        return first;
    }

    // Runs a second start with these arguments ("|" between them) to its end; its exit code.
    std::optional<int> RunSecond(const std::string& arguments) {
        auto env = m_env;
        env["VISTRELLE_TEST_ARGS"] = arguments;
        Child second(ChildTest("DISABLED_Child.SecondInstance"), env);
        return second.Wait(30s);
    }

    test_support::TempDir m_dir{"single-instance"};
    std::map<std::string, std::string> m_env;
};

TEST_F(SingleInstanceProcesses, ALaterStartHandsOverItsCommandLineAndEndsWithZero) {
    auto first = StartFirst();
    struct Case {
        const char* arguments;
        const char* received;  // what the first instance's window gets, or "" for no command line
    };
    for (const Case& c :
         {Case{"/pictures/summer trip", "forward 4 path=/pictures/summer trip device= event="},
          Case{"/StiDevice:camera 1|/StiEvent:connected", "forward 2 path= device=camera 1 event=connected"},
          // A path that merely holds the word is a path, not the removal.
          Case{"/pictures/Uninstall", "forward 4 path=/pictures/Uninstall device= event="}, Case{"", ""}}) {
        SCOPED_TRACE(c.arguments);
        const std::size_t shownBefore = ReadText(Marker()).size();
        EXPECT_EQ(RunSecond(c.arguments), 0);
        if (*c.received) {
            EXPECT_TRUE(WaitForText(Marker(), c.received, 10s)) << ReadText(Marker());
        }
        EXPECT_NE(ReadText(Marker()).find("shown", shownBefore), std::string::npos) << ReadText(Marker());
    }
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(ReadText(Marker()).find("exit"), std::string::npos);
    EXPECT_EQ(ReadText(Messages()), "");
}

TEST_F(SingleInstanceProcesses, AStoppedRunningInstanceIsNeverEnded) {
    auto first = StartFirst();
    ASSERT_EQ(kill(first->Pid(), SIGSTOP), 0);
    EXPECT_EQ(RunSecond("/pictures/while stopped"), kExitOtherInstanceSilent);
    EXPECT_NE(ReadText(Messages()).find("does not answer"), std::string::npos) << ReadText(Messages());
    EXPECT_TRUE(first->Running()) << "the stopped instance was ended";

    // Woken again it answers the next start, and the request it was not able to answer is not carried out.
    ASSERT_EQ(kill(first->Pid(), SIGCONT), 0);
    EXPECT_EQ(RunSecond("/pictures/after waking"), 0);
    EXPECT_TRUE(WaitForText(Marker(), "path=/pictures/after waking", 10s)) << ReadText(Marker());
    EXPECT_EQ(ReadText(Marker()).find("while stopped"), std::string::npos) << ReadText(Marker());
}

TEST_F(SingleInstanceProcesses, TheRemovalClosesTheRunningInstanceFirst) {
    auto first = StartFirst();
    EXPECT_EQ(RunSecond("Uninstall"), 0);
    EXPECT_TRUE(WaitForText(Marker(), "exit", 5s)) << ReadText(Marker());
    EXPECT_EQ(first->Wait(10s), 0);
    // The removal went on after it: refused here, it only marks the update version in Main.ini.
    const std::string mainIni = ReadText(m_dir / "home/config/Vistrelle/Main.ini");
    EXPECT_NE(mainIni.find("UpdateVersion=0"), std::string::npos) << mainIni;
}

TEST_F(SingleInstanceProcesses, TheRemovalDoesNotEndAStoppedInstance) {
    auto first = StartFirst();
    ASSERT_EQ(kill(first->Pid(), SIGSTOP), 0);
    EXPECT_EQ(RunSecond("Uninstall"), kExitOtherInstanceStaysOpen);
    EXPECT_NE(ReadText(Messages()).find("could not be closed"), std::string::npos) << ReadText(Messages());
    EXPECT_TRUE(first->Running());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "home/config/Vistrelle/Main.ini"));
}

// ---- In this process
// ---------------------------------------------------------------------------------------

class SingleInstanceFiles : public ::testing::Test {
  protected:
    test_support::TempDir m_dir{"instance-files"};
    test_support::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path()};
    test_support::ScopedEnv m_home{"VISTRELLE_HOME", m_dir / "home"};
};

TEST_F(SingleInstanceFiles, LeftoverFilesOfAnEndedInstanceDoNotKeepTheNextOut) {
    const InstancePaths paths = GetInstancePaths();
    EXPECT_EQ(std::filesystem::path(paths.lock).parent_path(), m_dir.Path());
    std::ofstream(paths.lock) << "left";
    std::ofstream(paths.socket) << "left";
    EXPECT_EQ(ForwardToRunningInstance(paths, {}, false, 500ms), ForwardResult::NotRunning);
    SingleInstance instance(paths);
    ASSERT_TRUE(instance.TryAcquire());
    struct stat info {};
    ASSERT_EQ(stat(paths.socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second holder in this process is refused too (the lock is per open file).
    SingleInstance other(paths);
    EXPECT_FALSE(other.TryAcquire());
}

TEST_F(SingleInstanceFiles, ProgramsWithOtherSettingsFoldersDoNotMeet) {
    const InstancePaths mine = GetInstancePaths();
    test_support::ScopedEnv elsewhere("VISTRELLE_HOME", m_dir / "other");
    EXPECT_NE(GetInstancePaths().lock, mine.lock);
    EXPECT_NE(GetInstancePaths().socket, mine.socket);
}

// update: the updater reports over the socket; its code reaches the window as WM_UPDATER_NOTIFY, and a
// report with a code that is not a number reaches nothing.
TEST_F(SingleInstanceFiles, UpdaterReportReachesTheWindow) {
    const InstancePaths paths = GetInstancePaths();
    SingleInstance instance(paths);
    ASSERT_TRUE(instance.TryAcquire());
    static std::vector<WPARAM> codes;
    codes.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_UPDATER_NOTIFY) codes.push_back(wParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = "UpdaterReportProbe";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "UpdaterReportProbe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
    instance.SetTargetWindow(window);
    const auto send = [&](const std::string& code) {
        return test_support::CommandOutput(
            "python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); "
            "s.sendall(b\"UPDATER\\0\" + sys.argv[2].encode() + b\"\\0\\0\\0\\0\"); "
            "s.shutdown(socket.SHUT_WR); "
            "print(s.recv(16).decode())' " +
            test_support::Quote(paths.socket) + " " + test_support::Quote(code));
    };
    EXPECT_EQ(send("25x"), "\n");
    EXPECT_EQ(send("256"), "OK\n");
    for (int i = 0; i < 200 && codes.empty(); ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(codes, std::vector<WPARAM>{256});
    DestroyWindow(window);
}
