// The head of one request to the local web server: what the router and the access check read of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct HttpRequestHead {
    // False for a head the server answers with 400: an empty first line, or a request line without a
    // target and a protocol version (fewer than two blanks).
    bool wellFormed = false;
    // The request line: the method before the first blank, the target (path and query) between the first
    // and second blank, the protocol version after the second.
    std::string method;
    std::string target;
    std::string version;
    // From the line that begins "Content-Length:" (that spelling only); 0 when absent. A number too large
    // for size_t reads as the largest size_t, so that the body cap refuses it.
    std::size_t contentLength = 0;
    // Host and Origin (names in any case); hasOrigin tells an empty Origin from a missing one.
    std::string host;
    std::string origin;
    bool hasOrigin = false;
    // The Connection header's value, and whether the head frames its body in a way the server does not read
    // (Transfer-Encoding, or a content length spelled other than "Content-Length:"), so the connection
    // cannot be trusted to carry another request after it.
    std::string connection;
    bool unreadFraming = false;
};

// Parses a head: the bytes up to the blank line (with or without the final CR LF CR LF).
HttpRequestHead ParseRequestHead(std::string_view head);

// The methods served: GET, HEAD and POST (HEAD answers as GET without the content).
bool IsServedMethod(std::string_view method);
inline constexpr std::string_view kServedMethods = "GET, HEAD, POST";

// Whether the connection may carry another request after this one's reply: an HTTP/1.1 request unless it
// says "Connection: close", an HTTP/1.0 one only when it says "Connection: keep-alive"; never after a body
// whose framing the server does not read.
bool KeepsConnection(const HttpRequestHead& head);

// Where the head ends in the bytes read so far: the offset just past CR LF CR LF, or npos.
std::size_t FindHeadEnd(std::string_view bytes);
