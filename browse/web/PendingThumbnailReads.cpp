/*
 * Groups waiting requests by key under one lock. Take moves a group out and erases its key, so the
 * next Join starts a new group, and the caller answers after the lock is released.
 */
#include "browse/web/PendingThumbnailReads.h"

bool PendingThumbnailReads::Join(const Key& key, const HttpResponder& later) {
    std::lock_guard guard(lock);
    std::vector<HttpResponder>& requests = waiting[key];
    requests.push_back(later);
    // Exactly one means the group was empty before.
    return requests.size() == 1;
}

std::vector<HttpResponder> PendingThumbnailReads::Take(const Key& key) {
    std::lock_guard guard(lock);
    const auto found = waiting.find(key);
    if (found == waiting.end()) {
        return {};
    }
    std::vector<HttpResponder> requests = std::move(found->second);
    waiting.erase(found);
    return requests;
}

std::size_t PendingThumbnailReads::Waiting() const {
    std::lock_guard guard(lock);
    std::size_t count = 0;
    for (const auto& [key, requests] : waiting) {
        count += requests.size();
    }
    return count;
}
