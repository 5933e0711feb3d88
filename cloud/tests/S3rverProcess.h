// The S3 emulator s3rver (npm registry; scripts/install-deps.sh installs it) started on 127.0.0.1 on a port
// of its choosing, over a temporary data folder, and stopped with the object. Its endpoint host is
// "s3.localhost:<port>": libcurl resolves every "*.localhost" name to the loopback address and the server
// takes "<bucket>.s3.localhost" as virtual-host style, so both URI styles reach it. It checks signature
// version 2 with its default key pair (kAccessKeyId, kSecretAccessKey). Header-only, so the storage
// benchmark starts it the same way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cloud::testing {

class S3rverProcess {
  public:
    static constexpr const char* kAccessKeyId = "S3RVER";
    static constexpr const char* kSecretAccessKey = "S3RVER";
    static constexpr const char* kDefaultProgram = "/opt/vistrelle-tools/s3rver/node_modules/.bin/s3rver";

    // `extraArguments` go to the server after the usual ones (the benchmark lets a peer through whose signing
    // dates the server cannot read).
    explicit S3rverProcess(std::vector<std::string> extraArguments = {}) : extra_(std::move(extraArguments)) {
        Launch();
    }
    ~S3rverProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (drain_.joinable()) drain_.join();
        if (output_ >= 0) close(output_);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    S3rverProcess(const S3rverProcess&) = delete;
    S3rverProcess& operator=(const S3rverProcess&) = delete;

    static std::string Program() {
        const char* configured = std::getenv("VISTRELLE_S3RVER");
        return configured && *configured ? configured : kDefaultProgram;
    }

    bool Started() const { return port_ > 0; }
    // Why the server is not there (empty once started).
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string EndpointHost() const { return "s3.localhost:" + std::to_string(port_); }
    const std::filesystem::path& DataFolder() const { return folder_; }

  private:
    void Launch() {
        const std::string program = Program();
        if (access(program.c_str(), X_OK) != 0) {
            error_ = "s3rver is not installed at " + program + " (scripts/install-deps.sh installs it)";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrelle-s3rver-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error_ = "no temporary folder for s3rver";
            return;
        }
        folder_ = pattern;
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            error_ = "no pipe for s3rver";
            return;
        }
        std::vector<std::string> arguments = {program, "-d", folder_.string(),     "-a",       "127.0.0.1",
                                              "-p",    "0",  "--service-endpoint", "localhost"};
        arguments.insert(arguments.end(), extra_.begin(), extra_.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        output_ = pipeEnds[0];
        if (pid_ < 0) {
            error_ = "s3rver could not be started";
            return;
        }
        // The server logs every request; the pipe is drained for its whole life so that it never blocks.
        drain_ = std::thread([this] { Drain(); });
        std::unique_lock lock(lock_);
        const bool ready =
            announced_.wait_for(lock, std::chrono::seconds(30), [this] { return port_ > 0 || ended_; });
        if (!ready || port_ <= 0) error_ = "s3rver did not start: " + log_;
    }

    void Drain() {
        static constexpr std::string_view kAnnouncement = "listening on 127.0.0.1:";
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) break;
            const std::lock_guard lock(lock_);
            if (port_ > 0) continue;
            log_.append(buffer, static_cast<size_t>(n));
            const size_t at = log_.find(kAnnouncement);
            if (at != std::string::npos && log_.find('\n', at) != std::string::npos) {
                port_ = std::atoi(log_.c_str() + at + kAnnouncement.size());
                announced_.notify_all();
            }
        }
        const std::lock_guard lock(lock_);
        ended_ = true;
        announced_.notify_all();
    }

    std::vector<std::string> extra_;
    pid_t pid_ = -1;
    int output_ = -1;
    std::filesystem::path folder_;
    std::thread drain_;
    std::mutex lock_;
    std::condition_variable announced_;
    std::string log_;  // the start-up output, for the error
    int port_ = 0;
    bool ended_ = false;
    std::string error_;
};

}  // namespace cloud::testing
