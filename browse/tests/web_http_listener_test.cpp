// The listener's sockets stay out of the processes the program starts while it serves (the page engine's
// helpers, the file manager, the mail program): a child holding the listening socket would keep the port
// bound after the program ends, and one holding a connection would keep it open past its reply.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

}  // namespace
