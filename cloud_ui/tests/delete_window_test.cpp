// The delete window against s3rver: each medium's objects go, the window names and counts each medium, and
// a run where one medium's objects cannot be deleted tells "%d success delete." with the number deleted and
// hands back only the ids of media whose objects are all gone.
#include <gtest/gtest.h>

#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/DeleteProgressWnd.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "platform/base/MessageBox.h"

namespace {

using cloud::s3::S3Status;
using cloud::ui::CDeleteProgressWnd;
using cloud::ui::CloudDeleteItem;

class DeleteWindowOnS3rver : public cloud::testing::CloudOnS3rver {
  protected:
    // A photo of the own bucket, in `pieces` pieces, with its thumbnail.
    CloudDeleteItem OwnPhoto(int number, int pieces) {
        CloudDeleteItem item;
        item.mediaId = 100 + number;
        item.displayName = "photo" + std::to_string(number) + ".jpg";
        item.objects.objectKey = "0123456789012345678901234567890123456" + std::to_string(100 + number);
        item.objects.pieceCount = pieces;
        const std::string& key = item.objects.objectKey;
        EXPECT_EQ(PutObject(cloud::layout::ThumbObjectName(key), "t"), S3Status::OK);
        if (pieces > 1) {
            for (int piece = 0; piece < pieces; ++piece)
                EXPECT_EQ(PutObject(cloud::layout::PieceObjectName(key, piece), "p"), S3Status::OK);
        } else {
            EXPECT_EQ(PutObject(key, "whole"), S3Status::OK);
        }
        EXPECT_TRUE(Exists(cloud::layout::ThumbObjectName(key)));
        return item;
    }
    bool Exists(const std::string& key) { return cloud::ui::testing::ObjectExists(*storage_, key); }
};

TEST_F(DeleteWindowOnS3rver, FourOfFiveDeletedTellsFourAndKeepsTheFifth) {
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<CloudDeleteItem> items;
    for (int i = 1; i <= 4; ++i)
        items.push_back(OwnPhoto(i, i % 2 ? 1 : 3));
    // The fifth lies in the region's shared bucket, which this service does not have: its delete fails.
    CloudDeleteItem shared;
    shared.mediaId = 105;
    shared.displayName = "lost.jpg";
    shared.objects.objectKey = "a/0123456789012345678901234567890123456789/fifth";
    shared.objects.pieceCount = 1;
    items.push_back(shared);
    cloud::CS3Storage::SetSharedBucketNames("missing-us", "missing-eu");
    storage_->SetLocation("us");

    std::vector<std::int64_t> deleted;
    {
        CDeleteProgressWnd window(scope.host, items, &deleted);
        EXPECT_EQ(window.DoModal(&scope.owner, FALSE), 1);
    }
    EXPECT_EQ(scope.boxes, std::vector<std::string>{"4 success delete."});
    EXPECT_EQ(scope.icons, std::vector<unsigned>{MB_ICONWARNING});
    EXPECT_EQ(deleted, (std::vector<std::int64_t>{101, 102, 103, 104}));
    for (int i = 0; i < 4; ++i) {
        const std::string& key = items[static_cast<size_t>(i)].objects.objectKey;
        EXPECT_FALSE(Exists(cloud::layout::ThumbObjectName(key))) << key;
        EXPECT_FALSE(Exists(i % 2 ? cloud::layout::PieceObjectName(key, 2) : key)) << key;
    }
    // The loader was paused for the run, and the deleted media's pending thumbnails dropped before it
    // resumed.
    EXPECT_EQ(scope.host.calls, (std::vector<std::string>{"pause", "cancel downloads", "resume"}));
}

TEST_F(DeleteWindowOnS3rver, AllDeletedEndsQuietly) {
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<CloudDeleteItem> items = {OwnPhoto(7, 1), OwnPhoto(8, 2)};
    std::vector<std::int64_t> deleted;
    {
        CDeleteProgressWnd window(scope.host, items, &deleted);
        EXPECT_EQ(window.DoModal(&scope.owner, FALSE), 1);
    }
    EXPECT_TRUE(scope.boxes.empty());
    EXPECT_EQ(deleted, (std::vector<std::int64_t>{107, 108}));
    EXPECT_FALSE(Exists(items[1].objects.objectKey + "-1"));
}

TEST_F(DeleteWindowOnS3rver, NothingToDeleteNeverShows) {
    cloud::ui::testing::TransferWindowScope scope;
    std::vector<std::int64_t> deleted;
    CDeleteProgressWnd window(scope.host, {}, &deleted);
    EXPECT_EQ(window.DoModal(&scope.owner, FALSE), -1);
    EXPECT_TRUE(scope.host.calls.empty());
}

}  // namespace
