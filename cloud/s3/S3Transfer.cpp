// The response road of a request: libcurl's header, read and write callbacks, and the settling of the
// status once the transfer has ended.
#include <algorithm>
#include <ctime>

#include "cloud/s3/S3Layer.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/s3/S3RequestComposer.h"
#include "cloud/s3/S3StatusMapping.h"

namespace cloud::s3 {
namespace {

bool IsSuccessCode(long httpCode) {
    return httpCode >= 200 && httpCode <= 299;
}

S3Request& RecordOf(void* data) {
    return *static_cast<S3Request*>(data);
}

// Once per request, at the first body byte or at the end: the response code, the last-modified time and,
// for a 2xx reply, the caller's headers callback.
void FinishResponseHeaders(S3Request& request) {
    S3ResponseHeaders& headers = request.responseHeaders;
    if (headers.final) return;
    long httpCode = 0;
    if (curl_easy_getinfo(request.curl.get(), CURLINFO_RESPONSE_CODE, &httpCode) != CURLE_OK)
        request.status = S3Status::InternalError;
    else
        request.httpCode = httpCode;
    long fileTime = -1;
    if (curl_easy_getinfo(request.curl.get(), CURLINFO_FILETIME, &fileTime) == CURLE_OK)
        headers.lastModified = fileTime;
    headers.final = true;
    if (request.status == S3Status::OK && IsSuccessCode(request.httpCode) && request.callbacks->onHeaders)
        request.status = request.callbacks->onHeaders(headers);
}

size_t OnHeaderLine(char* line, size_t size, size_t count, void* data) {
    const size_t length = size * count;
    ParseResponseHeader(line, length, RecordOf(data).responseHeaders);
    return length;
}

// The headers cannot be final while the body is still being sent, so a PUT's read callback leaves them.
size_t OnReadBody(char* buffer, size_t size, size_t count, void* data) {
    S3Request& request = RecordOf(data);
    if (request.status != S3Status::OK) return CURL_READFUNC_ABORT;
    const auto& supply = request.callbacks->supplyData;
    if (!supply || request.bytesLeftToSend == 0) return 0;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size * count, request.bytesLeftToSend));
    const int64_t supplied = supply(wanted, buffer);
    if (supplied == kS3BodyComplete) {
        request.bytesLeftToSend = 0;
        return 0;
    }
    if (supplied < 0) {
        request.status = S3Status::AbortedByCallback;
        return CURL_READFUNC_ABORT;
    }
    const size_t sent = std::min(static_cast<size_t>(supplied), wanted);
    request.bytesLeftToSend -= sent;
    return sent;
}

size_t OnWriteBody(char* bytes, size_t size, size_t count, void* data) {
    S3Request& request = RecordOf(data);
    const size_t length = size * count;
    FinishResponseHeaders(request);
    if (request.status != S3Status::OK) return 0;
    if (!IsSuccessCode(request.httpCode)) {
        if (!request.errorReader) request.errorReader = std::make_unique<S3ErrorReader>();
        request.status = request.errorReader->Feed(bytes, length);
    } else if (!request.callbacks->receiveData) {
        request.status = S3Status::InternalError;
    } else {
        request.status = request.callbacks->receiveData(length, bytes);
        if (request.status == S3Status::OK) request.bodyBytesReceived += length;
    }
    return request.status == S3Status::OK ? length : 0;
}

// libcurl's progress call, about once a second at the least and during the connect too: the caller's stop.
int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    S3Request& request = RecordOf(data);
    const auto& stopped = request.callbacks->stopped;
    if (!stopped || !stopped()) return 0;
    if (request.status == S3Status::OK) request.status = S3Status::AbortedByCallback;
    return 1;
}

// A 2xx transfer that moved fewer bytes than it announced is broken, whatever libcurl says: a body shorter
// than the final reply's Content-Length, or a PUT whose supply ran dry before the content length.
S3Status ShortTransferStatus(const S3Request& request, S3RequestKind kind) {
    if (kind == S3RequestKind::Get) {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(request.curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
                CURLE_OK &&
            announced >= 0 && request.bodyBytesReceived < static_cast<uint64_t>(announced))
            return S3Status::ConnectionFailed;
    }
    if (kind == S3RequestKind::Put && request.bytesLeftToSend > 0) return S3Status::ConnectionFailed;
    return S3Status::OK;
}

void FinishRequest(std::unique_ptr<S3Request> request, S3RequestKind kind, CURLcode result) {
    FinishResponseHeaders(*request);
    S3Status& status = request->status;
    const S3ErrorReader* errorReader = request->errorReader.get();
    if (status == S3Status::OK && errorReader && errorReader->code())
        status = errorReader->CodeStatus(status);
    if (status == S3Status::OK && !IsSuccessCode(request->httpCode))
        status = RequestHttpStatus(request->httpCode);
    if (status == S3Status::OK && IsSuccessCode(request->httpCode))
        status = ShortTransferStatus(*request, kind);
    const S3Status final = status;
    request->callbacks->onComplete(final, errorReader ? &errorReader->info() : nullptr);
    request->callbacks = nullptr;
    ReleaseRequest(std::move(request), result == CURLE_OK && final == S3Status::OK);
}

}  // namespace

void S3PerformRequest(const S3RequestSpec& spec, const S3Callbacks& callbacks) {
    const S3ComposedRequest composed = ComposeRequest(spec, static_cast<int64_t>(std::time(nullptr)));
    if (composed.status != S3Status::OK) {
        callbacks.onComplete(composed.status, nullptr);
        return;
    }
    std::unique_ptr<S3Request> request;
    S3Status status = AcquireRequest(request);
    if (status == S3Status::OK) {
        request->callbacks = &callbacks;
        InitResponseHeaders(request->responseHeaders);
        request->bodyBytesReceived = 0;
        request->bytesLeftToSend = spec.kind == S3RequestKind::Put ? spec.contentLength : 0;
        status =
            SetupTransfer(*request, spec.kind, composed,
                          {OnHeaderLine, OnReadBody, OnWriteBody, callbacks.stopped ? OnProgress : nullptr});
    }
    if (status != S3Status::OK) {
        request.reset();  // a half set-up handle is not reused
        callbacks.onComplete(status, nullptr);
        return;
    }
    const CURLcode result = curl_easy_perform(request->curl.get());
    const bool errorCodeRead = request->errorReader && request->errorReader->code();
    if (result != CURLE_OK && request->status == S3Status::OK && !errorCodeRead)
        request->status = CurlCodeToS3Status(result);
    FinishRequest(std::move(request), spec.kind, result);
}

}  // namespace cloud::s3
