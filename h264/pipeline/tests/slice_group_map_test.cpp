// Slice-group maps of small pictures worked out by hand from the equations of 8.2.2 of ISO/IEC 14496-10.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/H264MbToSliceGroup.h"

namespace {

SeqParamSet Sps(int width, int height) {
    SeqParamSet sps;
    sps.valid = 1;
    sps.frame_mbs_only_flag = 1;
    sps.pic_width_in_mbs_minus1 = width - 1;
    sps.pic_height_in_map_units_minus1 = height - 1;
    return sps;
}

PicParamSet Pps(int groups, int type) {
    PicParamSet pps;
    pps.valid = 1;
    pps.num_slice_groups_minus1 = groups - 1;
    pps.slice_group_map_type = type;
    return pps;
}

std::vector<int32_t> Build(const SeqParamSet& sps, const PicParamSet& pps, int cycle = 0) {
    H264MbToSliceGroup map;
    EXPECT_TRUE(map.Build(sps, pps, cycle));
    return map.MapUnits();
}

TEST(SliceGroupMapTest, OneGroupIsAllZero) {
    EXPECT_EQ(Build(Sps(3, 2), Pps(1, 0)), std::vector<int32_t>(6, 0));
}

TEST(SliceGroupMapTest, InterleavedRunsRepeatAndARunLongerThanThePictureTakesItAll) {
    PicParamSet pps = Pps(3, 0);
    pps.run_length_minus1[0] = 1;
    pps.run_length_minus1[1] = 0;
    pps.run_length_minus1[2] = 2;
    EXPECT_EQ(Build(Sps(4, 2), pps), (std::vector<int32_t>{0, 0, 1, 2, 2, 2, 0, 0}));
    pps.run_length_minus1[0] = 20;
    EXPECT_EQ(Build(Sps(4, 2), pps), std::vector<int32_t>(8, 0));
}

TEST(SliceGroupMapTest, DispersedRowsAlternateAndShift) {
    const std::vector<int32_t> map = Build(Sps(11, 2), Pps(2, 1));
    for (int x = 0; x < 11; ++x) {
        EXPECT_EQ(map[x], x % 2) << x;             // row 0: 0, 1, 0, ...
        EXPECT_EQ(map[11 + x], (x + 1) % 2) << x;  // row 1 starts with 1
    }
    // Four groups on a width of 4: ((x + (y * 4) / 2) % 4).
    EXPECT_EQ(Build(Sps(4, 2), Pps(4, 1)), (std::vector<int32_t>{0, 1, 2, 3, 2, 3, 0, 1}));
}

TEST(SliceGroupMapTest, OverlappingForegroundRectanglesGoToTheLowerGroup) {
    PicParamSet pps = Pps(3, 2);
    pps.top_left[0] = 5;  // (1, 1) to (2, 2) on a width of 4
    pps.bottom_right[0] = 10;
    pps.top_left[1] = 0;  // (0, 0) to (1, 1)
    pps.bottom_right[1] = 5;
    EXPECT_EQ(Build(Sps(4, 3), pps), (std::vector<int32_t>{1, 1, 2, 2,  //
                                                           1, 0, 0, 2,  //
                                                           2, 0, 0, 2}));
}

TEST(SliceGroupMapTest, ForegroundRectanglesOutsideThePictureOrInvertedAreRefused) {
    struct Case {
        int topLeft, bottomRight;
        bool ok;
    } cases[] = {
        {0, 11, true}, {0, 12, false}, {5, 4, false}, {3, 4, false} /* column 3 right of column 0 */};
    for (const Case& c : cases) {
        PicParamSet pps = Pps(2, 2);
        pps.top_left[0] = c.topLeft;
        pps.bottom_right[0] = c.bottomRight;
        H264MbToSliceGroup map;
        EXPECT_EQ(map.Build(Sps(4, 3), pps, 0), c.ok) << c.topLeft << " to " << c.bottomRight;
    }
}

// The order in which the box-out spiral reaches the units (raster addresses), traced by hand through the
// equations: counter-clockwise from the centre for direction 0, clockwise for direction 1.
TEST(SliceGroupMapTest, BoxOutGrowsGroupZeroAlongTheSpiral) {
    struct Case {
        int width, height, d;
        std::vector<int> order;
    } cases[] = {{3, 3, 0, {4, 3, 0, 1, 2, 5, 8, 7, 6}},
                 {4, 4, 1, {5, 9, 10, 6, 2, 1, 0, 4, 8, 12, 13, 14, 15, 11, 7, 3}}};
    for (const Case& c : cases) {
        PicParamSet pps = Pps(2, 3);
        pps.slice_group_change_direction_flag = c.d;
        for (size_t units = 0; units <= c.order.size(); ++units) {
            std::vector<int32_t> expected(c.order.size(), 1);
            for (size_t k = 0; k < units; ++k)
                expected[c.order[k]] = 0;
            EXPECT_EQ(Build(Sps(c.width, c.height), pps, static_cast<int>(units)), expected)
                << c.width << "x" << c.height << " d " << c.d << ", " << units << " units";
        }
    }
}

TEST(SliceGroupMapTest, RasterScanAndWipeWithBothDirections) {
    PicParamSet pps = Pps(2, 4);
    pps.slice_group_change_rate_minus1 = 1;  // two units per cycle
    // Three cycles: six units in group 0.
    EXPECT_EQ(Build(Sps(4, 3), pps, 3), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    // Direction 1, four cycles: eight units in group 0, so group 1 takes the first 12 - 8 units.
    pps.slice_group_change_direction_flag = 1;
    EXPECT_EQ(Build(Sps(4, 3), pps, 4), (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    pps.slice_group_map_type = 5;  // counted by columns: the 4 units are column 0 and the top of column 1
    EXPECT_EQ(Build(Sps(4, 3), pps, 4), (std::vector<int32_t>{1, 1, 0, 0,  //
                                                              1, 0, 0, 0,  //
                                                              1, 0, 0, 0}));
    pps.slice_group_change_direction_flag = 0;
    // Two cycles, four units: column 0 and the top of column 1.
    EXPECT_EQ(Build(Sps(4, 3), pps, 2), (std::vector<int32_t>{0, 0, 1, 1,  //
                                                              0, 1, 1, 1,  //
                                                              0, 1, 1, 1}));
    // A cycle past the picture leaves every unit in group 0.
    EXPECT_EQ(Build(Sps(4, 3), pps, 100), std::vector<int32_t>(12, 0));
}

TEST(SliceGroupMapTest, ExplicitMapMustCoverThePicture) {
    PicParamSet pps = Pps(2, 6);
    pps.pic_size_in_map_units_minus1 = 5;
    pps.slice_group_id = {0, 1, 1, 0, 0, 1};
    EXPECT_EQ(Build(Sps(3, 2), pps), pps.slice_group_id);
    H264MbToSliceGroup map;
    EXPECT_FALSE(map.Build(Sps(3, 3), pps, 0)) << "six ids for nine map units";
    EXPECT_TRUE(map.MapUnits().empty());
}

TEST(SliceGroupMapTest, MacroblocksOfFramesWithFieldMapUnitsAndTheNextAddress) {
    SeqParamSet sps = Sps(2, 2);  // 2 x 2 map units of macroblock pairs: a 2 x 4 frame
    sps.frame_mbs_only_flag = 0;
    PicParamSet pps = Pps(2, 6);
    pps.pic_size_in_map_units_minus1 = 3;
    pps.slice_group_id = {0, 1, 1, 0};
    H264MbToSliceGroup map;
    ASSERT_TRUE(map.Build(sps, pps, 0));
    // A frame without MBAFF: rows 0 and 1 share map row 0.
    std::vector<int32_t> frame;
    for (int mb = 0; mb < 8; ++mb)
        frame.push_back(map.SliceGroupOfMb(mb, 0, 0));
    EXPECT_EQ(frame, (std::vector<int32_t>{0, 1, 0, 1, 1, 0, 1, 0}));
    // MBAFF: each pair of addresses is one map unit.
    EXPECT_EQ(map.SliceGroupOfMb(3, 0, 1), 1);
    EXPECT_EQ(map.SliceGroupOfMb(6, 0, 1), 0);
    // The next macroblock of group 0 after 0 in the frame is 2; after 7 none follows.
    EXPECT_EQ(map.NextMbAddress(0, 8, 0, 0), 2);
    EXPECT_EQ(map.NextMbAddress(2, 8, 0, 0), 5);
    EXPECT_EQ(map.NextMbAddress(7, 8, 0, 0), 8);
}

}  // namespace
