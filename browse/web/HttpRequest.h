// The head of one request to the local web server: what the router and the access check read of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct HttpRequestHead {
    // False for a head the server answers with 400: an empty first line, or a request line without a
    // target and a protocol version (fewer than two blanks).
    bool wellFormed = false;
    // The text between the first and second blank of the request line (path and query).
    std::string target;
    // From the line that begins "Content-Length:" (that spelling only); 0 when absent. A number too large
    // for size_t reads as the largest size_t, so that the body cap refuses it.
    std::size_t contentLength = 0;
    // Host and Origin (names in any case); hasOrigin tells an empty Origin from a missing one.
    std::string host;
    std::string origin;
    bool hasOrigin = false;
};

// Parses a head: the bytes up to the blank line (with or without the final CR LF CR LF).
HttpRequestHead ParseRequestHead(std::string_view head);

// Where the head ends in the bytes read so far: the offset just past CR LF CR LF, or npos.
std::size_t FindHeadEnd(std::string_view bytes);
