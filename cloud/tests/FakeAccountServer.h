// The fake account server (fake_account_server.py) as a process for one test: HTTPS on 127.0.0.1 with a
// free port and a self-signed certificate for 127.0.0.1 made here with openssl. Replies are a table (script
// -> status, delay, body) that the test may change at any time; Requests() reads back what arrived whole.
// Pin() is the SHA-256 of the certificate's DER form as `openssl x509 -outform der | sha256sum` gives it.
// Header-only, so every cloud test program can start one.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/tests/PythonHelperProcess.h"
#include "tests/support/Commands.h"

#ifndef VISTRELLE_SOURCE_DIR
#error "VISTRELLE_SOURCE_DIR names the source tree that holds cloud/tests/fake_account_server.py"
#endif

namespace cloud::testing {

struct FakeAccountReply {
    int status = 200;
    int delayMs = 0;
    std::string body;
};

struct FakeAccountRequest {
    std::string method;
    std::string path;  // with its leading "/"
    std::string body;
    // The value of a form field, percent-encoding kept; empty when missing.
    std::string Field(const std::string& name) const {
        std::istringstream pairs(body);
        std::string pair;
        while (std::getline(pairs, pair, '&'))
            if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        return {};
    }
};

// A host.config naming one host for every region, the port and the pin.
inline std::string HostConfigText(int port, const std::string& finger,
                                  const std::string& host = "127.0.0.1") {
    return "[server]\nhostue=" + host + "\nhostuw=" + host + "\nhosteu=" + host + "\nhostai=" + host +
           "\nport=" + std::to_string(port) + "\nfinger=" + finger + "\n";
}

// A self-signed certificate and key for 127.0.0.1 in a folder, with its pin.
struct TestCertificate {
    std::string certPath;
    std::string keyPath;
    std::string pin;
    std::string error;

    static TestCertificate Make(const std::filesystem::path& folder, const std::string& name) {
        TestCertificate made;
        made.certPath = (folder / (name + ".pem")).string();
        made.keyPath = (folder / (name + ".key")).string();
        const test_support::CommandResult created = test_support::RunCommand(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
            "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            test_support::Quote(made.keyPath) + " -out " + test_support::Quote(made.certPath));
        if (!created.Ok()) {
            made.error = "openssl could not make a certificate: " + created.errors;
            return made;
        }
        const std::string digest = test_support::CommandOutput(
            "openssl x509 -in " + test_support::Quote(made.certPath) + " -outform der | sha256sum");
        made.pin = digest.substr(0, digest.find(' '));
        if (made.pin.size() != 64) made.error = "no certificate digest: " + digest;
        return made;
    }
};

class FakeAccountServer {
  public:
    // `certificateName` lets two servers of one test carry different certificates.
    explicit FakeAccountServer(const std::string& certificateName = "server") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vistrelle-account-server-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        certificate_ = TestCertificate::Make(folder_, certificateName);
        if (!certificate_.error.empty()) {
            error_ = certificate_.error;
            return;
        }
        WriteTable();
        Launch();
    }
    ~FakeAccountServer() {
        process_.End();
        std::error_code ignored;
        if (!folder_.empty() && !std::getenv("VISTRELLE_KEEP_TEST_FILES"))
            std::filesystem::remove_all(folder_, ignored);
    }
    FakeAccountServer(const FakeAccountServer&) = delete;
    FakeAccountServer& operator=(const FakeAccountServer&) = delete;

    bool Started() const { return port_ > 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    const std::string& Pin() const { return certificate_.pin; }
    // The certificate file, as a trust root for plain HTTPS downloads from this server.
    const std::string& CertificatePath() const { return certificate_.certPath; }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }

    // The reply of a script (or any path, "host.config" say); paths without one answer 404.
    void SetReply(const std::string& path, FakeAccountReply reply) {
        replies_[path] = std::move(reply);
        WriteTable();
    }
    void SetReply(const std::string& path, const std::string& body) { SetReply(path, {200, 0, body}); }
    void RemoveReply(const std::string& path) {
        replies_.erase(path);
        WriteTable();
    }

    // Every request that arrived whole, in order.
    std::vector<FakeAccountRequest> Requests() const {
        std::vector<FakeAccountRequest> requests;
        std::ifstream log(folder_ / "requests.log");
        std::string line;
        while (std::getline(log, line)) {
            FakeAccountRequest request;
            std::istringstream fields(line);
            std::getline(fields, request.method, '\t');
            std::getline(fields, request.path, '\t');
            std::string escaped;
            std::getline(fields, escaped);
            request.body = Unescape(escaped);
            requests.push_back(std::move(request));
        }
        return requests;
    }
    // The requests to one path (without the leading "/").
    std::vector<FakeAccountRequest> RequestsTo(const std::string& path) const {
        std::vector<FakeAccountRequest> matching;
        for (FakeAccountRequest& request : Requests())
            if (request.path == "/" + path) matching.push_back(std::move(request));
        return matching;
    }

  private:
    static std::string Escape(const std::string& text) {
        std::string escaped;
        for (const char c : text)
            escaped += c == '\\'   ? std::string("\\\\")
                       : c == '\t' ? std::string("\\t")
                       : c == '\n' ? std::string("\\n")
                                   : std::string(1, c);
        return escaped;
    }
    static std::string Unescape(const std::string& text) {
        std::string plain;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                plain += text[i];
                continue;
            }
            const char next = text[++i];
            plain += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        }
        return plain;
    }

    void WriteTable() const {
        const std::filesystem::path temporary = folder_ / "replies.tmp";
        {
            std::ofstream table(temporary);
            for (const auto& [path, reply] : replies_)
                table << path << '\t' << reply.status << '\t' << reply.delayMs << '\t' << Escape(reply.body)
                      << '\n';
        }
        std::filesystem::rename(temporary, folder_ / "replies.tsv");
    }

    void Launch() {
        const std::string script = std::string(VISTRELLE_SOURCE_DIR) + "/cloud/tests/fake_account_server.py";
        const std::filesystem::path portFile = folder_ / "port";
        const bool started =
            process_.Start({script, "--cert", certificate_.certPath, "--key", certificate_.keyPath, "--table",
                            (folder_ / "replies.tsv").string(), "--log", (folder_ / "requests.log").string(),
                            "--port-file", portFile.string()},
                           portFile, [this](std::ifstream& in) { return in >> port_ && port_ > 0; });
        if (started) return;
        port_ = 0;
        error_ = "the fake account server did not start (" + script + ")";
    }

    std::filesystem::path folder_;
    TestCertificate certificate_;
    std::map<std::string, FakeAccountReply> replies_;
    std::string error_;
    PythonHelperProcess process_;
    int port_ = 0;
};

}  // namespace cloud::testing
