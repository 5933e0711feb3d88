// The built program on the display as a user starts it: in a home and settings folder of its own, with a
// main window of a given size; its main frame found with xdotool.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/Child.h"
#include "tests/support/Commands.h"

namespace app_test {

// A command's output without its trailing newlines and blanks.
inline std::string OutputOf(const std::string& command) {
    std::string out = test_support::RunCommand(command).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// What sqlite3 prints for the query on the database file (trailing newlines removed).
inline std::string SqliteOutput(const std::filesystem::path& file, const std::string& sql) {
    return OutputOf("sqlite3 " + test_support::Quote(file.string()) + " " + test_support::Quote(sql));
}

// The environment of the program living below dir (the layout of StartProgramOnScreen).
inline std::map<std::string, std::string> ProgramEnvironment(const std::filesystem::path& dir) {
    return {{"VISTRELLE_HOME", dir / "home"},
            {"VISTRELLE_DRIVES", "C=" + (dir / "home/home").string()},
            {"XDG_RUNTIME_DIR", dir / "run"},
            {"VISTRELLE_PROGRAM_DIR", VISTRELLE_BUILT_PROGRAM_DIR}};
}

// The program's path in the build's program folder.
inline std::string BuiltProgram() {
    return std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle";
}

// Makes the folders below dir (a home, the settings with Main.ini asking for the size and holding
// `mainIniMore`, a private runtime folder) and starts the program of the build's program folder there, with
// the command-line arguments given.
inline std::unique_ptr<Child> StartProgramOnScreen(const std::filesystem::path& dir, int width, int height,
                                                   const std::string& mainIniMore = {},
                                                   const std::vector<std::string>& arguments = {}) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "home/home");
    fs::create_directories(dir / "home/config/Vistrelle");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    std::ofstream(dir / "home/config/Vistrelle/Main.ini")
        << "[UIConfig]\nMainWndMax=0\nMainWndWidth=" << width << "\nMainWndHeight=" << height << "\n"
        << mainIniMore;
    std::vector<std::string> argv{BuiltProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<Child>(argv, ProgramEnvironment(dir));
}

// The first visible window of that exact title once it shows (at most 60 s); empty when the program ended or
// none showed.
inline std::string WaitForWindow(Child& program, const std::string& title) {
    for (const auto deadline = Clock::now() + std::chrono::seconds(60); Clock::now() < deadline;) {
        if (!program.Running()) return {};
        const std::string window =
            OutputOf("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
        if (!window.empty()) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Waits until no window of that exact title shows (at most `limit`); false when one still shows.
inline bool WaitForWindowGone(const std::string& title,
                              std::chrono::seconds limit = std::chrono::seconds(60)) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        if (OutputOf("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1").empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The main frame's window id once it shows.
inline std::string WaitForMainFrame(Child& program) {
    return WaitForWindow(program, "Vistrelle");
}

}  // namespace app_test
