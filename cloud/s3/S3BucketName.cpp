/*
 * Checks a bucket name in one pass, so the first offence from the left decides the status; the
 * minimum length and the dot-quad form are judged only after the loop.
 */
#include "cloud/s3/S3BucketName.h"

namespace cloud::s3 {

S3Status ValidateBucketName(std::string_view name, S3UriStyle style) {
    const bool virtualHost = style == S3UriStyle::VirtualHost;
    const size_t limit = virtualHost ? 63 : 255;
    bool sawNonDigit = false;
    bool sawDot = false;
    char previous = '\0';
    for (size_t i = 0; i < name.size(); ++i) {
        // Reached only if a character exists beyond the limit: 63 pass in virtual-host style, the
        // 64th fails.
        if (i == limit) return S3Status::InvalidBucketNameTooLong;
        const char c = name[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            sawNonDigit = true;
        } else if (c >= '0' && c <= '9') {
        } else if (i == 0) {
            return S3Status::InvalidBucketNameFirstCharacter;
        } else if (c == '_') {
            if (virtualHost) return S3Status::InvalidBucketNameCharacter;
            sawNonDigit = true;
        } else if (c == '-') {
            sawNonDigit = true;
            if (virtualHost && previous == '.') return S3Status::InvalidBucketNameCharacterSequence;
        } else if (c == '.') {
            sawDot = true;
            if (virtualHost && previous == '-') return S3Status::InvalidBucketNameCharacterSequence;
        } else {
            return S3Status::InvalidBucketNameCharacter;
        }
        previous = c;
    }
    if (name.size() < 3) return S3Status::InvalidBucketNameTooShort;
    // Digits and dots alone, such as 1.2.3, are refused in both styles; 12345 has no dot and
    // passes.
    if (sawDot && !sawNonDigit) return S3Status::InvalidBucketNameDotQuadNotation;
    return S3Status::OK;
}

}  // namespace cloud::s3
