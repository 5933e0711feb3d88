// The GETs of a cloud photo and the tally of a download.
#include <gtest/gtest.h>

#include "cloud/worker/MediaDownloadPlan.h"

namespace cloud {
namespace {

constexpr uint64_t kMiB = 1u << 20;

TEST(MediaDownloadPlanTest, PhotoRangesTable) {
    struct Case {
        int pieces;
        int64_t size;
        size_t ranges;
        const char* firstObject;
        uint64_t firstLength;
    };
    const Case cases[] = {
        {1, 98304, 1, "K", 0},                // one unranged GET
        {1, 98305, 3, "K", 32768},            // three ranges
        {0, 1048576, 3, "K", 349525},         // 1 MiB: still three
        {1, 1048577, 5, "K", 209715},         // above 1 MiB: five
        {2, 4 * 1048576, 10, "K-0", 419430},  // two pieces of 2 MiB
        {5, 10 * 1048576 + 1, 25, "K-0", 419430},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<PlannedRange> plan = PlanPhotoRanges({"K", c.pieces, c.size});
        ASSERT_EQ(plan.size(), c.ranges);
        EXPECT_EQ(plan[0].object, c.firstObject);
        EXPECT_EQ(plan[0].length, c.firstLength);
        // The ranges cover the file once, in order, each within its object.
        uint64_t offset = 0;
        for (const PlannedRange& range : plan) {
            EXPECT_EQ(range.fileOffset, offset);
            offset += range.length;
        }
        EXPECT_EQ(offset, c.ranges == 1 ? 0u : static_cast<uint64_t>(c.size));
    }
}

TEST(MediaDownloadPlanTest, PiecesAreFetchedInFixedRanges) {
    const std::vector<PlannedRange> plan = PlanPhotoRanges({"K", 3, static_cast<int64_t>(5 * kMiB + 7)});
    ASSERT_EQ(plan.size(), 15u);
    const std::vector<PlannedRange> firstPiece(plan.begin(), plan.begin() + 5);
    EXPECT_EQ(firstPiece, (std::vector<PlannedRange>{{"K-0", 0, 419430, 0},
                                                     {"K-0", 419430, 419430, 419430},
                                                     {"K-0", 838860, 419430, 838860},
                                                     {"K-0", 1258290, 419430, 1258290},
                                                     {"K-0", 1677720, 419432, 1677720}}));
    EXPECT_EQ(plan[5].object, "K-1");
    EXPECT_EQ(plan[5].fileOffset, 2 * kMiB);
    EXPECT_EQ(plan[10].object, "K-2");  // the last piece holds 1 MiB + 7: five ranges of it
    EXPECT_EQ(plan[14].start + plan[14].length, kMiB + 7);
}

TEST(MediaDownloadPlanTest, TallyCountsWrittenBytesAndFailures) {
    DownloadTally tally(1000);
    tally.Add(s3::S3Status::OK, 600);
    EXPECT_FALSE(tally.Complete());
    tally.Add(s3::S3Status::ErrorIncompleteBody, 300);  // its bytes do not count
    tally.Add(s3::S3Status::OK, 400);
    EXPECT_EQ(tally.Written(), 1000u);
    EXPECT_TRUE(tally.Failed());
    EXPECT_FALSE(tally.Complete());
    DownloadTally whole(10);
    whole.Add(s3::S3Status::OK, 10);
    EXPECT_TRUE(whole.Complete());
}

}  // namespace
}  // namespace cloud
