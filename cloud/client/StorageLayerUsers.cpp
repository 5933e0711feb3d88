/*
 * Counts the users of the storage layer under one lock, so the first entry starts it and the last
 * exit cleans it up. Each successful entry needs one exit.
 */
#include "cloud/client/StorageLayerUsers.h"

#include <curl/curl.h>

#include <mutex>

#include "cloud/s3/S3Layer.h"

namespace cloud {
namespace {

std::mutex usersLock;
int users = 0;           // guarded by usersLock
bool curlReady = false;  // libcurl's global state lives until the process ends

bool InitCurlLocked() {
    if (!curlReady) curlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return curlReady;
}

}  // namespace

bool EnsureCurlGlobalInit() {
    const std::lock_guard lock(usersLock);
    return InitCurlLocked();
}

bool EnterStorageLayer() {
    const std::lock_guard lock(usersLock);
    if (!InitCurlLocked()) return false;
    // A failed start leaves the count at 0, so the next entry tries again.
    if (users == 0 && s3::S3Startup() != s3::S3Status::OK) return false;
    ++users;
    return true;
}

void LeaveStorageLayer() {
    const std::lock_guard lock(usersLock);
    if (users == 0) return;
    if (--users == 0) s3::S3Cleanup();
}

}  // namespace cloud
