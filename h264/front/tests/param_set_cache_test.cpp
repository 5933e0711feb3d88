// The parameter-set cache and the NAL unit collector of the collecting input path keep whole units: a
// picture parameter set longer than 100 bytes (slice-group ids of every map unit) is replayed intact, and a
// unit longer than 2,000,000 bytes is collected whole.
#include <gtest/gtest.h>

#include <vector>

#include "h264/front/ParamSetCache.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/tests/BitWriter.h"

namespace {

// A picture parameter set (start code first) with slice groups of map type 6 over 396 map units, id 7.
std::vector<uint8_t> LongPicParamSet() {
    BitWriter w;
    w.UE(7);
    w.UE(0);
    w.Bit(0);
    w.Bit(0);
    w.UE(3);  // four slice groups
    w.UE(6);
    w.UE(395);
    for (int i = 0; i < 396; ++i)
        w.Bits(i % 4, 2);
    w.UE(0);
    w.UE(0);
    w.Bit(0);
    w.Bits(0, 2);
    w.SE(0);
    w.SE(0);
    w.SE(0);
    w.Bit(1);
    w.Bit(0);
    w.Bit(0);
    w.Trailing();
    std::vector<uint8_t> unit = {0, 0, 0, 1, 0x68};
    int zeros = 0;
    for (uint8_t byte : w.Bytes()) {
        if (zeros >= 2 && byte <= 3) {
            unit.push_back(3);
            zeros = 0;
        }
        unit.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return unit;
}

TEST(ParamSetCacheTest, LongSetsAreReplayedWhole) {
    const std::vector<uint8_t> unit = LongPicParamSet();
    ASSERT_GT(unit.size(), 100u);
    ParamSetCache cache;
    ASSERT_EQ(cache.CachePicParamSet(unit.data(), unit.size()), 0);
    const auto replay = cache.Replay();
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(*replay[0], unit);
    std::vector<uint8_t> payload(replay[0]->begin() + 4, replay[0]->end());
    PicParamSet pps;
    ASSERT_EQ(ReadPicParamSetUnit(payload.data(), static_cast<int32_t>(payload.size()), pps), 0);
    EXPECT_EQ(pps.pic_parameter_set_id, 7);
    ASSERT_EQ(pps.slice_group_id.size(), 396u);
    EXPECT_EQ(pps.slice_group_id[395], 3);
}

TEST(ParamSetCacheTest, RefusedSetsAreNotCached) {
    ParamSetCache cache;
    const std::vector<uint8_t> extended = {0, 0, 1, 0x67, 88, 0, 30, 0x80};
    const std::vector<uint8_t> reserved = {0, 0, 1, 0x67, 77, 0x01, 30, 0x80};
    const std::vector<uint8_t> bigId = {0, 0, 1, 0x67, 77, 0, 30, 0x04, 0x20};  // ue 32
    const std::vector<uint8_t> good = {0, 0, 0, 1, 0x67, 100, 0, 40, 0x60};     // ue 2
    for (const auto& unit : {extended, reserved, bigId})
        EXPECT_EQ(cache.CacheSeqParamSet(unit.data(), unit.size()), 1);
    EXPECT_FALSE(cache.HasSeqParamSet());
    EXPECT_EQ(cache.CacheSeqParamSet(good.data(), good.size()), 0);
    EXPECT_TRUE(cache.HasSeqParamSet());
    const std::vector<uint8_t> ppsBigId = {0, 0, 1, 0x68, 0x00, 0x80, 0x80};  // ue 256
    EXPECT_EQ(cache.CachePicParamSet(ppsBigId.data(), ppsBigId.size()), 1);
}

TEST(ParamSetCacheTest, TheCollectorGrowsPastTwoMillionBytes) {
    NalCollector collector;
    collector.Begin();
    const std::vector<uint8_t> piece(300000, 0x55);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(collector.Append(piece.data(), piece.size()));
    EXPECT_EQ(collector.Bytes().size(), 3u + 8 * 300000);
    EXPECT_EQ(collector.Bytes().back(), 0x55);
}

}  // namespace
