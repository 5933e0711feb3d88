/*
 * Loads a composed request into the record's libcurl handle so that the transfer can run. Options
 * go in first, then the header list, the URI and the verb; the first refusal ends the setup with a
 * status. The handle keeps pointers into the record, so the record must stay in place until the
 * transfer is over.
 */
#include "cloud/s3/S3Request.h"

#include "cloud/s3/S3Layer.h"
#include "cloud/s3/S3RequestComposer.h"

namespace cloud::s3 {
namespace {

// curl_easy_setopt is variadic and converts nothing, so the value must already have the type the
// option expects: 1L for a long option, not 1.
template <typename Value>
bool Set(CURL* curl, CURLoption option, Value value) {
    return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

}  // namespace

S3Status SetupTransfer(S3Request& request, S3RequestKind kind, const S3ComposedRequest& composed,
                       const S3TransferCallbacks& callbacks) {
    CURL* curl = request.curl.get();
    request.uri = composed.uri;
    request.status = S3Status::OK;
    request.httpCode = 0;
    S3Request* record = &request;
    // Certificates are verified against the system's trusted store (libcurl's default paths). A redirect is
    // never followed: it would carry the signed request and the session tokens to another host.
    const bool ok =
        Set(curl, CURLOPT_PRIVATE, record) && Set(curl, CURLOPT_HEADERDATA, record) &&
        Set(curl, CURLOPT_READDATA, record) && Set(curl, CURLOPT_WRITEDATA, record) &&
        (!callbacks.header || Set(curl, CURLOPT_HEADERFUNCTION, callbacks.header)) &&
        (!callbacks.read || Set(curl, CURLOPT_READFUNCTION, callbacks.read)) &&
        (!callbacks.write || Set(curl, CURLOPT_WRITEFUNCTION, callbacks.write)) &&
        Set(curl, CURLOPT_FILETIME, 1L) && Set(curl, CURLOPT_NOSIGNAL, 1L) &&
        Set(curl, CURLOPT_NOPROGRESS, callbacks.progress ? 0L : 1L) &&
        (!callbacks.progress || (Set(curl, CURLOPT_XFERINFOFUNCTION, callbacks.progress) &&
                                 Set(curl, CURLOPT_XFERINFODATA, record))) &&
        Set(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) && Set(curl, CURLOPT_TCP_NODELAY, 1L) &&
        Set(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED)) &&
        Set(curl, CURLOPT_SSL_VERIFYPEER, 1L) && Set(curl, CURLOPT_SSL_VERIFYHOST, 2L) &&
        Set(curl, CURLOPT_FOLLOWLOCATION, 0L) && Set(curl, CURLOPT_USERAGENT, S3UserAgentText().c_str()) &&
        Set(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L) && Set(curl, CURLOPT_LOW_SPEED_TIME, 15L);
    if (!ok) return S3Status::FailedToInitializeRequest;

    CurlHeaderList list;
    for (const std::string& line : composed.headerLines) {
        // The append returns the list's head, or null with the old list untouched, which `list`
        // then still frees. The head usually stays the same pointer, so ownership is released
        // first; a plain reset would free the list just grown.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return S3Status::OutOfMemory;
        list.release();
        list.reset(grown);
    }
    // libcurl keeps only a pointer to this list, hence its place in the record. The move frees the
    // previous transfer's list, so the handle must get the new one before it runs again.
    request.headers = std::move(list);
    if (!Set(curl, CURLOPT_HTTPHEADER, request.headers.get()) || !Set(curl, CURLOPT_URL, request.uri.c_str()))
        return S3Status::FailedToInitializeRequest;
    switch (kind) {
        case S3RequestKind::Head:
            if (!Set(curl, CURLOPT_NOBODY, 1L)) return S3Status::FailedToInitializeRequest;
            break;
        case S3RequestKind::Put:
            if (!Set(curl, CURLOPT_UPLOAD, 1L)) return S3Status::FailedToInitializeRequest;
            break;
        case S3RequestKind::Delete:
            if (!Set(curl, CURLOPT_CUSTOMREQUEST, "DELETE")) return S3Status::FailedToInitializeRequest;
            break;
        // GET sets nothing and relies on a handle that carries no verb option from an earlier
        // transfer.
        case S3RequestKind::Get:
            break;
    }
    return S3Status::OK;
}

}  // namespace cloud::s3
