/*
 * Holds the region hosts behind a mutex and builds request URIs from them. EndpointHost returns a
 * copy made under the lock, so a later SetEndpointHosts cannot change a host already in use.
 */
#include "cloud/s3/S3Endpoints.h"

#include <mutex>

namespace cloud::s3 {
namespace {

const std::array<std::string, 4> kDefaultHosts = {
    "s3.amazonaws.com",
    "s3-us-west-1.amazonaws.com",
    "s3-eu-west-1.amazonaws.com",
    "s3-ap-southeast-1.amazonaws.com",
};

std::mutex hostsLock;
// Must follow kDefaultHosts, as these objects are initialised in their order of definition.
std::array<std::string, 4> hosts = kDefaultHosts;

}  // namespace

std::string EndpointHost(int regionCode) {
    const std::lock_guard lock(hostsLock);
    if (regionCode < 0 || regionCode > 3) regionCode = 0;
    return hosts[static_cast<size_t>(regionCode)];
}

void SetEndpointHosts(const std::array<std::string, 4>& newHosts) {
    const std::lock_guard lock(hostsLock);
    hosts = newHosts;
}

void ResetEndpointHosts() {
    // Takes no lock of its own: SetEndpointHosts locks, and the mutex is not recursive.
    SetEndpointHosts(kDefaultHosts);
}

// For bucket b and subresource acl without a key, path style gives host/b?acl and virtual-host
// style b.host/?acl after the scheme.
std::string ComposeUri(const S3BucketAccess& access, std::string_view encodedKey,
                       std::string_view subresource) {
    std::string uri = access.protocol == S3Protocol::Http ? "http://" : "https://";
    const std::string host = EndpointHost(access.regionCode);
    if (access.bucketName.empty())
        uri += host;
    else if (access.uriStyle == S3UriStyle::VirtualHost)
        uri += access.bucketName + "." + host;
    else
        uri += host + "/" + access.bucketName;
    // A path-style request for the bucket itself ends with the bucket's name (see CanonicalizeResource).
    if (access.bucketName.empty() || access.uriStyle == S3UriStyle::VirtualHost || !encodedKey.empty())
        uri += '/';
    uri += encodedKey;
    if (!subresource.empty()) {
        uri += '?';
        uri += subresource;
    }
    if (uri.size() > kMaxUriCharacters) return {};
    return uri;
}

}  // namespace cloud::s3
