#include "browse/web/HttpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Connection;
class Loop;

}  // namespace

struct HttpResponder::State {
    std::weak_ptr<Connection> connection;
    std::atomic<bool> settled{false};

    // True for the one caller that settles the request (an answer, the time limit or the connection's end).
    bool Settle() { return !settled.exchange(true); }
};

namespace {

// Work handed to an I/O thread from other threads, and the eventfd that wakes it for that work. Shared with
// the connections, so an answer given after the thread ended is dropped rather than lost in freed memory.
class Mailbox {
  public:
    Mailbox() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Mailbox() {
        if (wake >= 0) {
            ::close(wake);
        }
    }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    int Descriptor() const { return wake; }

    void Post(std::function<void()> work) {
        {
            std::lock_guard guard(lock);
            if (closed) {
                return;
            }
            queue.push_back(std::move(work));
        }
        Wake();
    }
    void Wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }
    // On the I/O thread: the work posted so far.
    std::vector<std::function<void()>> Take() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
        std::lock_guard guard(lock);
        return std::exchange(queue, {});
    }
    // Work posted from now on is dropped.
    void Close() {
        std::vector<std::function<void()>> dropped;
        std::lock_guard guard(lock);
        closed = true;
        dropped.swap(queue);
    }

  private:
    const int wake;
    std::mutex lock;
    std::vector<std::function<void()>> queue;
    bool closed = false;
};

// One I/O thread's events: its own epoll set, holding the listening socket as an exclusive waiter (a new
// connection wakes one thread, not all), the connections it accepted (which stay on it, so their state needs
// no lock), the eventfd of its mailbox, and the connections' expiries.
class Loop {
  public:
    Loop(int listening, const HttpListener::DeferringHandler& handler, const HttpListenerLimits& limits);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    bool Ready() const { return poll >= 0 && mailbox->Descriptor() >= 0; }
    // Runs until Quit; whatever escapes a step is dropped and the loop goes on, so no request can end it.
    void Run();
    // Any thread.
    void Quit();
    // After Run returned: every connection ends.
    void CloseAll();

    const HttpListener::DeferringHandler& handler;
    const HttpListenerLimits& limits;
    const std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();

    // For the connections, on the I/O thread. A timer entry is the connection's one pending wake-up.
    using Timers = std::multimap<Clock::time_point, Connection*>;
    Timers::iterator AddTimer(Clock::time_point at, Connection* connection) {
        return timers.emplace(at, connection);
    }
    void RemoveTimer(Timers::iterator entry) { timers.erase(entry); }
    // The connection has ended: it leaves the loop once the events at hand are handled.
    void Forget(Connection* connection);

  private:
    static constexpr std::uint64_t kListening = 0;
    static constexpr std::uint64_t kMailbox = 1;

    void Step();
    void Accept();
    int Timeout() const;
    void Expire();

    const int listening;
    const int poll;
    std::atomic<bool> quitting{false};
    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections;
    std::vector<std::shared_ptr<Connection>> ended;  // kept alive until the step ends
    Timers timers;
};

