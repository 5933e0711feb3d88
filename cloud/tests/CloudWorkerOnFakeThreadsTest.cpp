// The cloud worker's GET against the fake server: what s3rver never does (a reply cut short, a server that
// ignores the range).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/tests/FakeHttpServer.h"
#include "cloud/worker/CloudWorker.h"
#include "tests/support/TempDir.h"

namespace cloud::testing {
namespace {

using s3::S3Status;
using s3::testing::FakeHttpServer;
using s3::testing::FakeReply;

// Runs one ranged download on the calling thread against replies the test has queued, so each odd
// answer comes at a known point. SetUp points the four endpoint hosts at the fake server, opens
// the storage client and fills a 20-byte file with dots. A test queues its replies first, then
// calls GetRange, then compares the task, the file and the recorded requests. Dots still in the
// file show which offsets were left alone.
class CloudWorkerOnFakeThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string host = server_.HostAndPort();
        s3::SetEndpointHosts({host, host, host, host});
        SetSecureTransfer(false);
        storage_ = CS3Storage::Acquire();
        ASSERT_EQ(storage_->EnsureInitialized(), 0);
        storage_->SetLocation("us");
        storage_->SetKeyPair("OWN", "own-secret", false);
        ASSERT_EQ(storage_->SetBucketName("photos"), 1);
        target_ = folder_.Path() + "/target";
        std::ofstream(target_, std::ios::binary) << std::string(20, '.');
        worker_ = std::make_unique<CCloudWorker>(kDownloadQueue, true);
        ASSERT_EQ(worker_->Start(), 1);
    }
    void TearDown() override {
        // The worker goes before the storage client and the endpoint hosts it was started with, so
        // nothing of it still runs when they are taken away.
        worker_.reset();
        CS3Storage::Release();
        s3::ResetEndpointHosts();
        SetSecureTransfer(true);
    }
    // Bytes 5..8 of the object into the file at offset 10, on the calling thread.
    std::unique_ptr<CTransferTask> GetRange() {
        auto task = MakeDownloadTask("k", nullptr);
        task->localPath = target_;
        task->rangeStart = 5;
        task->rangeLength = 4;
        task->fileOffset = 10;
        task->openMode = CTransferTask::kOpenExisting;
        worker_->RunGet(*task);
        return task;
    }
    std::string Target() const {
        std::ifstream in(target_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    FakeHttpServer server_;
    test_support::TempDir folder_;
    std::string target_;
    CS3Storage* storage_ = nullptr;
    std::unique_ptr<CCloudWorker> worker_;
};

TEST_F(CloudWorkerOnFakeThreads, ARetryRewritesTheSameBytesAtTheSameOffset) {
    // Lower and upper case tell the two attempts apart. Had the retry carried on after the two
    // bytes already sent, the file would hold "wxWXYZ" from offset 10 on.
    server_.Queue(FakeReply::Status(206, "wxyz").SendOnly(2));  // cut off: retryable
    server_.Queue(FakeReply::Status(206, "WXYZ"));
    const auto task = GetRange();
    EXPECT_EQ(task->status, S3Status::OK) << s3::S3StatusName(task->status);
    EXPECT_EQ(task->received, 4u);
    EXPECT_EQ(Target(), "..........WXYZ......");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both attempts ask for the whole range, 5 to 5 + 4 - 1 = 8, since the end of an HTTP range is
    // inclusive.
    for (const auto& request : requests)
        EXPECT_EQ(request.Header("Range"), "bytes=5-8");
}

TEST_F(CloudWorkerOnFakeThreads, AServerThatIgnoresTheRangeWritesNothingBeyondIt) {
    // More replies than the one expected request, so a worker that did repeat would get an answer
    // and show up in the request count.
    for (int i = 0; i < 4; ++i)
        server_.Queue(FakeReply::Status(200, "0123456789abcdef"));
    const auto task = GetRange();
    EXPECT_EQ(task->status, S3Status::ErrorInvalidRange) << s3::S3StatusName(task->status);
    // The range ends at file offset 10 + 4 = 14, which leaves 20 - 14 = 6 dots. What offsets 10 to
    // 13 hold is not checked.
    EXPECT_EQ(Target().substr(14), "......");  // the next range's bytes are untouched
    EXPECT_EQ(server_.Requests().size(), 1u);  // not worth repeating
}

}  // namespace
}  // namespace cloud::testing
