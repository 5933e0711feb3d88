/*
 * Finds and parses the head of a request and decides whether its connection may be used again.
 * FindHeadEnd tells when enough bytes have arrived; ParseRequestHead then splits the request line
 * at its first two blanks and hands each following line to ReadHeaderLine, which fills the fields.
 * KeepsConnection works only from those parsed fields, so it needs a head that has been through
 * the parser. The helpers pass views into the caller's bytes, and the text is copied when it is
 * stored in the head's strings.
 */
#include "browse/web/HttpRequest.h"

#include <limits>

namespace {

// ASCII only, as header names and tokens are; no locale lookup per character.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Leading blanks skipped, digits up to the first other character; saturates instead of wrapping.
std::size_t ReadLength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    std::size_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::size_t>(text[i] - '0');
        // Tests before multiplying, because the unsigned product would wrap unnoticed. With a
        // 64-bit size_t, 1844674407370955161 may still take the digit 5, which gives the maximum
        // exactly; the digit 6 returns kMax.
        if (value > (kMax - digit) / 10) {
            return kMax;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The next line of `rest` without its CR LF (or LF); `rest` moves past it.
std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    // Without a line feed, end is npos and substr takes all that is left, so an unfinished last
    // line is still returned.
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

void ReadHeaderLine(std::string_view line, HttpRequestHead& head) {
    constexpr std::string_view kLength = "Content-Length:";
    if (line.substr(0, kLength.size()) == kLength) {
        head.contentLength = ReadLength(line.substr(kLength.size()));
        return;
    }
    const std::size_t colon = line.find(':');
    // A line without a colon is not a header and is passed over; the head stays well formed.
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (EqualsNoCase(name, "Host")) {
        head.host = value;
    } else if (EqualsNoCase(name, "Origin")) {
        head.origin = value;
        head.hasOrigin = true;
    } else if (EqualsNoCase(name, "Connection")) {
        head.connection = value;
    } else if (EqualsNoCase(TrimBlanks(name), "Content-Length") || EqualsNoCase(name, "Transfer-Encoding")) {
        // A line such as "content-length: 5" misses the exact prefix above and ends here.
        // contentLength does not count its body, whose bytes would otherwise be taken for the next
        // request, so the flag makes KeepsConnection refuse.
        head.unreadFraming = true;
    }
}

// Whether a comma-separated header value lists the token (in any case).
bool ListsToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Compares whole items, not substrings: "keep-alive, Upgrade" lists "keep-alive" but not
        // "keep". On the last item comma is npos and substr takes the rest.
        if (EqualsNoCase(TrimBlanks(list.substr(0, comma)), token)) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

}  // namespace

std::size_t FindHeadEnd(std::string_view bytes) {
    const std::size_t at = bytes.find("\r\n\r\n");
    // npos is passed on as it is, since adding 4 would wrap it to 3, which looks like a real
    // offset.
    return at == std::string_view::npos ? at : at + 4;
}

HttpRequestHead ParseRequestHead(std::string_view bytes) {
    HttpRequestHead head;
    std::string_view rest = bytes;
    const std::string_view requestLine = NextLine(rest);
    const std::size_t first = requestLine.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : requestLine.find(' ', first + 1);
    // "GET /" has a single blank and returns here with wellFormed false and the other fields at
    // their defaults.
    if (requestLine.empty() || second == std::string_view::npos) {
        return head;
    }
    head.wellFormed = true;
    head.method = requestLine.substr(0, first);
    // In "GET /a HTTP/1.1" the blanks are at 3 and 6, so the target is the 6 - 3 - 1 = 2
    // characters from 4 on.
    head.target = requestLine.substr(first + 1, second - first - 1);
    head.version = requestLine.substr(second + 1);
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        // Stops at the blank line, so body bytes that follow the head are not read as headers.
        if (line.empty()) {
            break;
        }
        ReadHeaderLine(line, head);
    }
    return head;
}

bool IsServedMethod(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "POST";
}

bool KeepsConnection(const HttpRequestHead& head) {
    if (!head.wellFormed || head.unreadFraming) {
        return false;
    }
    // A missing Connection header is an empty list, in which no token is found: that keeps an
    // HTTP/1.1 connection and ends an HTTP/1.0 one. Any other version ends it too.
    if (head.version == "HTTP/1.1") {
        return !ListsToken(head.connection, "close");
    }
    return head.version == "HTTP/1.0" && ListsToken(head.connection, "keep-alive");
}
