// The cloud storage client: regions, key pairs, the access of a transfer, the derived bucket name, and the
// bucket operations against s3rver (what it implements) and the fake server (other owners, the owner query).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cloud/account/CloudLibrarySession.h"
#include "cloud/client/ConnectionLost.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/tests/FakeHttpServer.h"
#include "cloud/tests/S3rverProcess.h"
#include "tests/support/Require.h"

namespace cloud {
namespace {

using s3::S3Status;
using s3::testing::FakeHttpServer;
using s3::testing::FakeReply;

// The storage client for one test, released at its end.
class StorageClientTest : public ::testing::Test {
  protected:
    // The shared bucket names go in through a static call before the client is acquired; the
    // region and access tests expect exactly these two names back. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        CS3Storage::SetSharedBucketNames("shared-us", "shared-eu");
        storage_ = CS3Storage::Acquire();
        ASSERT_EQ(storage_->EnsureInitialized(), 0);
    }
    // Endpoint hosts and the secure transfer switch are set through free functions, not on the
    // client, so they would outlast it. The derived fixtures change both, and without this reset a
    // later test would talk to a server that has gone.
    void TearDown() override {
        s3::ResetEndpointHosts();
        SetSecureTransfer(true);
        CS3Storage::Release();
        // No client may stay current between tests, or keys set by one test could show up in the
        // next. storage_ must not be used after the release.
        EXPECT_EQ(CS3Storage::Current(), nullptr);
    }
    // The last argument picks the side: false stores the user's own pair, true the shared one.
    void OwnKeys(const char* id, const char* secret) { storage_->SetKeyPair(id, secret, false); }

