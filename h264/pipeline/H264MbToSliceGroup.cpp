/*
 * Builds a table holding the slice group of each map unit, then answers macroblock queries from
 * it. Build picks a fill rule by slice_group_map_type, and the helpers write into a table it has
 * already sized to width * height. SliceGroupOfMb turns a macroblock address into a map unit with
 * the width_ and frameMbsOnly_ that Build stored, and NextMbAddress steps through addresses with
 * it. Build therefore has to succeed before either query is used.
 */
#include "h264/pipeline/H264MbToSliceGroup.h"

#include <algorithm>

#include "h264/front/syntax/ParamSets.h"

namespace {

// 8.2.2.1: interleaved runs.
void Interleaved(const PicParamSet& pps, std::vector<int32_t>& map) {
    const int64_t size = static_cast<int64_t>(map.size());
    int64_t i = 0;
    // Cycles through the groups until the table is full, cutting the last run at its end. With
    // run_length_minus1 {1, 0} and 7 units the result is 0 0 1 0 0 1 0.
    do {
        for (int group = 0; group <= pps.num_slice_groups_minus1 && i < size;
             i += pps.run_length_minus1[group++] + 1)
            for (int64_t j = 0; j <= pps.run_length_minus1[group] && i + j < size; ++j)
                map[i + j] = group;
    } while (i < size);
}

// 8.2.2.2: dispersed.
void Dispersed(const PicParamSet& pps, int64_t width, std::vector<int32_t>& map) {
    const int64_t groups = pps.num_slice_groups_minus1 + 1;
    // Each row is shifted by half the group count per row, halved after the multiplication. With 4
    // groups row 0 begins 0 1 2 3 and row 1 begins 2 3 0 1; with 3 groups rows 0, 1, 2 shift by 0,
    // 1, 3.
    for (int64_t i = 0; i < static_cast<int64_t>(map.size()); ++i)
        map[i] = static_cast<int32_t>(((i % width) + (((i / width) * groups) / 2)) % groups);
}

// 8.2.2.3: foreground rectangles with a left-over group; lower groups drawn last.
bool Foreground(const PicParamSet& pps, int64_t width, std::vector<int32_t>& map) {
    std::fill(map.begin(), map.end(), pps.num_slice_groups_minus1);
    for (int group = pps.num_slice_groups_minus1 - 1; group >= 0; --group) {
        // Corners are raster addresses. With width 5, corners 6 and 13 are (1, 1) and (3, 2), so
        // units 6 to 8 and 11 to 13 are painted.
        const int64_t topLeft = pps.top_left[group], bottomRight = pps.bottom_right[group];
        const int64_t yTop = topLeft / width, xLeft = topLeft % width;
        const int64_t yBottom = bottomRight / width, xRight = bottomRight % width;
        // 7.4.2.2: top_left <= bottom_right < PicSizeInMapUnits, and the left column not right of the right.
        if (bottomRight >= static_cast<int64_t>(map.size()) || topLeft > bottomRight || xLeft > xRight)
            return false;
        for (int64_t y = yTop; y <= yBottom; ++y)
            for (int64_t x = xLeft; x <= xRight; ++x)
                map[y * width + x] = group;
    }
    return true;
}

// 8.2.2.4: box-out, a spiral from the centre; the units it reaches first form slice group 0.
void BoxOut(int64_t width, int64_t height, int d, int64_t unitsInGroup0, std::vector<int32_t>& map) {
    // The value 1 also marks a unit the spiral has not yet taken.
    std::fill(map.begin(), map.end(), 1);
    int64_t x = (width - d) / 2, y = (height - d) / 2;
    int64_t leftBound = x, topBound = y, rightBound = x, bottomBound = y;
    // With d 0 the walk first goes left and turns clockwise; with d 1 it first goes down and turns
    // anticlockwise.
    int64_t xDir = d - 1, yDir = d;
    bool vacant = false;
    // Counts units newly taken, not steps, because clamping at a picture edge can lead the walk
    // over units it already took. It ends because Build caps unitsInGroup0 at the map size; a
    // count of 0 leaves the whole map in group 1.
    for (int64_t k = 0; k < unitsInGroup0; k += vacant ? 1 : 0) {
        int32_t& unit = map[y * width + x];
        vacant = unit == 1;
        if (vacant) unit = 0;
        // On reaching a bound the walk pushes it out by one, steps onto it and turns. On 3x3 units
        // with d 0 the order is 4, 3, 0, 1, 2, 5, 8, 7, 6.
        if (xDir == -1 && x == leftBound) {
            leftBound = std::max<int64_t>(leftBound - 1, 0);
            x = leftBound;
            xDir = 0;
            yDir = 2 * d - 1;
        } else if (xDir == 1 && x == rightBound) {
            rightBound = std::min(rightBound + 1, width - 1);
            x = rightBound;
            xDir = 0;
            yDir = 1 - 2 * d;
        } else if (yDir == -1 && y == topBound) {
            topBound = std::max<int64_t>(topBound - 1, 0);
            y = topBound;
            xDir = 1 - 2 * d;
            yDir = 0;
        } else if (yDir == 1 && y == bottomBound) {
            bottomBound = std::min(bottomBound + 1, height - 1);
            y = bottomBound;
            xDir = 2 * d - 1;
            yDir = 0;
        } else {
            x += xDir;
            y += yDir;
        }
    }
}

}  // namespace

