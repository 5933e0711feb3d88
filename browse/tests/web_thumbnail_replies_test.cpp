// The thumbnail replies the server keeps: an answer is found again until the UI side reports a change, an
// answer read before a change is never kept, and the entries stay within their limits.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "browse/web/ThumbnailReplies.h"

namespace {

using Key = ThumbnailReplies::Key;

ThumbnailReplies::Jpeg Picture(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

// The bytes of the kept picture; "" when none is kept or the kept answer has none.
std::string Found(ThumbnailReplies& replies, const Key& key) {
    const std::optional<ThumbnailReplies::Jpeg> kept = replies.Find(key);
    return kept && *kept ? **kept : std::string();
}

TEST(ThumbnailReplies, KeptAnswersAreFoundUntilAChangeIsReported) {
    ThumbnailReplies replies;
    const Key marker{1, 5}, focused{0, 0};
    EXPECT_FALSE(replies.Find(marker));
    replies.Keep(marker, replies.Generation(), Picture(std::string("jpeg")));
    replies.Keep(focused, replies.Generation(), nullptr);  // no picture: its 404 is kept too
    EXPECT_EQ(Found(replies, marker), "jpeg");
    ASSERT_TRUE(replies.Find(focused));
    EXPECT_FALSE(*replies.Find(focused));
    EXPECT_FALSE(replies.Find({1, 6}));

    replies.Forget();
    EXPECT_FALSE(replies.Find(marker));
    EXPECT_FALSE(replies.Find(focused));
    EXPECT_EQ(replies.Entries(), 0u);
}

TEST(ThumbnailReplies, AnAnswerReadBeforeAChangeIsNotKept) {
    ThumbnailReplies replies;
    const std::uint64_t readBegan = replies.Generation();
    replies.Forget();  // reported while the read was under way
    replies.Keep({1, 5}, readBegan, Picture(std::string("old picture")));
    EXPECT_FALSE(replies.Find({1, 5}));
    replies.Keep({1, 5}, replies.Generation(), Picture(std::string("new picture")));
    EXPECT_EQ(Found(replies, {1, 5}), "new picture");
}

TEST(ThumbnailReplies, TheLeastRecentlyUsedGoAtTheLimits) {
    ThumbnailReplies replies(3, 100);
    for (std::int64_t id = 1; id <= 3; ++id)
        replies.Keep({1, id}, replies.Generation(), Picture(std::string(10, 'a')));
    ASSERT_TRUE(replies.Find({1, 1}));  // now the most recently used
    replies.Keep({1, 4}, replies.Generation(), Picture(std::string(10, 'b')));
    EXPECT_EQ(replies.Entries(), 3u);
    EXPECT_FALSE(replies.Find({1, 2}));
    EXPECT_TRUE(replies.Find({1, 1}));
    // The bytes: a large answer pushes out the older ones; one beyond the limit is not kept at all.
    replies.Keep({1, 5}, replies.Generation(), Picture(std::string(85, 'c')));
    EXPECT_EQ(replies.Entries(), 2u);
    EXPECT_TRUE(replies.Find({1, 5}));
    replies.Keep({1, 6}, replies.Generation(), Picture(std::string(101, 'd')));
    EXPECT_FALSE(replies.Find({1, 6}));
    // The same key again replaces its entry.
    replies.Keep({1, 5}, replies.Generation(), Picture(std::string(5, 'e')));
    EXPECT_EQ(Found(replies, {1, 5}), std::string(5, 'e'));
    EXPECT_EQ(replies.Entries(), 2u);
}

}  // namespace