    // Obtained from Acquire and handed back by Release, so the fixture never deletes it.
    CS3Storage* storage_ = nullptr;
};

// Gets the expected digest from the md5sum tool, independently of the code under test. The text
// stands in single quotes and so must not contain one itself; printf adds no newline, which would
// change the digest. On failure the returned sentence cannot equal a digest, so the comparison
// fails with a readable reason.
std::string ShellMd5(const std::string& text) {
    const std::string command = "printf '%s' '" + text + "' | md5sum";
    // The deleter runs pclose on every return path, and unique_ptr skips it when popen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // Room for 32 hex digits and a terminator. The array starts zeroed and only 32 bytes are read,
    // so it is a valid C string when returned.
    char digest[33] = {};
    if (!pipe || fread(digest, 1, 32, pipe.get()) != 32) return "md5sum failed";
    return digest;
}

TEST_F(StorageClientTest, RegionTextsTable) {
    struct Case {
        const char* text;
        int region;
        const char* sharedBucket;
    };
    // The match is exact and case-sensitive: "eu" gives 2, but "EU" and "eu-west" fall back to 0
    // like the empty text. "?" stands apart with 255 and has no shared bucket.
    const Case cases[] = {{"eu", 2, "shared-eu"}, {"EU", 0, "shared-us"}, {"eu-west", 0, "shared-us"},
                          {"", 0, "shared-us"},   {"us", 0, "shared-us"}, {"?", 255, ""}};
    for (const Case& c : cases) {
        // One client serves all rows, so each call also has to replace the region left by the row
        // before.
        storage_->SetLocation(c.text);
        EXPECT_EQ(storage_->RegionCode(), c.region) << c.text;
        EXPECT_EQ(storage_->SharedBucketName(), c.sharedBucket) << c.text;
    }
}

TEST_F(StorageClientTest, AccessOfATransferFollowsTheKey) {
    storage_->SetLocation("eu");
    // Both pairs are loaded with different texts, so each check below can tell which side
    // AccessFor took.
    storage_->SetKeyPair("SHARED", "shared-secret", true);
    OwnKeys("OWN", "own-secret");
    storage_->SetToken1("T1");
    storage_->SetToken2("T2");
    ASSERT_EQ(storage_->SetBucketName("own_bucket"), 1);

    // The "a/" at the start of the key selects the shared side: shared pair, and the shared bucket
    // of the region set above, here "shared-eu".
    const s3::S3BucketAccess shared =
        storage_->AccessFor("a/0123/abcd", s3::S3Protocol::Http, s3::S3UriStyle::Path);
    EXPECT_EQ(shared.bucketName, "shared-eu");
    EXPECT_EQ(shared.accessKeyId, "SHARED");
    EXPECT_EQ(shared.secretAccessKey, "shared-secret");
    // The tokens belong to the own key pair. Sent along with the shared key they would not match
    // it, so they must be absent here even though both are set.
    EXPECT_FALSE(shared.securityToken1 || shared.securityToken2);
    EXPECT_EQ(shared.regionCode, 2);
    // "m/" is the second prefix that leads to the shared bucket.
    EXPECT_EQ(storage_->AccessFor("m/prefix", s3::S3Protocol::Http, s3::S3UriStyle::Path).bucketName,
              "shared-eu");

    // A key without such a prefix goes to the own bucket, with the own pair and both tokens. The
    // protocol is passed through from the argument.
    const s3::S3BucketAccess own = storage_->AccessFor("abcd", s3::S3Protocol::Https, s3::S3UriStyle::Path);
    EXPECT_EQ(own.bucketName, "own_bucket");
    EXPECT_EQ(own.accessKeyId, "OWN");
    EXPECT_EQ(own.securityToken1, "T1");
    EXPECT_EQ(own.securityToken2, "T2");
    EXPECT_EQ(own.protocol, s3::S3Protocol::Https);

    // One empty text clears the pair; the logout clears the own side only.
    OwnKeys("OWN", "");
    // The id was given, but with an empty secret. Half a pair cannot sign anything, so the earlier
    // id must be gone too.
    EXPECT_EQ(storage_->AccessFor("abcd", s3::S3Protocol::Http, s3::S3UriStyle::Path).accessKeyId, "");
    // The pair is restored first, otherwise ClearOwnCredentials would have nothing to clear and
    // the check after it would prove nothing.
    OwnKeys("OWN", "own-secret");
    storage_->ClearOwnCredentials();
    EXPECT_EQ(storage_->OwnBucketName(), "");
    EXPECT_EQ(storage_->AccessFor("abcd", s3::S3Protocol::Http, s3::S3UriStyle::Path).accessKeyId, "");
    // The shared pair survives this call, unlike a full Logout, which the next test covers.
    EXPECT_EQ(storage_->AccessFor("a/x", s3::S3Protocol::Http, s3::S3UriStyle::Path).accessKeyId, "SHARED");

    EXPECT_EQ(storage_->SetBucketName("ab"), 0);  // too short: the old name stays
    // The refusal is also reported through ErrorText, so a caller can show a reason after getting
    // 0.
    EXPECT_EQ(storage_->ErrorText(), "Cloud server encountered an internal error.");
}

// A logout leaves nothing of the session: neither key pair, neither token, no bucket.
TEST_F(StorageClientTest, LogoutForgetsEveryKeyAndToken) {
    storage_->SetLocation("us");
    storage_->SetKeyPair("SHARED", "shared-secret", true);
    OwnKeys("OWN", "own-secret");
    storage_->SetToken1("T1");
    storage_->SetToken2("T2");
    ASSERT_EQ(storage_->SetBucketName("own_bucket"), 1);
    // storage_ is not passed in, so Logout has to find the current client by itself.
    Logout(nullptr, {});
    // One key for each side: the first would use the shared pair, the second the own pair and its
    // tokens.
    for (const char* key : {"a/0123/abcd", "abcd"}) {
        // Adds the key to any failure message inside this round of the loop.
        SCOPED_TRACE(key);
        const s3::S3BucketAccess access =
            storage_->AccessFor(key, s3::S3Protocol::Https, s3::S3UriStyle::Path);
        EXPECT_EQ(access.accessKeyId, "");
        EXPECT_EQ(access.secretAccessKey, "");
        EXPECT_FALSE(access.securityToken1);
        EXPECT_FALSE(access.securityToken2);
    }
    EXPECT_EQ(storage_->OwnBucketName(), "");
}

TEST_F(StorageClientTest, DerivedBucketNameIsTheMd5OfItsText) {
    // The hashed text is a fixed lead-in followed by the address and the key id, each in brackets.
    // With a null key id the second bracket is left out entirely rather than left empty.
    EXPECT_EQ(CS3Storage::DeriveBucketName("ann@example.org", "AKID"),
              ShellMd5("Powered by Vistrelle [ann@example.org][AKID]"));
    EXPECT_EQ(CS3Storage::DeriveBucketName("ann@example.org", nullptr),
              ShellMd5("Powered by Vistrelle [ann@example.org]"));
    const std::string derived = CS3Storage::DeriveBucketName("ann@example.org", "AKID");
    // A numeric suffix, as CreateBucket appends when a name is taken, must not hide that the name
    // was derived. A different key id does, and a null address never matches.
    EXPECT_TRUE(CS3Storage::IsDerivedBucketName("ann@example.org", (derived + "-2").c_str(), "AKID"));
    EXPECT_FALSE(CS3Storage::IsDerivedBucketName("ann@example.org", derived.c_str(), "OTHER"));
    EXPECT_FALSE(CS3Storage::IsDerivedBucketName(nullptr, derived.c_str(), "AKID"));
}

// Stands in for the account server: notes what was posted and gives a prepared answer, so tests
// can check both the request and the reaction to the reply without a network.
class FakeAccountServer : public AccountServerLink {
  public:
    std::optional<std::vector<std::string>> Post(std::string_view script,
                                                 const std::vector<AccountField>& fields) override {
        scripts.emplace_back(script);
        posted = fields;
        return reply;
    }
    // A recognisable number, which the region test finds again in the "cn" field.
    int RegionIndex() const override { return 3; }

