/*
 * Turns storage statuses into texts for the user; the media mapping settles its own cases first
 * and leaves the rest to the job mapping.
 */
#include "cloud/client/CloudTexts.h"

namespace cloud {

using s3::S3Status;

bool IsNoConnection(S3Status status) {
    return status == S3Status::NameLookupError || status == S3Status::FailedToConnect;
}

std::string JobErrorText(S3Status status) {
    if (status == S3Status::OK) return {};
    if (IsNoConnection(status)) return kTextNoConnection;
    if (status == S3Status::ErrorUnknown) return kTextAccessDisabled;
    return kTextServerInternal;
}

std::string MediaDownloadErrorText(S3Status status) {
    // These two must be tested before JobErrorText, which would give both the general server text.
    if (status == S3Status::ErrorNoSuchKey) return kTextMediaIncomplete;
    if (status == S3Status::InvalidBucketNameTooShort) return kTextMediaMissing;
    return JobErrorText(status);
}

}  // namespace cloud
