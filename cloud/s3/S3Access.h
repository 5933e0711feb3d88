// What a caller names for one storage request: the bucket with its endpoint and credentials, and the
// options of a PUT or a GET.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cloud::s3 {

enum class S3Region : int { Standard = 0, UsWest1 = 1, EuWest1 = 2, ApSoutheast1 = 3 };
enum class S3Protocol : int { Https = 0, Http = 1 };
enum class S3UriStyle : int { VirtualHost = 0, Path = 1 };
enum class S3RequestKind { Get, Head, Put, Delete };
enum class S3CannedAcl : int { Private = 0, PublicRead = 1, PublicReadWrite = 2, AuthenticatedRead = 3 };

// Secrets (secret key, tokens) stay in this record and in the signature computation; nothing of the layer
// logs or shows them.
struct S3BucketAccess {
    std::string bucketName;  // empty: the request names no bucket
    int regionCode = 0;      // S3Region; any other value means Standard
    S3Protocol protocol = S3Protocol::Https;
    S3UriStyle uriStyle = S3UriStyle::VirtualHost;
    std::string accessKeyId;
    std::string secretAccessKey;
    std::optional<std::string> securityToken1;
    std::optional<std::string> securityToken2;
};

struct S3MetaPair {
    std::string name;
    std::string value;
};

struct S3PutOptions {
    std::optional<std::string> contentType;
    std::optional<std::string> md5;  // base64 text
    std::optional<std::string> cacheControl;
    std::optional<std::string> contentDispositionFilename;
    std::optional<std::string> contentEncoding;
    int64_t expires = -1;  // seconds since 1970; negative: no Expires header
    int cannedAcl = 0;     // S3CannedAcl; other non-zero values mean AuthenticatedRead
    std::vector<S3MetaPair> metadata;
    std::optional<std::string> ifMatchETag;  // a conditional write, for a store that checks it
};

struct S3GetPreconditions {
    int64_t ifModifiedSince = -1;  // negative: none
    int64_t ifUnmodifiedSince = -1;
    std::optional<std::string> ifMatchETag;
    std::optional<std::string> ifNotMatchETag;
};

// One request as the operations hand it to the composition.
struct S3RequestSpec {
    S3RequestKind kind = S3RequestKind::Get;
    S3BucketAccess access;
    std::string key;
    std::string subresource;  // "location", "acl" or empty
    std::optional<S3GetPreconditions> preconditions;
    uint64_t startByte = 0;
    uint64_t byteCount = 0;
    std::optional<S3PutOptions> putOptions;
    uint64_t contentLength = 0;
};

}  // namespace cloud::s3
