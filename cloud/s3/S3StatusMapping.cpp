/*
 * Folds HTTP response codes and libcurl results into the storage status values. Each HTTP mapping
 * settles 403 and 404 itself, one of them also 0, and hands the rest to one shared table, so a
 * case changed there changes both. Transfer results go through a switch of their own. The
 * functions keep no state, and a value without a case gets a failure status, not OK.
 */
#include "cloud/s3/S3StatusMapping.h"

namespace cloud::s3 {
namespace {

// The codes both mappings agree on.
S3Status CommonHttpStatus(long httpCode) {
    // Other 1xx codes, and 3xx codes without a case below, do not count as success: 304 falls to
    // the default and gives HttpErrorUnknown.
    if (httpCode == 100 || (httpCode >= 200 && httpCode <= 299)) return S3Status::OK;
    switch (httpCode) {
        case 301:
            return S3Status::ErrorPermanentRedirect;
        case 307:
            return S3Status::HttpErrorMovedTemporarily;
        case 400:
            return S3Status::HttpErrorBadRequest;
        case 405:
            return S3Status::ErrorMethodNotAllowed;
        case 409:
            return S3Status::HttpErrorConflict;
        case 411:
            return S3Status::ErrorMissingContentLength;
        case 412:
            return S3Status::ErrorPreconditionFailed;
        case 416:
            return S3Status::ErrorInvalidRange;
        case 500:
            return S3Status::ErrorInternalError;
        case 501:
            return S3Status::ErrorNotImplemented;
        case 502:  // a gateway in front of the service: tried again like a busy service
            return S3Status::ErrorInternalError;
        case 503:
            return S3Status::ErrorSlowDown;
        case 504:
            return S3Status::ErrorRequestTimeout;
        default:
            return S3Status::HttpErrorUnknown;
    }
}

}  // namespace

S3Status RequestHttpStatus(long httpCode) {
    switch (httpCode) {
        // Without this case a missing response would reach the shared default and read as
        // HttpErrorUnknown, which hides that the connection failed.
        case 0:
            return S3Status::ConnectionFailed;
        case 403:
            return S3Status::HttpErrorForbidden;
        case 404:
            return S3Status::ErrorNoSuchKey;
        default:
            return CommonHttpStatus(httpCode);
    }
}

S3Status HttpStatusToS3Status(long httpCode) {
    switch (httpCode) {
        case 403:
            return S3Status::HttpErrorForbidden;
        case 404:
            return S3Status::HttpErrorNotFound;
        default:
            return CommonHttpStatus(httpCode);
    }
}

S3Status CurlCodeToS3Status(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return S3Status::OK;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return S3Status::NameLookupError;
        case CURLE_COULDNT_CONNECT:
            return S3Status::FailedToConnect;
        case CURLE_PARTIAL_FILE:  // the body ended before its announced length
        // A write callback that takes fewer bytes than offered also ends in this code. OnWriteBody
        // has then set the request's own status, and S3PerformRequest keeps that one instead of
        // asking here.
        case CURLE_WRITE_ERROR:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return S3Status::ConnectionFailed;
        case CURLE_OUT_OF_MEMORY:
            return S3Status::OutOfMemory;
        case CURLE_ABORTED_BY_CALLBACK:
            return S3Status::AbortedByCallback;
        case CURLE_PEER_FAILED_VERIFICATION:
            return S3Status::ServerFailedVerification;
        default:
            return S3Status::InternalError;
    }
}

}  // namespace cloud::s3
