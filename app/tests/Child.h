// Child processes for the program's tests: a disabled test of this test program run on its own (the first or
// second instance of the one-instance checks), or the built program. Each is started with extra environment
// variables and watched from outside: alive, stopped, its exit code.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SpawnWithEnv.h"

namespace app_test {

using Clock = std::chrono::steady_clock;

class Child {
  public:
    // Starts argv with the environment of this process plus `env` (which wins).
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
        : m_pid(test_support::SpawnWithEnv(argv, env)) {}
    ~Child() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGCONT);
            kill(m_pid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running() {
        Poll();
        return !m_status;
    }
    // The exit code once it ended within the time (a signal gives 128 + its number), else nothing.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!Poll() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!m_status) return std::nullopt;
        if (WIFEXITED(*m_status)) return WEXITSTATUS(*m_status);
        return 128 + WTERMSIG(*m_status);
    }

  private:
    bool Poll() {
        if (m_status) return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return m_status.has_value();
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// "<this test program> --gtest_filter=<test> --gtest_also_run_disabled_tests".
inline std::vector<std::string> ChildTest(const std::string& test) {
    return {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the file holds the text (or the time is up); returns whether it does.
inline bool WaitForText(const std::string& path, const std::string& text,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (ReadText(path).find(text) != std::string::npos) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace app_test
