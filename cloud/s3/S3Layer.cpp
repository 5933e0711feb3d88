/*
 * Keeps idle request records in a stack under a mutex, so the one last released is the first
 * reused. AcquireRequest takes one or makes one, and ReleaseRequest puts it back after the
 * transfer or lets it die. userAgent is written without the lock, so S3Startup must finish before
 * other threads use the layer.
 */
#include "cloud/s3/S3Layer.h"

#include <libxml/parser.h>

#include <mutex>
#include <new>
#include <vector>

#include "cloud/s3/S3UserAgent.h"

namespace cloud::s3 {
namespace {

std::mutex cacheLock;
std::vector<std::unique_ptr<S3Request>> cache;  // guarded by cacheLock; last in, first out
std::string userAgent;

}  // namespace

S3Status S3Startup() {
    xmlInitParser();
    {
        const std::lock_guard lock(cacheLock);
        cache.clear();
        cache.reserve(kMaxCachedHandles);
    }
    userAgent = S3UserAgent();
    return S3Status::OK;
}

void S3Cleanup() {
    {
        const std::lock_guard lock(cacheLock);
        cache.clear();
    }
    // libxml2 must no longer be in use anywhere in the process here.
    xmlCleanupParser();
}

const std::string& S3UserAgentText() {
    return userAgent;
}

S3Status AcquireRequest(std::unique_ptr<S3Request>& request) {
    {
        const std::lock_guard lock(cacheLock);
        if (!cache.empty()) {
            request = std::move(cache.back());
            cache.pop_back();
        }
    }
    // request must come in empty, or its old record would be taken for a cached one.
    if (request) {
        request->headers.reset();
        request->errorReader.reset();
        // Clears the options but keeps live connections, which is what reuse gains.
        curl_easy_reset(request->curl.get());
        return S3Status::OK;
    }
    request.reset(new (std::nothrow) S3Request);
    if (!request) return S3Status::OutOfMemory;
    request->curl.reset(curl_easy_init());
    if (!request->curl) {
        request.reset();
        return S3Status::FailedToInitializeRequest;
    }
    return S3Status::OK;
}

void ReleaseRequest(std::unique_ptr<S3Request> request, bool transferSucceeded) {
    if (!request || !transferSucceeded) return;  // a failed transfer's connection is not worth keeping
    const std::lock_guard lock(cacheLock);
    if (cache.size() < kMaxCachedHandles) cache.push_back(std::move(request));
}

size_t CachedHandleCount() {
    const std::lock_guard lock(cacheLock);
    return cache.size();
}

}  // namespace cloud::s3
