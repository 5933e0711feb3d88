// The progress record a picture worker publishes its finished rows in: a waiter returns once its row is
// published, or with false once the picture is abandoned, and sees every sample written before the row was
// published.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "h264/front/PictureProgress.h"

namespace {

TEST(PictureProgressThreads, AWaiterSeesTheRowsWrittenBeforeTheyWerePublished) {
    constexpr int32_t kRows = 200;
    std::vector<int32_t> rows(kRows, 0);
    PictureProgress progress;
    progress.Reset();
    EXPECT_EQ(progress.Finished(), PictureProgress::kNone);
    std::thread writer([&] {
        for (int32_t row = 0; row < kRows; ++row) {
            rows[static_cast<size_t>(row)] = row + 1;
            progress.Publish(row);
        }
    });
    for (int32_t row = 0; row < kRows; row += 7) {
        ASSERT_TRUE(progress.WaitFor(row));
        EXPECT_EQ(rows[static_cast<size_t>(row)], row + 1);  // ThreadSanitizer checks the ordering
    }
    writer.join();
    EXPECT_EQ(progress.Finished(), kRows - 1);
}

TEST(PictureProgressThreads, AbandoningWakesEveryWaiterWithFalse) {
    PictureProgress progress;
    progress.Reset();
    progress.Publish(3);
    EXPECT_TRUE(progress.WaitFor(2));  // published rows do not block
    std::vector<std::thread> waiters;
    std::vector<int> results(3, -1);
    for (size_t i = 0; i < results.size(); ++i)
        waiters.emplace_back([&, i] { results[i] = progress.WaitFor(10 + static_cast<int32_t>(i)) ? 1 : 0; });
    progress.Abandon();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(results, std::vector<int>({0, 0, 0}));
    EXPECT_TRUE(progress.Abandoned());
    EXPECT_FALSE(progress.WaitFor(0));
    progress.Reset();  // the next picture starts afresh
    EXPECT_FALSE(progress.Abandoned());
    EXPECT_EQ(progress.Finished(), PictureProgress::kNone);
}

}  // namespace
