// Runs one disabled test of this test program in a child process (fork and exec of the program itself), so a
// test can watch a crash from outside: its exit status, the files it left, and that it ends at all.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace crash_test {

struct ChildResult {
    pid_t pid = 0;
    int status = 0;
    bool timedOut = false;

    bool Signaled(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
    // A crash is never reported as success: killed by a signal or a non-zero exit code.
    bool Failed() const { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }
    std::string Describe() const {
        if (timedOut) return "timed out";
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }
};

// Runs "<this program> --gtest_filter=<test> --gtest_also_run_disabled_tests" with the variables added to the
// environment. Unless the variables set ASAN_OPTIONS, AddressSanitizer is told to let the program own SIGSEGV
// (on top of the run's ASAN_OPTIONS); no core file is written. A child still running after the limit is
// killed and reported as timed out.
inline ChildResult RunChildTest(const std::string& test, const std::map<std::string, std::string>& env,
                                std::chrono::seconds limit = std::chrono::seconds(120)) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        if (!env.contains("ASAN_OPTIONS")) {
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options =
                (asan && *asan ? std::string(asan) + ":" : "") + "allow_user_segv_handler=1";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "crash-child", filter.c_str(), "--gtest_also_run_disabled_tests",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ChildResult result;
    result.pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid, &result.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &result.status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return result;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The report folders under <home>/state/Vistrelle/crashes.
inline std::vector<std::filesystem::path> ReportFolders(const std::string& vistrelleHome) {
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path crashes = std::filesystem::path(vistrelleHome) / "state/Vistrelle/crashes";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(crashes, error))
        if (entry.is_directory()) folders.push_back(entry.path());
    return folders;
}

}  // namespace crash_test
