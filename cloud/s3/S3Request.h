// One transfer's record: the libcurl easy handle with its header list and what the response road needs.
// Records are reused through the handle cache so that a connection to the service stays open.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3ErrorReader.h"
#include "cloud/s3/S3ResponseHeaders.h"
#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

struct S3ComposedRequest;
struct S3Callbacks;

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlListDeleter>;

// The transfer callbacks the response road installs (libcurl's signatures; the user data is the record).
struct S3TransferCallbacks {
    curl_write_callback header = nullptr;
    curl_read_callback read = nullptr;
    curl_write_callback write = nullptr;
    curl_xferinfo_callback progress = nullptr;
};

// The longest a connect may take; the account server's client waits as long.
inline constexpr long kConnectTimeoutSeconds = 20;

struct S3Request {
    CurlEasy curl;
    CurlHeaderList headers;
    std::string uri;
    S3Status status = S3Status::OK;
    long httpCode = 0;
    uint64_t bytesLeftToSend = 0;
    std::unique_ptr<S3ErrorReader> errorReader;  // made for the first chunk of an error body
    // The response road's state, set anew by S3PerformRequest for every transfer.
    const S3Callbacks* callbacks = nullptr;
    S3ResponseHeaders responseHeaders;
    uint64_t bodyBytesReceived = 0;  // of a 2xx body, as handed to the caller
};

// Sets every transfer option anew on the record's handle: callbacks, behaviour, user agent, the header
// list in sending order, the URI and the verb. FailedToInitializeRequest when libcurl refuses an option.
S3Status SetupTransfer(S3Request& request, S3RequestKind kind, const S3ComposedRequest& composed,
                       const S3TransferCallbacks& callbacks);

}  // namespace cloud::s3
