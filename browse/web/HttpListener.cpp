#include "browse/web/HttpListener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio.hpp>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr int kIoThreads = 2;

// One request: head, body, reply, then shutdown. Shared-owned by its pending operations; all of them run
// through the strand, and the deadline closes the socket whatever stage it is in.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(asio::io_context& io, const HttpListener::Handler& handler, const HttpListenerLimits& limits)
        : strand(asio::make_strand(io)), socket(strand), timer(strand), handler(handler), limits(limits) {}

    tcp::socket& Socket() { return socket; }

    void Begin() {
        timer.expires_after(limits.deadline);
        timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error) {
                boost::system::error_code ignored;
                self->socket.close(ignored);
            }
        });
        ReadHead();
    }

  private:
    void ReadHead() {
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t n) {
                if (error) {
                    return self->Finish();  // closed or failed before the head ended: no reply
                }
                self->bytes.append(self->chunk.data(), n);
                self->OnHeadBytes();
            });
    }

    void OnHeadBytes() {
        const std::size_t headEnd = FindHeadEnd(bytes);
        if (headEnd == std::string::npos) {
            if (bytes.size() > limits.maxHead) {
                return Reply(MakeStockReply(400));
            }
            return ReadHead();
        }
        head = ParseRequestHead(std::string_view(bytes).substr(0, headEnd));
        bytes.erase(0, headEnd);
        if (!head.wellFormed) {
            return Reply(MakeStockReply(400));
        }
        if (head.contentLength > limits.maxBody) {
            return Reply(MakeStockReply(400));
        }
        ReadBody();
    }

    void ReadBody() {
        if (bytes.size() >= head.contentLength) {
            bytes.resize(head.contentLength);
            return Reply(handler(head, bytes));
        }
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t n) {
                if (error == asio::error::eof) {
                    return self->Reply(self->handler(self->head, self->bytes));  // short body: what arrived
                }
                if (error) {
                    return self->Finish();
                }
                self->bytes.append(self->chunk.data(), n);
                self->ReadBody();
            });
    }

    void Reply(const HttpReply& reply) {
        wire = SerializeReply(reply);
        asio::async_write(socket, asio::buffer(wire),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (!error) {
                                  boost::system::error_code ignored;
                                  self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                              }
                              self->Finish();
                          });
    }

    void Finish() {
        boost::system::error_code ignored;
        timer.cancel();
        socket.close(ignored);
    }

    asio::strand<asio::io_context::executor_type> strand;
    tcp::socket socket;
    asio::steady_timer timer;
    const HttpListener::Handler& handler;
    const HttpListenerLimits& limits;
    std::array<char, 4096> chunk{};
    std::string bytes;
    HttpRequestHead head;
    std::string wire;
};

}  // namespace

struct HttpListener::Impl {
    Impl(Handler handler, HttpListenerLimits limits) : handler(std::move(handler)), limits(limits) {}

    bool Bind(unsigned short port) {
        boost::system::error_code error;
        acceptor = tcp::acceptor(io);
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

    // Waits for a connection and accepts it close-on-exec (accept4), which the acceptor's own accept is not.
    void Accept() {
        acceptor.async_wait(tcp::acceptor::wait_read, [this](const boost::system::error_code& error) {
            if (error == asio::error::operation_aborted) {
                return;
            }
            const int fd = error ? -1 : ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto connection = std::make_shared<Connection>(io, handler, limits);
                boost::system::error_code assigned;
                connection->Socket().assign(tcp::v4(), fd, assigned);
                if (assigned) {
                    ::close(fd);
                } else {
                    connection->Begin();
                }
            }
            Accept();
        });
    }

    Handler handler;
    HttpListenerLimits limits;
    asio::io_context io{kIoThreads};
    tcp::acceptor acceptor{io};
    std::vector<std::thread> threads;
};

HttpListener::HttpListener(Handler handler, HttpListenerLimits limits)
    : impl(std::make_unique<Impl>(std::move(handler), limits)) {}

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
    impl->Accept();
    for (int i = 0; i < kIoThreads; ++i) {
        impl->threads.emplace_back([this] { impl->io.run(); });
    }
}

void HttpListener::Stop() {
    impl->io.stop();
    for (std::thread& thread : impl->threads) {
        thread.join();
    }
    impl->threads.clear();
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
}
