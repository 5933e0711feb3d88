// The bucket operations of the storage client: test, create (with the suffix loop) and owner, and telling
// the account server the own bucket.
#include <functional>

#include "cloud/client/CloudTexts.h"
#include "cloud/client/Retry.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3BucketName.h"
#include "cloud/s3/S3Operations.h"

namespace cloud {
namespace {

using s3::S3Status;

constexpr int kTestAttempts = 3;
constexpr int kCreateAttempts = 2;
constexpr int kAclAttempts = 2;

bool StopAsked(const std::atomic<int>* stopFlag) {
    return stopFlag && stopFlag->load() == CS3Storage::kStopAsked;
}

// The pause stays at RetryRule's default of 500 ms, so three attempts wait at most twice, one
// second in all. Without a flag the rule cannot be stopped.
RetryRule BucketRule(int attempts, const std::atomic<int>* stopFlag = nullptr) {
    RetryRule rule;
    rule.attempts = attempts;
    if (stopFlag) rule.stopped = [stopFlag] { return StopAsked(stopFlag); };
    return rule;
}

// Completion that keeps the status in `status`; the bucket operations read it after each request.
s3::S3Callbacks KeepingStatus(S3Status& status) {
    // The callback writes through a reference, so the caller's status variable must outlive the
    // request.
    s3::S3Callbacks callbacks;
    callbacks.onComplete = [&status](S3Status result, const s3::S3ErrorInfo*) { status = result; };
    return callbacks;
}

s3::S3Credentials CredentialsOf(const s3::S3BucketAccess& access) {
    return {access.accessKeyId, access.secretAccessKey, access.securityToken1, access.securityToken2};
}

S3Status LocationOf(const std::string& name, const s3::S3Credentials& credentials) {
    // Starts as a failure, so a request that ends without calling onComplete is not taken for
    // success.
    S3Status status = S3Status::InternalError;
    s3::S3GetBucketLocation(name, KeepingStatus(status), credentials, ConfiguredProtocol());
    return status;
}

}  // namespace

std::optional<s3::S3BucketAccess> CS3Storage::OwnBucketAccess(const char* name, int regionCode) const {
    const std::shared_lock lock(lock_);
    // Half a pair counts as no pair. The check and the copies below share one lock, so the keys
    // and tokens belong together.
    if (!credentials_.ownAccessKeyId || !credentials_.ownSecretKey) return std::nullopt;
    s3::S3BucketAccess access;
    // A null name selects the stored own bucket, which is how RegisterBucket asks for the owner of
    // the name it has just stored.
    access.bucketName = name ? name : ownBucketName_;
    access.regionCode = regionCode;
    access.protocol = ConfiguredProtocol();
    access.uriStyle = s3::S3UriStyle::Path;
    access.accessKeyId = *credentials_.ownAccessKeyId;
    access.secretAccessKey = *credentials_.ownSecretKey;
    access.securityToken1 = credentials_.token1;
    access.securityToken2 = credentials_.token2;
    return access;
}

std::optional<s3::S3BucketAccess> CS3Storage::BeginBucketOperation(const char* name, int regionCode,
                                                                   S3Status& refused) {
    // The keys are checked before the layer is started, so an account without keys starts nothing.
    // No field lock may be held here, since OwnBucketAccess and SetErrorText each take lock_
    // themselves.
    std::optional<s3::S3BucketAccess> access = OwnBucketAccess(name, regionCode);
    if (!access) {
        SetErrorText(kTextCloudKeyInvalid);
        refused = S3Status::ErrorInvalidAccessKeyId;
        return std::nullopt;
    }
    if (!InitLibrary()) {
        SetErrorText(kTextServerInternal);
        refused = S3Status::InternalError;
        return std::nullopt;
    }
    // Clears the text of an earlier operation only once this one can go ahead;
    // FinishBucketOperation then sets a new text only on failure.
    SetErrorText({});
    return access;
}

S3Status CS3Storage::FinishBucketOperation(S3Status status) {
    if (status == S3Status::OK) return status;
    SetErrorText(IsNoConnection(status) ? kTextNoConnection : kTextServerInternal);
    return status;
}

S3Status CS3Storage::TestBucket(const char* name, const std::atomic<int>* stopFlag) {
    // Held through the retries and their pauses, so another bucket operation waits until this one
    // has ended. The field lock is free meanwhile and transfers can still call AccessFor.
    const std::lock_guard operation(bucketOperationLock_);
    S3Status refused = S3Status::OK;
    const std::optional<s3::S3BucketAccess> access = BeginBucketOperation(name, RegionCode(), refused);
    if (!access) return refused;
    const s3::S3Credentials credentials = CredentialsOf(*access);
    // A bucket answers when its location can be read with the own keys. A stop seen before the
    // first attempt gives AbortedByCallback without any request.
    const S3Status status = RetryWhileRetryable(BucketRule(kTestAttempts, stopFlag),
                                                [&] { return LocationOf(access->bucketName, credentials); });
    return FinishBucketOperation(status);
}

// Tries to create the name and, when it is taken, asks whether the existing bucket answers for the
// own keys. If not, it goes on with the next suffix. For "abc" owned by someone else and "abc-1"
// free, the first round fails both requests and the second creates "abc-1", which becomes the
// final name.
S3Status CS3Storage::CreateBucket(const char* name, std::string* finalName,
                                  const std::atomic<int>* stopFlag) {
    const std::lock_guard operation(bucketOperationLock_);
    // Read once, so that the access and each creation attempt use the same region even if the
    // setting changes during the loop.
    const int regionCode = RegionCode();
    S3Status refused = S3Status::OK;
    const std::optional<s3::S3BucketAccess> access = BeginBucketOperation(name, regionCode, refused);
    if (!access) return refused;
    const std::string baseName = access->bucketName;
    if (const S3Status invalid = s3::ValidateBucketName(baseName, s3::S3UriStyle::Path);
        invalid != S3Status::OK) {
        SetErrorText(kTextServerInternal);
        return invalid;
    }
    const s3::S3Credentials credentials = CredentialsOf(*access);
    std::string candidate = baseName;
    S3Status status = S3Status::InternalError;
    for (int suffix = 0;; ++suffix) {
        // Built from baseName and not from the last candidate, so "abc-1" is followed by "abc-2"
        // and not by "abc-1-2".
        if (suffix > 0) candidate = baseName + "-" + std::to_string(suffix);
        // This rule gets no stop flag: a creation runs through its attempts, and a stop takes
        // effect in the ownership test or after it.
        status = RetryWhileRetryable(BucketRule(kCreateAttempts), [&] {
            S3Status created = S3Status::InternalError;
            s3::S3CreateBucket(candidate, credentials, regionCode, ConfiguredProtocol(),
                               KeepingStatus(created));
            return created;
        });
        if (status != S3Status::ErrorBucketAlreadyExists) break;  // anything but ErrorBucketAlreadyExists
        // The name exists: ours when it answers for our keys.
        status = RetryWhileRetryable(BucketRule(kTestAttempts, stopFlag),
                                     [&] { return LocationOf(candidate, credentials); });
        // A lost connection says nothing about who owns the bucket, so the loop ends with that
        // status instead of moving on to another suffix.
        if (status == S3Status::OK || IsNoConnection(status)) break;
        // Another owner's. The suffixes are bounded: a name taken that often is not ours to find.
        if (suffix == kMaxBucketNameSuffix || StopAsked(stopFlag)) {
            status = S3Status::ErrorBucketAlreadyExists;
            break;
        }
    }
    // Written on failure too, with the last name tried, so the caller must look at the status
    // first. The early returns above leave it untouched.
    if (finalName) *finalName = candidate;
    return FinishBucketOperation(status);
}

S3Status CS3Storage::GetBucketOwner(const char* name, int regionCode, std::string& ownerId,
                                    std::string& ownerName) {
    const std::lock_guard operation(bucketOperationLock_);
    S3Status refused = S3Status::OK;
    const std::optional<s3::S3BucketAccess> access = BeginBucketOperation(name, regionCode, refused);
    if (!access) return refused;
    s3::S3Acl acl;
    const S3Status status = RetryWhileRetryable(BucketRule(kAclAttempts), [&] {
        S3Status result = S3Status::InternalError;
        s3::S3GetBucketAcl(*access, KeepingStatus(result), acl);
        return result;
    });
    // The caller's strings change only on success. Id and display name are each cut to 127
    // characters.
    if (status == S3Status::OK) {
        ownerId = acl.ownerId.substr(0, 127);
        ownerName = acl.ownerDisplayName.substr(0, 127);
    }
    return FinishBucketOperation(status);
}

// Stores the name as the own bucket, reads the bucket's owner from the storage service and sends
// both to the account server. The owner request comes first because its result fills the "oid" and
// "oname" fields; if it fails, nothing is posted.
int CS3Storage::RegisterBucket(const char* name, const char* email, const char* password,
                               AccountServerLink* server) {
    std::string bucket;
    {
        // The block ends the lock before GetBucketOwner, which takes lock_ again through
        // OwnBucketAccess and SetErrorText. The name is copied to `bucket` so that the post needs
        // no lock.
        const std::unique_lock lock(lock_);
        if (!credentials_.ownAccessKeyId) {
            errorText_ = kTextCloudAccessKeyInvalid;
            return 0;
        }
        if (name && ownBucketName_ == name) return 1;
        if (name) ownBucketName_ = std::string(name).substr(0, kMaxOwnBucketName);
        // With neither a name given nor one stored there is nothing to register, which counts as
        // success.
        if (ownBucketName_.empty()) return 1;
        bucket = ownBucketName_;
    }
    std::string ownerId, ownerName;
    if (GetBucketOwner(nullptr, RegionCode(), ownerId, ownerName) != S3Status::OK) return 0;
    if (!server || !email || !password) return 0;
    const std::optional<std::vector<std::string>> reply =
        server->Post("changesubkey_do.php", {{"e", email, true},
                                             {"pw", password, true},
                                             {"st", "1", false},
                                             {"oid", ownerId, false},
                                             {"oname", ownerName, true},
                                             {"subk", bucket, false}});
    return reply ? 1 : 0;
}

}  // namespace cloud
