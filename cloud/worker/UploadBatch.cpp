/*
 * Checks a batch for emptiness, then quota, then video count, and returns the text of the first
 * check that fails.
 */
#include "cloud/worker/UploadBatch.h"

#include <algorithm>

#include "cloud/client/AccountInfo.h"

namespace cloud {

std::string CheckUploadBatch(const UploadList& batch, uint64_t cloudBytes, const CAccountInfo& account) {
    if (batch.empty()) return kTextNothingToUpload;
    uint64_t bytes = cloudBytes;
    size_t videos = 0;
    for (const auto& entry : batch) {
        if (!entry || !entry->media) continue;
        // A negative size counts as 0; cast to unsigned as it is, it would distort the sum.
        bytes += static_cast<uint64_t>(std::max<int64_t>(entry->media->fileSize, 0));
        if (entry->media->mediaType == 1) ++videos;
    }
    // Whole megabytes, the part of the last one cut off.
    if (account.ExceedsQuota(bytes >> 20)) return kTextNoCloudSpace;
    if (videos > kMaxUploadVideos) return kTextTooManyVideos;
    return {};
}

}  // namespace cloud
