/*
 * Plays the server side of HTTP exchanges over raw sockets, so that tests can script what a client
 * receives and inspect what it sent. The constructor binds the socket and starts a thread that
 * loops in Serve, handing one accepted connection at a time to Answer, so a paused reply also
 * holds up the next connection. Answer reads the head, then the body, records the request, takes
 * the reply at the front of the queue and writes it in up to two parts. The queue, the recorded
 * requests and the stop flag are shared between that thread and the test, and are touched only
 * under lock_.
 */
#include "cloud/tests/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace cloud::s3::testing {
namespace {

// A status without a case, such as 503, still gets a non-empty phrase, so the status line keeps
// its three parts.
const char* ReasonOf(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

void SendAll(int connection, const char* bytes, size_t count) {
    while (count > 0) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t sent = send(connection, bytes, count, MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
}

void SendAll(int connection, const std::string& text) {
    SendAll(connection, text.data(), text.size());
}

// A TLS handshake record: a client that speaks HTTPS to this plain server.
bool StartsTls(const std::string& buffer) {
    return !buffer.empty() && buffer[0] == '\x16';
}

// Reads until `end` is in `buffer` or the peer stops; false when it never came or the client speaks TLS.
bool ReadUntil(int connection, std::string& buffer, const std::string& end) {
    char chunk[4096];
    // The whole buffer is searched again after each read, so an `end` split across two reads is
    // still found. Bytes past `end` may be in the buffer too; Answer takes them as the start of
    // the body.
    while (buffer.find(end) == std::string::npos) {
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(got));
        // Checked after each read because a TLS client waits for a handshake answer and would
        // leave the next recv blocked.
        if (StartsTls(buffer)) return false;
    }
    return true;
}

FakeRequest ParseHead(const std::string& head) {
    FakeRequest request;
    size_t at = head.find("\r\n");
    const std::string first = head.substr(0, at);
    const size_t space1 = first.find(' ');
    const size_t space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
    // "/a".
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    // `at` stands on the line break before the next line. Since the head ends with a blank line,
    // the last round yields an empty line, which is skipped, and then at + 2 equals the size and
    // the loop ends.
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t next = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, next - at - 2);
        if (!line.empty()) request.headers.push_back(line);
        at = next;
    }
    return request;
}

}  // namespace

std::string FakeRequest::Header(const std::string& name) const {
    for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        // The colon must come right after the name, so asking for "Content" does not match
        // "Content-Length: 5". Case is ignored, as HTTP header names require.
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            const size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

FakeHttpServer::FakeHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in `address` is still 0, which lets the system choose a free one; getsockname then
    // writes the chosen port back into `address`.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(listener_);
        throw std::runtime_error("bind");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket is listening and the port is known; a constructor that throws
    // earlier leaves no thread to join.
    thread_ = std::thread([this] { Serve(); });
}

FakeHttpServer::~FakeHttpServer() {
    {
        // The lock is released before the join, because Serve needs it to see the flag; holding it
        // would make both threads wait forever. The socket is closed only after the join, as the
        // thread polls it until then.
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    thread_.join();
    close(listener_);
}

std::string FakeHttpServer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeHttpServer::Queue(FakeReply reply) {
    const std::lock_guard guard(lock_);
    replies_.push_back(std::move(reply));
}

std::vector<FakeRequest> FakeHttpServer::Requests() const {
    // The copy is made under the lock, since the server thread may be appending a request.
    const std::lock_guard guard(lock_);
    return requests_;
}

void FakeHttpServer::Serve() {
    for (;;) {
        {
            const std::lock_guard guard(lock_);
            if (stopping_) return;
        }
        pollfd waiting{listener_, POLLIN, 0};
        // The 20 ms limit makes the loop return to the stop flag even when no client connects.
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        Answer(connection);
        close(connection);
    }
}

void FakeHttpServer::Answer(int connection) {
    std::string buffer;
    if (!ReadUntil(connection, buffer, "\r\n\r\n")) {
        // Recorded, and closed at once, so that the client fails its handshake without waiting.
        const std::lock_guard guard(lock_);
        if (StartsTls(buffer)) requests_.push_back(FakeRequest{"TLS", {}, {}, {}});
        return;
    }
    const size_t headEnd = buffer.find("\r\n\r\n") + 4;
    FakeRequest request = ParseHead(buffer.substr(0, headEnd));
    // A client that sent this header may hold its body back until it gets the interim reply, so
    // this must come before the body is read.
    if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0)
        SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
    const std::string lengthText = request.Header("Content-Length");
    const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    std::string body = buffer.substr(headEnd);
    char chunk[4096];
    // A client that sends less than it announced is answered after a short wait with what arrived.
    while (body.size() < length) {
        // The 500 ms apply to each wait, not to the whole body, so a slow client that keeps
        // sending is still read to the end.
        pollfd readable{connection, POLLIN, 0};
        if (poll(&readable, 1, 500) <= 0) break;
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        body.append(chunk, static_cast<size_t>(got));
    }
    request.body = body;

    FakeReply reply;
    {
        // Recording comes before the first byte of the final reply, so a client that has its reply
        // can already find its request in Requests(). Dropped requests are recorded as well.
        const std::lock_guard guard(lock_);
        requests_.push_back(request);
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
        }
    }
    if (reply.dropWithoutReply) return;
    if (reply.pauseAfter == 0) std::this_thread::sleep_for(reply.pause);
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
    for (const std::string& line : reply.headers)
        head += line + "\r\n";
    // The length is that of the whole body even when sendOnly cuts it or the method is HEAD, so a
    // cut reply looks to the client like a lost connection.
    if (reply.announceLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    SendAll(connection, head);
    const bool isHead = request.method == "HEAD";
    const size_t toSend = isHead ? 0 : std::min(reply.sendOnly, reply.body.size());
    // With a body of 100 bytes, sendOnly 60 and pauseAfter 20, 20 bytes go first and 40 after the
    // pause. With the defaults the first part is the whole body and there is no pause.
    const size_t firstPart = std::min(toSend, reply.pauseAfter);
    SendAll(connection, reply.body.data(), firstPart);
    if (firstPart < toSend) {
        std::this_thread::sleep_for(reply.pause);
        SendAll(connection, reply.body.data() + firstPart, toSend - firstPart);
    }
}

}  // namespace cloud::s3::testing
