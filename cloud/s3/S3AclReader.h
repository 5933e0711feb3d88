// Reader of the bucket ACL reply (<AccessControlPolicy><Owner>..</Owner><AccessControlList><Grant>...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

inline constexpr size_t kMaxGrants = 100;

enum class S3GranteeKind : int {
    EmailAddress = 0,
    CanonicalUser = 1,
    AuthenticatedUsers = 2,
    AllUsers = 3,
    LogDelivery = 4
};
enum class S3Permission : int { Read = 0, Write = 1, ReadAcp = 2, WriteAcp = 3, FullControl = 4 };

struct S3Grant {
    S3GranteeKind kind = S3GranteeKind::EmailAddress;
    std::string emailAddress;  // kind EmailAddress
    std::string userId;        // kind CanonicalUser
    std::string displayName;   // kind CanonicalUser
    S3Permission permission = S3Permission::Read;
};

struct S3Acl {
    std::string ownerId;
    std::string ownerDisplayName;
    std::vector<S3Grant> grants;  // at most kMaxGrants
};

// The group URIs of the service's predefined grantees.
inline constexpr std::string_view kAuthenticatedUsersUri =
    "http://acs.amazonaws.com/groups/global/AuthenticatedUsers";
inline constexpr std::string_view kAllUsersUri = "http://acs.amazonaws.com/groups/global/AllUsers";
inline constexpr std::string_view kLogDeliveryUri = "http://acs.amazonaws.com/groups/s3/LogDelivery";

// Parses a whole ACL reply; a malformed or truncated document gives XmlParseFailure.
S3Status ParseAclReply(std::string_view body, S3Acl& acl);

}  // namespace cloud::s3
