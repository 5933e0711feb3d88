// The thumbnail requests waiting for a read on the UI thread, by what they ask for. Requests for the same
// thumbnail that arrive before the UI thread reads it share that one read: a read made after a request
// arrived answers it as well as a read of its own would. Under load the UI thread then wakes and reads once
// per burst of requests instead of once per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "browse/web/HttpListener.h"

class PendingThumbnailReads {
  public:
    // What a request asks for: the route and its place id (0 for the focused media).
    using Key = std::pair<int, std::int64_t>;

    // Adds the request; true when it is the first for the key, and the caller hands a read to the UI thread.
    bool Join(const Key& key, const HttpResponder& later);
    // The requests waiting for the key's read, for the caller to answer; the next request starts a new read.
    std::vector<HttpResponder> Take(const Key& key);
    // The requests waiting, for tests.
    std::size_t Waiting() const;

  private:
    mutable std::mutex lock;
    std::map<Key, std::vector<HttpResponder>> waiting;
};