bool H264MbToSliceGroup::Build(const SeqParamSet& sps, const PicParamSet& pps,
                               int32_t slice_group_change_cycle) {
    const int64_t width = int64_t{sps.pic_width_in_mbs_minus1} + 1;
    const int64_t height = int64_t{sps.pic_height_in_map_units_minus1} + 1;
    const int64_t size = width * height;  // PicSizeInMapUnits
    width_ = static_cast<int32_t>(width);
    frameMbsOnly_ = sps.frame_mbs_only_flag;
    cycle_ = slice_group_change_cycle;
    map_.assign(static_cast<size_t>(size), 0);
    // One group needs no fill rule, as the zeros just assigned are its map.
    if (pps.num_slice_groups_minus1 == 0) return true;

    const int d = pps.slice_group_change_direction_flag;
    // MapUnitsInSliceGroup0 (7.4.3) and sizeOfUpperLeftGroup (8.2.2.5, 8.2.2.6).
    const int64_t unitsInGroup0 =
        std::min(int64_t{slice_group_change_cycle} * (int64_t{pps.slice_group_change_rate_minus1} + 1), size);
    // Group 0 gets unitsInGroup0 units for either d, at the start or at the end. With 10 units and
    // unitsInGroup0 4, d 1 gives an upperLeft of 6: six units of group 1, then four of group 0.
    const int64_t upperLeft = d ? size - unitsInGroup0 : unitsInGroup0;
    switch (pps.slice_group_map_type) {
        case 0:
            Interleaved(pps, map_);
            break;
        case 1:
            Dispersed(pps, width, map_);
            break;
        case 2:
            if (!Foreground(pps, width, map_)) {
                map_.clear();
                return false;
            }
            break;
        case 3:
            BoxOut(width, height, d, unitsInGroup0, map_);
            break;
        case 4:  // 8.2.2.5: raster scan
            for (int64_t i = 0; i < size; ++i)
                map_[i] = i < upperLeft ? d : 1 - d;
            break;
        case 5: {  // 8.2.2.6: wipe, column by column
            // k counts down the columns while the index stays raster. With width 3, height 2, d 0
            // and upperLeft 3, units 0, 3 and 1 form group 0.
            int64_t k = 0;
            for (int64_t j = 0; j < width; ++j)
                for (int64_t i = 0; i < height; ++i)
                    map_[i * width + j] = k++ < upperLeft ? d : 1 - d;
            break;
        }
        default:  // 6, 8.2.2.7: explicit, one id per map unit
            if (static_cast<int64_t>(pps.slice_group_id.size()) != size ||
                int64_t{pps.pic_size_in_map_units_minus1} + 1 != size) {
                map_.clear();
                return false;
            }
            map_ = pps.slice_group_id;
            break;
    }
    return true;
}

int32_t H264MbToSliceGroup::SliceGroupOfMb(int32_t mbAddr, int32_t field_pic_flag,
                                           int32_t MbaffFrameFlag) const {
    // 8.2.2.8.
    if (frameMbsOnly_ || field_pic_flag) return map_[mbAddr];
    // Both macroblocks of a pair share one map unit: addresses 6 and 7 give unit 3.
    if (MbaffFrameFlag) return map_[mbAddr / 2];
    // In a non-MBAFF frame a map unit spans two macroblock rows. With width_ 10, addresses 25 and
    // 35 (column 5 of rows 2 and 3) both give unit 15.
    return map_[(mbAddr / (2 * width_)) * width_ + (mbAddr % width_)];
}

int32_t H264MbToSliceGroup::NextMbAddress(int32_t mbAddr, int32_t picSizeInMbs, int32_t field_pic_flag,
                                          int32_t MbaffFrameFlag) const {
    const int32_t group = SliceGroupOfMb(mbAddr, field_pic_flag, MbaffFrameFlag);
    int32_t next = mbAddr + 1;
    while (next < picSizeInMbs && SliceGroupOfMb(next, field_pic_flag, MbaffFrameFlag) != group)
        ++next;
    return next;
}
