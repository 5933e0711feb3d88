#include "cloud/s3/S3Status.h"

#include <strings.h>
#include <array>

namespace cloud::s3 {
namespace {

// The service's error codes in status order, starting at ErrorAccessDenied (48).
constexpr std::array<std::string_view, 63> kServiceErrorCodes = {
    "AccessDenied",
    "AccountProblem",
    "AmbiguousGrantByEmailAddress",
    "BadDigest",
    "BucketAlreadyExists",
    "BucketAlreadyOwnedByYou",
    "BucketNotEmpty",
    "CredentialsNotSupported",
    "CrossLocationLoggingProhibited",
    "EntityTooSmall",
    "EntityTooLarge",
    "ExpiredToken",
    "IncompleteBody",
    "IncorrectNumberOfFilesInPostRequest",
    "InlineDataTooLarge",
    "InternalError",
    "InvalidAccessKeyId",
    "InvalidAddressingHeader",
    "InvalidArgument",
    "InvalidBucketName",
    "InvalidDigest",
    "InvalidLocationConstraint",
    "InvalidPayer",
    "InvalidPolicyDocument",
    "InvalidRange",
    "InvalidSecurity",
    "InvalidSOAPRequest",
    "InvalidStorageClass",
    "InvalidTargetBucketForLogging",
    "InvalidToken",
    "InvalidURI",
    "KeyTooLong",
    "MalformedACLError",
    "MalformedXML",
    "MaxMessageLengthExceeded",
    "MaxPostPreDataLengthExceededError",
    "MetadataTooLarge",
    "MethodNotAllowed",
    "MissingAttachment",
    "MissingContentLength",
    "MissingSecurityElement",
    "MissingSecurityHeader",
    "NoLoggingStatusForKey",
    "NoSuchBucket",
    "NoSuchKey",
    "NotImplemented",
    "NotSignedUp",
    "OperationAborted",
    "PermanentRedirect",
    "PreconditionFailed",
    "Redirect",
    "RequestIsNotMultiPartContent",
    "RequestTimeout",
    "RequestTimeTooSkewed",
    "RequestTorrentOfBucketError",
    "SignatureDoesNotMatch",
    "SlowDown",
    "TemporaryRedirect",
    "TokenRefreshRequired",
    "TooManyBuckets",
    "UnexpectedContent",
    "UnresolvableGrantByEmailAddress",
    "UserKeyMustBeSpecified",
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

S3Status ServiceErrorCodeToStatus(std::string_view code) {
    for (size_t i = 0; i < kServiceErrorCodes.size(); ++i)
        if (EqualNoCase(code, kServiceErrorCodes[i]))
            return static_cast<S3Status>(static_cast<int>(S3Status::ErrorAccessDenied) + static_cast<int>(i));
    return S3Status::ErrorUnknown;
}

}  // namespace cloud::s3
