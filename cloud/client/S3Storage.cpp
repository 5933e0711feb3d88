/*
 * Keeps one counted client per process and the account state that storage requests are built from.
 * Acquire and Release must be paired, since the last Release deletes the object and its state.
 * Setters replace credentials, region and bucket names, and AccessFor later copies the matching
 * set for one object key. Three locks divide the work: one for the instance and its count, one for
 * the configured shared names, one for the object's fields. No method here holds two of them at
 * once.
 */
#include "cloud/client/S3Storage.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <memory>

#include "cloud/client/CloudTexts.h"
#include "cloud/client/StorageLayerUsers.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/s3/S3BucketName.h"

namespace cloud {
namespace {

using s3::S3Status;

std::mutex instanceLock;
CS3Storage* instance = nullptr;  // guarded by instanceLock
int instanceUsers = 0;

std::mutex sharedNamesLock;
std::string sharedBucketUs = "vistrelle-us";
std::string sharedBucketEu = "vistrelle-eu";

// Null and empty texts both become nullopt, so a stored credential that has a value is never an
// empty string.
std::optional<std::string> CopyOfText(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

}  // namespace

CS3Storage* CS3Storage::Acquire() {
    const std::lock_guard lock(instanceLock);
    if (!instance) instance = new CS3Storage;
    ++instanceUsers;
    return instance;
}

void CS3Storage::Release() {
    CS3Storage* last = nullptr;
    {
        const std::lock_guard lock(instanceLock);
        // Without an instance the count is left alone, so a surplus Release cannot push it below 0
        // and spoil the next Acquire.
        if (!instance || --instanceUsers > 0) return;
        last = instance;
        instance = nullptr;
    }
    // Deleted after instanceLock is released, because the destructor may shut down the storage
    // layer, and Acquire or Current need not wait for that.
    delete last;
}

CS3Storage* CS3Storage::Current() {
    const std::lock_guard lock(instanceLock);
    return instance;
}

void CS3Storage::SetSharedBucketNames(std::string us, std::string eu) {
    const std::lock_guard lock(sharedNamesLock);
    sharedBucketUs = std::move(us);
    sharedBucketEu = std::move(eu);
}

CS3Storage::~CS3Storage() {
    // The exchange makes the object give back its one count in the layer, and only if InitLibrary
    // took one.
    if (layerStarted_.exchange(false)) LeaveStorageLayer();
}

int CS3Storage::InitLibrary() {
    if (layerStarted_.load()) return 1;
    if (!EnterStorageLayer()) return 0;
    // Two threads can both pass the check above and both enter the layer. The second to reach the
    // exchange sees true and gives its count back, so this object counts once.
    if (layerStarted_.exchange(true)) LeaveStorageLayer();  // another thread of ours counted in first
    return 1;
}

int CS3Storage::EnsureInitialized() {
    SetErrorText({});
    if (InitLibrary()) return 0;
    SetErrorText(kTextServerInternal);
    return 1;
}

void CS3Storage::SetKeyPair(const char* accessKeyId, const char* secretKey, bool shared) {
    const std::unique_lock lock(lock_);
    errorText_.clear();
    auto& id = shared ? credentials_.sharedAccessKeyId : credentials_.ownAccessKeyId;
    auto& secret = shared ? credentials_.sharedSecretKey : credentials_.ownSecretKey;
    // The old pair goes first and the new one is stored only when both halves have text, so a new
    // id never stands beside an old secret.
    id.reset();
    secret.reset();
    if (!CopyOfText(accessKeyId) || !CopyOfText(secretKey)) return;
    id = accessKeyId;
    secret = secretKey;
}

void CS3Storage::SetToken1(const char* token) {
    const std::unique_lock lock(lock_);
    credentials_.token1 = CopyOfText(token);
}

void CS3Storage::SetToken2(const char* token) {
    const std::unique_lock lock(lock_);
    credentials_.token2 = CopyOfText(token);
}

void CS3Storage::SetLocation(std::string_view region) {
    std::string us, eu;
    {
        // The names are copied under their own lock, which is released before lock_ is taken; this
        // leaves no lock order to respect.
        const std::lock_guard lock(sharedNamesLock);
        us = sharedBucketUs;
        eu = sharedBucketEu;
    }
    const std::unique_lock lock(lock_);
    regionCode_ = kNoRegion;
    sharedBucketName_.clear();
    // With "?" the region stays kNoRegion and the shared bucket name stays empty, which
    // ResolveLocation takes as a sign to ask the account server.
    if (region == "?") return;
    regionCode_ = region == "eu" ? kRegionEu : kRegionUs;
    sharedBucketName_ = region == "eu" ? eu : us;
}

int CS3Storage::ResolveLocation(const char* region, AccountServerLink* server, const char* email,
                                const char* password) {
    if (!region || !email || !password) return 0;
    SetLocation(region);
    if (RegionCode() != kNoRegion) return 1;
    if (!server) return 0;
    const std::optional<std::vector<std::string>> reply = server->Post(
        "setblocation_do.php",
        {{"e", email, true}, {"pw", password, true}, {"cn", std::to_string(server->RegionIndex()), false}});
    // A usable reply has at least two words: "0" and then the region text. For example, "0" and
    // "eu" set kRegionEu and the EU shared bucket.
    if (!reply || reply->size() < 2 || (*reply)[0] != "0") return 0;
    SetLocation((*reply)[1]);
    // The server may itself answer "?", so the region is checked again instead of taking the reply
    // as success.
    return RegionCode() != kNoRegion ? 1 : 0;
}

int CS3Storage::SetBucketName(const char* name) {
    if (!name || s3::ValidateBucketName(name, s3::S3UriStyle::Path) != S3Status::OK) {
        SetErrorText(kTextServerInternal);
        return 0;
    }
    const std::unique_lock lock(lock_);
    ownBucketName_ = std::string(name).substr(0, kMaxOwnBucketName);
    return 1;
}

void CS3Storage::ClearOwnCredentials() {
    const std::unique_lock lock(lock_);
    credentials_.ownAccessKeyId.reset();
    credentials_.ownSecretKey.reset();
    credentials_.token1.reset();
    credentials_.token2.reset();
    ownBucketName_.clear();
    errorText_.clear();
}

void CS3Storage::ClearSession() {
    ClearOwnCredentials();
    // ClearOwnCredentials has taken and released lock_ by now. Calling it with lock_ held would
    // lock the same mutex twice in one thread, which std::shared_mutex does not allow.
    const std::unique_lock lock(lock_);
    credentials_.sharedAccessKeyId.reset();
    credentials_.sharedSecretKey.reset();
}

std::string CS3Storage::DeriveBucketName(std::string_view email, const char* accessKeyId) {
    std::string text = "Powered by Vistrelle [" + std::string(email) + "]";
    if (accessKeyId) text += "[" + std::string(accessKeyId) + "]";
    // The cut is part of the derivation: a different limit would give very long e-mail addresses
    // another digest and so another bucket name.
    text = text.substr(0, 1023);  // the text is formed in a buffer of 1,024 characters
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    return layout::LowerHex(digest, length);
}

bool CS3Storage::IsDerivedBucketName(const char* email, const char* bucketName, const char* accessKeyId) {
    if (!email || !bucketName || !accessKeyId) return false;
    const std::string derived = DeriveBucketName(email, accessKeyId);
    // Only the start is compared, because CreateBucket may have added a suffix: the 32 digits
    // followed by "-3" still count as derived.
    return !derived.empty() && std::string_view(bucketName).starts_with(derived);
}

s3::S3BucketAccess CS3Storage::AccessFor(std::string_view objectKey, s3::S3Protocol protocol,
                                         s3::S3UriStyle style) const {
    // One shared lock covers the whole copy, so a transfer cannot get the id of one login with the
    // secret or token of the next.
    const std::shared_lock lock(lock_);
    s3::S3BucketAccess access;
    access.regionCode = regionCode_;
    access.protocol = protocol;
    access.uriStyle = style;
    if (layout::LiesInSharedBucket(objectKey)) {
        access.bucketName = sharedBucketName_;
        // A missing key becomes an empty string here, so the caller gets an access in either case
        // and no error from this method.
        access.accessKeyId = credentials_.sharedAccessKeyId.value_or("");
        access.secretAccessKey = credentials_.sharedSecretKey.value_or("");
    } else {
        access.bucketName = ownBucketName_;
        access.accessKeyId = credentials_.ownAccessKeyId.value_or("");
        access.secretAccessKey = credentials_.ownSecretKey.value_or("");
        access.securityToken1 = credentials_.token1;
        access.securityToken2 = credentials_.token2;
    }
    return access;
}

std::string CS3Storage::ErrorText() const {
    const std::shared_lock lock(lock_);
    return errorText_;
}

int CS3Storage::RegionCode() const {
    const std::shared_lock lock(lock_);
    return regionCode_;
}

std::string CS3Storage::OwnBucketName() const {
    const std::shared_lock lock(lock_);
    return ownBucketName_;
}

std::string CS3Storage::SharedBucketName() const {
    const std::shared_lock lock(lock_);
    return sharedBucketName_;
}

void CS3Storage::SetErrorText(std::string text) {
    const std::unique_lock lock(lock_);
    errorText_ = std::move(text);
}

}  // namespace cloud
