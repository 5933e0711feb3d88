// The test streams whose decoded frames are known exactly (see ExactStream.h), for every check that
// decodes them: ffmpeg, and this decoder. Each covers something that x264 does not make.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "h264/pipeline/H264MbToSliceGroup.h"
#include "h264/tests/support/ExactStream.h"

namespace h264_test {

inline ExactStream PcmSkipStream() {
    ExactStream s(Sps(66, 3, 2), {Pps()});
    const Planes a = Planes::Random(48, 32, 1), b = Planes::Random(48, 32, 2);
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    SliceHeader p = Header(kSliceP, 1, 1, 1, 2);
    s.Picture(p, b, [](int addr) { return addr == 1 || addr == 5; });  // two I_PCM among skip runs
    Planes mixed = a;
    CopyMb(b, mixed, 1, 0, 0);
    CopyMb(b, mixed, 2, 1, 0);
    s.Picture(Header(kSliceP, 1, 0, 2, 4), b, NoMb);  // a non-reference copy of the picture before
    s.output = {a, mixed, mixed};
    return s;
}

inline ExactStream LongTermMmcoStream() {
    ExactStream s(Sps(66, 3, 2), {Pps()});
    const Planes a = Planes::Random(48, 32, 11), b = Planes::Random(48, 32, 12),
                 c = Planes::Random(48, 32, 13);
    Planes aWithC = a;
    CopyMb(c, aWithC, 0, 0, 0);
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    // b becomes long-term frame 0 (MaxLongTermFrameIdx 1 first).
    SliceHeader h = Header(kSliceP, 1, 1, 1, 2);
    Mark(h, {Mmco(4, 2), Mmco(6, 0)});
    s.Picture(h, b, AllMbs);
    // Short-term references come first: a.
    s.Picture(Header(kSliceP, 1, 1, 2, 4), a, NoMb);
    // The long-term picture 0 moved to the front: b; then a (PicNum 0) becomes long-term frame 1.
    h = Header(kSliceP, 1, 1, 3, 6);
    Modify(h, {{2, 0, 0}});
    Mark(h, {Mmco(3, 2, 1)});
    s.Picture(h, b, NoMb);
    // Long-term picture 1 (a) in front; then b stops being a long-term reference and the copy of a made by
    // frame_num 2 (PicNum 2) a short-term one.
    h = Header(kSliceP, 1, 1, 4, 8);
    Modify(h, {{2, 0, 1}});
    Mark(h, {Mmco(2, 0), Mmco(1, 1)});
    s.Picture(h, b, NoMb);
    // The latest short-term reference (frame_num 4, a copy of a) with one I_PCM macroblock; then every
    // reference is dropped and the counts start again.
    h = Header(kSliceP, 1, 1, 5, 10);
    Mark(h, {Mmco(5, 0)});
    s.Picture(h, c, [](int addr) { return addr == 0; });
    s.Picture(Header(kSliceP, 1, 1, 1, 2), a, NoMb);
    h = Header(kSliceP, 1, 1, 2, 4);
    Mark(h, {Mmco(4, 0)});
    s.Picture(h, a, NoMb);
    s.output = {a, b, a, b, a, aWithC, aWithC, aWithC};
    return s;
}

inline ExactStream FieldPicturesStream() {
    SeqParamSet sps = Sps(77, 3, 2);
    sps.frame_mbs_only_flag = 0;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 64, 21), b = Planes::Random(48, 64, 22),
                 c = Planes::Random(48, 64, 23);
    s.Picture(FieldHeader(kSliceI, 5, 0, 0, false), a, AllMbs);
    s.Picture(FieldHeader(kSliceI, 1, 0, 1, true), a, AllMbs);
    // The top field gets b; the bottom field copies the bottom field of the frame before.
    s.Picture(FieldHeader(kSliceP, 1, 1, 4, false), b, AllMbs);
    s.Picture(FieldHeader(kSliceP, 1, 1, 5, true), b, NoMb);
    // The top field copies b's top field; the bottom field gets c.
    s.Picture(FieldHeader(kSliceP, 1, 2, 8, false), c, NoMb);
    s.Picture(FieldHeader(kSliceP, 1, 2, 9, true), c, AllMbs);
    Planes bTopABottom = a, bTopCBottom = c;
    CopyField(b, bTopABottom, 1);
    CopyField(b, bTopCBottom, 1);
    s.output = {a, bTopABottom, bTopCBottom};
    return s;
}

