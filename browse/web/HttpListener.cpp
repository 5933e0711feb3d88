#include "browse/web/HttpListener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr int kIoThreads = HttpListener::kIoThreads;

class Connection;

}  // namespace

struct HttpResponder::State {
    std::weak_ptr<Connection> connection;
    std::atomic<bool> settled{false};

    // True for the one caller that settles the request (an answer, the time limit or the connection's end).
    bool Settle() { return !settled.exchange(true); }
};

namespace {

// Requests one after another on one socket: head, body, reply, then the next request or the end. Shared-owned
// by its pending operations, which all run on the one I/O thread of its context. One expiry bounds each
// stage: the idle wait for a request, the request itself, and a handler's later answer.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    using Clock = std::chrono::steady_clock;

    Connection(asio::io_context& io, const HttpListener::DeferringHandler& handler,
               const HttpListenerLimits& limits)
        : socket(io), timer(io), handler(handler), limits(limits) {}

    tcp::socket& Socket() { return socket; }

    // On the connection's I/O thread.
    void Begin() {
        // The first request's deadline runs from the accept.
        Arm(limits.deadline, Expiry::Close);
        ReadHead();
    }

    // From any thread, once per request (the responder settled it): the reply is made on the I/O thread.
    void AnswerLater(std::function<HttpReply()> make) {
        asio::post(socket.get_executor(), [self = shared_from_this(), make = std::move(make)] {
            if (self->socket.is_open()) {
                self->Reply(self->Make(make));
            }
        });
    }

  private:
    enum class Expiry { Close, Unavailable };

    // Sets the stage's expiry. The timer is moved only when the expiry comes before its wait ends; a later
    // one is taken up when the wait ends, so a quick request costs no timer operation.
    void Arm(std::chrono::milliseconds limit, Expiry what) {
        expiry = Clock::now() + limit;
        expiryKind = what;
        if (!timerWaiting || expiry < timerEnds) {
            Wait(expiry);
        }
    }

    void Wait(Clock::time_point until) {
        const std::uint64_t epoch = ++timerEpoch;
        timerWaiting = true;
        timerEnds = until;
        timer.expires_at(until);
        timer.async_wait([self = shared_from_this(), epoch](const boost::system::error_code& error) {
            if (error || epoch != self->timerEpoch) {
                return;  // moved or cancelled
            }
            self->timerWaiting = false;
            self->OnTimer();
        });
    }

    void OnTimer() {
        if (!socket.is_open()) {
            return;
        }
        if (Clock::now() < expiry) {
            return Wait(expiry);
        }
        if (expiryKind == Expiry::Close) {
            Finish();
        } else if (pending && pending->Settle()) {
            Reply(MakeStockReply(503));
        }
    }

    void NextRequest() {
        head = HttpRequestHead{};
        body.clear();
        pending.reset();
        if (!bytes.empty()) {
            Arm(limits.deadline, Expiry::Close);  // already under way (pipelined)
            return OnHeadBytes();
        }
        waitingIdle = true;
        Arm(limits.idleLimit, Expiry::Close);
        ReadHead();
    }

