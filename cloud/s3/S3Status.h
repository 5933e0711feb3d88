// Result of a storage request: 0 is success, every other value names one failure. The values are shared
// with the callers' retry and message logic, so they never change.
#pragma once

#include <string_view>

namespace cloud::s3 {

enum class S3Status : int {
    OK = 0,
    InternalError = 1,
    OutOfMemory = 2,
    Interrupted = 3,
    InvalidBucketNameTooLong = 4,
    InvalidBucketNameFirstCharacter = 5,
    InvalidBucketNameCharacter = 6,
    InvalidBucketNameCharacterSequence = 7,
    InvalidBucketNameTooShort = 8,
    InvalidBucketNameDotQuadNotation = 9,
    QueryParamsTooLong = 10,
    FailedToInitializeRequest = 11,
    MetaDataHeadersTooLong = 12,
    BadMetaData = 13,
    BadContentType = 14,
    ContentTypeTooLong = 15,
    BadMD5 = 16,
    MD5TooLong = 17,
    BadCacheControl = 18,
    CacheControlTooLong = 19,
    BadContentDispositionFilename = 20,
    ContentDispositionFilenameTooLong = 21,
    BadContentEncoding = 22,
    ContentEncodingTooLong = 23,
    BadIfMatchETag = 24,
    IfMatchETagTooLong = 25,
    BadIfNotMatchETag = 26,
    IfNotMatchETagTooLong = 27,
    HeadersTooLong = 28,
    KeyTooLong = 29,
    UriTooLong = 30,
    XmlParseFailure = 31,
    EmailAddressTooLong = 32,
    UserIdTooLong = 33,
    UserDisplayNameTooLong = 34,
    GroupUriTooLong = 35,
    PermissionTooLong = 36,
    TargetBucketTooLong = 37,
    TargetPrefixTooLong = 38,
    TooManyGrants = 39,
    BadGrantee = 40,
    BadPermission = 41,
    XmlDocumentTooLarge = 42,
    NameLookupError = 43,
    FailedToConnect = 44,
    ServerFailedVerification = 45,
    ConnectionFailed = 46,
    AbortedByCallback = 47,
    // Service error codes 48..110 follow in the order of ServiceErrorCodes(); a few are named for callers.
    ErrorAccessDenied = 48,
    ErrorBadDigest = 51,
    ErrorBucketAlreadyExists = 52,
    ErrorExpiredToken = 59,
    ErrorIncompleteBody = 60,
    ErrorInternalError = 63,
    ErrorInvalidAccessKeyId = 64,
    ErrorInvalidRange = 72,
    ErrorMethodNotAllowed = 85,
    ErrorMissingContentLength = 87,
    ErrorNoSuchBucket = 91,
    ErrorNoSuchKey = 92,
    ErrorNotImplemented = 93,
    ErrorOperationAborted = 95,
    ErrorPermanentRedirect = 96,
    ErrorPreconditionFailed = 97,
    ErrorRequestTimeout = 100,
    ErrorRequestTimeTooSkewed = 101,
    ErrorSignatureDoesNotMatch = 103,
    ErrorSlowDown = 104,
    ErrorUserKeyMustBeSpecified = 110,
    ErrorUnknown = 118,
    HttpErrorMovedTemporarily = 119,
    HttpErrorBadRequest = 120,
    HttpErrorForbidden = 121,
    HttpErrorNotFound = 122,
    HttpErrorConflict = 123,
    HttpErrorUnknown = 124,
};

// The service's error code text -> its status (compared without regard to case); unknown codes give
// ErrorUnknown.
S3Status ServiceErrorCodeToStatus(std::string_view code);

// The status's name ("OK", "ConnectionFailed", "ErrorNoSuchKey", ...); "Unknown" for a value without one.
std::string_view S3StatusName(S3Status status);

// True after the failures worth repeating a request for: name lookup, connection, the service's internal
// error, an aborted operation, a timeout and slow-down. The callers own the retry loops.
bool S3IsRetryable(S3Status status);

}  // namespace cloud::s3
