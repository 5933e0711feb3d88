// Status names, the retry rule and the HTTP and libcurl code tables.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cloud/s3/S3Status.h"
#include "cloud/s3/S3StatusMapping.h"

namespace cloud::s3 {
namespace {

// Casts with no range check, so a test can pass numbers that have no name, such as 125 or -1, and
// see how the functions treat them.
S3Status Status(int value) {
    return static_cast<S3Status>(value);
}

TEST(S3StatusTest, NamesOfEveryRange) {
    // The rows sit at the edges of the named runs. 110 is the last name before a gap, 111 and 117
    // inside the gap give "Unknown", 118 is named again, 124 is the last name, and 125 and -1 lie
    // outside on either side.
    const std::vector<std::pair<int, std::string_view>> cases = {
        {0, "OK"},
        {1, "InternalError"},
        {30, "UriTooLong"},
        {47, "AbortedByCallback"},
        {48, "ErrorAccessDenied"},
        {63, "ErrorInternalError"},
        {92, "ErrorNoSuchKey"},
        {104, "ErrorSlowDown"},
        {110, "ErrorUserKeyMustBeSpecified"},
        {111, "Unknown"},
        {117, "Unknown"},
        {118, "ErrorUnknown"},
        {121, "HttpErrorForbidden"},
        {124, "HttpErrorUnknown"},
        {125, "Unknown"},
        {-1, "Unknown"},
    };
    // Only texts are compared, and several rows expect the same "Unknown", so the number is added
    // to the message to tell which row failed.
    for (const auto& [value, name] : cases)
        EXPECT_EQ(S3StatusName(Status(value)), name) << value;
}

TEST(S3StatusTest, OnlyConnectionTimeoutAndServerTroubleAreRetryable) {
    // The complete list of values expected to be retryable. By the names above, 63 is
    // ErrorInternalError and 104 is ErrorSlowDown, while 92, ErrorNoSuchKey, is absent because
    // asking again would not bring the key back.
    const std::set<int> retryable = {43, 44, 46, 63, 95, 100, 104};
    // Walks the gap from 111 to 117 as well as the named values, so making one more status
    // retryable fails here until the set is changed too.
    for (int value = 0; value <= 125; ++value)
        EXPECT_EQ(S3IsRetryable(Status(value)), retryable.count(value) == 1) << value;
}

TEST(S3StatusTest, HttpCodeTables) {
    // Two expectations per code, because the mappings part in two rows: code 0 (ConnectionFailed
    // against HttpErrorUnknown) and code 404 (ErrorNoSuchKey against HttpErrorNotFound).
    struct Case {
        long code;
        S3Status request;  // a request's own reply
        S3Status general;  // the update check's mapping
    };
    // 100 to 299 count as success. 302 falls to the unknown status although 301 and 307 have their
    // own, and 502 shares the status of 500, so neither can be derived from its neighbours.
    const std::vector<Case> cases = {
        {0, S3Status::ConnectionFailed, S3Status::HttpErrorUnknown},
        {100, S3Status::OK, S3Status::OK},
        {200, S3Status::OK, S3Status::OK},
        {206, S3Status::OK, S3Status::OK},
        {299, S3Status::OK, S3Status::OK},
        {301, S3Status::ErrorPermanentRedirect, S3Status::ErrorPermanentRedirect},
        {302, S3Status::HttpErrorUnknown, S3Status::HttpErrorUnknown},
        {307, S3Status::HttpErrorMovedTemporarily, S3Status::HttpErrorMovedTemporarily},
        {400, S3Status::HttpErrorBadRequest, S3Status::HttpErrorBadRequest},
        {403, S3Status::HttpErrorForbidden, S3Status::HttpErrorForbidden},
        {404, S3Status::ErrorNoSuchKey, S3Status::HttpErrorNotFound},
        {405, S3Status::ErrorMethodNotAllowed, S3Status::ErrorMethodNotAllowed},
        {409, S3Status::HttpErrorConflict, S3Status::HttpErrorConflict},
        {411, S3Status::ErrorMissingContentLength, S3Status::ErrorMissingContentLength},
        {412, S3Status::ErrorPreconditionFailed, S3Status::ErrorPreconditionFailed},
        {416, S3Status::ErrorInvalidRange, S3Status::ErrorInvalidRange},
        {418, S3Status::HttpErrorUnknown, S3Status::HttpErrorUnknown},
        {500, S3Status::ErrorInternalError, S3Status::ErrorInternalError},
        {501, S3Status::ErrorNotImplemented, S3Status::ErrorNotImplemented},
        {502, S3Status::ErrorInternalError, S3Status::ErrorInternalError},
        {503, S3Status::ErrorSlowDown, S3Status::ErrorSlowDown},
        {504, S3Status::ErrorRequestTimeout, S3Status::ErrorRequestTimeout},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestHttpStatus(c.code), c.request) << c.code;
        EXPECT_EQ(HttpStatusToS3Status(c.code), c.general) << c.code;
    }
}

TEST(S3StatusTest, CurlCodeTableCountsAPartialTransferAsBroken) {
    // Many libcurl codes fold into one status: a timeout, an empty reply and a failed read or
    // write all become ConnectionFailed, while a malformed URL or an unsupported protocol is
    // reported as InternalError.
    const std::vector<std::pair<CURLcode, S3Status>> cases = {
        {CURLE_COULDNT_RESOLVE_PROXY, S3Status::NameLookupError},
        {CURLE_COULDNT_RESOLVE_HOST, S3Status::NameLookupError},
        {CURLE_COULDNT_CONNECT, S3Status::FailedToConnect},
        {CURLE_PARTIAL_FILE, S3Status::ConnectionFailed},
        {CURLE_WRITE_ERROR, S3Status::ConnectionFailed},
        {CURLE_OPERATION_TIMEDOUT, S3Status::ConnectionFailed},
        {CURLE_GOT_NOTHING, S3Status::ConnectionFailed},
        {CURLE_RECV_ERROR, S3Status::ConnectionFailed},
        {CURLE_SEND_ERROR, S3Status::ConnectionFailed},
        {CURLE_OUT_OF_MEMORY, S3Status::OutOfMemory},
        {CURLE_PEER_FAILED_VERIFICATION, S3Status::ServerFailedVerification},
        {CURLE_UNSUPPORTED_PROTOCOL, S3Status::InternalError},
        {CURLE_URL_MALFORMAT, S3Status::InternalError},
    };
    for (const auto& [code, status] : cases)
        EXPECT_EQ(CurlCodeToS3Status(code), status) << curl_easy_strerror(code);
}

}  // namespace
}  // namespace cloud::s3
