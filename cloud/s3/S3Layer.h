// Start-up and clean-up of the storage request layer, and its cache of transfer handles.
#pragma once

#include <memory>
#include <string>

#include "cloud/s3/S3Request.h"
#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

inline constexpr size_t kMaxCachedHandles = 32;

// Once per process, after libcurl's global initialisation, before any request.
S3Status S3Startup();
// When the last user leaves: every cached handle is destroyed.
void S3Cleanup();

const std::string& S3UserAgentText();

// The most recently released record, reset so that every option is set anew, or a new one.
// OutOfMemory or FailedToInitializeRequest when none can be made.
S3Status AcquireRequest(std::unique_ptr<S3Request>& request);
// Keeps the record for reuse when its transfer succeeded and fewer than kMaxCachedHandles are idle;
// destroys it otherwise.
void ReleaseRequest(std::unique_ptr<S3Request> request, bool transferSucceeded);

size_t CachedHandleCount();

}  // namespace cloud::s3
