/*
 * Builds replies for the local web server and turns them into bytes. A stock reply is an ordinary
 * content reply whose status is replaced afterwards, and the 405 reply is a stock reply with one
 * more header. Content-Length is fixed when the reply is made, and the serializers write the
 * headers as they stand, so code that changes the content later must change that header too.
 * Status numbers pass through the same table when a stock reply is made and again when the head is
 * written.
 */
#include "browse/web/HttpReply.h"

#include <array>

namespace {

struct Status {
    int code;
    std::string_view reason;
};

constexpr std::array<Status, 17> kStatuses{{{200, "OK"},
                                            {201, "Created"},
                                            {202, "Accepted"},
                                            {204, "No Content"},
                                            {300, "Multiple Choices"},
                                            {301, "Moved Permanently"},
                                            {302, "Moved Temporarily"},
                                            {304, "Not Modified"},
                                            {400, "Bad Request"},
                                            {401, "Unauthorized"},
                                            {403, "Forbidden"},
                                            {404, "Not Found"},
                                            {405, "Method Not Allowed"},
                                            {500, "Internal Server Error"},
                                            {501, "Not Implemented"},
                                            {502, "Bad Gateway"},
                                            {503, "Service Unavailable"}}};

// Unknown statuses are served as 500.
Status Known(int code) {
    for (const Status& status : kStatuses) {
        if (status.code == code) {
            return status;
        }
    }
    return {500, "Internal Server Error"};
}

// The status must come from Known, so that the number and the reason belong together. For 404 the
// title reads "Not Found" and the heading "404 Not Found".
std::string StockBody(const Status& status) {
    // 200 has no stock page: the body is empty and the reply carries "Content-Length: 0".
    if (status.code == 200) {
        return {};
    }
    // The heading of 204 has always read "204 Content"; peers may compare it.
    const std::string_view heading = status.code == 204 ? "Content" : status.reason;
    std::string body = "<html><head><title>";
    body += status.reason;
    body += "</title></head><body><h1>";
    body += std::to_string(status.code);
    body += ' ';
    body += heading;
    body += "</h1></body></html>";
    return body;
}

}  // namespace

HttpReply MakeStockReply(int status) {
    const Status known = Known(status);
    HttpReply reply = MakeContentReply(StockBody(known), "text/html");
    // Takes the code that was found, not the argument, so that status and body agree: 418 is not
    // in the table and gives 500 in both.
    reply.status = known.code;
    return reply;
}

namespace {

HttpReply ContentReplyHead(std::size_t length, std::string_view type) {
    HttpReply reply;
    reply.headers.reserve(3);  // room for the connection's header
    reply.headers.emplace_back("Content-Length", std::to_string(length));
    reply.headers.emplace_back("Content-Type", std::string(type));
    return reply;
}

}  // namespace

HttpReply MakeContentReply(std::string content, std::string_view type) {
    HttpReply reply = ContentReplyHead(content.size(), type);
    reply.content = std::move(content);
    return reply;
}

HttpReply MakeSharedContentReply(std::shared_ptr<const std::string> content, std::string_view type) {
    // The length is read through the pointer before the pointer is moved into the reply.
    HttpReply reply = ContentReplyHead(content->size(), type);
    reply.sharedContent = std::move(content);
    return reply;
}

HttpReply MakeMethodNotAllowedReply(std::string_view allowed) {
    HttpReply reply = MakeStockReply(405);
    reply.headers.emplace_back("Allow", std::string(allowed));
    return reply;
}

std::string SerializeReplyHead(const HttpReply& reply, std::string_view version) {
    const Status known = Known(reply.status);
    // 5 is a blank, three digits and a blank; 4 is the CR LF of the status line and the one that
    // ends the head. "HTTP/1.0" with 200 and no headers takes 8 + 5 + 2 + 4 = 19 bytes.
    std::size_t size = version.size() + 5 + known.reason.size() + 4;
    for (const auto& [name, value] : reply.headers) {
        // 4 more for the colon, the blank and CR LF.
        size += name.size() + value.size() + 4;
    }
    std::string bytes;
    bytes.reserve(size);  // one allocation
    bytes.append(version).append(1, ' ').append(std::to_string(known.code)).append(1, ' ');
    bytes.append(known.reason).append("\r\n");
    for (const auto& [name, value] : reply.headers) {
        bytes.append(name).append(": ").append(value).append("\r\n");
    }
    bytes.append("\r\n");
    return bytes;
}

std::string SerializeReply(const HttpReply& reply, std::string_view version) {
    // Copies the content, shared bytes included, behind the head.
    return SerializeReplyHead(reply, version) + std::string(reply.Content());
}
