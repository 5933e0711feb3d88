#include "cloud/client/StorageLayerUsers.h"

#include <curl/curl.h>

#include <mutex>

#include "cloud/s3/S3Layer.h"

namespace cloud {
namespace {

std::mutex usersLock;
int users = 0;           // guarded by usersLock
bool curlReady = false;  // libcurl's global state lives until the process ends

}  // namespace

bool EnterStorageLayer() {
    const std::lock_guard lock(usersLock);
    if (!curlReady) {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return false;
        curlReady = true;
    }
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