inline ExactStream FieldLongTermStream() {
    SeqParamSet sps = Sps(77, 3, 2);
    sps.frame_mbs_only_flag = 0;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 64, 61), b = Planes::Random(48, 64, 62);
    s.Picture(FieldHeader(kSliceI, 5, 0, 0, false), a, AllMbs);
    s.Picture(FieldHeader(kSliceI, 1, 0, 1, true), a, AllMbs);
    // Top field b; then both fields of the first frame become long-term frame 0: from this field's view
    // (CurrPicNum 3) the top field has PicNum 1 and the bottom field PicNum 0.
    SliceHeader h = FieldHeader(kSliceP, 1, 1, 4, false);
    Mark(h, {Mmco(4, 1), Mmco(3, 1, 0), Mmco(3, 2, 0)});
    s.Picture(h, b, AllMbs);
    // The bottom field takes the long-term field of its parity (LongTermPicNum 2 * 0 + 1).
    h = FieldHeader(kSliceP, 1, 1, 5, true);
    Modify(h, {{2, 0, 1}});
    s.Picture(h, b, NoMb);
    // The top field takes the long-term top field, then drops the long-term bottom field (LongTermPicNum 0 is
    // the field of the other parity); the bottom field's list starts with the latest short-term bottom field.
    h = FieldHeader(kSliceP, 1, 2, 8, false);
    Modify(h, {{2, 0, 1}});
    Mark(h, {Mmco(2, 0)});
    s.Picture(h, b, NoMb);
    s.Picture(FieldHeader(kSliceP, 1, 2, 9, true), b, NoMb);
    Planes bTopABottom = a;
    CopyField(b, bTopABottom, 1);
    s.output = {a, bTopABottom, a};
    return s;
}

inline ExactStream OrderCountType1Stream() {
    SeqParamSet sps = Sps(66, 3, 2);
    sps.pic_order_cnt_type = 1;
    sps.offset_for_non_ref_pic = -2;
    sps.num_ref_frames_in_pic_order_cnt_cycle = 1;
    sps.offset_for_ref_frame[0] = 4;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 32, 31), b = Planes::Random(48, 32, 32),
                 c = Planes::Random(48, 32, 33), e = Planes::Random(48, 32, 34);
    Planes bWithE = b;
    CopyMb(e, bWithE, 0, 0, 0);
    // Order counts 0, 4, 2, 8, 6 and 14 (the last with delta_pic_order_cnt[0] 2).
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    s.Picture(Header(kSliceP, 1, 1, 1, 0), b, AllMbs);
    s.Picture(Header(kSliceP, 1, 0, 2, 0), c, AllMbs);
    s.Picture(Header(kSliceP, 1, 1, 2, 0), b, NoMb);
    s.Picture(Header(kSliceP, 1, 0, 3, 0), e, [](int addr) { return addr == 0; });
    SliceHeader h = Header(kSliceP, 1, 1, 3, 0);
    h.delta_pic_order_cnt[0] = 2;
    s.Picture(h, b, NoMb);
    s.output = {a, c, b, bWithE, b, b};
    return s;
}

inline ExactStream FrameNumGapStream() {
    SeqParamSet sps = Sps(66, 3, 2);
    sps.gaps_in_frame_num_value_allowed_flag = 1;
    sps.pic_order_cnt_type = 2;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 32, 41), b = Planes::Random(48, 32, 42);
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    s.Picture(Header(kSliceP, 1, 1, 1, 0), b, AllMbs);
    // frame_num 2 and 3 are missing; the first picture (PicNum 0 = 4 - (3 + 1)) is moved to the front.
    SliceHeader h = Header(kSliceP, 1, 1, 4, 0);
    Modify(h, {{0, 3, 0}});
    s.Picture(h, b, NoMb);
    s.Picture(Header(kSliceP, 1, 1, 5, 0), b, NoMb);
    s.output = {a, b, a, a};
    return s;
}

