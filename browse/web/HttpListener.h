// The network side of the local web server: a listening socket on 127.0.0.1 and two I/O threads. A
// connection serves requests one after another (HTTP/1.1 persistent connections, HTTP/1.0 with keep-alive)
// up to a cap; every read and write is asynchronous under a deadline per request and an idle time-out between
// requests, so a slow or silent client holds a socket, never a thread; bodies above the cap are refused
// unread. A handler may answer later from another thread (the UI thread's routes): the I/O threads serve
// other requests meanwhile, and an answer that does not come in time is a 503.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "browse/web/HttpReply.h"
#include "browse/web/HttpRequest.h"

struct HttpListenerLimits {
    std::size_t maxHead = 16 * 1024;  // request line and headers with the blank line that ends them
    std::size_t maxBody = 64 * 1024;
    std::chrono::milliseconds deadline{5000};     // one request: its head, body and reply
    std::chrono::milliseconds answerLimit{2000};  // a handler's later answer; a 503 after it
    std::chrono::milliseconds idleLimit{10000};   // waiting for the next request on a persistent connection
    int maxRequestsPerConnection = 1000;
};

// The answer to one request that its handler gives later, from any thread. Copies share the request; the
// first answer counts, later ones (and answers after the time limit) are dropped.
class HttpResponder {
  public:
    // `make` runs on the connection's I/O thread (encoding stays off the caller's thread).
    void Answer(std::function<HttpReply()> make) const;
    // False once the request was answered, timed out or its connection closed: work for it can be skipped.
    bool Wanted() const;

    struct State;
    explicit HttpResponder(std::shared_ptr<State> state) : state(std::move(state)) {}

  private:
    std::shared_ptr<State> state;
};

class HttpListener {
  public:
    // The I/O threads, each with its own descriptor of the listening socket.
    static constexpr int kIoThreads = 2;

    // Called on an I/O thread for each well-formed request with an allowed method (GET, HEAD, POST), with its
    // body (the bytes that arrived, at most the declared length). Returns the reply, or nothing when it keeps
    // the responder to answer later. An exception it throws is answered with 500.
    using DeferringHandler = std::function<std::optional<HttpReply>(
        const HttpRequestHead& head, std::string_view body, const HttpResponder& later)>;
    // A handler that always answers at once.
    using Handler = std::function<HttpReply(const HttpRequestHead& head, std::string_view body)>;

    HttpListener(DeferringHandler handler, HttpListenerLimits limits);
    HttpListener(Handler handler, HttpListenerLimits limits);
    ~HttpListener();  // stops
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Listens on 127.0.0.1:preferredPort, or on a free port when that one is taken (0: any free port).
    // Returns the port bound, 0 on failure. Connections wait in the backlog until Serve.
    unsigned short Listen(unsigned short preferredPort);
    // Starts the I/O threads (once).
    void Serve();
    // Ends the I/O threads and closes every socket; idempotent. Answers given after it are dropped.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
