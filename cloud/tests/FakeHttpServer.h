// A small HTTP/1.1 server on 127.0.0.1 for the request-layer tests: one thread, an ephemeral port, one
// request per connection, answered by the next canned reply (or a plain 200 when none is queued).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cloud::s3::testing {

struct FakeReply {
    int status = 200;
    std::vector<std::string> headers;  // "Name: value" lines
    std::string body;
    bool announceLength = true;          // send Content-Length of the whole body
    size_t sendOnly = SIZE_MAX;          // bytes of the body actually sent before closing
    size_t pauseAfter = SIZE_MAX;        // bytes of the body sent before the pause
    std::chrono::milliseconds pause{0};  // pauseAfter 0: the pause comes before the status line
    bool dropWithoutReply = false;       // close the connection as soon as the request is read

    static FakeReply Status(int status, std::string body = {}) {
        FakeReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }
    static FakeReply Dropped() {
        FakeReply reply;
        reply.dropWithoutReply = true;
        return reply;
    }
    FakeReply Header(std::string line) && {
        headers.push_back(std::move(line));
        return std::move(*this);
    }
    FakeReply SendOnly(size_t count) && {
        sendOnly = count;
        return std::move(*this);
    }
    FakeReply PauseAfter(size_t count, std::chrono::milliseconds length) && {
        pauseAfter = count;
        pause = length;
        return std::move(*this);
    }
    FakeReply WithoutLength() && {
        announceLength = false;
        return std::move(*this);
    }
};

struct FakeRequest {
    std::string method;  // "TLS" for a client that began a TLS handshake (it is closed at once)
    std::string target;
    std::vector<std::string> headers;
    std::string body;
    std::string Header(const std::string& name) const;  // value of the first line with that name, or ""
};

class FakeHttpServer {
  public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // "127.0.0.1:<port>"
    std::string HostAndPort() const;
    void Queue(FakeReply reply);
    std::vector<FakeRequest> Requests() const;

  private:
    void Serve();
    void Answer(int connection);

    int listener_ = -1;
    uint16_t port_ = 0;
    mutable std::mutex lock_;
    std::deque<FakeReply> replies_;
    std::vector<FakeRequest> requests_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace cloud::s3::testing
