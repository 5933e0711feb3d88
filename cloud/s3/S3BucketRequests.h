// The requests of the bucket set-up: location, creation and ACL. They travel in the protocol the user
// configured, like every other request, since they carry the credentials and security tokens.
#pragma once

#include <optional>
#include <string>

#include "cloud/s3/S3Access.h"

namespace cloud::s3 {

struct S3Credentials {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::optional<std::string> securityToken1;
    std::optional<std::string> securityToken2;
};

// GET "?location" of the bucket on the standard endpoint, path style.
S3RequestSpec BucketLocationRequest(const std::string& bucketName, const S3Credentials& credentials,
                                    S3Protocol protocol);

// PUT of the bucket on the region's endpoint, path style like the other bucket requests (the own bucket's
// name is checked in path style, which allows names no host name could carry), with Expires at time 0. The
// body (see CreateBucketBody) sets the content length and the Content-MD5.
S3RequestSpec CreateBucketRequest(const std::string& bucketName, const S3Credentials& credentials,
                                  int regionCode, S3Protocol protocol);
std::string CreateBucketBody(int regionCode);

// GET "?acl" of the bucket.
S3RequestSpec BucketAclRequest(S3BucketAccess access);

}  // namespace cloud::s3
