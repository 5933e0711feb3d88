// Read ranges cut into chunks: overlapping ranges share chunks, and no chunk runs past its stored piece.
#include <gtest/gtest.h>

#include <string>

#include "cloud/worker/MediaChunks.h"

namespace cloud {
namespace {

// "start-end@piece+offset" for each chunk.
std::string Describe(const std::vector<CMediaChunk*>& chunks) {
    std::string text;
    // An empty list gives an empty text, and the separator goes in only between chunks.
    for (const CMediaChunk* c : chunks) {
        if (!text.empty()) text += " ";
        text += std::to_string(c->start) + "-" + std::to_string(c->end) + "@" + std::to_string(c->piece) +
                "+" + std::to_string(c->offsetInPiece);
    }
    return text;
}

TEST(MediaChunksTest, SplittingTable) {
    // Reads are offset and length, while the expected chunks show start and end, with the end
    // exclusive. Ranges are listed in the order of the reads, not by start.
    struct Case {
        const char* what;
        std::vector<int64_t> pieces;
        std::vector<layout::ReadRange> reads;
        std::string chunks;               // the whole table, by start
        std::vector<std::string> ranges;  // each range's chunks
    };
    // With one stored piece the chunks carry piece -2 and their offset equals their start. With
    // several, the offset counts from the piece's own start, and bytes past the last piece get
    // piece -1 with offset 0. In the bridging case the third read spans 5 to 25: only the gap
    // 10-20 becomes a new chunk, yet its range lists all three chunks whole, including bytes 0-5
    // and 25-30 it did not ask for.
    const std::vector<Case> cases = {
        {"one object, overlapping tails",
         {1000},
         {{0, 100}, {50, 100}},
         "0-100@-2+0 100-150@-2+100",
         {"0-100@-2+0", "0-100@-2+0 100-150@-2+100"}},
        {"a range inside another", {1000}, {{0, 100}, {20, 20}}, "0-100@-2+0", {"0-100@-2+0", "0-100@-2+0"}},
        {"a range bridging two",
         {1000},
         {{0, 10}, {20, 10}, {5, 20}},
         "0-10@-2+0 10-20@-2+10 20-30@-2+20",
         {"0-10@-2+0", "20-30@-2+20", "0-10@-2+0 10-20@-2+10 20-30@-2+20"}},
        {"cut at a piece's end",
         {100, 100},
         {{50, 100}},
         "50-100@0+50 100-150@1+0",
         {"50-100@0+50 100-150@1+0"}},
        {"beyond the last piece",
         {100, 100},
         {{190, 60}},
         "190-200@1+90 200-250@-1+0",
         {"190-200@1+90 200-250@-1+0"}},
        {"the same read twice", {64, 64}, {{0, 32}, {0, 32}}, "0-32@0+0", {"0-32@0+0", "0-32@0+0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout::MapText map;
        map.headerCount = 1;
        map.pieceLengths = c.pieces;
        map.reads = c.reads;
        ChunkTable table;
        ASSERT_TRUE(table.Build(map));
        // Borrowed pointers: the table owns the chunks, so it has to outlive this list.
        std::vector<CMediaChunk*> all;
        for (const auto& chunk : table.Chunks())
            all.push_back(chunk.get());
        EXPECT_EQ(Describe(all), c.chunks);
        // Fatal on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(table.Ranges().size(), c.ranges.size());
        for (size_t i = 0; i < c.ranges.size(); ++i)
            EXPECT_EQ(Describe(table.Ranges()[i].chunks), c.ranges[i]) << "range " << i;
    }
}

// The callback asks for a stop whenever it is called. Both reads fit the ten-byte piece, so the
// false result reports the stop and not a range out of bounds.
TEST(MediaChunksTest, AStopEndsTheBuild) {
    layout::MapText map;
    map.pieceLengths = {10};
    map.reads = {{0, 5}, {5, 5}};
    ChunkTable table;
    EXPECT_FALSE(table.Build(map, [] { return true; }));
}

}  // namespace
}  // namespace cloud
