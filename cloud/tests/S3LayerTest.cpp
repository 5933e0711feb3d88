// The layer's start-up, the handle cache and the transfer set-up (no transfer is performed).
#include <gtest/gtest.h>

#include <vector>

#include "cloud/s3/S3Layer.h"
#include "cloud/s3/S3RequestComposer.h"

namespace cloud::s3 {
namespace {

// Runs the layer's real start-up and clean-up around each test, inside one libcurl initialisation
// for the whole suite. A request is taken with AcquireRequest, may be filled by SetupTransfer, and
// is given back with ReleaseRequest, whose flag decides whether its curl handle goes into the
// cache. That cache is shared by the whole layer, so the tests rely on SetUp and TearDown to begin
// with an empty one.
class S3LayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
    void SetUp() override { ASSERT_EQ(S3Startup(), S3Status::OK); }
    void TearDown() override { S3Cleanup(); }
};

TEST_F(S3LayerTest, StartupBuildsTheUserAgentAndEmptiesTheCache) {
    EXPECT_TRUE(S3UserAgentText().starts_with("Mozilla/4.0 (Compatible; Vistrelle;"));
    EXPECT_EQ(CachedHandleCount(), 0u);
}

TEST_F(S3LayerTest, CacheKeepsAtMost32AndOnlySucceededTransfers) {
    // Of the 34 requests one is released as failed, which leaves 33 successful ones: one more than
    // the cache holds.
    std::vector<std::unique_ptr<S3Request>> requests(34);
    for (auto& request : requests)
        ASSERT_EQ(AcquireRequest(request), S3Status::OK);
    ReleaseRequest(std::move(requests[0]), false);
    EXPECT_EQ(CachedHandleCount(), 0u);
    for (size_t i = 1; i < requests.size(); ++i)
        ReleaseRequest(std::move(requests[i]), true);
    EXPECT_EQ(CachedHandleCount(), 32u);
    S3Cleanup();
    EXPECT_EQ(CachedHandleCount(), 0u);
    // The test has already cleaned up, so the layer is started again to give TearDown's S3Cleanup
    // a start-up to match.
    S3Startup();
}

TEST_F(S3LayerTest, ReusesTheMostRecentHandleReset) {
    std::unique_ptr<S3Request> first, second;
    ASSERT_EQ(AcquireRequest(first), S3Status::OK);
    ASSERT_EQ(AcquireRequest(second), S3Status::OK);
    // The pointer serves only to recognise the handle later; ownership stays with the request,
    // which is moved away below.
    CURL* const newest = second->curl.get();
    // The error reader and the header list are left in place on purpose, to show that they do not
    // reach the next user of the handle.
    second->errorReader = std::make_unique<S3ErrorReader>();
    second->headers.reset(curl_slist_append(nullptr, "X: y"));
    ReleaseRequest(std::move(first), true);
    // Released last, this handle is the newest in the cache and must be the next one handed out;
    // the first one stays behind, hence the count of 1 at the end.
    ReleaseRequest(std::move(second), true);
    std::unique_ptr<S3Request> again;
    ASSERT_EQ(AcquireRequest(again), S3Status::OK);
    EXPECT_EQ(again->curl.get(), newest);
    EXPECT_FALSE(again->errorReader);
    EXPECT_FALSE(again->headers);
    EXPECT_EQ(CachedHandleCount(), 1u);
}

TEST_F(S3LayerTest, SetupTransferSendsTheComposedHeadersInOrder) {
    for (const S3RequestKind kind :
         {S3RequestKind::Get, S3RequestKind::Head, S3RequestKind::Put, S3RequestKind::Delete}) {
        S3RequestSpec spec;
        spec.kind = kind;
        spec.access.bucketName = "photos";
        spec.access.accessKeyId = "AKID";
        spec.access.secretAccessKey = "secret";
        spec.key = "a/b.jpg";
        const S3ComposedRequest composed = ComposeRequest(spec, 0);
        ASSERT_EQ(composed.status, S3Status::OK);
        std::unique_ptr<S3Request> request;
        ASSERT_EQ(AcquireRequest(request), S3Status::OK);
        ASSERT_EQ(SetupTransfer(*request, kind, composed, {}), S3Status::OK);
        std::vector<std::string> sent;
        for (const curl_slist* item = request->headers.get(); item; item = item->next)
            sent.emplace_back(item->data);
        // Comparing whole vectors makes a missing, added or reordered line fail.
        EXPECT_EQ(sent, composed.headerLines);
        EXPECT_EQ(request->uri, "https://photos.s3.amazonaws.com/a/b.jpg");
        ReleaseRequest(std::move(request), true);
    }
}

}  // namespace
}  // namespace cloud::s3
