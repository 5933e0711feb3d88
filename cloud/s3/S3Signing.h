// The x-amz headers, their canonical form, the canonical resource and the signature (version 2: HMAC-SHA1
// of the string to sign with the secret key, base64, in the Authorization header).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

inline constexpr size_t kMaxAmzHeaderCharacters = 2768;
inline constexpr size_t kMaxHeaderLineCharacters = 127;

// Header text that cannot end its line early: no NUL, and a CR or LF only as a fold ("\r\n" and a blank or
// tab). A bare line break in a value taken from a file's tags would otherwise add a header of its own.
bool IsSafeHeaderValue(std::string_view value);
// No line break, NUL, colon, blank or tab.
bool IsSafeHeaderName(std::string_view name);

// The x-amz lines in composition order: metadata, canned ACL, date, security token, storage class.
// Fails with MetaDataHeadersTooLong when they exceed kMaxAmzHeaderCharacters together, with BadMetaData
// when a metadata name or value or a security token is not safe header text.
S3Status ComposeAmzHeaders(const S3RequestSpec& spec, int64_t nowSeconds, std::vector<std::string>& lines);

// Sorted by name (stable), "name:value\n" each, equal names joined with ",", folded lines unfolded.
std::string CanonicalizeAmzHeaders(const std::vector<std::string>& lines);

// "/bucket/key?subresource"; a path-style request for the bucket itself (no key) is "/bucket?subresource",
// as its URI reads.
std::string CanonicalizeResource(std::string_view bucketName, std::string_view encodedKey,
                                 std::string_view subresource, S3UriStyle uriStyle);

const char* HttpVerb(S3RequestKind kind);

std::string StringToSign(S3RequestKind kind, std::string_view md5, std::string_view contentType,
                         std::string_view canonicalAmzHeaders, std::string_view canonicalResource);

// base64 of HMAC-SHA1(secret, string to sign): 28 characters.
std::string Signature(std::string_view secretAccessKey, std::string_view stringToSign);

}  // namespace cloud::s3