// Requests one after another on one socket: head, body, reply, then the next request or the end. Owned by
// its loop (and briefly by whoever answers it); every member but AnswerLater runs on the loop's thread. One
// expiry bounds each stage: the idle wait for a request, the request itself, and a handler's later answer.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Loop& loop, int socket) : loop(loop), mailbox(loop.mailbox), socket(socket) {}
    ~Connection() {
        if (socket >= 0) {
            ::close(socket);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int Socket() const { return socket; }

    void Begin() {
        // The first request's deadline runs from the accept.
        Arm(loop.limits.deadline, Expiry::Close);
        Progress();
    }

    // The socket's readiness (edge-triggered: each arrival of data or room is told once).
    void OnEvents(std::uint32_t events) {
        if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            hungUp = true;  // reads find the end or the error from now on
        }
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            readable = true;
        }
        if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) {
            writable = true;
        }
        Progress();
    }

    // From any thread, once per request (the responder settled it): the reply is made on the I/O thread.
    void AnswerLater(std::function<HttpReply()> make) {
        mailbox->Post([self = shared_from_this(), make = std::move(make)] {
            if (self->stage != Stage::Ended) {
                self->Reply(Make(make));
                self->Progress();
            }
        });
    }

    // The timer entry came due.
    void OnTimer() {
        timerWaiting = false;
        if (stage == Stage::Ended) {
            return;
        }
        if (Clock::now() < expiry) {
            return Wait(expiry);
        }
        if (expiryKind == Expiry::Close) {
            Finish();
        } else if (pending && pending->Settle()) {
            Reply(MakeStockReply(503));
            Progress();
        }
    }

    void Finish() {
        if (stage == Stage::Ended) {
            return;
        }
        stage = Stage::Ended;
        if (pending) {
            pending->Settle();  // an answer still to come is dropped
        }
        if (timerWaiting) {
            loop.RemoveTimer(timer);
            timerWaiting = false;
        }
        ::close(socket);  // leaves the epoll set with it
        socket = -1;
        loop.Forget(this);
    }

  private:
    enum class Stage { Head, Body, Handling, Writing, Ended };
    enum class Expiry { Close, Unavailable };

    // Sets the stage's expiry. The timer entry is moved only when the expiry comes before it; a later one is
    // taken up when the entry comes due, so a quick request costs no timer operation.
    void Arm(std::chrono::milliseconds limit, Expiry what) {
        expiry = Clock::now() + limit;
        expiryKind = what;
        if (!timerWaiting || expiry < timer->first) {
            Wait(expiry);
        }
    }

    void Wait(Clock::time_point until) {
        if (timerWaiting) {
            loop.RemoveTimer(timer);
        }
        timer = loop.AddTimer(until, this);
        timerWaiting = true;
    }

    void NextRequest() {
        head = HttpRequestHead{};
        body.clear();
        pending.reset();
        stage = Stage::Head;
        if (!bytes.empty()) {
            Arm(loop.limits.deadline, Expiry::Close);  // already under way (pipelined)
        } else {
            waitingIdle = true;
            Arm(loop.limits.idleLimit, Expiry::Close);
        }
    }

    // Moves the connection on until it waits: for bytes, for room to write, for a later answer, or for
    // nothing (it ended). Every stage returns here, so a run of pipelined requests is a loop, not a
    // recursion.
    void Progress() {
        for (;;) {
            switch (stage) {
                case Stage::Head:
                case Stage::Body:
                    if (!ReadStep()) {
                        return;
                    }
                    break;
                case Stage::Writing:
                    if (!WriteStep()) {
                        return;
                    }
                    break;
                case Stage::Handling:
                case Stage::Ended:
                    return;
            }
        }
    }

    // Handles a complete head or body, or reads once; false when it must wait for an event.
    bool ReadStep() {
        if (stage == Stage::Head && HeadComplete()) {
            return true;
        }
        if (stage == Stage::Body && bytes.size() >= head.contentLength) {
            body = bytes.substr(0, head.contentLength);
            bytes.erase(0, head.contentLength);
            Dispatch();
            return true;
        }
        if (!readable) {
            return false;  // the next arrival is told by an event
        }
        const ssize_t n = ::recv(socket, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            // A short read took all there was: what comes next is told by an event, no read has to find out.
            readable = hungUp || static_cast<std::size_t>(n) == chunk.size();
            if (waitingIdle) {
                waitingIdle = false;
                Arm(loop.limits.deadline, Expiry::Close);
            }
            bytes.append(chunk.data(), static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            readable = false;
            return false;
        }
        if (n == 0 && stage == Stage::Body) {
            // A short body: handled with what arrived, and nothing more comes on this connection.
            body = std::move(bytes);
            bytes.clear();
            keepAlive = false;
            Dispatch();
            return true;
        }
        Finish();  // closed or failed before the request ended: no reply
        return false;
    }

    // Whether the head was taken from the bytes (and the stage moved on).
    bool HeadComplete() {
        // The head with its blank line must end within the cap.
        const std::size_t headEnd = FindHeadEnd(std::string_view(bytes).substr(0, loop.limits.maxHead));
        if (headEnd == std::string::npos) {
            if (bytes.size() >= loop.limits.maxHead) {
                Refuse(400);
                return true;
            }
            return false;
        }
        head = ParseRequestHead(std::string_view(bytes).substr(0, headEnd));
        bytes.erase(0, headEnd);
        if (!head.wellFormed || head.contentLength > loop.limits.maxBody) {
            Refuse(400);
            return true;
        }
        keepAlive = KeepsConnection(head) && ++served < loop.limits.maxRequestsPerConnection;
        stage = Stage::Body;
        return true;
    }

    void Dispatch() {
        stage = Stage::Handling;
        if (!IsServedMethod(head.method)) {
            return Reply(MakeMethodNotAllowedReply(kServedMethods));
        }
        pending = std::make_shared<HttpResponder::State>();
        pending->connection = weak_from_this();
        std::optional<HttpReply> reply;
        try {
            reply = loop.handler(head, body, HttpResponder(pending));
        } catch (...) {
            reply = MakeStockReply(500);  // a failing route must not end the I/O thread
        }
        if (!reply) {
            return Arm(loop.limits.answerLimit, Expiry::Unavailable);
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
        written = 0;
        stage = Stage::Writing;
        Arm(loop.limits.deadline, Expiry::Close);
    }

    // Writes the head and the content with one call while the socket takes them; false when it must wait
    // for room (an event) or the connection ended.
    bool WriteStep() {
        const std::string_view content = current.Content();
        if (written < wireHead.size() + content.size()) {
            if (!writable) {
                return false;
            }
            std::array<iovec, 2> parts{};
            std::size_t count = 0;
            if (written < wireHead.size()) {
                parts[count++] = {const_cast<char*>(wireHead.data()) + written, wireHead.size() - written};
            }
            const std::size_t contentDone = written > wireHead.size() ? written - wireHead.size() : 0;
            if (contentDone < content.size()) {
                parts[count++] = {const_cast<char*>(content.data()) + contentDone,
                                  content.size() - contentDone};
            }
            msghdr message{};
            message.msg_iov = parts.data();
            message.msg_iovlen = count;
            const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
            if (n >= 0) {
                written += static_cast<std::size_t>(n);
                return true;
            }
            if (errno == EINTR) {
                return true;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                writable = false;
                return false;
            }
            Finish();
            return false;
        }
        if (keepAlive) {
            NextRequest();
            return true;
        }
        Finish();
        return false;
    }

    Loop& loop;
    const std::shared_ptr<Mailbox> mailbox;
    int socket;
    Stage stage = Stage::Head;
    bool readable = true;  // a request may have arrived with the connection
    bool writable = true;
    bool hungUp = false;
    Loop::Timers::iterator timer;
    bool timerWaiting = false;
    Clock::time_point expiry;
    Expiry expiryKind = Expiry::Close;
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
    std::size_t written = 0;
};

Loop::Loop(int listening, const HttpListener::DeferringHandler& handler, const HttpListenerLimits& limits)
    : handler(handler), limits(limits), listening(listening), poll(::epoll_create1(EPOLL_CLOEXEC)) {
    if (poll < 0 || mailbox->Descriptor() < 0) {
        return;
    }
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kMailbox;
    epoll_event accept{};
    accept.events = EPOLLIN | EPOLLEXCLUSIVE;
    accept.data.u64 = kListening;
    if (::epoll_ctl(poll, EPOLL_CTL_ADD, mailbox->Descriptor(), &wake) != 0) {
        return;
    }
    if (::epoll_ctl(poll, EPOLL_CTL_ADD, listening, &accept) != 0) {
        accept.events = EPOLLIN;  // a kernel without exclusive waiters: every thread wakes, one accepts
        ::epoll_ctl(poll, EPOLL_CTL_ADD, listening, &accept);
    }
}

Loop::~Loop() {
    CloseAll();
    mailbox->Close();
    if (poll >= 0) {
        ::close(poll);
    }
}

void Loop::Run() {
    while (!quitting.load()) {
        try {
            Step();
        } catch (...) {
        }
        ended.clear();
    }
}

void Loop::Quit() {
    quitting = true;
    mailbox->Wake();
}

void Loop::CloseAll() {
    while (!connections.empty()) {
        const std::shared_ptr<Connection> connection = connections.begin()->second;
        connection->Finish();
    }
    ended.clear();
}

void Loop::Forget(Connection* connection) {
    const auto found = connections.find(connection);
    if (found != connections.end()) {
        ended.push_back(std::move(found->second));
        connections.erase(found);
    }
}

void Loop::Step() {
    std::array<epoll_event, 64> events;
    const int count = ::epoll_wait(poll, events.data(), static_cast<int>(events.size()), Timeout());
    for (int i = 0; i < count; ++i) {
        const std::uint64_t source = events[i].data.u64;
        if (source == kListening) {
            Accept();
        } else if (source == kMailbox) {
            for (std::function<void()>& work : mailbox->Take()) {
                work();
            }
        } else {
            // A connection that ended earlier in this batch is still alive in `ended`, and ignores it.
            static_cast<Connection*>(events[i].data.ptr)->OnEvents(events[i].events);
        }
    }
    Expire();
}

// One connection per wake-up: the listening socket is level-triggered, so one still waiting wakes a thread
// again, and the threads share the connections.
void Loop::Accept() {
    const int socket = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0) {
        return;  // another thread took it, or the client gave up
    }
    auto connection = std::make_shared<Connection>(*this, socket);
    epoll_event ready{};
    ready.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ready.data.ptr = connection.get();
    if (::epoll_ctl(poll, EPOLL_CTL_ADD, socket, &ready) != 0) {
        return;  // closed with the connection
    }
    Connection* const added = connection.get();
    connections.emplace(added, std::move(connection));
    added->Begin();
}

