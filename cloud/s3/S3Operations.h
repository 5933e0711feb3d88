// The operations of the storage request layer. Each composes its request, performs it on the calling thread
// and returns after the completion callback has run, exactly once. The operations never retry; callers
// repeat a request while S3IsRetryable holds.
#pragma once

#include <cstdint>
#include <string>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3AclReader.h"
#include "cloud/s3/S3BucketRequests.h"
#include "cloud/s3/S3Callbacks.h"

namespace cloud::s3 {

// The longest ACL reply a bucket ACL request collects.
inline constexpr size_t kMaxAclReplyCharacters = 65536;

// The single road of every operation: composition, transfer, and the completion callback.
void S3PerformRequest(const S3RequestSpec& spec, const S3Callbacks& callbacks);

void S3PutObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key,
                 uint64_t contentLength, const S3PutOptions* options);
// byteCount 0 with startByte 0: the whole object; otherwise the range.
void S3GetObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key,
                 const S3GetPreconditions* preconditions, uint64_t startByte, uint64_t byteCount);
void S3HeadObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key);
void S3DeleteObject(const S3BucketAccess& access, const S3Callbacks& callbacks, const std::string& key);

// Whether the bucket answers (OK) or not; the reply's constraint is read to its end, the caller gets only
// the status. Uses onHeaders and onComplete of the callbacks.
void S3GetBucketLocation(const std::string& bucketName, const S3Callbacks& callbacks,
                         const S3Credentials& credentials, S3Protocol protocol);
// Creates the bucket on the region's endpoint with its location constraint as the body.
void S3CreateBucket(const std::string& bucketName, const S3Credentials& credentials, int regionCode,
                    S3Protocol protocol, const S3Callbacks& callbacks);
// The bucket's ACL into `acl` (emptied first) when the request succeeds; a reply longer than
// kMaxAclReplyCharacters gives XmlDocumentTooLarge, a malformed one XmlParseFailure.
void S3GetBucketAcl(const S3BucketAccess& access, const S3Callbacks& callbacks, S3Acl& acl);

}  // namespace cloud::s3
