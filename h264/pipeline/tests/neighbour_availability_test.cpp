// Neighbour availability in the neighbour setup against the definition of 6.4.8 and 6.4.10 of ISO/IEC
// 14496-10: a neighbouring macroblock is available only when it lies in the picture, has been decoded and
// belongs to the current slice. Slices of every slice-group map type (built by the slice-group map and walked
// in NextMbAddress order) and pictures decoded one after another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/H264MbToSliceGroup.h"
#include "h264/pipeline/tests/support/MbTestPicture.h"

namespace {

constexpr int kWidth = 5, kHeight = 4;

SeqParamSet Sps() {
    SeqParamSet sps;
    sps.valid = 1;
    sps.frame_mbs_only_flag = 1;
    sps.pic_width_in_mbs_minus1 = kWidth - 1;
    sps.pic_height_in_map_units_minus1 = kHeight - 1;
    return sps;
}

struct GroupCase {
    std::string name;
    PicParamSet pps;
    int cycle;
};

std::vector<GroupCase> GroupCases() {
    std::vector<GroupCase> cases;
    PicParamSet pps;
    pps.valid = 1;
    cases.push_back({"one group", pps, 0});
    pps.num_slice_groups_minus1 = 2;
    pps.slice_group_map_type = 0;
    pps.run_length_minus1[0] = 2;
    pps.run_length_minus1[1] = 0;
    pps.run_length_minus1[2] = 4;
    cases.push_back({"type 0 interleaved", pps, 0});
    pps.slice_group_map_type = 1;
    cases.push_back({"type 1 dispersed", pps, 0});
    pps.slice_group_map_type = 2;
    pps.top_left[0] = 6;
    pps.bottom_right[0] = 13;
    pps.top_left[1] = 0;
    pps.bottom_right[1] = 11;
    cases.push_back({"type 2 foreground", pps, 0});
    pps.num_slice_groups_minus1 = 1;
    pps.slice_group_change_rate_minus1 = 2;
    for (int type = 3; type <= 5; ++type) {
        for (int direction = 0; direction < 2; ++direction) {
            pps.slice_group_map_type = type;
            pps.slice_group_change_direction_flag = direction;
            cases.push_back(
                {"type " + std::to_string(type) + " direction " + std::to_string(direction), pps, 3});
        }
    }
    pps.slice_group_map_type = 6;
    pps.num_slice_groups_minus1 = 2;
    pps.pic_size_in_map_units_minus1 = kWidth * kHeight - 1;
    pps.slice_group_id.clear();
    for (int i = 0; i < kWidth * kHeight; ++i)
        pps.slice_group_id.push_back((i * 7 + i / 3) % 3);
    cases.push_back({"type 6 explicit", pps, 0});
    return cases;
}

// Decodes one picture: per slice group, its macroblocks in NextMbAddress order, cut into slices of
// alternately 3 and 2 macroblocks; checks every macroblock's neighbours A, B, C and D.
void DecodeAndCheck(MbTestPicture& picture, const H264MbToSliceGroup& groups, const std::string& name) {
    const int size = kWidth * kHeight;
    std::vector<int> sliceOf(static_cast<size_t>(size), 0);  // 0: not decoded yet in this picture
    int slice = 0;
    StartPictureMbs(picture.context);
    for (int group = 0; group < 8; ++group) {
        int addr = 0;
        while (addr < size && groups.SliceGroupOfMb(addr, 0, 0) != group)
            ++addr;
        int inSlice = 0, sliceLength = 0;
        for (; addr < size; addr = groups.NextMbAddress(addr, size, 0, 0)) {
            if (inSlice == sliceLength) {
                StartSliceMbs(picture.context);
                ++slice;
                inSlice = 0;
                sliceLength = slice % 2 ? 3 : 2;
            }
            ++inSlice;
            sliceOf[static_cast<size_t>(addr)] = slice;
            picture.Setup(addr, /*kind 16x8: every cache cell is loaded*/ 2);
            const int x = addr % kWidth, y = addr / kWidth;
            const auto available = [&](int nx, int ny) {
                if (nx < 0 || nx >= kWidth || ny < 0) return false;
                return sliceOf[static_cast<size_t>(ny * kWidth + nx)] == slice;
            };
            const MbInfo& mb = picture.context.mbInfo[static_cast<size_t>(addr)];
            const auto& ref = picture.context.caches.refIdx[0];
            const std::string where = name + " mb " + std::to_string(addr);
            EXPECT_EQ(mb.availableA, available(x - 1, y)) << where;
            EXPECT_EQ(mb.availableB, available(x, y - 1)) << where;
            // Available inter neighbours that do not use the list hold -1, others -2.
            EXPECT_EQ(ref[11] == kRefUnused, available(x - 1, y)) << where;
            EXPECT_EQ(ref[4] == kRefUnused, available(x, y - 1)) << where;
            EXPECT_EQ(ref[8] == kRefUnused, available(x + 1, y - 1)) << where;
            EXPECT_EQ(ref[3] == kRefUnused, available(x - 1, y - 1)) << where;
        }
    }
}

TEST(NeighbourAvailabilityTest, SlicesOfEverySliceGroupMapTypeOverSuccessivePictures) {
    for (const GroupCase& c : GroupCases()) {
        H264MbToSliceGroup groups;
        ASSERT_TRUE(groups.Build(Sps(), c.pps, c.cycle)) << c.name;
        MbTestPicture picture(kWidth, kHeight, kSliceP);
        // A first picture of one slice, then the slice groups: a neighbour that this picture has not decoded
        // yet must not look available through the number it had in the picture before.
        H264MbToSliceGroup single;
        ASSERT_TRUE(single.Build(Sps(), PicParamSet{}, 0));
        DecodeAndCheck(picture, single, c.name + " (first picture)");
        DecodeAndCheck(picture, groups, c.name);
        DecodeAndCheck(picture, groups, c.name + " (again)");
    }
}

}  // namespace
