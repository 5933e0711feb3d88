/*
 * Picks the headers worth reporting out of a reply, one received line at a time, into a record
 * that needs a reset between transfers. Texts and metadata are each charged against an area of
 * fixed size, which bounds what a reply can store. A text is cut to fit, while a metadata pair is
 * kept whole or dropped.
 */
#include "cloud/s3/S3ResponseHeaders.h"
#include "cloud/s3/S3Encoding.h"

#include <strings.h>

#include <string_view>

namespace cloud::s3 {
namespace {

constexpr std::string_view kMetaPrefix = "x-amz-meta-";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEndOrBlank(char c) {
    return IsBlank(c) || c == '\r' || c == '\n';
}

// Stores a text in the shared area, cut to the room left (one character of it goes to the terminator).
void KeepText(std::string_view value, std::optional<std::string>& field, S3ResponseHeaders& headers) {
    // ParseResponseHeader turns lines away once the area is used up, so room is at least 1 and
    // room - 1 cannot wrap. With 640 characters used, room is 5: a value of 10 characters keeps 4,
    // and the area stands at 645, full.
    const size_t room = kResponseTextAreaCharacters - headers.textAreaUsed;
    const std::string_view kept = value.substr(0, room - 1);
    field = std::string(kept);
    headers.textAreaUsed += kept.size() + 1;
}

void KeepMetadata(std::string_view name, std::string_view value, S3ResponseHeaders& headers) {
    if (headers.metaAreaFull || headers.metadata.size() >= kMaxResponseMetaPairs) return;
    const size_t needed = name.size() + 1 + value.size() + 1;
    if (needed > kResponseMetaAreaCharacters - headers.metaAreaUsed) {
        // Once one pair does not fit, later ones are refused too, even if they are short enough.
        headers.metaAreaFull = true;
        return;
    }
    headers.metadata.push_back({std::string(name), std::string(value)});
    headers.metaAreaUsed += needed;
}

// Decimal digits up to the first other character; a value too large for 64 bits stops where it would
// overflow.
uint64_t ReadDecimal(std::string_view value) {
    uint64_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, as the product itself could wrap: "18446744073709551616"
        // stops before its last digit and gives 1844674407370955161.
        if (number > (UINT64_MAX - digit) / 10) break;
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace

void InitResponseHeaders(S3ResponseHeaders& headers) {
    headers = S3ResponseHeaders{};
}

void ParseResponseHeader(const char* line, size_t length, S3ResponseHeaders& headers) {
    // A full text area stops Content-Length and metadata lines as well, not just texts.
    if (headers.final || headers.textAreaUsed >= kResponseTextAreaCharacters || length < 3) return;
    std::string_view rest(line, length);
    // A line may end in "\r\n" or in a bare "\n"; neither end is part of the value.
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && IsLineEndOrBlank(rest.back()))
        rest.remove_suffix(1);
    if (rest.empty()) return;

    const size_t colon = rest.find(':');
    // Without a colon the whole line is the name and the value is empty; a status line such as
    // "HTTP/1.1 200 OK" matches none of the names below.
    const std::string_view name = rest.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);

    if (EqualNoCase(name, "x-amz-request-id"))
        KeepText(value, headers.requestId, headers);
    else if (EqualNoCase(name, "x-amz-id-2"))
        KeepText(value, headers.requestId2, headers);
    else if (EqualNoCase(name, "Content-Type"))
        KeepText(value, headers.contentType, headers);
    else if (EqualNoCase(name, "Content-Length")) {
        headers.contentLength = ReadDecimal(value);
        headers.contentLengthSeen = true;
    } else if (EqualNoCase(name, "Server"))
        KeepText(value, headers.server, headers);
    else if (EqualNoCase(name, "ETag"))
        KeepText(value, headers.eTag, headers);
    else if (name.size() >= kMetaPrefix.size() &&
             EqualNoCase(name.substr(0, kMetaPrefix.size()), kMetaPrefix))
        KeepMetadata(name.substr(kMetaPrefix.size()), value, headers);
}

}  // namespace cloud::s3
