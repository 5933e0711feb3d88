// Replies of the local web server: status, headers in order and content, and their bytes on the wire.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string content;
    // Bytes kept elsewhere (a kept thumbnail, a page) that the reply sends instead of `content`, uncopied.
    std::shared_ptr<const std::string> sharedContent;

    std::string_view Content() const { return sharedContent ? std::string_view(*sharedContent) : content; }
};

// The stock reply of a status: its stock body, "Content-Length" then "Content-Type: text/html".
HttpReply MakeStockReply(int status);
// A 200 reply with the bytes and the type ("text/html", "image/jpeg").
HttpReply MakeContentReply(std::string content, std::string_view type);
// The same for bytes that are kept elsewhere; `content` must not be null.
HttpReply MakeSharedContentReply(std::shared_ptr<const std::string> content, std::string_view type);
// 405 with the Allow header naming the methods served.
HttpReply MakeMethodNotAllowedReply(std::string_view allowed);
// Status line (of the version given, "HTTP/1.0" or "HTTP/1.1"), headers and the blank line.
std::string SerializeReplyHead(const HttpReply& reply, std::string_view version = "HTTP/1.0");
// The head and the content.
std::string SerializeReply(const HttpReply& reply, std::string_view version = "HTTP/1.0");
