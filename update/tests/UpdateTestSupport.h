// The tests' update service: an HTTPS stub (update_stub.py) with a certificate made for 127.0.0.1 in the
// test, and a window that records the update worker's messages.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/WinUser.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Commands.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "update/UpdateEndpoint.h"
#include "update/UpdateMessages.h"

namespace update_test {

using test_support::kArgvEchoScript;
using test_support::Quote;

// Runs the HTTPS stub as a child process for the life of the object. The constructor makes the
// certificate and the routes file, starts python3 and waits for the port file; the destructor ends
// the child. A missing certificate or port shows only as Ready() being false, so a test asks that
// first.
class UpdateStub {
  public:
    UpdateStub() : m_dir("update-stub") {
        const auto made = test_support::RunCommand(
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout " +
            Quote(m_dir / "key.pem") + " -out " + Quote(m_dir / "cert.pem"));
        m_ready = made.Ok();
        // Written before the fork, so the child finds a routes file from its start.
        SetRoutes("{}");
        const std::string port = m_dir / "port";
        m_pid = fork();
        if (m_pid == 0) {
            execlp("python3", "python3", (std::string(VISTRELLE_TEST_DIR) + "/update_stub.py").c_str(),
                   (m_dir / "cert.pem").c_str(), (m_dir / "key.pem").c_str(), (m_dir / "routes.json").c_str(),
                   port.c_str(), (m_dir / "log").c_str(), static_cast<char*>(nullptr));
            // Reached only when python3 cannot be run; _exit keeps the child from going on with
            // the test.
            _exit(127);
        }
        // Waits up to 1000 times 10 ms, about 10 seconds. Without the file the port stays 0 and
        // the stub is not ready.
        for (int i = 0; i < 1000 && !std::filesystem::exists(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(port) >> m_port;
        m_ready = m_ready && m_port > 0;
    }
    ~UpdateStub() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Reaps the child, so it is gone before m_dir is destroyed.
            waitpid(m_pid, nullptr, 0);
        }
    }
    UpdateStub(const UpdateStub&) = delete;
    UpdateStub& operator=(const UpdateStub&) = delete;

    bool Ready() const { return m_ready; }
    // Routes as a JSON object: {"/path": {"status": 200, "headers": [...], "body": "..."}, ...}.
    void SetRoutes(const std::string& json) { std::ofstream(m_dir / "routes.json") << json; }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The certificate is self-signed, so it serves as its own CA bundle.
    UpdateEndpoint Endpoint(const std::string& path) const { return {Url(path), m_dir / "cert.pem"}; }
    // Read afresh at each call; empty while the log does not exist.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(m_dir / "log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    const test_support::TempDir& Dir() const { return m_dir; }

  private:
    test_support::TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_ready = false;
};

// The file's bytes unchanged; empty when it cannot be opened.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A package signed in the test: an archive holding an updater that records its arguments (into its working
// folder, the program folder) and a file, a key pair made with the openssl tool, and the signature made by
// it.
class SignedPackage {
  public:
    explicit SignedPackage(const test_support::TempDir& dir) : m_dir(dir.Path()) {
        const std::string content = m_dir + "/content";
        std::filesystem::create_directories(content);
        std::ofstream(content + "/Updater") << "#!/bin/sh\n" << kArgvEchoScript << "\n";
        std::ofstream(content + "/payload.txt") << "the new program\n";
        // tar stores the mode, so the unpacked Updater can be run.
        std::filesystem::permissions(content + "/Updater", std::filesystem::perms::owner_all);
        // The signature needs both the key pair and the archive, so it comes last. The first
        // failing command ends the chain and leaves Ready() false.
        m_ready = test_support::RunQuiet("(openssl genpkey -algorithm RSA -out " + Quote(PrivateKey()) +
                                         " && openssl pkey -in " + Quote(PrivateKey()) + " -pubout -out " +
                                         Quote(PublicKey()) + ")") &&
                  test_support::RunQuiet("tar -c -f " + Quote(Archive()) + " -C " + Quote(content) +
                                         " Updater payload.txt") &&
                  Sign(Archive(), Signature());
    }

    bool Ready() const { return m_ready; }
    std::string PrivateKey() const { return m_dir + "/private.pem"; }
    std::string PublicKey() const { return m_dir + "/public.pem"; }
    std::string Archive() const { return m_dir + "/spawn.tar"; }
    std::string Signature() const { return m_dir + "/spawn.tar.sig"; }
    // Makes a detached SHA-256 signature of the given file, so a test can also sign another
    // archive with the same key.
    bool Sign(const std::string& file, const std::string& signature) const {
        return test_support::RunQuiet("openssl dgst -sha256 -sign " + Quote(PrivateKey()) + " -out " +
                                      Quote(signature) + " " + Quote(file));
    }
    // The stub's routes: the package (with the metadata headers, a JSON list's items, and extra route
    // fields) and its signature.
    std::string Routes(const std::string& metadata, const std::string& extra = "") const {
        // `extra` goes right after the quoted path inside the package's object, so it must begin
        // with a comma when it is not empty.
        return R"({"/spawn.tar": {"status": 200, "headers": [)" + metadata + R"(], "bodyFile": ")" +
               Archive() + "\"" + extra + R"(}, "/spawn.tar.sig": {"bodyFile": ")" + Signature() + "\"}}";
    }

  private:
    std::string m_dir;
    bool m_ready = false;
};

// For WM_UPDATE_CHECK_DONE, lParam points to the worker's result and is good only while that
// worker's job lives.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One list for the whole test program, in the order of arrival.
inline std::vector<Received>& ReceivedMessages() {
    static std::vector<Received> received;
    return received;
}

inline LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Relies on the three messages having consecutive numbers, WM_USER + 1880 to 1882.
    if (message >= WM_UPDATE_CHECK_DONE && message <= WM_PATCH_DOWNLOADED) {
        ReceivedMessages().push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A new receiver starts with an empty list. Registering the class a second time fails, which is
// ignored as the first registration still holds.
inline HWND MakeReceiver() {
    ReceivedMessages().clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ReceiverProc;
    wc.lpszClassName = "UpdateReceiver";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "UpdateReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

using test_support::PumpUntil;

// The first such message, or null. The pointer is good until the list next grows or is cleared.
inline const Received* Find(UINT message) {
    for (const Received& r : ReceivedMessages())
        if (r.message == message) return &r;
    return nullptr;
}

}  // namespace update_test
