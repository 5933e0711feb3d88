// The fault proxy (fault_proxy.py) in front of s3rver for one test: requests pass through unless a rule
// says otherwise (a bare or coded 403, 500/502/504, the reply dropped after the server stored, a body cut
// short, a redirect). It also offers a port whose connects are never answered. Header-only like the
// server's process.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/tests/PythonHelperProcess.h"

#ifndef VISTRELLE_SOURCE_DIR
#error "VISTRELLE_SOURCE_DIR names the source tree that holds cloud/tests/fault_proxy.py"
#endif

namespace cloud::testing {

struct ProxiedRequest {
    std::string method, path, contentMd5, action;
    bool token = false;
};

class FaultProxy {
  public:
    explicit FaultProxy(int targetPort) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrelle-proxy-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error_ = "no temporary folder for the fault proxy";
            return;
        }
        folder_ = pattern;
        Launch(targetPort);
    }
    ~FaultProxy() {
        process_.End();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    bool Started() const { return port_ > 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string EndpointHost() const { return "s3.localhost:" + std::to_string(port_); }
    // A port on 127.0.0.1 that takes no connection.
    int SilentPort() const { return silentPort_; }

    // The first `count` requests (0: all) of `method` ("*": any) whose path holds `keyPart` get `action`.
    void Add(const std::string& method, const std::string& keyPart, const std::string& action, int count) {
        rules_ += method + "\t" + keyPart + "\t" + action + "\t" + std::to_string(count) + "\n";
        Write();
    }
    void Clear() {
        rules_.clear();
        Write();
    }

    std::vector<ProxiedRequest> Requests() const {
        std::vector<ProxiedRequest> requests;
        std::ifstream log(folder_ / "requests.log");
        std::string line;
        while (std::getline(log, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            std::string field;
            while (std::getline(split, field, '\t'))
                fields.push_back(field);
            fields.resize(5);
            requests.push_back({fields[0], fields[1], fields[2], fields[4], fields[3] == "token"});
        }
        return requests;
    }

  private:
    void Write() {
        // A new generation line, so that the same rules written again start counting afresh.
        const std::filesystem::path temporary = folder_ / "rules.tmp";
        std::ofstream(temporary) << "# " << ++generation_ << "\n" << rules_;
        std::filesystem::rename(temporary, folder_ / "rules.tsv");
    }

    void Launch(int targetPort) {
        const std::string script = std::string(VISTRELLE_SOURCE_DIR) + "/cloud/tests/fault_proxy.py";
        const std::filesystem::path portFile = folder_ / "port";
        const bool started = process_.Start(
            {script, "--target", std::to_string(targetPort), "--table", (folder_ / "rules.tsv").string(),
             "--log", (folder_ / "requests.log").string(), "--port-file", portFile.string()},
            portFile, [this](std::ifstream& in) { return in >> port_ >> silentPort_ && port_ > 0; });
        if (started) return;
        port_ = 0;
        error_ = "the fault proxy did not start (" + script + ")";
    }

    std::filesystem::path folder_;
    std::string rules_;
    int generation_ = 0;
    std::string error_;
    PythonHelperProcess process_;
    int port_ = 0;
    int silentPort_ = 0;
};

}  // namespace cloud::testing
