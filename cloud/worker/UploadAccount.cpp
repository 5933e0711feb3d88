#include "cloud/worker/UploadAccount.h"

#include <mutex>

namespace cloud {
namespace {

std::mutex sourceLock;
UploadAccountSource& Source() {
    static UploadAccountSource source;
    return source;
}

}  // namespace

void SetUploadAccountSource(UploadAccountSource source) {
    const std::lock_guard lock(sourceLock);
    Source() = std::move(source);
}

std::optional<UploadAccount> CurrentUploadAccount() {
    const std::lock_guard lock(sourceLock);
    return Source() ? Source()() : std::nullopt;
}

}  // namespace cloud
