/*
 * Builds the request specs for finding a bucket's region, creating a bucket and reading its ACL;
 * nothing is sent here. The first two put name, credentials and protocol together through AccessOf
 * in path style, while the ACL request takes over a ready access with its own style and region.
 * CreateBucketBody depends on the region code alone, so the sender can build the same text again.
 */
#include "cloud/s3/S3BucketRequests.h"

#include "cloud/s3/S3Encoding.h"

namespace cloud::s3 {
namespace {

S3BucketAccess AccessOf(const std::string& bucketName, const S3Credentials& credentials, int regionCode,
                        S3Protocol protocol, S3UriStyle style) {
    S3BucketAccess access;
    access.bucketName = bucketName;
    access.regionCode = regionCode;
    access.protocol = protocol;
    access.uriStyle = style;
    access.accessKeyId = credentials.accessKeyId;
    access.secretAccessKey = credentials.secretAccessKey;
    access.securityToken1 = credentials.securityToken1;
    access.securityToken2 = credentials.securityToken2;
    return access;
}

}  // namespace

S3RequestSpec BucketLocationRequest(const std::string& bucketName, const S3Credentials& credentials,
                                    S3Protocol protocol) {
    S3RequestSpec spec;
    spec.kind = S3RequestKind::Get;
    // Region code 0 selects the standard endpoint, whatever region the bucket is in.
    spec.access = AccessOf(bucketName, credentials, 0, protocol, S3UriStyle::Path);
    spec.subresource = "location";
    return spec;
}

std::string CreateBucketBody(int regionCode) {
    const char* constraint = nullptr;
    switch (regionCode) {
        case 1:
            constraint = "us-west-1";
            break;
        case 2:
            constraint = "EU";
            break;
        case 3:
            constraint = "ap-southeast-1";
            break;
        default:
            // No constraint for code 0 and unknown codes: the body is empty and its content length
            // 0.
            return {};
    }
    return std::string("<CreateBucketConfiguration><LocationConstraint>") + constraint +
           "</LocationConstraint></CreateBucketConfiguration>";
}

S3RequestSpec CreateBucketRequest(const std::string& bucketName, const S3Credentials& credentials,
                                  int regionCode, S3Protocol protocol) {
    S3RequestSpec spec;
    spec.kind = S3RequestKind::Put;
    spec.access = AccessOf(bucketName, credentials, regionCode, protocol, S3UriStyle::Path);
    // Only the length and the digest go into the spec; the bytes sent later must equal this text
    // or the digest will not match.
    const std::string body = CreateBucketBody(regionCode);
    S3PutOptions options;
    options.expires = 0;
    options.md5 = ContentMd5(body);  // like every PUT: a body damaged on the way is refused
    spec.putOptions = options;
    spec.contentLength = body.size();
    return spec;
}

S3RequestSpec BucketAclRequest(S3BucketAccess access) {
    S3RequestSpec spec;
    spec.kind = S3RequestKind::Get;
    spec.access = std::move(access);
    spec.subresource = "acl";
    return spec;
}

}  // namespace cloud::s3