    // Returned for each Post until a test changes it. While unset, Post returns an empty optional.
    std::optional<std::vector<std::string>> reply;
    std::vector<std::string> scripts;
    // Holds only the fields of the latest post, whereas scripts grows with each call.
    std::vector<AccountField> posted;
};

TEST_F(StorageClientTest, UnknownRegionIsAskedOfTheAccountServer) {
    FakeAccountServer server;
    // The first element is the result code and the second the region text. "0" lets "eu" be taken;
    // the "1" used further down makes the same text be ignored.
    server.reply = std::vector<std::string>{"0", "eu"};
    EXPECT_EQ(storage_->ResolveLocation("us", &server, "a@b.c", "pw"), 1);
    EXPECT_TRUE(server.scripts.empty());  // known: nothing asked
    // "?" is the text for an unknown region, so this call does post, and the "eu" in the reply
    // becomes region code 2.
    EXPECT_EQ(storage_->ResolveLocation("?", &server, "a@b.c", "pw"), 1);
    ASSERT_EQ(server.scripts, std::vector<std::string>{"setblocation_do.php"});
    // An ASSERT rather than an EXPECT, because the next lines index the third element.
    ASSERT_EQ(server.posted.size(), 3u);
    EXPECT_EQ(server.posted[2].name, "cn");
    EXPECT_EQ(server.posted[2].value, "3");
    EXPECT_EQ(storage_->RegionCode(), 2);
    server.reply = std::vector<std::string>{"1", "eu"};
    EXPECT_EQ(storage_->ResolveLocation("?", &server, "a@b.c", "pw"), 0);
    // A refused lookup leaves the region unknown at 255; the 2 from the earlier success must not
    // linger.
    EXPECT_EQ(storage_->RegionCode(), 255);
    // Without an account name there is nobody to ask for, so the call fails.
    EXPECT_EQ(storage_->ResolveLocation("?", &server, nullptr, "pw"), 0);
}

TEST_F(StorageClientTest, BucketOperationsNeedTheOwnKeys) {
    // This test sets no keys, so the operations must give up with a key error.
    EXPECT_EQ(storage_->TestBucket("photos", nullptr), S3Status::ErrorInvalidAccessKeyId);
    EXPECT_EQ(storage_->ErrorText(), "Cloud Key is invalid.");
    std::string finalName;
    EXPECT_EQ(storage_->CreateBucket("photos", &finalName, nullptr), S3Status::ErrorInvalidAccessKeyId);
    EXPECT_EQ(storage_->RegisterBucket("photos", "a@b.c", "pw", nullptr), 0);
    // RegisterBucket answers 0 or 1 instead of a status, and its wording differs from that of the
    // bucket operations above.
    EXPECT_EQ(storage_->ErrorText(), "Cloud Access Key is invalid.");
}

TEST(ConnectionLostTest, TextsByStatus) {
    EXPECT_EQ(ConnectionLostText(S3Status::NameLookupError),
              "Could not connect to server, please check your internet connection.\nVistrelle will switch to "
              "Local mode.");
    // Both failures mean the server was not reached, so they share one text, while a connection
    // broken later has its own.
    EXPECT_EQ(ConnectionLostText(S3Status::FailedToConnect), ConnectionLostText(S3Status::NameLookupError));
    EXPECT_EQ(ConnectionLostText(S3Status::ConnectionFailed),
              "Cloud server encountered a connection error. Vistrelle will switch to Local mode.");
    EXPECT_EQ(OnCloudConnectionLost(nullptr, false, 43), 0);
}

// Against s3rver: its one owner makes every existing bucket ours.
class StorageClientOnS3rver : public StorageClientTest {
  protected:
    // Endpoints are redirected after the base set-up, and the base TearDown undoes them. All four
    // host slots get the same address, so whichever region is chosen the requests stay on the
    // local server.
    void SetUp() override {
        if (!server_.Started()) VISTRELLE_FAIL_MISSING(server_.Error());
        StorageClientTest::SetUp();
        const std::string host = server_.EndpointHost();
        s3::SetEndpointHosts({host, host, host, host});
        SetSecureTransfer(false);
        storage_->SetLocation("us");
        OwnKeys(testing::S3rverProcess::kAccessKeyId, testing::S3rverProcess::kSecretAccessKey);
    }
    // A member, so each test gets its own server process, which ends with the fixture.
    testing::S3rverProcess server_;
};

TEST_F(StorageClientOnS3rver, CreateThenTestTheOwnBucket) {
    ASSERT_EQ(storage_->SetBucketName("own-bucket"), 1);
    // A null name means the configured bucket, "own-bucket". This has to run before the bucket is
    // created, or there would be nothing missing to find.
    EXPECT_EQ(storage_->TestBucket(nullptr, nullptr), S3Status::ErrorNoSuchBucket);
    EXPECT_EQ(storage_->ErrorText(), "Cloud server encountered an internal error.");
    std::string finalName;
    EXPECT_EQ(storage_->CreateBucket(nullptr, &finalName, nullptr), S3Status::OK);
    EXPECT_EQ(finalName, "own-bucket");
    EXPECT_EQ(storage_->TestBucket(nullptr, nullptr), S3Status::OK);
    // Success also clears the text that the failed test above left behind.
    EXPECT_EQ(storage_->ErrorText(), "");
    // Existing and ours: found by its location, no suffix.
    EXPECT_EQ(storage_->CreateBucket("own-bucket", &finalName, nullptr), S3Status::OK);
    EXPECT_EQ(finalName, "own-bucket");
    // A path-style name that no host name could carry is created as well.
    EXPECT_EQ(storage_->CreateBucket("own_bucket_2", &finalName, nullptr), S3Status::OK);
    EXPECT_EQ(storage_->TestBucket("own_bucket_2", nullptr), S3Status::OK);
}

TEST_F(StorageClientOnS3rver, AStopFlagEndsTheTest) {
    // The flag is raised before the call, so the abort does not depend on timing or on a second
    // thread.
    std::atomic<int> stop{CS3Storage::kStopAsked};
    EXPECT_EQ(storage_->TestBucket("own-bucket", &stop), S3Status::AbortedByCallback);
}

// Against the fake server: buckets of other owners and the owner query.
class StorageClientOnFakeThreads : public StorageClientTest {
  protected:
    // Same redirection as for s3rver, but here each reply is scripted, which allows buckets that
    // belong to somebody else.
    void SetUp() override {
        StorageClientTest::SetUp();
        const std::string host = server_.HostAndPort();
        s3::SetEndpointHosts({host, host, host, host});
        SetSecureTransfer(false);
        storage_->SetLocation("us");
        OwnKeys("OWN", "own-secret");
    }
    // Answer to the PUT of a name that already exists. It does not say whose bucket it is, so
    // CreateBucket follows up with a location query.
    static FakeReply Taken() {
        return FakeReply::Status(409, "<Error><Code>BucketAlreadyExists</Code></Error>");
    }
    // Answer to that location query. Being refused means the bucket is another owner's, and
    // CreateBucket moves on to the next suffix.
    static FakeReply NotOurs() { return FakeReply::Status(403, "<Error><Code>AccessDenied</Code></Error>"); }
    FakeHttpServer server_;
};

TEST_F(StorageClientOnFakeThreads, ATakenNameGetsTheNextFreeSuffix) {
    // Replies are used in order, two for each taken name: the refused PUT, then the refused
    // location query. The fifth reply accepts "family-2".
    server_.Queue(Taken());
    server_.Queue(NotOurs());
    server_.Queue(Taken());
    server_.Queue(NotOurs());
    server_.Queue(FakeReply::Status(200));
    std::string finalName;
    EXPECT_EQ(storage_->CreateBucket("family", &finalName, nullptr), S3Status::OK);
    EXPECT_EQ(finalName, "family-2");
    std::vector<std::string> targets;
    for (const auto& request : server_.Requests())
        targets.push_back(request.method + " " + request.target);
    // The whole request log is compared, so a skipped suffix, a missing location query or an extra
    // request after the success would all show.
    EXPECT_EQ(targets, (std::vector<std::string>{"PUT /family", "GET /family?location", "PUT /family-1",
                                                 "GET /family-1?location", "PUT /family-2"}));
}

TEST_F(StorageClientOnFakeThreads, TheSuffixLoopIsBounded) {
    // Runs to the limit inclusive because the plain name is tried as well: kMaxBucketNameSuffix +
    // 1 names, with two replies for each.
    for (int i = 0; i <= CS3Storage::kMaxBucketNameSuffix; ++i) {
        server_.Queue(Taken());
        server_.Queue(NotOurs());
    }
    std::string finalName;
    EXPECT_EQ(storage_->CreateBucket("family", &finalName, nullptr), S3Status::ErrorBucketAlreadyExists);
    // On failure finalName still holds the last name tried.
    EXPECT_EQ(finalName, "family-" + std::to_string(CS3Storage::kMaxBucketNameSuffix));
    // Two requests per name and no more, which shows that the loop stops at the limit instead of
    // trying one further name.
    EXPECT_EQ(server_.Requests().size(), 2u * (CS3Storage::kMaxBucketNameSuffix + 1));
    EXPECT_EQ(storage_->ErrorText(), "Cloud server encountered an internal error.");
}

TEST_F(StorageClientOnFakeThreads, OwnerQueryUsesTheConfiguredProtocolAndRegistersTheBucket) {
    const std::string acl =
        "<AccessControlPolicy><Owner><ID>owner-id</ID><DisplayName>Ann B</DisplayName></Owner>"
        "<AccessControlList></AccessControlList></AccessControlPolicy>";
    ASSERT_EQ(storage_->SetBucketName("family"), 1);
    // Secure transfer on: the owner query goes over HTTPS, which this plain server cannot answer.
    SetSecureTransfer(true);
    std::string id, name;
    // Which error comes back is left open; what matters is that the query fails rather than
    // falling back to plain HTTP.
    EXPECT_NE(storage_->GetBucketOwner(nullptr, 0, id, name), S3Status::OK);
    ASSERT_FALSE(server_.Requests().empty());
    // The fake server logs an attempted TLS connection with the method "TLS", so a plain request
    // would stand out by its real verb.
    for (const auto& request : server_.Requests())
        EXPECT_EQ(request.method, "TLS") << "a plain request went out with secure transfer on";

    SetSecureTransfer(false);
    // The failed HTTPS attempts stay in the log and their number is not fixed, so the next request
    // is located by counting first.
    const size_t before = server_.Requests().size();
    server_.Queue(FakeReply::Status(200, acl));
    FakeAccountServer account;
    account.reply = std::vector<std::string>{"0"};
    // The configured bucket is still "family", so this is a change. The owner is read from the
    // bucket's ACL first, then reported to the account server, and the new name becomes the own
    // bucket.
    EXPECT_EQ(storage_->RegisterBucket("family-2", "ann@example.org", "pw", &account), 1);
    EXPECT_EQ(storage_->OwnBucketName(), "family-2");
    EXPECT_EQ(server_.Requests().at(before).target, "/family-2?acl");
    ASSERT_EQ(account.scripts, std::vector<std::string>{"changesubkey_do.php"});
    std::vector<std::string> names, values;
    // Names and values go into two lists, so that contents and order are checked in one comparison
    // each.
    for (const AccountField& field : account.posted) {
        names.push_back(field.name);
        values.push_back(field.value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"e", "pw", "st", "oid", "oname", "subk"}));
    // "owner-id" and "Ann B" come from the ACL reply above, not from the arguments.
    EXPECT_EQ(values,
              (std::vector<std::string>{"ann@example.org", "pw", "1", "owner-id", "Ann B", "family-2"}));
    // The same name again: nothing to tell.
    EXPECT_EQ(storage_->RegisterBucket("family-2", "ann@example.org", "pw", &account), 1);
    // Still one script call, so the account server was not told a second time.
    EXPECT_EQ(account.scripts.size(), 1u);
}

}  // namespace
}  // namespace cloud
