/*
 * Keeps the HTTPS choice in one atomic flag; relaxed order is enough because no other data is
 * published through it.
 */
#include "cloud/client/SecureTransfer.h"

#include <atomic>

namespace cloud {
namespace {

std::atomic<bool> secureTransfer{true};

}  // namespace

void SetSecureTransfer(bool secure) {
    secureTransfer.store(secure, std::memory_order_relaxed);
}

s3::S3Protocol ConfiguredProtocol() {
    return secureTransfer.load(std::memory_order_relaxed) ? s3::S3Protocol::Https : s3::S3Protocol::Http;
}

}  // namespace cloud
