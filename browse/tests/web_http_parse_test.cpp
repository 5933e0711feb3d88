// The request head parser, the reply bytes and the id parsing of the routes.
#include <gtest/gtest.h>

#include <limits>

#include "browse/web/HttpReply.h"
#include "browse/web/HttpRequest.h"
#include "browse/web/WebRoutes.h"

namespace {

// Tables of literal inputs drive the parsing tests, with no socket involved. Request text goes
// through ParseRequestHead, whose result KeepsConnection then judges; stock replies are built
// first and turned into bytes by SerializeReply; route targets go straight to the id functions.
// Each table loop streams its input on failure, so a broken case names itself.
struct HeadCase {
    const char* head;
    bool wellFormed;
    const char* target;
    std::size_t length;
};

TEST(HttpRequestHead, ReadsTargetAndOnlyTheExactContentLengthHeader) {
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    // Lowercase content-length is ignored and leaves the length 0. Digits are read up to the first
    // other character, so 7abc gives 7, and a number too large for size_t becomes its maximum. The
    // target ends at the second space: without one the head is malformed, while two adjacent
    // spaces give an empty target that still counts as well formed.
    const HeadCase cases[] = {
        {"POST /a/postaddress HTTP/1.0\r\nContent-Length: 12\r\nContent-Type: text/plain\r\n\r\n", true,
         "/a/postaddress", 12},
        {"POST /x HTTP/1.0\r\ncontent-length: 12\r\n\r\n", true, "/x", 0},
        {"GET /x HTTP/1.0\r\nContent-Length:   7abc\r\n\r\n", true, "/x", 7},
        {"GET /x HTTP/1.0\r\nContent-Length: 99999999999999999999999999\r\n\r\n", true, "/x", kHuge},
        {"GET /x?a b\r\n\r\n", true, "/x?a", 0},
        {"GET /openmap\r\n\r\n", false, "", 0},
        {"\r\n\r\n", false, "", 0},
        {"GET  HTTP/1.0\r\n\r\n", true, "", 0},
    };
    for (const HeadCase& c : cases) {
        const HttpRequestHead head = ParseRequestHead(c.head);
        EXPECT_EQ(head.wellFormed, c.wellFormed) << c.head;
        EXPECT_EQ(head.target, c.target) << c.head;
        EXPECT_EQ(head.contentLength, c.length) << c.head;
    }
}

TEST(HttpRequestHead, ReadsHostAndOriginInAnyCase) {
    // Header names match in any case, and spaces on both sides of the value are trimmed.
    const HttpRequestHead head =
        ParseRequestHead("GET / HTTP/1.1\r\nhOsT:  127.0.0.1:7510 \r\nORIGIN: http://evil.example\r\n\r\n");
    EXPECT_EQ(head.host, "127.0.0.1:7510");
    EXPECT_TRUE(head.hasOrigin);
    EXPECT_EQ(head.origin, "http://evil.example");
    EXPECT_FALSE(ParseRequestHead("GET / HTTP/1.1\r\n\r\n").hasOrigin);
}

struct PersistenceCase {
    const char* head;
    bool keeps;
};

TEST(HttpRequestHead, KeepsTheConnectionAsTheVersionAndConnectionHeaderSay) {
    // HTTP/1.1 stays open unless Connection lists close, in any case and among other tokens;
    // HTTP/1.0 closes unless asked to keep alive, and 0.9 closes even then. A lowercase
    // content-length is read as length 0, so its three body bytes would otherwise be taken for the
    // start of the next request.
    const PersistenceCase cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nconnection: Upgrade, CLOSE\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
        {"GET / HTTP/0.9\r\nConnection: keep-alive\r\n\r\n", false},
        // A body framed in a way the server does not read leaves the connection unusable after it.
        {"POST / HTTP/1.1\r\ncontent-length: 3\r\n\r\n", false},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", false},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\n", true},
    };
    for (const PersistenceCase& c : cases)
        EXPECT_EQ(KeepsConnection(ParseRequestHead(c.head)), c.keeps) << c.head;
    const HttpRequestHead head = ParseRequestHead("PUT /a?b HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.method, "PUT");
    EXPECT_EQ(head.version, "HTTP/1.1");
    // The parser accepts PUT like any other word; refusing it is left to IsServedMethod.
    EXPECT_FALSE(IsServedMethod(head.method));
    for (const char* method : {"GET", "HEAD", "POST"})
        EXPECT_TRUE(IsServedMethod(method)) << method;
}

