// The cloud worker's transfers through the fault proxy in front of s3rver: gateway errors are tried again
// like a busy service, and a stop ends a transfer whose connect is never answered.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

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