    void ReadHead() {
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t n) {
                if (error) {
                    return self->Finish();  // closed or failed before the head ended: no reply
                }
                if (self->waitingIdle) {
                    self->waitingIdle = false;
                    self->Arm(self->limits.deadline, Expiry::Close);
                }
                self->bytes.append(self->chunk.data(), n);
                self->OnHeadBytes();
            });
    }

    void OnHeadBytes() {
        // The head with its blank line must end within the cap.
        const std::size_t headEnd = FindHeadEnd(std::string_view(bytes).substr(0, limits.maxHead));
        if (headEnd == std::string::npos) {
            if (bytes.size() >= limits.maxHead) {
                return Refuse(400);
            }
            return ReadHead();
        }
        head = ParseRequestHead(std::string_view(bytes).substr(0, headEnd));
        bytes.erase(0, headEnd);
        if (!head.wellFormed || head.contentLength > limits.maxBody) {
            return Refuse(400);
        }
        keepAlive = KeepsConnection(head) && ++served < limits.maxRequestsPerConnection;
        ReadBody();
    }

    void ReadBody() {
        if (bytes.size() >= head.contentLength) {
            body = bytes.substr(0, head.contentLength);
            bytes.erase(0, head.contentLength);
            return Dispatch();
        }
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t n) {
                if (error == asio::error::eof) {
                    // A short body: handled with what arrived, and nothing more comes on this connection.
                    self->body = std::move(self->bytes);
                    self->bytes.clear();
                    self->keepAlive = false;
                    return self->Dispatch();
                }
                if (error) {
                    return self->Finish();
                }
                self->bytes.append(self->chunk.data(), n);
                self->ReadBody();
            });
    }

    void Dispatch() {
        if (!IsServedMethod(head.method)) {
            return Reply(MakeMethodNotAllowedReply(kServedMethods));
        }
        pending = std::make_shared<HttpResponder::State>();
        pending->connection = weak_from_this();
        std::optional<HttpReply> reply;
        try {
            reply = handler(head, body, HttpResponder(pending));
        } catch (...) {
            reply = MakeStockReply(500);  // a failing route must not end the I/O thread
        }
        if (!reply) {
            return Arm(limits.answerLimit, Expiry::Unavailable);
        }
        if (pending->Settle()) {
            Reply(std::move(*reply));
        }
        // Otherwise the handler answered through the responder as well: that answer is on its way.
    }

    static HttpReply Make(const std::function<HttpReply()>& make) {
        try {
            return make();
        } catch (...) {
            return MakeStockReply(500);
        }
    }

    void Refuse(int status) {
        keepAlive = false;
        Reply(MakeStockReply(status));
    }

    void Reply(HttpReply reply) {
        const bool http11 = head.version == "HTTP/1.1";
        if (http11 && !keepAlive) {
            reply.headers.emplace_back("Connection", "close");
        } else if (!http11 && keepAlive) {
            reply.headers.emplace_back("Connection", "keep-alive");
        }
        if (head.method == "HEAD") {
            reply.content.clear();  // its Content-Length stays
            reply.sharedContent.reset();
        }
        current = std::move(reply);
        wireHead = SerializeReplyHead(current, http11 ? "HTTP/1.1" : "HTTP/1.0");
        Arm(limits.deadline, Expiry::Close);
        const std::array<asio::const_buffer, 2> wire{asio::buffer(wireHead), asio::buffer(current.Content())};
        asio::async_write(socket, wire,
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (error) {
                                  return self->Finish();
                              }
                              if (self->keepAlive) {
                                  return self->NextRequest();
                              }
                              boost::system::error_code ignored;
                              self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                              self->Finish();
                          });
    }

    void Finish() {
        if (pending) {
            pending->Settle();  // an answer still to come is dropped
        }
        boost::system::error_code ignored;
        ++timerEpoch;
        timerWaiting = false;
        timer.cancel();
        socket.close(ignored);
    }

    tcp::socket socket;
    asio::steady_timer timer;
    std::uint64_t timerEpoch = 0;
    bool timerWaiting = false;
    Clock::time_point timerEnds;
    Clock::time_point expiry;
    Expiry expiryKind = Expiry::Close;
    const HttpListener::DeferringHandler& handler;
    const HttpListenerLimits& limits;
    std::array<char, 4096> chunk{};
    std::string bytes;  // read and not yet used: the head being read, then a body and any next request
    HttpRequestHead head;
    std::string body;
    std::shared_ptr<HttpResponder::State> pending;  // the request being handled
    bool waitingIdle = false;
    bool keepAlive = false;
    int served = 0;
    HttpReply current;
    std::string wireHead;
};

}  // namespace

void HttpResponder::Answer(std::function<HttpReply()> make) const {
    if (!state || !state->Settle()) {
        return;
    }
    if (const std::shared_ptr<Connection> connection = state->connection.lock()) {
        connection->AnswerLater(std::move(make));
    }
}

bool HttpResponder::Wanted() const {
    return state && !state->settled.load();
}

// Two I/O threads, each running its own context: a connection stays on the thread that accepted it, so its
// operations need no lock between them, and the threads share nothing but the listening socket.
struct HttpListener::Impl {
    Impl(DeferringHandler handler, HttpListenerLimits limits) : handler(std::move(handler)), limits(limits) {
        for (auto& context : contexts) {
            keepRunning.push_back(asio::make_work_guard(*context));
        }
    }

    static std::array<std::unique_ptr<asio::io_context>, kIoThreads> MakeContexts() {
        std::array<std::unique_ptr<asio::io_context>, kIoThreads> made;
        for (auto& context : made) {
            context = std::make_unique<asio::io_context>(1);  // run by one thread
        }
        return made;
    }

