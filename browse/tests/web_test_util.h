// Helpers of the local web server tests: a server with the English language module's pages, a window that
// records what the server posts to it, and clients (curl and a raw socket).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "browse/web/WebMessages.h"
#include "browse/web/WebServer.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Messaging.h"
#include "tests/support/Commands.h"
#include "tests/support/HeadlessScreen.h"

namespace webtest {

struct Posted {
    UINT message;
    WPARAM wParam;
    std::string address;  // WM_MAP_ADDRESS only
};

inline std::vector<Posted>& PostedMessages() {
    static std::vector<Posted> posted;
    return posted;
}

inline LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_MAP_ADDRESS && message <= WM_MAP_FAILED) {
        Posted entry{message, wParam, {}};
        if (message == WM_MAP_ADDRESS) {
            entry.address = *platform::ui::AdoptPayload<std::string>(lParam);
        }
        PostedMessages().push_back(entry);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Dispatches what is queued on this thread.
inline void DispatchQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

// A socket connected to 127.0.0.1:port, or -1.
inline int ConnectTo(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the peer sends until it closes.
inline std::string ReadToClose(int fd) {
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply;
}

// Connects to 127.0.0.1:port, sends the bytes, reads until the server closes.
inline std::string RawExchange(unsigned short port, const std::string& request) {
    const int fd = ConnectTo(port);
    if (fd < 0) {
        return {};
    }
    (void)!write(fd, request.data(), request.size());
    std::string reply = ReadToClose(fd);
    close(fd);
    return reply;
}

// Runs curl on another thread while this (the UI) thread dispatches, as the program's loop would.
inline std::string CurlWhilePumping(const std::string& arguments) {
    auto result = std::async(std::launch::async, [arguments] {
        return test_support::CommandOutput("curl -s --max-time 5 " + arguments);
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        DispatchQueued();
    }
    return result.get();
}

// The process's server (the one ForgetServedThumbnails reaches), started on a free port for the scope.
class StartedSharedServer {
  public:
    StartedSharedServer() : server(CWebServer::Acquire()) {
        server->SetPreferredPort(0);
        server->Start();
    }
    ~StartedSharedServer() { CWebServer::Release(); }
    StartedSharedServer(const StartedSharedServer&) = delete;
    StartedSharedServer& operator=(const StartedSharedServer&) = delete;

    CWebServer* operator->() const { return server; }
    std::string Url(const std::string& route) const {
        return "http://" + server->HostName() + "/" + server->Secret() + route;
    }
    // The reply's body as curl gets it, the UI thread dispatching meanwhile.
    std::string Get(const std::string& route) const { return CurlWhilePumping("'" + Url(route) + "'"); }

  private:
    CWebServer* const server;
};

// A started server serving the English pages, with a recording window as its target. Its I/O threads meet
// the test thread, so the suite name ends in "Threads" (run under ThreadSanitizer too).
class WebServerThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
        ASSERT_NE(module, nullptr);
        previousModule = AfxGetResourceHandle();
        AfxSetResourceHandle(module);
        test_support::RegisterWhiteWindowClass("WebServerRecorder", RecorderProc);
        target = CreateWindowExA(0, "WebServerRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        PostedMessages().clear();
        StartServer(std::chrono::milliseconds(1500));
    }

    // A new server in place of the running one, with this hand-over limit.
    void StartServer(std::chrono::milliseconds uiCallLimit) {
        server.reset();
        server = std::make_unique<CWebServer>();
        server->SetPreferredPort(0);
        HttpListenerLimits limits;
        limits.deadline = std::chrono::milliseconds(1500);
        server->SetLimits(limits, uiCallLimit);
        server->SetTargetWindow(target);
        ASSERT_EQ(server->Start(), 1);
        ASSERT_NE(server->Port(), 0);
    }

    void TearDown() override {
        server.reset();
        DispatchQueued();
        DestroyWindow(target);
        AfxSetResourceHandle(previousModule);
        FreeLibrary(module);
    }

    // The admitted path prefix: "/<secret>".
    std::string Prefix() const { return "/" + server->Secret(); }
    std::string Url(const std::string& route) const {
        return "http://" + server->HostName() + Prefix() + route;
    }

    // A raw request with the right Host; `extra` are more header lines, each ending in CR LF.
    std::string Raw(const std::string& requestLine, const std::string& extra = "",
                    const std::string& body = "") {
        std::string reply = RawExchange(
            server->Port(), requestLine + "\r\nHost: " + server->HostName() + "\r\n" + extra + "\r\n" + body);
        DispatchQueued();
        return reply;
    }

    // curl's reply head and body as one text (-i), after dispatching what the request posted.
    std::string Curl(const std::string& arguments) {
        const std::string output = test_support::CommandOutput("curl -s -i --max-time 5 " + arguments);
        DispatchQueued();
        return output;
    }

    HMODULE module = nullptr;
    HINSTANCE previousModule = nullptr;
    HWND target = nullptr;
    std::unique_ptr<CWebServer> server;
};

inline std::string StockReplyBytes(const std::string& statusLine, const std::string& body) {
    return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: text/html\r\n\r\n" + body;
}

// The same reply to an HTTP/1.1 request (curl's), which keeps its connection: only the status line differs.
inline std::string Over11(std::string reply) {
    if (reply.rfind("HTTP/1.0 ", 0) == 0) reply[7] = '1';
    return reply;
}

}  // namespace webtest
