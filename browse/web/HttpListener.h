// The network side of the local web server: a listening socket on 127.0.0.1 and two I/O threads serving one
// request per connection. Every read and write is asynchronous under one deadline per connection, so a slow
// or silent client holds a socket, never a thread; bodies above the cap are refused unread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "browse/web/HttpReply.h"
#include "browse/web/HttpRequest.h"

struct HttpListenerLimits {
    std::size_t maxHead = 16 * 1024;
    std::size_t maxBody = 64 * 1024;
    std::chrono::milliseconds deadline{5000};  // whole connection: head, body and reply
};

class HttpListener {
  public:
    // Called on an I/O thread for each well-formed head with its body (the bytes that arrived, at most the
    // declared length).
    using Handler = std::function<HttpReply(const HttpRequestHead& head, std::string_view body)>;

    HttpListener(Handler handler, HttpListenerLimits limits);
    ~HttpListener();  // stops
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Listens on 127.0.0.1:preferredPort, or on a free port when that one is taken (0: any free port).
    // Returns the port bound, 0 on failure. Connections wait in the backlog until Serve.
    unsigned short Listen(unsigned short preferredPort);
    // Starts the I/O threads (once).
    void Serve();
    // Ends the I/O threads and closes every socket; idempotent.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