// The slice groups of a picture parameter set of each map type on a 4x3 picture.
inline std::vector<std::pair<std::string, PicParamSet>> SliceGroupSets() {
    std::vector<std::pair<std::string, PicParamSet>> sets;
    PicParamSet p = Pps();
    p.num_slice_groups_minus1 = 2;
    p.slice_group_map_type = 0;
    p.run_length_minus1[0] = 1;
    p.run_length_minus1[1] = 2;
    p.run_length_minus1[2] = 0;
    sets.emplace_back("slice_groups_interleaved", p);
    p.slice_group_map_type = 1;
    sets.emplace_back("slice_groups_dispersed", p);
    p.slice_group_map_type = 2;
    p.top_left[0] = 5;
    p.bottom_right[0] = 6;
    p.top_left[1] = 0;
    p.bottom_right[1] = 9;
    sets.emplace_back("slice_groups_foreground", p);
    p.num_slice_groups_minus1 = 1;
    p.slice_group_change_rate_minus1 = 1;
    const char* evolving[] = {"slice_groups_box_out", "slice_groups_raster", "slice_groups_wipe"};
    for (int type = 3; type <= 5; ++type) {
        p.slice_group_map_type = type;
        p.slice_group_change_direction_flag = type == 4;
        sets.emplace_back(evolving[type - 3], p);
    }
    p.slice_group_map_type = 6;
    p.num_slice_groups_minus1 = 2;
    p.pic_size_in_map_units_minus1 = 11;
    p.slice_group_id = {2, 0, 1, 1, 0, 2, 2, 0, 1, 0, 0, 2};
    sets.emplace_back("slice_groups_explicit", p);
    return sets;
}

// The frames each slice-group stream decodes to: an I_PCM picture a, an I picture of a written group by
// group, and a P picture whose groups carry b in I_PCM on every third macroblock and skip the rest.
inline std::vector<Planes> SliceGroupOutput() {
    const Planes a = Planes::Random(64, 48, 51), b = Planes::Random(64, 48, 52);
    Planes mixed = a;
    for (int addr = 0; addr < 12; addr += 3)
        CopyMb(b, mixed, addr % 4, addr / 4, 0);
    return {a, a, mixed};
}

inline std::vector<std::pair<std::string, ExactStream>> SliceGroupStreams() {
    std::vector<std::pair<std::string, ExactStream>> streams;
    const Planes a = Planes::Random(64, 48, 51), b = Planes::Random(64, 48, 52);
    for (const auto& [name, groups] : SliceGroupSets()) {
        // Set 0 has the slice groups; set 1 has none, for a first picture that ffmpeg (which decodes no
        // slice groups) takes the picture size from.
        ExactStream s(Sps(66, 4, 3), {groups, Pps()});
        s.decodable = false;
        SliceHeader idr = Header(kSliceI, 5, 1, 0, 0);
        idr.pic_parameter_set_id = 1;
        s.Picture(idr, a, AllMbs);
        // An I picture and a P picture (the evolving maps at another change cycle), one slice per group, each
        // group's macroblocks in the order of the slice-group map.
        for (int picture = 0; picture < 2; ++picture) {
            H264MbToSliceGroup map;
            const int cycle = 1 + 2 * picture;
            if (!map.Build(s.sps, groups, cycle))
                throw std::logic_error("the slice groups do not fit: " + name);
            for (int group = 0; group <= groups.num_slice_groups_minus1; ++group) {
                int first = 0;
                while (first < 12 && map.SliceGroupOfMb(first, 0, 0) != group)
                    ++first;
                std::vector<int> addrs;
                for (int addr = first; addr < 12; addr = map.NextMbAddress(addr, 12, 0, 0))
                    addrs.push_back(addr);
                if (addrs.empty()) continue;
                SliceHeader h = Header(picture == 0 ? kSliceI : kSliceP, 1, 1, 1 + picture, 2 + 2 * picture);
                h.first_mb_in_slice = addrs.front();
                const bool evolving = groups.slice_group_map_type >= 3 && groups.slice_group_map_type <= 5;
                h.slice_group_change_cycle = evolving ? cycle : 0;
                s.Slice(h, addrs, picture == 0 ? a : b,
                        [&](int addr) { return picture == 0 || addr % 3 == 0; });
            }
        }
        streams.emplace_back(name, std::move(s));
    }
    return streams;
}

}  // namespace h264_test
