#include "cloud/account/OwnBucketSetup.h"

#include <algorithm>

#include "cloud/client/S3Storage.h"

namespace cloud {
namespace {

using s3::S3Status;

constexpr size_t kToken1 = 8, kAccessKeyId = 9, kSecretKey = 10, kToken2 = 11, kBucketName = 12;

// The service's codes for an invalid security header and an invalid token (in the order of the service's
// error codes).
constexpr S3Status kErrorInvalidSecurity = static_cast<S3Status>(73);
constexpr S3Status kErrorInvalidToken = static_cast<S3Status>(77);

// A refusal that another bucket name or a creation cannot mend: the keys, tokens or clock are wrong.
bool IsCredentialRefusal(S3Status status) {
    static constexpr S3Status kRefusals[] = {S3Status::ErrorExpiredToken,
                                             S3Status::ErrorInvalidAccessKeyId,
                                             kErrorInvalidSecurity,
                                             kErrorInvalidToken,
                                             S3Status::ErrorRequestTimeTooSkewed,
                                             S3Status::ErrorSignatureDoesNotMatch};
    return std::find(std::begin(kRefusals), std::end(kRefusals), status) != std::end(kRefusals);
}

}  // namespace

std::string OwnBucketNameFor(const std::vector<std::string>& words, const std::string& email) {
    const std::string derived = CS3Storage::DeriveBucketName(
        email, words.size() > kAccessKeyId ? words[kAccessKeyId].c_str() : nullptr);
    if (words.size() > kBucketName && words[kBucketName].rfind(derived, 0) == 0) return words[kBucketName];
    return derived;
}

bool SetUpOwnBucket(CS3Storage& storage, AccountServerLink* server, const std::vector<std::string>& words,
                    const std::string& email, const std::string& password,
                    const std::function<bool()>& stopped) {
    if (words.size() < kOwnBucketReplyWords) return false;
    storage.SetKeyPair(words[kAccessKeyId].c_str(), words[kSecretKey].c_str(), false);
    storage.SetToken1(words[kToken1].c_str());
    storage.SetToken2(words[kToken2].c_str());
    storage.SetBucketName(OwnBucketNameFor(words, email).c_str());  // a name that fails keeps the old one
    if (stopped()) return false;
    const S3Status tested = storage.TestBucket(nullptr, nullptr);
    if (IsCredentialRefusal(tested) || stopped()) return false;
    std::string finalName = storage.OwnBucketName();
    if (tested != S3Status::OK && storage.CreateBucket(nullptr, &finalName, nullptr) != S3Status::OK)
        return false;
    if (stopped()) return false;
    return storage.RegisterBucket(finalName.c_str(), email.c_str(), password.c_str(), server) == 1;
}

}  // namespace cloud
