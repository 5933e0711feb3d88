// The properties sheet's HEAD request against s3rver: the metadata stored with an object come back in their
// order, and a missing object ends the request with the worker's error text.
#include <gtest/gtest.h>

#include "cloud/client/CloudTexts.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud_ui/CloudObjectHead.h"

namespace cloud::testing {
namespace {

class CloudObjectHeadOnS3rver : public CloudOnS3rver {
  protected:
    // Puts `body` under `key` with the metadata pairs, as an upload stores them.
    void PutWithMetadata(const std::string& key, const CloudMetadata& metadata) {
        auto task = std::make_unique<CTransferTask>();
        task->objectKey = key;
        task->data = {'a', 'b'};
        task->contentLength = 2;
        for (const auto& [name, value] : metadata)
            task->metadata.push_back({name, value});
        CCloudWorker putter(kSinglePut, true);
        putter.SetSinglePutTask(std::move(task));
        ASSERT_EQ(putter.Start(), 1);
        ASSERT_TRUE(PumpUntil([&] { return !putter.HasThread(); }));
        ASSERT_EQ(putter.SinglePutTask()->status, s3::S3Status::OK);
    }
    // Runs the HEAD of `key` to its end: the finishing message's success flag.
    WPARAM Head(ICloudObjectHead& head, const std::string& key) {
        EXPECT_TRUE(head.Start(key, window_));
        EXPECT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_FINISHED) == 1; }));
        for (const Received& received : ReceivedMessages())
            if (received.message == WM_TRANSFER_FINISHED) return received.wParam;
        return 2;
    }
};

TEST_F(CloudObjectHeadOnS3rver, TheStoredMetadataComeBack) {
    const std::string key = "a/" + std::string(40, 'c') + "/" + std::string(40, 'd');
    const CloudMetadata stored = {{"0", "harbour.jpg"}, {"9cam", "Caf%C3%A9"}, {"9iso", "200"}};
    PutWithMetadata(key, stored);
    std::string text;
    ASSERT_TRUE(ui::PrepareCloudStorage(text)) << text;
    auto head = ui::MakeCloudObjectHead();
    ASSERT_EQ(Head(*head, key), 1u);
    EXPECT_EQ(head->Metadata(), stored);
    EXPECT_EQ(head->ErrorText(), "");
}

TEST_F(CloudObjectHeadOnS3rver, AMissingObjectEndsWithTheWorkersText) {
    auto head = ui::MakeCloudObjectHead();
    ASSERT_EQ(Head(*head, std::string(40, 'e') + ".map"), 0u);
    EXPECT_TRUE(head->Metadata().empty());
    EXPECT_FALSE(head->ErrorText().empty());
}

TEST(CloudObjectHead, WithoutAStorageClientNothingStarts) {
    std::string text;
    EXPECT_FALSE(ui::PrepareCloudStorage(text));
    EXPECT_EQ(text, kTextServerInternal);
    EXPECT_FALSE(ui::MakeCloudObjectHead()->Start("key", nullptr));
}

}  // namespace
}  // namespace cloud::testing
