// A TCP proxy on 127.0.0.1 that passes every connection through to a local port and lets the answers back,
// all connections together, no faster than a given number of bytes a second, so that a download takes long
// enough for a test to act while it runs. Requests pass unthrottled and are noted (path and byte range) in
// the order they arrive. Header-only; stopped and joined by its destructor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace playpane_test {

// One request that passed the proxy: its path and the first byte of its range (-1 without a range).
struct ProxiedGet {
    std::string path;
    int64_t rangeStart = -1;
};

class ThrottlingProxy {
  public:
    ThrottlingProxy(int targetPort, int64_t bytesPerSecond) : m_target(targetPort), m_rate(bytesPerSecond) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 16) != 0)
            return;
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~ThrottlingProxy() {
        m_stop.store(true);
        if (m_acceptor.joinable()) m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (std::thread& connection : m_connections)
            connection.join();
        if (m_listener >= 0) close(m_listener);
    }
    ThrottlingProxy(const ThrottlingProxy&) = delete;
    ThrottlingProxy& operator=(const ThrottlingProxy&) = delete;

    // 0 when the proxy could not listen.
    int Port() const { return m_port; }
    int64_t BytesToClients() const { return m_toClients.load(); }
    std::vector<ProxiedGet> Requests() const {
        std::lock_guard lock(m_requestsMutex);
        return m_requests;
    }

  private:
    static constexpr int kPollMs = 20;
    static constexpr size_t kSlice = 8192;

    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void AcceptLoop() {
        while (!m_stop.load()) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (poll(&waiting, 1, kPollMs) <= 0) continue;
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = Loopback(m_target);
            if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
                close(client);
                if (server >= 0) close(server);
                continue;
            }
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, client, server] { Relay(client, server); });
        }
    }

    // Notes every request whose head has arrived whole in `pending` (what the client sent so far).
    void NoteRequests(std::string& pending) {
        for (size_t end = pending.find("\r\n\r\n"); end != std::string::npos;
             end = pending.find("\r\n\r\n")) {
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            ProxiedGet request;
            const size_t pathStart = head.find(' ');
            const size_t pathEnd = head.find(' ', pathStart + 1);
            if (pathStart == std::string::npos || pathEnd == std::string::npos) continue;
            request.path = head.substr(pathStart + 1, pathEnd - pathStart - 1);
            const std::string range = "\r\nRange: bytes=";
            if (const size_t at = head.find(range); at != std::string::npos)
                request.rangeStart = std::stoll(head.substr(at + range.size()));
            std::lock_guard lock(m_requestsMutex);
            m_requests.push_back(std::move(request));
        }
    }

    // Both directions of one connection until either side closes or the proxy stops.
    void Relay(int client, int server) {
        std::vector<char> buffer(kSlice);
        std::string pending;  // the requests' heads (GETs carry no body)
        while (!m_stop.load()) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(ends, 2, kPollMs) <= 0) continue;
            if (ends[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(client, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                pending.append(buffer.data(), size_t(n));
                NoteRequests(pending);
                if (!SendAll(server, buffer.data(), size_t(n))) break;
            }
            if (ends[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(server, buffer.data(), buffer.size(), 0);
                if (n <= 0 || !SendAll(client, buffer.data(), size_t(n))) break;
                // Hold the connection back until the rate allows what all connections sent.
                const int64_t sent = m_toClients.fetch_add(n) + n;
                const auto due = m_started + std::chrono::microseconds(sent * 1'000'000 / m_rate);
                while (!m_stop.load() && std::chrono::steady_clock::now() < due)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        close(client);
        close(server);
    }

    static bool SendAll(int socket, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = send(socket, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    int m_target;
    int64_t m_rate;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_toClients{0};
    mutable std::mutex m_requestsMutex;
    std::vector<ProxiedGet> m_requests;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

}  // namespace playpane_test
