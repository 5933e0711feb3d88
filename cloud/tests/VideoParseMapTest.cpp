#include "cloud/worker/VideoParseMap.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using cloud::BuildVideoMapText;
using cloud::MergedSpan;
using cloud::MergeReadRange;
using cloud::ParsedVideo;
using cloud::VideoPieceLengths;
using cloud::layout::ReadRange;

constexpr int64_t kMiB = 1LL << 20;

TEST(VideoParseMap, MergeReadRangeCases) {
    struct Case {
        const char* what;
        std::vector<MergedSpan> before;
        ReadRange read;
        std::vector<MergedSpan> after;
    };
    const Case cases[] = {
        {"first read", {}, {0, 100}, {{0, 100}}},
        {"the same span again", {{0, 100}}, {0, 100}, {{0, 100}}},
        {"touching the end", {{0, 100}}, {100, 50}, {{0, 150}}},
        {"inside", {{0, 100}}, {10, 20}, {{0, 100}}},
        {"covering an earlier span", {{50, 60}}, {0, 100}, {{0, 100}}},
        {"apart", {{0, 100}}, {200, 10}, {{0, 100}, {200, 210}}},
        {"only the first overlapping span takes it", {{0, 100}, {90, 200}}, {95, 10}, {{0, 105}, {90, 200}}},
        // A union longer than 2 MiB is cut where the nearer of the two ends lies.
        {"too long: cut at the old end",
         {{0, 2 * kMiB}},
         {kMiB, static_cast<int32_t>(2 * kMiB)},
         {{0, 2 * kMiB}, {2 * kMiB, 3 * kMiB}}},
        {"too long: cut at the new end",
         {{kMiB, 4 * kMiB}},
         {0, static_cast<int32_t>(2 * kMiB)},
         {{0, 2 * kMiB}, {2 * kMiB, 4 * kMiB}}},
        // The union equals the old span: it stays whole however long it is.
        {"long span swallows a read", {{0, 5 * kMiB}}, {kMiB, 100}, {{0, 5 * kMiB}}},
    };
    for (const Case& c : cases) {
        std::vector<MergedSpan> merged = c.before;
        MergeReadRange(merged, c.read);
        EXPECT_EQ(merged, c.after) << c.what;
    }
}

TEST(VideoParseMap, PieceLengths) {
    // A small video is one piece, whatever it read.
    EXPECT_EQ(VideoPieceLengths({{0, 32768}, {32768, 32768}}, 14 * kMiB), std::vector<int64_t>{14 * kMiB});
    // Reads in 2 MiB steps over 40 MiB: cuts at the first span ends 15 MiB or more apart, the rest last.
    std::vector<ReadRange> reads;
    for (int64_t at = 0; at < 40 * kMiB; at += 2 * kMiB)
        reads.push_back({at, static_cast<int32_t>(2 * kMiB)});
    const std::vector<int64_t> lengths = VideoPieceLengths(reads, 40 * kMiB);
    EXPECT_EQ(lengths, (std::vector<int64_t>{16 * kMiB, 16 * kMiB, 8 * kMiB}));
    EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), int64_t{0}), 40 * kMiB);
    // Reads that stop short of the end still give a last piece to the end of the file.
    const std::vector<int64_t> partial = VideoPieceLengths({{0, 100}}, 30 * kMiB);
    EXPECT_EQ(partial, std::vector<int64_t>{30 * kMiB});
}

TEST(VideoParseMap, MapTextOfAParsedVideo) {
    ParsedVideo video;
    video.fileSize = 100000;
    video.headerCount = 2;
    video.reads = {{0, 32768}, {99000, 1000}, {32768, 32768}, {65536, 32768}, {98304, 1696}};
    video.keyFrames = {{48, 0}, {70000, 512}};
    const std::string text = BuildVideoMapText(video);
    EXPECT_EQ(text, "2,100000|0:x,99000:1000,32768:x,65536:x,98304:1696|48:0,70000:512");
    const auto parsed = cloud::layout::ParseMapText(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->reads, video.reads);

    video.keyFrames.clear();
    EXPECT_EQ(BuildVideoMapText(video), "2,100000|0:x,99000:1000,32768:x,65536:x,98304:1696");
    video.reads.clear();
    EXPECT_EQ(BuildVideoMapText(video), "") << "no read recorded: no map";
}

}  // namespace
