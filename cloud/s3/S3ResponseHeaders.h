// The response headers a storage request reports to its caller, and the parser of one received header
// line. The update check of the shell parses its own transfers' headers with the same parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cloud/s3/S3Access.h"

namespace cloud::s3 {

// The five texts share this many characters, each counted with a terminator.
inline constexpr size_t kResponseTextAreaCharacters = 645;
// Metadata names and values share this many characters, each counted with a terminator.
inline constexpr size_t kResponseMetaAreaCharacters = 2512;
inline constexpr size_t kMaxResponseMetaPairs = 157;

struct S3ResponseHeaders {
    std::optional<std::string> requestId;   // x-amz-request-id
    std::optional<std::string> requestId2;  // x-amz-id-2
    std::optional<std::string> contentType;
    uint64_t contentLength = 0;  // 0 when absent
    bool contentLengthSeen = false;
    std::optional<std::string> server;
    std::optional<std::string> eTag;
    int64_t lastModified = -1;         // seconds since 1970; -1 when unknown
    std::vector<S3MetaPair> metadata;  // x-amz-meta-<name>, the prefix taken off
    bool final = false;                // set when the body begins; later lines are ignored
    size_t textAreaUsed = 0;
    size_t metaAreaUsed = 0;
    bool metaAreaFull = false;
};

// Back to the state before the first line: no texts, no metadata, nothing final.
void InitResponseHeaders(S3ResponseHeaders& headers);

// Takes one received line ("Name: value\r\n") into the record. Header names compare without regard to
// case, as HTTP has them.
void ParseResponseHeader(const char* line, size_t length, S3ResponseHeaders& headers);

}  // namespace cloud::s3