TEST(HttpReplyBytes, StockRepliesAreTheFixedTexts) {
    // Without a version argument the status line says HTTP/1.0. Content-Length follows the body:
    // 63 bytes of markup, 4 for the code and its space, and the reason twice, so Not Found gives
    // 63 + 4 + 18 = 85. Changing the markup changes each of these lengths.
    EXPECT_EQ(SerializeReply(MakeStockReply(404)),
              "HTTP/1.0 404 Not Found\r\nContent-Length: 85\r\nContent-Type: text/html\r\n\r\n"
              "<html><head><title>Not Found</title></head><body><h1>404 Not Found</h1></body></html>");
    EXPECT_EQ(SerializeReply(MakeStockReply(400)),
              "HTTP/1.0 400 Bad Request\r\nContent-Length: 89\r\nContent-Type: text/html\r\n\r\n"
              "<html><head><title>Bad Request</title></head><body><h1>400 Bad Request</h1></body></html>");
    EXPECT_EQ(SerializeReply(MakeStockReply(200)),
              "HTTP/1.0 200 OK\r\nContent-Length: 0\r\nContent-Type: text/html\r\n\r\n");
    EXPECT_NE(MakeStockReply(204).content.find("<h1>204 Content</h1>"), std::string::npos);
    // 12 is the length of the html and head tags before the title.
    EXPECT_EQ(MakeStockReply(204).content.find("<title>No Content</title>"), 12u);
    // A status without a stock text turns into a 500, in the status field as well as in the bytes.
    const HttpReply unknown = MakeStockReply(418);
    EXPECT_EQ(unknown.status, 500);
    EXPECT_EQ(SerializeReply(unknown).rfind("HTTP/1.0 500 Internal Server Error\r\n", 0), 0u);
    EXPECT_EQ(
        SerializeReply(MakeMethodNotAllowedReply("GET, HEAD, POST"), "HTTP/1.1"),
        "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 103\r\nContent-Type: text/html\r\n"
        "Allow: GET, HEAD, POST\r\n\r\n<html><head><title>Method Not Allowed</title></head><body><h1>405 "
        "Method Not Allowed</h1></body></html>");
}

struct IdCase {
    const char* target;
    std::int64_t id;  // 0: none
};

TEST(RouteIds, MarkerClickReadsAfterTheLastQuestionMarkIn64Bits) {
    // Spaces before the digits and text after them are tolerated, so " 15x" gives 15. 5000000001
    // needs more than 32 bits, and the last case is one above the largest signed 64-bit value,
    // which gives no id.
    const IdCase cases[] = {
        {"/clickmarker?7", 7},
        {"/clickmarker?1?42", 42},
        {"/clickmarker? 15x", 15},
        {"/clickmarker?0", 0},
        {"/clickmarker?-3", 0},
        {"/clickmarker?abc", 0},
        {"/clickmarker", 0},
        {"/clickmarker?5000000001", 5000000001},
        {"/clickmarker?9223372036854775808", 0},
    };
    for (const IdCase& c : cases) {
        const auto id = ClickedPlaceId(c.target);
        EXPECT_EQ(id.value_or(0), c.id) << c.target;
    }
}

TEST(RouteIds, ThumbIdComesFromThePathItself) {
    // Stricter than the marker route: once the query is cut off, only digits may follow /thumb, so
    // 12abc gives no id. 4294967297 is 2^32 + 1 and would come out as 1 if it were cut to 32 bits.
    const IdCase cases[] = {
        {"/thumb12", 12},
        {"/thumb12?v=3", 12},
        {"/thumb4294967297", 4294967297},
        {"/thumbs12", 0},
        {"/x/thumb12", 0},
        {"/thumb", 0},
        {"/thumb0", 0},
        {"/thumb12abc", 0},
        {"/thumb-5", 0},
        {"/thumb99999999999999999999", 0},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(ThumbPlaceId(c.target).value_or(0), c.id) << c.target;
    }
}

}  // namespace
