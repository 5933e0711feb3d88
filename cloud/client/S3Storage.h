// The process-wide cloud storage client: the two key pairs, the security tokens, the account's region and
// the two bucket names every storage request needs besides its key; the start and end of the storage request
// layer; the last error text for the windows; and the bucket operations that set up an account's own bucket.
//
// The login sets the fields, the logout clears them, and workers read them for every transfer from
// their threads: the fields are guarded by a reader-writer lock and read as copies (AccessFor).
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "cloud/client/AccountServerLink.h"
#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3Status.h"

namespace cloud {

class CS3Storage {
  public:
    static constexpr int kNoRegion = 255;
    static constexpr int kRegionUs = 0;
    static constexpr int kRegionEu = 2;
    static constexpr size_t kMaxOwnBucketName = 99;
    // CreateBucket tries the name and then at most this many suffixed names ("-1", "-2", ...).
    static constexpr int kMaxBucketNameSuffix = 20;
    // A stop flag that reads this asks a bucket operation to end.
    static constexpr int kStopAsked = 2;

    // The one client: created on first use, counted up; Release counts down and deletes it at 0.
    static CS3Storage* Acquire();
    static void Release();
    // The client while someone holds it, else null.
    static CS3Storage* Current();

    // The shared bucket of each region (at most 19 characters each). Configuration; tests point them at a
    // local server.
    static void SetSharedBucketNames(std::string us, std::string eu);

    // 1 when this object counts as a user of the storage request layer (starting it when it is the first).
    int InitLibrary();
    // 0 ready, 1 failed with the server's internal-error text.
    int EnsureInitialized();
    bool LayerStarted() const { return layerStarted_.load(); }

    void SetKeyPair(const char* accessKeyId, const char* secretKey, bool shared);
    void SetToken1(const char* token);
    void SetToken2(const char* token);
    // "eu" is the EU region, "?" leaves no region, any other text the US region.
    void SetLocation(std::string_view region);
    // 1 when the region is known afterwards: from the text, or asked of the account server.
    int ResolveLocation(const char* region, AccountServerLink* server, const char* email,
                        const char* password);
    // 1 when the name is a valid (path-style) bucket name and became the own bucket's.
    int SetBucketName(const char* name);
    // A failed own-bucket setup: the own key pair, its tokens, the own bucket name and the error text go.
    void ClearOwnCredentials();
    // Logout: that and the shared key pair, so that nothing of the session stays in memory.
    void ClearSession();

    // 32 lower-case hex digits of the MD5 of "Powered by Vistrelle [e-mail][key id]" (or without the key id).
    static std::string DeriveBucketName(std::string_view email, const char* accessKeyId);
    static bool IsDerivedBucketName(const char* email, const char* bucketName, const char* accessKeyId);

    // OK when the bucket (null: the own bucket) answers for the own key pair.
    s3::S3Status TestBucket(const char* name, const std::atomic<int>* stopFlag);
    // OK when a bucket under the final name exists and answers for the own keys; a name taken by another
    // owner is tried with "-1", "-2", ... up to kMaxBucketNameSuffix.
    s3::S3Status CreateBucket(const char* name, std::string* finalName, const std::atomic<int>* stopFlag);
    s3::S3Status GetBucketOwner(const char* name, int regionCode, std::string& ownerId,
                                std::string& ownerName);
    // 1 when the account server has been told the own bucket or nothing had to be told.
    int RegisterBucket(const char* name, const char* email, const char* password, AccountServerLink* server);

    // The access of one transfer of `objectKey`: the shared bucket with the shared pair and no tokens for a
    // key whose second character is "/", else the own bucket with the own pair and both tokens.
    s3::S3BucketAccess AccessFor(std::string_view objectKey, s3::S3Protocol protocol,
                                 s3::S3UriStyle style) const;

    std::string ErrorText() const;
    int RegionCode() const;
    std::string OwnBucketName() const;
    std::string SharedBucketName() const;

    CS3Storage(const CS3Storage&) = delete;
    CS3Storage& operator=(const CS3Storage&) = delete;

  private:
    CS3Storage() = default;
    ~CS3Storage();

    struct Credentials {
        std::optional<std::string> ownAccessKeyId, ownSecretKey, token2, sharedAccessKeyId, sharedSecretKey,
            token1;
    };
    // The own key pair and both tokens; nothing without a complete own pair.
    std::optional<s3::S3BucketAccess> OwnBucketAccess(const char* name, int regionCode) const;
    // The own bucket's access after the common checks; nothing, with the status and the error text set, when
    // the own keys are missing or the layer cannot start.
    std::optional<s3::S3BucketAccess> BeginBucketOperation(const char* name, int regionCode,
                                                           s3::S3Status& refused);
    void SetErrorText(std::string text);
    s3::S3Status FinishBucketOperation(s3::S3Status status);

    std::atomic<bool> layerStarted_{false};
    mutable std::shared_mutex lock_;  // guards every field below
    Credentials credentials_;
    int regionCode_ = kNoRegion;
    std::string ownBucketName_;
    std::string sharedBucketName_;
    std::string errorText_;
    std::mutex bucketOperationLock_;  // one bucket operation at a time
};

}  // namespace cloud
