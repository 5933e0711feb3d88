/*
 * Checks the text CheckUploadBatch gives for a selection before it is uploaded: empty when the
 * batch may go, otherwise the reason it may not. Batch builds the selection from type and size
 * pairs, and the fixture's account supplies the quota the check reads. The cases sit on both sides
 * of the quota and of the video limit.
 */
#include "cloud/worker/UploadBatch.h"

#include <gtest/gtest.h>

#include "cloud/client/AccountInfo.h"
#include "media/items/ImageItem.h"

namespace {

using namespace cloud;

// Each entry takes over its item, so a batch can be moved but not copied; type 1 counts as a video
// and type 0 as a photo.
UploadList Batch(std::initializer_list<std::pair<int, int64_t>> media) {
    UploadList batch;
    for (const auto& [type, size] : media) {
        auto object = std::make_unique<CImageItem>("/m/x.jpg");
        object->mediaType = type;
        object->fileSize = size;
        batch.push_back(std::make_unique<CUploadEntry>(std::move(object)));
    }
    return batch;
}

class UploadBatchCheck : public ::testing::Test {
  protected:
    void SetQuota(int32_t megabytes) {
        AccountState state;
        state.flags = CAccountInfo::kLoggedIn;
        state.keyPrefix = "p";
        state.quotaMb = megabytes;
        account_->Set(state);
    }
    AccountInfoHold account_;
};

TEST_F(UploadBatchCheck, QuotaCountsWholeMegabytesOfCloudAndSelection) {
    constexpr uint64_t kMiB = 1 << 20;
    SetQuota(1024);
    struct Case {
        uint64_t cloud;
        int64_t selected;
        const char* text;
    };
    // Sums are cut to whole megabytes before they are compared: 1023.5 + 1.6 is 1025.1, so 1025
    // against a quota of 1024.
    const Case cases[] = {
        // 1023.5 MB in the cloud and 0.6 MB selected make 1024 whole MB: that fits.
        {1023 * kMiB + kMiB / 2, static_cast<int64_t>(kMiB * 6 / 10), ""},
        // One more megabyte does not.
        {1023 * kMiB + kMiB / 2, static_cast<int64_t>(kMiB * 16 / 10), kTextNoCloudSpace},
        {0, static_cast<int64_t>(1025 * kMiB), kTextNoCloudSpace},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckUploadBatch(Batch({{0, c.selected}}), c.cloud, *account_), c.text) << c.selected;
    SetQuota(-1);  // no limit
    EXPECT_EQ(CheckUploadBatch(Batch({{0, int64_t{1} << 40}}), uint64_t{1} << 40, *account_), "");
}

TEST_F(UploadBatchCheck, AtMostOneHundredVideos) {
    SetQuota(-1);
    UploadList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(std::move(Batch({{1, 1000}}).front()));
    // The list now holds 101 entries but 100 videos, so a limit on entries instead of videos would
    // fail here.
    hundred.push_back(std::move(Batch({{0, 1000}}).front()));  // photos do not count
    EXPECT_EQ(CheckUploadBatch(hundred, 0, *account_), "");
    // This is the 101st video.
    hundred.push_back(std::move(Batch({{1, 1000}}).front()));
    EXPECT_EQ(CheckUploadBatch(hundred, 0, *account_), kTextTooManyVideos);
    EXPECT_EQ(CheckUploadBatch(UploadList(), 0, *account_), kTextNothingToUpload);
}

}  // namespace
