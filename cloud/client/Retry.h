// The callers' retry rule of storage requests: repeat while the status is retryable, a bounded number of
// attempts, with a pause between them, and not after a stop was asked for.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "cloud/s3/S3Status.h"

namespace cloud {

inline constexpr int kTransferAttempts = 4;  // PUT, GET and HEAD
inline constexpr std::chrono::milliseconds kTransferRetryPause{500};
inline constexpr int kDeleteAttempts = 2;
inline constexpr std::chrono::milliseconds kDeleteRetryPause{100};

struct RetryRule {
    int attempts = kTransferAttempts;
    std::chrono::milliseconds pause = kTransferRetryPause;
    std::function<bool()> stopped;       // checked before every attempt; may be empty
    std::function<void()> beforeRepeat;  // after the pause, before the next attempt; may be empty
};

// Runs `attempt` until it gives a status that is not retryable, the attempts are used up or a stop is seen
// before an attempt. The last status, or `whenStoppedFirst` when no attempt ran.
inline s3::S3Status RetryWhileRetryable(const RetryRule& rule, const std::function<s3::S3Status()>& attempt,
                                        s3::S3Status whenStoppedFirst = s3::S3Status::AbortedByCallback) {
    s3::S3Status status = whenStoppedFirst;
    for (int n = 0; n < rule.attempts; ++n) {
        if (rule.stopped && rule.stopped()) break;
        if (n > 0) {
            std::this_thread::sleep_for(rule.pause);
            if (rule.beforeRepeat) rule.beforeRepeat();
        }
        status = attempt();
        if (!s3::S3IsRetryable(status)) break;
    }
    return status;
}

}  // namespace cloud
