/*
 * Turns each object or bucket operation into an S3RequestSpec and runs it through
 * S3PerformRequest. Object operations pass the caller's callbacks straight on. Bucket operations
 * swap in their own body handlers, and the location and ACL ones also wrap onComplete, so that the
 * reply is judged before the caller hears the result. Those handlers hold locals by reference,
 * which relies on the callbacks running before S3PerformRequest returns.
 */
#include "cloud/s3/S3Operations.h"

#include <algorithm>
#include <cstring>

#include "cloud/s3/S3LocationReader.h"

namespace cloud::s3 {
namespace {

S3RequestSpec ObjectRequest(S3RequestKind kind, const S3BucketAccess& access, const std::string& key) {
    S3RequestSpec spec;
    spec.kind = kind;
    spec.access = access;
    spec.key = key;
    return spec;
}

// The caller's headers and completion callbacks with a body road of the operation's own.
S3Callbacks WithBodyRoad(const S3Callbacks& callbacks) {
    // supplyData and receiveData stay empty here, so the caller's own are not used by the bucket
    // operations.
    S3Callbacks own;
    own.onHeaders = callbacks.onHeaders;
    own.onComplete = callbacks.onComplete;
    own.stopped = callbacks.stopped;
    return own;
}

}  // namespace

void S3PutObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key,
                 uint64_t contentLength, const S3PutOptions* options) {
    S3RequestSpec spec = ObjectRequest(S3RequestKind::Put, access, key);
    spec.contentLength = contentLength;
    // Without options the spec keeps its default putOptions.
    if (options) spec.putOptions = *options;
    S3PerformRequest(spec, callbacks);
}

void S3GetObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key,
                 const S3GetPreconditions* preconditions, uint64_t startByte, uint64_t byteCount) {
    S3RequestSpec spec = ObjectRequest(S3RequestKind::Get, access, key);
    if (preconditions) spec.preconditions = *preconditions;
    spec.startByte = startByte;
    spec.byteCount = byteCount;
    S3PerformRequest(spec, callbacks);
}

void S3HeadObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key) {
    S3PerformRequest(ObjectRequest(S3RequestKind::Head, access, key), callbacks);
}

void S3DeleteObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key) {
    S3PerformRequest(ObjectRequest(S3RequestKind::Delete, access, key), callbacks);
}

void S3GetBucketLocation(const std::string& bucketName, const S3Callbacks& callbacks,
                         const S3Credentials& credentials, S3Protocol protocol) {
    S3LocationReader reader;
    S3Callbacks own = WithBodyRoad(callbacks);
    own.receiveData = [&reader](size_t count, const char* bytes) { return reader.Feed(bytes, count); };
    // A reply cut off inside the document is no answer: the reader is finished before the caller hears.
    own.onComplete = [&reader, &callbacks](S3Status status, const S3ErrorInfo* error) {
        // A status that is already a failure is kept, not replaced by a parse failure.
        if (status == S3Status::OK) status = reader.Finish();
        callbacks.onComplete(status, error);
    };
    S3PerformRequest(BucketLocationRequest(bucketName, credentials, protocol), own);
}

void S3CreateBucket(const std::string& bucketName, const S3Credentials& credentials, int regionCode,
                    S3Protocol protocol, const S3Callbacks& callbacks) {
    // Must equal the text CreateBucketRequest measured; both come from the same region code.
    const std::string body = CreateBucketBody(regionCode);
    size_t sent = 0;
    S3Callbacks own = WithBodyRoad(callbacks);
    own.supplyData = [&body, &sent](size_t size, char* buffer) -> int64_t {
        // sent never passes the body size, so the subtraction cannot wrap. The 98-byte body for EU
        // goes out as 64 and then 34 bytes when size is 64.
        const size_t count = std::min(size, body.size() - sent);
        std::memcpy(buffer, body.data() + sent, count);
        sent += count;
        return static_cast<int64_t>(count);
    };
    S3PerformRequest(CreateBucketRequest(bucketName, credentials, regionCode, protocol), own);
}

void S3GetBucketAcl(const S3BucketAccess& access, const S3Callbacks& callbacks, S3Acl& acl) {
    std::string reply;
    S3Callbacks own = WithBodyRoad(callbacks);
    own.receiveData = [&reply](size_t count, const char* bytes) {
        // Compared with the room left, so no sum can overflow; a piece that does not fit is
        // refused whole and the reply stays within the limit.
        if (count > kMaxAclReplyCharacters - reply.size()) return S3Status::XmlDocumentTooLarge;
        reply.append(bytes, count);
        return S3Status::OK;
    };
    own.onComplete = [&reply, &acl, &callbacks](S3Status status, const S3ErrorInfo* error) {
        if (status == S3Status::OK) {
            // Cleared only after a good transfer: a failed request leaves the caller's acl as it
            // was, a failed parse may leave it partly filled.
            acl = S3Acl{};
            status = ParseAclReply(reply, acl);
        }
        callbacks.onComplete(status, error);
    };
    S3PerformRequest(BucketAclRequest(access), own);
}

}  // namespace cloud::s3
