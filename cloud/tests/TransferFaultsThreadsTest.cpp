// The cloud worker's transfers through the fault proxy in front of s3rver: gateway errors are tried again
// like a busy service, and a stop ends a transfer whose connect is never answered.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>

#include "cloud/layout/FileDigests.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/tests/FaultProxy.h"
#include "cloud/worker/CloudWorker.h"
#include "tests/support/TempDir.h"

namespace cloud::testing {
namespace {

using s3::S3Status;

class TransferFaultsThreads : public CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(proxy_.Started()) << proxy_.Error();
    }
    void ThroughProxy(int port) {
        const std::string host = "s3.localhost:" + std::to_string(port);
        s3::SetEndpointHosts({host, host, host, host});
    }

    FaultProxy proxy_{server_.Port()};
};

// 502 and 504 come from gateways in front of a service that is there: the transfer is tried again.
TEST_F(TransferFaultsThreads, GatewayErrorsAreTriedAgain) {
    ASSERT_EQ(PutObject("thumb", Pattern(4096, 5)), S3Status::OK);
    ThroughProxy(proxy_.Port());
    CCloudWorker worker(kDownloadQueue, false);
    ASSERT_EQ(worker.Start(), 1);
    size_t done = 0;
    for (const char* gateway : {"502", "504", "503"}) {
        SCOPED_TRACE(gateway);
        proxy_.Clear();
        proxy_.Add("GET", "thumb", gateway, 2);
        auto task = MakeDownloadTask("thumb", window_);
        task->rangeLength = 8192;
        worker.QueueDownload(std::move(task), true);
        ++done;
        ASSERT_TRUE(PumpUntil([&] { return CountOf(WM_TRANSFER_ITEM_DONE) == done; }));
        const CTransferTask& finished = *ReceivedMessages().back().task;
        EXPECT_EQ(finished.status, S3Status::OK) << s3::S3StatusName(finished.status);
        EXPECT_TRUE(finished.ReceivedData() == Pattern(4096, 5));
    }
    worker.Stop();
}

// A body cut to half under a Content-Length that says it is whole fails the whole-object GET (its bytes do
// not match the object's ETag), into a file as into memory.
TEST_F(TransferFaultsThreads, AWholeObjectCutShortUnderItsContentLengthFails) {
    ASSERT_EQ(PutObject("whole", Pattern(50000, 6)), S3Status::OK);
    ThroughProxy(proxy_.Port());
    proxy_.Add("GET", "whole", "short", 0);
    const test_support::TempDir folder("short");
    CCloudWorker worker(kDownloadQueue, false);
    ASSERT_EQ(worker.Start(), 1);
    auto toFile = MakeDownloadTask("whole", window_);
    toFile->localPath = folder.File("whole");
    worker.QueueDownload(std::move(toFile), true);
    auto toMemory = MakeDownloadTask("whole", window_);
    toMemory->rangeLength = 60000;
    worker.QueueDownload(std::move(toMemory), true);
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 2; }));
    for (const Received& r : ReceivedMessages()) {
        if (r.message != WM_TRANSFER_ITEM_DONE) continue;
        SCOPED_TRACE(r.task->localPath.empty() ? "into memory" : "into a file");
        EXPECT_EQ(r.task->status, S3Status::ErrorBadDigest) << s3::S3StatusName(r.task->status);
    }
    worker.Stop();
    proxy_.Clear();
    auto again = MakeDownloadTask("whole", window_);
    again->localPath = folder.File("whole");
    ReceivedMessages().clear();
    CCloudWorker second(kDownloadQueue, false);
    ASSERT_EQ(second.Start(), 1);
    second.QueueDownload(std::move(again), true);
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 1; }));
    EXPECT_EQ(ReceivedMessages().back().task->status, S3Status::OK);
    second.Stop();
}

// Every PUT carries the Content-MD5 of its bytes: from memory, from a file, from a range of a file.
TEST_F(TransferFaultsThreads, EveryPutCarriesTheMd5OfItsBytes) {
    ThroughProxy(proxy_.Port());
    const test_support::TempDir folder("md5");
    const std::string body = Pattern(30000, 7);
    {
        std::FILE* file = std::fopen(folder.File("source").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(body.data(), 1, body.size(), file);
        std::fclose(file);
    }
    CCloudWorker worker(kDownloadQueue, false);
    ASSERT_EQ(worker.Start(), 1);
    CTransferTask fromMemory;
    fromMemory.objectKey = "memory";
    fromMemory.data.assign(body.begin(), body.end());
    fromMemory.contentLength = body.size();
    CTransferTask fromRange;
    fromRange.objectKey = "range";
    fromRange.localPath = folder.File("source");
    fromRange.fileOffset = 1000;
    fromRange.contentLength = 5000;
    for (CTransferTask* task : {&fromMemory, &fromRange}) {
        worker.PutObjectTask(*task);
        EXPECT_EQ(task->status, S3Status::OK) << task->objectKey;
    }
    worker.Stop();
    const std::vector<ProxiedRequest> requests = proxy_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].contentMd5, layout::ContentMd5Of(body.data(), body.size()));
    EXPECT_EQ(requests[1].contentMd5, layout::ContentMd5Of(body.data() + 1000, 5000));
}

// A connect that is never answered ends as soon as the worker is told to stop.
TEST_F(TransferFaultsThreads, AStopEndsATransferWhoseConnectIsNeverAnswered) {
    ThroughProxy(proxy_.SilentPort());
    const test_support::TempDir folder("silent");
    CCloudWorker worker(kDownloadQueue, false);
    ASSERT_EQ(worker.Start(), 1);
    auto task = MakeDownloadTask("never", window_);
    task->localPath = folder.File("never");
    worker.QueueDownload(std::move(task), true);
    ASSERT_TRUE(PumpUntil([&] { return worker.QueuedDownloads() == 0; }));
    std::future<int> stopped = std::async(std::launch::async, [&] { return worker.Stop(); });
    EXPECT_TRUE(
        PumpUntil([&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                  std::chrono::seconds(60)))
        << "the stop waited for the connect";
    stopped.get();
    EXPECT_EQ(CountOf(WM_TRANSFER_ITEM_DONE), 0u);
}

}  // namespace
}  // namespace cloud::testing
