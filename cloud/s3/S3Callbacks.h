// What a caller hands an operation: its callbacks, all run on the calling thread inside the operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "cloud/s3/S3ErrorReader.h"
#include "cloud/s3/S3ResponseHeaders.h"
#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

// Returned by a data supply to say that the body is complete.
inline constexpr int64_t kS3BodyComplete = -2;

struct S3Callbacks {
    // A 2xx reply's headers, once; a failure status stops the request. May be empty.
    std::function<S3Status(const S3ResponseHeaders&)> onHeaders;
    // Exactly once, last; the error details when the service sent an error reply, else null. Required.
    std::function<void(S3Status, const S3ErrorInfo*)> onComplete;
    // PUT: fills at most `size` bytes of `buffer` and returns their count, kS3BodyComplete, or another
    // negative value to abort the request (AbortedByCallback).
    std::function<int64_t(size_t size, char* buffer)> supplyData;
    // GET: takes the next bytes of the body; a failure status stops the request.
    std::function<S3Status(size_t count, const char* bytes)> receiveData;
    // Asked at least once a second while the request runs, connecting included: true ends it
    // (AbortedByCallback). May be empty.
    std::function<bool()> stopped;
};

}  // namespace cloud::s3