    bool Bind(unsigned short port) {
        boost::system::error_code error;
        acceptor = tcp::acceptor(*contexts[0]);
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
        // Close-on-exec from the start: processes the program starts (the page engine's among them) must not
        // hold the port. Non-blocking, so an accept after a client gave up returns at once.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return false;
        }
        acceptor.assign(endpoint.protocol(), fd, error);
        if (error) {
            ::close(fd);
            return false;
        }
        if (!error) {
            acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        }
        if (!error) {
            acceptor.bind(endpoint, error);
        }
        if (!error) {
            acceptor.listen(asio::socket_base::max_listen_connections, error);
        }
        if (error) {
            acceptor.close(error);
            return false;
        }
        return true;
    }

    // Each I/O thread waits on the listening socket (its own descriptor of it) and accepts close-on-exec
    // (accept4, which the acceptor's own accept is not) the connections it then serves: no connection has to
    // be handed from one thread to the other. The one that finds none left waits again.
    void Accept(tcp::acceptor& waiting, asio::io_context& context) {
        waiting.async_wait(tcp::acceptor::wait_read, [this, &waiting,
                                                      &context](const boost::system::error_code& error) {
            if (error == asio::error::operation_aborted) {
                return;
            }
            const int fd = error ? -1 : ::accept4(waiting.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto connection = std::make_shared<Connection>(context, handler, limits);
                boost::system::error_code assigned;
                connection->Socket().assign(tcp::v4(), fd, assigned);
                if (assigned) {
                    ::close(fd);
                } else {
                    connection->Begin();
                }
            }
            Accept(waiting, context);
        });
    }

    // The second thread's descriptor of the listening socket; false when it cannot be had.
    bool ShareAcceptor() {
        const int fd = ::fcntl(acceptor.native_handle(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        boost::system::error_code error;
        sharedAcceptor.assign(tcp::v4(), fd, error);
        if (error) {
            ::close(fd);
            return false;
        }
        return true;
    }

    // An I/O thread: whatever escapes a completion handler is dropped and the loop goes on, so no request
    // can end the program.
    static void Run(asio::io_context& context) {
        for (;;) {
            try {
                context.run();
                return;  // stopped
            } catch (...) {
            }
        }
    }

    DeferringHandler handler;
    HttpListenerLimits limits;
    std::array<std::unique_ptr<asio::io_context>, kIoThreads> contexts = MakeContexts();
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    tcp::acceptor acceptor{*contexts[0]};
    tcp::acceptor sharedAcceptor{*contexts[1]};
    std::vector<std::thread> threads;
};

HttpListener::HttpListener(DeferringHandler handler, HttpListenerLimits limits)
    : impl(std::make_unique<Impl>(std::move(handler), limits)) {}

HttpListener::HttpListener(Handler handler, HttpListenerLimits limits)
    : HttpListener(
          DeferringHandler([handler = std::move(handler)](const HttpRequestHead& head, std::string_view body,
                                                          const HttpResponder&) -> std::optional<HttpReply> {
              return handler(head, body);
          }),
          limits) {}

HttpListener::~HttpListener() {
    Stop();
}

unsigned short HttpListener::Listen(unsigned short preferredPort) {
    if (!impl->acceptor.is_open() && !impl->Bind(preferredPort) && (preferredPort == 0 || !impl->Bind(0))) {
        return 0;
    }
    boost::system::error_code error;
    const tcp::endpoint bound = impl->acceptor.local_endpoint(error);
    return error ? 0 : bound.port();
}

void HttpListener::Serve() {
    if (!impl->threads.empty() || !impl->acceptor.is_open()) {
        return;
    }
    impl->Accept(impl->acceptor, *impl->contexts[0]);
    if (impl->ShareAcceptor()) {
        impl->Accept(impl->sharedAcceptor, *impl->contexts[1]);
    }
    for (auto& context : impl->contexts) {
        impl->threads.emplace_back([&context] { Impl::Run(*context); });
    }
}

void HttpListener::Stop() {
    for (auto& context : impl->contexts) {
        context->stop();
    }
    for (std::thread& thread : impl->threads) {
        thread.join();
    }
    impl->threads.clear();
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
    impl->sharedAcceptor.close(ignored);
}
