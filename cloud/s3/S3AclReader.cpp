/*
 * Turns an ACL reply into an S3Acl. The XML parser calls one handler with text pieces and with
 * element ends: pieces are appended to the owner fields or to a scratch GrantTexts, and the end of
 * a Grant element makes StoreGrant check the scratch, add one grant and empty it for the next.
 * Limits are enforced while appending, so an overlong field gives its own status. On failure acl
 * may keep the owner and the grants read so far.
 */
#include "cloud/s3/S3AclReader.h"

#include "cloud/s3/S3XmlPathParser.h"

namespace cloud::s3 {
namespace {

constexpr std::string_view kGrant = "AccessControlPolicy/AccessControlList/Grant";
constexpr std::string_view kGrantee = "AccessControlPolicy/AccessControlList/Grant/Grantee/";

struct GrantTexts {
    std::string email, id, displayName, uri, permission;
};

S3Status Append(std::string& field, std::string_view piece, size_t limit, S3Status tooLong) {
    // The field never grows past limit, so the subtraction cannot wrap; with 120 of 128 used, 8
    // more fit and 9 are refused.
    if (piece.size() > limit - field.size()) return tooLong;
    field += piece;
    return S3Status::OK;
}

S3Status StoreGrant(GrantTexts& texts, S3Acl& acl) {
    if (acl.grants.size() == kMaxGrants) return S3Status::TooManyGrants;
    S3Grant grant;
    if (!texts.email.empty()) {
        grant.kind = S3GranteeKind::EmailAddress;
        grant.emailAddress = texts.email;
    } else if (!texts.id.empty() && !texts.displayName.empty()) {
        grant.kind = S3GranteeKind::CanonicalUser;
        grant.userId = texts.id;
        grant.displayName = texts.displayName;
    } else if (texts.uri == kAuthenticatedUsersUri) {
        grant.kind = S3GranteeKind::AuthenticatedUsers;
    } else if (texts.uri == kAllUsersUri) {
        grant.kind = S3GranteeKind::AllUsers;
    } else if (texts.uri == kLogDeliveryUri) {
        grant.kind = S3GranteeKind::LogDelivery;
    } else {
        // Also reached by an ID that has no display name and no known URI beside it.
        return S3Status::BadGrantee;
    }
    static constexpr std::string_view kPermissions[] = {"READ", "WRITE", "READ_ACP", "WRITE_ACP",
                                                        "FULL_CONTROL"};
    // The index doubles as the S3Permission value, so both orders must match: WRITE_ACP is index
    // 3, as is WriteAcp.
    int permission = -1;
    for (int i = 0; i < 5; ++i)
        if (texts.permission == kPermissions[i]) permission = i;
    if (permission < 0) return S3Status::BadPermission;
    grant.permission = static_cast<S3Permission>(permission);
    acl.grants.push_back(std::move(grant));
    // Without this, the next grant's texts would be appended to this one's.
    texts = {};
    return S3Status::OK;
}

}  // namespace

S3Status ParseAclReply(std::string_view body, S3Acl& acl) {
    acl = {};
    GrantTexts texts;
    S3XmlPathParser parser([&](std::string_view path, const char* text, size_t length) {
        if (!text) return path == kGrant ? StoreGrant(texts, acl) : S3Status::OK;
        const std::string_view piece(text, length);
        if (path == "AccessControlPolicy/Owner/ID")
            return Append(acl.ownerId, piece, 127, S3Status::UserIdTooLong);
        if (path == "AccessControlPolicy/Owner/DisplayName")
            return Append(acl.ownerDisplayName, piece, 127, S3Status::UserDisplayNameTooLong);
        if (path == "AccessControlPolicy/AccessControlList/Grant/Permission")
            return Append(texts.permission, piece, 32, S3Status::PermissionTooLong);
        if (!path.starts_with(kGrantee)) return S3Status::OK;
        // The prefix ends in a slash, so what is left is the child's name; deeper paths match
        // nothing below and are ignored.
        const std::string_view field = path.substr(kGrantee.size());
        if (field == "EmailAddress") return Append(texts.email, piece, 128, S3Status::EmailAddressTooLong);
        if (field == "ID") return Append(texts.id, piece, 128, S3Status::UserIdTooLong);
        if (field == "DisplayName")
            return Append(texts.displayName, piece, 128, S3Status::UserDisplayNameTooLong);
        if (field == "URI") return Append(texts.uri, piece, 128, S3Status::GroupUriTooLong);
        return S3Status::OK;
    });
    parser.Feed(body.data(), body.size());
    return parser.Finish();
}

}  // namespace cloud::s3
