/*
 * Turns a request specification into the header lines, URI and signature that go on the wire.
 * ComposeRequest checks the bucket name, builds the x-amz and standard lines and encodes the key,
 * and only then signs, because the signature covers text from all of these. What is signed must
 * match what is sent, so a value must not change after signing. The first failure ends the work
 * and leaves nothing but its status.
 */
#include "cloud/s3/S3RequestComposer.h"

#include <optional>
#include <string_view>

#include "cloud/s3/S3BucketName.h"
#include "cloud/s3/S3Encoding.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3HttpDate.h"
#include "cloud/s3/S3Signing.h"

namespace cloud::s3 {
namespace {

// The standard lines in sending order, empty when absent.
struct StandardHeaders {
    std::string cacheControl, contentType, md5, contentDisposition, contentEncoding, expires;
    std::string ifModifiedSince, ifUnmodifiedSince, ifMatch, ifNoneMatch, range;
    std::string md5Value, contentTypeValue;  // as they enter the string to sign
};

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Leading blanks and tabs are skipped, an empty option is refused with `bad`, a line over 127 characters
// with `tooLong`; trailing blanks and tabs are cut.
S3Status TextOption(const std::optional<std::string>& option, std::string_view prefix,
                    std::string_view suffix, S3Status bad, S3Status tooLong, std::string& line,
                    std::string* value = nullptr) {
    // An absent option is no error: the line stays empty and is left out when the request is put
    // together.
    if (!option) return S3Status::OK;
    std::string_view text = *option;
    while (!text.empty() && IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    if (text.empty()) return bad;
    // These values enter the string to sign unfolded: no line break at all.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return bad;
    // The limit holds for the whole line, prefix and suffix included, before trailing blanks are
    // cut. "Content-Type: " takes 14 of the 127 characters, which leaves 113 for the value.
    std::string composed = std::string(prefix) + std::string(text) + std::string(suffix);
    if (composed.size() > kMaxHeaderLineCharacters) return tooLong;
    // The text holds at least one character that is not blank, so the loop stops before the string
    // is empty.
    while (IsBlankOrTab(composed.back()))
        composed.pop_back();
    line = std::move(composed);
    // The value to sign is taken from the finished line, so it has lost the same blanks as the
    // text sent.
    if (value) *value = line.substr(prefix.size());
    return S3Status::OK;
}

// HTTP dates name their zone "GMT": the service keeps an object's Expires as sent and serves it to readers.
std::string DateLine(std::string_view name, int64_t seconds) {
    // A negative time means no line; 0 is a real date, the start of 1970.
    if (seconds < 0) return {};
    return std::string(name) + ": " + FormatHttpDate(seconds, "GMT");
}

S3Status ComposeStandardHeaders(const S3RequestSpec& spec, StandardHeaders& h) {
    if (spec.kind == S3RequestKind::Put && spec.putOptions) {
        const S3PutOptions& o = *spec.putOptions;
        // Braced initializers run in order, and all of them run before a status is looked at. When
        // several options are bad, the first in this order is reported: a bad content type wins
        // over a bad cache control.
        const S3Status statuses[] = {
            TextOption(o.contentType, "Content-Type: ", "", S3Status::BadContentType,
                       S3Status::ContentTypeTooLong, h.contentType, &h.contentTypeValue),
            TextOption(o.md5, "Content-MD5: ", "", S3Status::BadMD5, S3Status::MD5TooLong, h.md5,
                       &h.md5Value),
            TextOption(o.cacheControl, "Cache-Control: ", "", S3Status::BadCacheControl,
                       S3Status::CacheControlTooLong, h.cacheControl),
            TextOption(o.contentDispositionFilename, "Content-Disposition: attachment; filename=\"", "\"",
                       S3Status::BadContentDispositionFilename, S3Status::ContentDispositionFilenameTooLong,
                       h.contentDisposition),
            TextOption(o.contentEncoding, "Content-Encoding: ", "", S3Status::BadContentEncoding,
                       S3Status::ContentEncodingTooLong, h.contentEncoding),
            TextOption(o.ifMatchETag, "If-Match: ", "", S3Status::BadIfMatchETag,
                       S3Status::IfMatchETagTooLong, h.ifMatch),
        };
        for (const S3Status status : statuses)
            if (status != S3Status::OK) return status;
        h.expires = DateLine("Expires", o.expires);
    }
    if (spec.kind == S3RequestKind::Get && spec.preconditions) {
        const S3GetPreconditions& p = *spec.preconditions;
        h.ifModifiedSince = DateLine("If-Modified-Since", p.ifModifiedSince);
        h.ifUnmodifiedSince = DateLine("If-Unmodified-Since", p.ifUnmodifiedSince);
        S3Status status = TextOption(p.ifMatchETag, "If-Match: ", "", S3Status::BadIfMatchETag,
                                     S3Status::IfMatchETagTooLong, h.ifMatch);
        if (status != S3Status::OK) return status;
        status = TextOption(p.ifNotMatchETag, "If-None-Match: ", "", S3Status::BadIfNotMatchETag,
                            S3Status::IfNotMatchETagTooLong, h.ifNoneMatch);
        if (status != S3Status::OK) return status;
    }
    if (spec.kind == S3RequestKind::Get) {
        // Both ends of an HTTP range are inclusive, hence the minus one: startByte 100 with
        // byteCount 50 gives "bytes=100-149". With byteCount 0 the range is open, "bytes=100-",
        // and with both 0 no line is sent.
        if (spec.byteCount > 0)
            h.range = "Range: bytes=" + std::to_string(spec.startByte) + "-" +
                      std::to_string(spec.startByte + spec.byteCount - 1);
        else if (spec.startByte > 0)
            h.range = "Range: bytes=" + std::to_string(spec.startByte) + "-";
    }
    return S3Status::OK;
}

S3ComposedRequest Failed(S3Status status) {
    S3ComposedRequest request;
    request.status = status;
    return request;
}

}  // namespace

S3ComposedRequest ComposeRequest(const S3RequestSpec& spec, int64_t nowSeconds) {
    const S3BucketAccess& access = spec.access;
    if (!access.bucketName.empty()) {
        const S3Status status = ValidateBucketName(access.bucketName, access.uriStyle);
        if (status != S3Status::OK) return Failed(status);
    }
    std::vector<std::string> amzLines;
    S3Status status = ComposeAmzHeaders(spec, nowSeconds, amzLines);
    if (status != S3Status::OK) return Failed(status);
    StandardHeaders standard;
    status = ComposeStandardHeaders(spec, standard);
    if (status != S3Status::OK) return Failed(status);
    // One encoded key serves both the signed resource and the URI, so the two cannot differ in
    // their escapes.
    const std::optional<std::string> encodedKey = PercentEncodeKey(spec.key);
    if (!encodedKey) return Failed(S3Status::UriTooLong);

    S3ComposedRequest request;
    request.stringToSign = StringToSign(
        spec.kind, standard.md5Value, standard.contentTypeValue, CanonicalizeAmzHeaders(amzLines),
        CanonicalizeResource(access.bucketName, *encodedKey, spec.subresource, access.uriStyle));
    // The fixed text, the colon and the 28 characters of the signature take 48 characters, which
    // leaves 79 for the access key id.
    const std::string authorization = "Authorization: AWS " + access.accessKeyId + ":" +
                                      Signature(access.secretAccessKey, request.stringToSign);
    // A longer line would be cut and the signature with it.
    if (authorization.size() > kMaxHeaderLineCharacters) return Failed(S3Status::HeadersTooLong);

    request.uri = ComposeUri(access, *encodedKey, spec.subresource);
    if (request.uri.empty()) return Failed(S3Status::UriTooLong);

    std::vector<std::string>& lines = request.headerLines;
    // A header line with nothing after its colon makes libcurl drop its own header of that name,
    // so the body's length is told by Content-Length alone.
    if (spec.kind == S3RequestKind::Put) {
        lines.push_back("Content-Length: " + std::to_string(spec.contentLength));
        lines.push_back("Transfer-Encoding:");  // no chunked encoding
    }
    for (const std::string* line :
         {&standard.cacheControl, &standard.contentType, &standard.md5, &standard.contentDisposition,
          &standard.contentEncoding, &standard.expires, &standard.ifModifiedSince,
          &standard.ifUnmodifiedSince, &standard.ifMatch, &standard.ifNoneMatch, &standard.range})
        if (!line->empty()) lines.push_back(*line);
    lines.push_back(authorization);
    // These go out in composition order. The signature worked on a sorted view of them, so the
    // order here need not be the sorted one.
    lines.insert(lines.end(), amzLines.begin(), amzLines.end());
    return request;
}

}  // namespace cloud::s3
