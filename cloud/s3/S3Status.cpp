/*
 * Translates between status values, their names and the error codes the service sends. The names
 * and codes rest on position: a status falls into the request-side, service or HTTP range, and its
 * offset there is the index into that range's table. The tables must therefore keep the order of
 * the S3Status enumeration. S3IsRetryable uses no table and judges the value alone.
 */
#include "cloud/s3/S3Status.h"
#include "cloud/s3/S3Encoding.h"

#include <strings.h>
#include <array>
#include <string>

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

// Names of the request-side statuses 0..47.
constexpr std::array<std::string_view, 48> kRequestStatusNames = {
    "OK",
    "InternalError",
    "OutOfMemory",
    "Interrupted",
    "InvalidBucketNameTooLong",
    "InvalidBucketNameFirstCharacter",
    "InvalidBucketNameCharacter",
    "InvalidBucketNameCharacterSequence",
    "InvalidBucketNameTooShort",
    "InvalidBucketNameDotQuadNotation",
    "QueryParamsTooLong",
    "FailedToInitializeRequest",
    "MetaDataHeadersTooLong",
    "BadMetaData",
    "BadContentType",
    "ContentTypeTooLong",
    "BadMD5",
    "MD5TooLong",
    "BadCacheControl",
    "CacheControlTooLong",
    "BadContentDispositionFilename",
    "ContentDispositionFilenameTooLong",
    "BadContentEncoding",
    "ContentEncodingTooLong",
    "BadIfMatchETag",
    "IfMatchETagTooLong",
    "BadIfNotMatchETag",
    "IfNotMatchETagTooLong",
    "HeadersTooLong",
    "KeyTooLong",
    "UriTooLong",
    "XmlParseFailure",
    "EmailAddressTooLong",
    "UserIdTooLong",
    "UserDisplayNameTooLong",
    "GroupUriTooLong",
    "PermissionTooLong",
    "TargetBucketTooLong",
    "TargetPrefixTooLong",
    "TooManyGrants",
    "BadGrantee",
    "BadPermission",
    "XmlDocumentTooLarge",
    "NameLookupError",
    "FailedToConnect",
    "ServerFailedVerification",
    "ConnectionFailed",
    "AbortedByCallback",
};

// Names of ErrorUnknown (118) .. HttpErrorUnknown (124).
constexpr std::array<std::string_view, 7> kHttpStatusNames = {
    "ErrorUnknown",      "HttpErrorMovedTemporarily", "HttpErrorBadRequest", "HttpErrorForbidden",
    "HttpErrorNotFound", "HttpErrorConflict",         "HttpErrorUnknown",
};

// "Error" and the service's code, one stored text per code so that the names stay constant.
const std::array<std::string, kServiceErrorCodes.size()>& ServiceStatusNames() {
    // Built once, on the first call, and kept until the program ends; the initialization of a
    // local static is thread-safe. S3StatusName hands out views into these strings, so they must
    // not be temporaries or change later.
    static const auto names = [] {
        std::array<std::string, kServiceErrorCodes.size()> made;
        // The prefix tells a service error from a request-side status of the same name: the code
        // InternalError becomes "ErrorInternalError", while plain "InternalError" is status 1.
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = "Error" + std::string(kServiceErrorCodes[i]);
        return made;
    }();
    return names;
}

}  // namespace

std::string_view S3StatusName(S3Status status) {
    const int value = static_cast<int>(status);
    const int firstService = static_cast<int>(S3Status::ErrorAccessDenied);
    const int firstHttp = static_cast<int>(S3Status::ErrorUnknown);
    // The table must hold a name for each value below ErrorAccessDenied. A status added there
    // without its name would let the index run past the end.
    if (value >= 0 && value < firstService) return kRequestStatusNames[static_cast<size_t>(value)];
    // With ErrorAccessDenied at 48 and 63 codes this covers 48 to 110: status 92 has offset 44 and
    // reads "ErrorNoSuchKey".
    if (value >= firstService && value < firstService + static_cast<int>(kServiceErrorCodes.size()))
        return ServiceStatusNames()[static_cast<size_t>(value - firstService)];
    if (value >= firstHttp && value < firstHttp + static_cast<int>(kHttpStatusNames.size()))
        return kHttpStatusNames[static_cast<size_t>(value - firstHttp)];
    // Values that no table covers, such as 111 to 117 or those above 124, end here instead of
    // indexing past a table.
    return "Unknown";
}

// True for failures that may pass by themselves: a connection that failed, or a service that
// reports an internal error, an aborted operation, a timeout or too many requests. The
// request-side InternalError is not among them, while ErrorInternalError is.
bool S3IsRetryable(S3Status status) {
    switch (status) {
        case S3Status::NameLookupError:
        case S3Status::FailedToConnect:
        case S3Status::ConnectionFailed:
        case S3Status::ErrorInternalError:
        case S3Status::ErrorOperationAborted:
        case S3Status::ErrorRequestTimeout:
        case S3Status::ErrorSlowDown:
            return true;
        // A status newly added to the enumeration lands here, so callers do not repeat its request
        // until it is listed above.
        default:
            return false;
    }
}

S3Status ServiceErrorCodeToStatus(std::string_view code) {
    // Codes are compared as the service sends them, without "Error" in front and without regard to
    // case. "NoSuchBucket" is found at index 43 and gives 48 + 43 = 91.
    for (size_t i = 0; i < kServiceErrorCodes.size(); ++i)
        if (EqualNoCase(code, kServiceErrorCodes[i]))
            return static_cast<S3Status>(static_cast<int>(S3Status::ErrorAccessDenied) + static_cast<int>(i));
    // A code missing from the table still counts as an error, and one that S3IsRetryable does not
    // repeat.
    return S3Status::ErrorUnknown;
}

}  // namespace cloud::s3