// Milliseconds until the first timer entry, rounded up; -1 without one.
int Loop::Timeout() const {
    if (timers.empty()) {
        return -1;
    }
    const auto left = timers.begin()->first - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void Loop::Expire() {
    const Clock::time_point now = Clock::now();
    while (!timers.empty() && timers.begin()->first <= now) {
        Connection* const due = timers.begin()->second;
        timers.erase(timers.begin());
        const std::shared_ptr<Connection> alive = due->shared_from_this();
        due->OnTimer();
    }
}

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

// The listening socket and one loop per I/O thread; a connection stays on the thread that accepted it, and
// the threads share nothing but the listening socket.
struct HttpListener::Impl {
    Impl(DeferringHandler handler, HttpListenerLimits limits) : handler(std::move(handler)), limits(limits) {}
    ~Impl() { Close(); }

    bool Bind(unsigned short port) {
        // Close-on-exec from the start: processes the program starts (the page engine's among them) must not
        // hold the port. Non-blocking, so an accept after a client gave up (or another thread took the
        // connection) returns at once.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return false;
        }
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            return false;
        }
        listening = fd;
        return true;
    }

    unsigned short BoundPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return 0;
        }
        return ntohs(address.sin_port);
    }

    void Close() {
        for (const std::unique_ptr<Loop>& loop : loops) {
            loop->Quit();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
        for (const std::unique_ptr<Loop>& loop : loops) {
            loop->CloseAll();
        }
        if (listening >= 0) {
            ::close(listening);
            listening = -1;
        }
    }

    DeferringHandler handler;
    HttpListenerLimits limits;
    int listening = -1;
    bool served = false;
    std::vector<std::unique_ptr<Loop>> loops;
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
    if (impl->listening < 0 && !impl->Bind(preferredPort) && (preferredPort == 0 || !impl->Bind(0))) {
        return 0;
    }
    return impl->BoundPort();
}

void HttpListener::Serve() {
    if (impl->served || impl->listening < 0) {
        return;
    }
    impl->served = true;
    for (int i = 0; i < kIoThreads; ++i) {
        auto loop = std::make_unique<Loop>(impl->listening, impl->handler, impl->limits);
        if (loop->Ready()) {
            impl->loops.push_back(std::move(loop));
        }
    }
    for (const std::unique_ptr<Loop>& loop : impl->loops) {
        impl->threads.emplace_back([&loop = *loop] { loop.Run(); });
    }
}

void HttpListener::Stop() {
    impl->Close();
}
