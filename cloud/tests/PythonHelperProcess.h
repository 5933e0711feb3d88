// A python3 helper script of the cloud tests as a child process: started with its arguments, ready once it
// has written its port file, ended (SIGTERM) with the object. Header-only like its users.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace cloud::testing {

class PythonHelperProcess {
  public:
    PythonHelperProcess() = default;
    ~PythonHelperProcess() { End(); }
    PythonHelperProcess(const PythonHelperProcess&) = delete;
    PythonHelperProcess& operator=(const PythonHelperProcess&) = delete;

    // Runs "python3 <arguments>" and waits until `readPorts` accepts what the script wrote to `portFile`.
    // False when python3 cannot start or the script ends or stays silent for 30 s.
    bool Start(std::vector<std::string> arguments, const std::filesystem::path& portFile,
               const std::function<bool(std::ifstream&)>& readPorts) {
        arguments.insert(arguments.begin(), "python3");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            execvp("python3", argv.data());
            _exit(127);
        }
        if (pid_ < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(portFile);
            if (readPorts(in)) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace cloud::testing
