// The listener on its own: its sockets stay out of the processes the program starts while it serves (the page
// engine's helpers, the file manager, the mail program: a child holding the listening socket would keep the
// port bound after the program ends, and one holding a connection would keep it open past its reply);
// persistent connections and their limits; answers given later from another thread; failing handlers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <ios>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "browse/web/HttpListener.h"

namespace {

// Inodes of the TCP sockets whose local port is `port`: the listening socket and the accepted connections.
std::set<std::string> SocketInodesOnLocalPort(unsigned short port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // column names
    std::set<std::string> inodes;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        if (std::stoul(local.substr(local.find(':') + 1), nullptr, 16) == port) inodes.insert(inode);
    }
    return inodes;
}

// The socket inodes a child started now holds, from its own descriptor table.
std::set<std::string> SocketInodesOfAChild() {
    std::set<std::string> inodes;
    FILE* child = ::popen("ls -l /proc/self/fd", "r");
    if (!child) return inodes;
    static const std::regex socket(R"(socket:\[(\d+)\])");
    char line[512];
    while (std::fgets(line, sizeof line, child)) {
        std::cmatch match;
        if (std::regex_search(line, match, socket)) inodes.insert(match[1].str());
    }
    ::pclose(child);
    return inodes;
}

int ConnectTo(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(HttpListenerDescriptors, AChildStartedWhileARequestIsServedHoldsNoSocketOfTheServer) {
    unsigned short port = 0;
    std::set<std::string> serverSockets, childSockets;
    HttpListener listener(
        [&](const HttpRequestHead&, std::string_view) {
            serverSockets = SocketInodesOnLocalPort(port);
            childSockets = SocketInodesOfAChild();
            return HttpReply{};
        },
        HttpListenerLimits{});
    port = listener.Listen(0);
    ASSERT_NE(port, 0);
    listener.Serve();

    const int client = ConnectTo(port);
    ASSERT_GE(client, 0);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    char reply[256];
    while (::read(client, reply, sizeof reply) > 0) {
    }
    ::close(client);
    listener.Stop();

    // The listening socket and the connection (the client's socket has another local port).
    ASSERT_EQ(serverSockets.size(), 2u);
    for (const std::string& inode : serverSockets)
        EXPECT_FALSE(childSockets.count(inode)) << inode;
}

// Reads one reply from a connection that may stay open: its head, then as many bytes as its Content-Length
// says. `pending` keeps bytes read past it. Empty when the peer closed first.
std::string ReadOneReply(int fd, std::string& pending) {
    char buffer[4096];
    std::size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    headEnd += 4;
    const std::size_t at = pending.find("Content-Length: ");
    const std::size_t length = at < headEnd ? std::stoul(pending.substr(at + 16)) : 0;
    while (pending.size() < headEnd + length) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::string reply = pending.substr(0, headEnd + length);
    pending.erase(0, headEnd + length);
    return reply;
}

void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Whether the server closed the connection: a read that ends without data (waits for it).
bool ClosedByServer(int fd) {
    char byte;
    return ::read(fd, &byte, 1) == 0;
}

// A listener answering each target with its own text; "/throw" throws as a failing file read does.
class ListenerThreads : public ::testing::Test {
  protected:
    void Start(HttpListenerLimits limits) {
        listener = std::make_unique<HttpListener>(
            [this](const HttpRequestHead& head, std::string_view) {
                ++handled;
                if (head.target == "/throw") throw std::ios_base::failure("reading a folder");
                return MakeContentReply(head.target, "text/plain");
            },
            limits);
        port = listener->Listen(0);
        ASSERT_NE(port, 0);
        listener->Serve();
    }
    static std::string Ok(const std::string& target, const std::string& version = "HTTP/1.1",
                          const std::string& connection = "") {
        return version + " 200 OK\r\nContent-Length: " + std::to_string(target.size()) +
               "\r\nContent-Type: text/plain\r\n" + connection + "\r\n" + target;
    }

    std::unique_ptr<HttpListener> listener;
    unsigned short port = 0;
    std::atomic<int> handled = 0;
};

TEST_F(ListenerThreads, PersistentConnectionServesRequestsUpToTheCapThenCloses) {
    HttpListenerLimits limits;
    limits.maxRequestsPerConnection = 4;
    Start(limits);
    const int fd = ConnectTo(port);
    ASSERT_GE(fd, 0);
    std::string pending;
    Send(fd, "GET /1 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending), Ok("/1"));
    Send(fd, "GET /2 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending), Ok("/2"));
    // Two requests in one write (pipelined), the second with a body: answered in order.
    Send(fd, "GET /3 HTTP/1.1\r\n\r\nPOST /4 HTTP/1.1\r\nContent-Length: 2\r\n\r\nab");
    EXPECT_EQ(ReadOneReply(fd, pending), Ok("/3"));
    EXPECT_EQ(ReadOneReply(fd, pending), Ok("/4", "HTTP/1.1", "Connection: close\r\n")) << "the fourth";
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(ClosedByServer(fd));
    ::close(fd);
    EXPECT_EQ(handled, 4);
}

struct EndCase {
    const char* name;
    const char* request;
    const char* replyConnection;  // the reply's Connection header line
    bool stays;
};

TEST_F(ListenerThreads, ConnectionCloseAndHttp10EndTheConnectionAfterTheReply) {
    Start(HttpListenerLimits{});
    const EndCase cases[] = {
        {"1.1 close", "GET /a HTTP/1.1\r\nConnection: close\r\n\r\n", "Connection: close\r\n", false},
        {"1.0", "GET /a HTTP/1.0\r\n\r\n", "", false},
        {"1.0 keep-alive", "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "Connection: keep-alive\r\n",
         true},
        {"1.1", "GET /a HTTP/1.1\r\n\r\n", "", true},
    };
    for (const EndCase& c : cases) {
        const int fd = ConnectTo(port);
        ASSERT_GE(fd, 0);
        std::string pending;
        Send(fd, c.request);
        const std::string version =
            std::string(c.request).find("HTTP/1.0") != std::string::npos ? "HTTP/1.0" : "HTTP/1.1";
        EXPECT_EQ(ReadOneReply(fd, pending), Ok("/a", version, c.replyConnection)) << c.name;
        if (c.stays) {
            Send(fd, "GET /b HTTP/1.1\r\nConnection: close\r\n\r\n");
            EXPECT_EQ(ReadOneReply(fd, pending), Ok("/b", "HTTP/1.1", "Connection: close\r\n")) << c.name;
        }
        EXPECT_TRUE(ClosedByServer(fd)) << c.name;
        ::close(fd);
    }
}

TEST_F(ListenerThreads, IdleConnectionIsClosedAfterTheIdleLimit) {
    HttpListenerLimits limits;
    limits.idleLimit = std::chrono::milliseconds(100);
    Start(limits);
    const int fd = ConnectTo(port);
    ASSERT_GE(fd, 0);
    std::string pending;
    Send(fd, "GET /a HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending), Ok("/a"));
    EXPECT_TRUE(ClosedByServer(fd)) << "nothing more was asked";
    ::close(fd);
}

TEST_F(ListenerThreads, AHandlerThatThrowsGets500AndTheServerGoesOn) {
    Start(HttpListenerLimits{});
    const int fd = ConnectTo(port);
    ASSERT_GE(fd, 0);
    std::string pending;
    Send(fd, "GET /throw HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending).rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u);
    Send(fd, "GET /after HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending), Ok("/after"));
    ::close(fd);
}

// Serves on a free port and connects to it; -1 when either fails.
int ServeAndConnect(HttpListener& listener) {
    const unsigned short port = listener.Listen(0);
    if (port == 0) return -1;
    listener.Serve();
    return ConnectTo(port);
}

TEST(ListenerAnswerThreads, LaterAnswersComeFromAnyThreadAndMissingOnesGet503) {
    std::mutex lock;
    std::vector<HttpResponder> waiting;
    std::promise<void> firstWaits;
    HttpListenerLimits limits;
    limits.answerLimit = std::chrono::milliseconds(200);
    HttpListener listener(
        HttpListener::DeferringHandler([&](const HttpRequestHead& head, std::string_view,
                                           const HttpResponder& later) -> std::optional<HttpReply> {
            if (head.target == "/now") return MakeContentReply("now", "text/plain");
            std::lock_guard guard(lock);
            waiting.push_back(later);
            if (waiting.size() == 1) firstWaits.set_value();
            return std::nullopt;
        }),
        limits);
    const int fd = ServeAndConnect(listener);
    ASSERT_GE(fd, 0);
    std::string pending;
    Send(fd, "GET /later HTTP/1.1\r\n\r\n");
    firstWaits.get_future().wait();
    // Answered from this thread while the request waits: the reply is made on the I/O thread.
    std::thread([&] {
        std::lock_guard guard(lock);
        waiting[0].Answer([] { return MakeContentReply("later", "text/plain"); });
    }).join();
    EXPECT_EQ(ReadOneReply(fd, pending),
              "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nlater");
    // Nobody answers: 503 after the limit, and the connection serves on; a late answer is dropped.
    Send(fd, "GET /never HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending).rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(waiting.size(), 2u);
        EXPECT_FALSE(waiting[0].Wanted());
        EXPECT_FALSE(waiting[1].Wanted());
        waiting[1].Answer([] { return MakeContentReply("too late", "text/plain"); });
    }
    Send(fd, "GET /now HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadOneReply(fd, pending),
              "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Type: text/plain\r\n\r\nnow");
    ::close(fd);
    listener.Stop();
}

// The client sends its next request and ends its side while the first one waits for its answer: both are
// answered, and the end is seen without waiting for the idle limit (which is far away).
TEST(ListenerAnswerThreads, AClientThatEndsItsSideWhileARequestWaitsGetsItsRepliesAndTheEnd) {
    std::promise<HttpResponder> firstWaits;
    HttpListenerLimits limits;
    limits.answerLimit = limits.deadline = limits.idleLimit = std::chrono::hours(1);
    HttpListener listener(
        HttpListener::DeferringHandler([&](const HttpRequestHead& head, std::string_view,
                                           const HttpResponder& later) -> std::optional<HttpReply> {
            if (head.target != "/later") return MakeContentReply("next", "text/plain");
            firstWaits.set_value(later);
            return std::nullopt;
        }),
        limits);
    const int fd = ServeAndConnect(listener);
    ASSERT_GE(fd, 0);
    Send(fd, "GET /later HTTP/1.1\r\n\r\n");
    const HttpResponder later = firstWaits.get_future().get();
    Send(fd, "GET /next HTTP/1.1\r\n\r\n");
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    later.Answer([] { return MakeContentReply("later", "text/plain"); });
    std::string pending;
    EXPECT_EQ(ReadOneReply(fd, pending),
              "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nlater");
    EXPECT_EQ(ReadOneReply(fd, pending),
              "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: text/plain\r\n\r\nnext");
    EXPECT_TRUE(ClosedByServer(fd));
    ::close(fd);
    listener.Stop();
}

}  // namespace
