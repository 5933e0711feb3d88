// A two-view stream made from an ordinary one, laid out as a two-view encoder writes it (Annex H of
// ISO/IEC 14496-10): the second view's subset sequence parameter set and picture parameter set beside the
// first view's, a prefix unit before each slice of the base view, and the second view's slices (copies of the
// base view's under the slice extension's type) after each access unit. A decoder of the base view passes
// the second view's units over and gives the ordinary stream's pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/tests/support/NalWriter.h"
#include "h264/tests/support/ParamSetWriter.h"

namespace h264_test {

namespace two_view {

// subset_seq_parameter_set_rbsp: profile 118, 176 x 144, two views, the second predicted from the first.
inline std::vector<uint8_t> SubsetSeqParamSetRbsp(int id) {
    BitWriter w;
    w.Bits(118, 8);  // profile_idc
    w.Bits(0, 8);
    w.Bits(30, 8);  // level_idc
    w.UE(static_cast<uint64_t>(id));
    w.UE(1);  // chroma_format_idc
    w.UE(0);
    w.UE(0);
    w.Bits(0, 2);  // no transform bypass, no scaling matrices
    w.UE(0);       // log2_max_frame_num_minus4
    w.UE(2);       // pic_order_cnt_type
    w.UE(1);       // max_num_ref_frames
    w.Bit(0);
    w.UE(10);
    w.UE(8);
    w.Pattern("1 1 0 0");  // frame_mbs_only, direct_8x8_inference, no cropping, no VUI
    w.Bit(1);              // bit_equal_to_one
    w.UE(1);               // num_views_minus1
    w.UE(0);               // view ids
    w.UE(1);
    for (int kind = 0; kind < 2; ++kind) {  // anchor, then non-anchor references of view 1: view 0 in list 0
        w.UE(1);
        w.UE(0);
        w.UE(0);
    }
    w.UE(0);  // one level signalled, for one operation point of both views
    w.Bits(30, 8);
    w.UE(0);
    w.Bits(0, 3);
    w.UE(1);
    w.UE(0);
    w.UE(1);
    w.UE(1);
    w.Pattern("0 0");  // no MVC VUI, no further extension
    w.Trailing();
    return w.Bytes();
}

// The three bytes of nal_unit_header_mvc_extension.
inline std::vector<uint8_t> MvcExtension(int viewId, bool idr) {
    BitWriter w;
    w.Bit(0);  // svc_extension_flag
    w.Bit(idr ? 0 : 1);
    w.Bits(0, 6);
    w.Bits(static_cast<uint64_t>(viewId), 10);
    w.Bits(0, 3);
    w.Bit(idr ? 1 : 0);  // anchor_pic_flag
    w.Pattern("1 1");    // inter_view_flag, reserved_one_bit
    return w.Bytes();
}

}  // namespace two_view

// `subsetId` is the subset set's id (0 shares the number of the base view's set, which is allowed: the two
// kinds are numbered apart); the second view's sets follow the first unit of type `setsAfterType` (7 or 8).
inline std::vector<uint8_t> AsTwoViewStream(const std::vector<uint8_t>& stream, int subsetId,
                                            int setsAfterType) {
    std::vector<uint8_t> twoView;
    bool setsAdded = false;
    for (const auto& access : SplitAccessUnits(stream)) {
        std::vector<uint8_t> secondView;
        for (const auto& [begin, end] : NalUnitRanges(access)) {
            const int refIdc = access[begin] >> 5 & 3;
            const int type = access[begin] & 0x1f;
            if (type == 1 || type == 5) {
                AppendNalUnit(twoView, refIdc, 14, two_view::MvcExtension(0, type == 5));
                auto extended = two_view::MvcExtension(1, type == 5);
                extended.insert(extended.end(), access.begin() + static_cast<std::ptrdiff_t>(begin) + 1,
                                access.begin() + static_cast<std::ptrdiff_t>(end));
                AppendNalUnit(secondView, refIdc, 20, extended);
            }
            twoView.insert(twoView.end(), {0, 0, 0, 1});
            twoView.insert(twoView.end(), access.begin() + static_cast<std::ptrdiff_t>(begin),
                           access.begin() + static_cast<std::ptrdiff_t>(end));
            if (type == setsAfterType && !setsAdded) {
                AppendNalUnit(twoView, 3, 15, two_view::SubsetSeqParamSetRbsp(subsetId));
                PicParamSet pps;
                pps.pic_parameter_set_id = 1;
                pps.seq_parameter_set_id = subsetId;
                pps.entropy_coding_mode_flag = 1;
                pps.deblocking_filter_control_present_flag = 1;
                AppendNalUnit(twoView, 3, 8, PicParamSetRbsp(pps));
                setsAdded = true;
            }
        }
        twoView.insert(twoView.end(), secondView.begin(), secondView.end());
    }
    return twoView;
}

}  // namespace h264_test
