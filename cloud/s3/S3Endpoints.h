// The regional endpoints and the request URI.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cloud/s3/S3Access.h"

namespace cloud::s3 {

inline constexpr size_t kMaxUriCharacters = 3378;

// Host of a region code; any code outside 0..3 is the standard endpoint.
std::string EndpointHost(int regionCode);

// Replaces the four hosts (standard, us-west-1, eu-west-1, ap-southeast-1), e.g. for a local S3-compatible
// store. Call before any request is issued.
void SetEndpointHosts(const std::array<std::string, 4>& hosts);
void ResetEndpointHosts();

// "http(s)://" in the access's configured protocol, the host with the bucket in the access's URI style,
// "/" and the encoded key, "?" and the subresource. Empty when longer than kMaxUriCharacters.
std::string ComposeUri(const S3BucketAccess& access, std::string_view encodedKey,
                       std::string_view subresource);

}  // namespace cloud::s3
