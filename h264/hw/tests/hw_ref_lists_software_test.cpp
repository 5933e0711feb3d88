// The hardware path's reference lists against the software decoder's, slice by slice, on written and
// x264-made streams: the pictures a slice can use, in order (num_ref_idx_active of them), frames named by the
// time stamp of their access unit and fields by their order count (offset by kField).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/SyntheticDecoding.h"
#include "h264/hw/tests/DecoderRig.h"
#include "h264/tests/support/ExactStream.h"
#include "h264/tests/support/ExactStreams.h"

namespace {

using namespace hw_test;
using namespace h264_test;

// Keeps fields apart from frames: a frame is named by its small access unit index, a field by this
// offset plus its order count, so order count 4 becomes 1000004.
constexpr int64_t kField = 1000000;

// Cut to the shorter of the requested and the built length, so a list that falls short shows up as
// a difference in size.
std::vector<int64_t> SoftwareList(const H264Decoder& decoder, int list, int length) {
    std::vector<int64_t> stamps;
    const DecodingContext& context = decoder.Context(0);
    for (int i = 0; i < std::min(length, context.lists.length[list]); ++i) {
        const DecodedPicture* p = context.lists.list[list][i];
        // An empty entry becomes -9999 so that it keeps its place in the comparison. A negative
        // time stamp marks the entries to be named by order count.
        stamps.push_back(!p ? -9999 : p->TimeStamp >= 0 ? p->TimeStamp : kField + p->PicOrderCnt);
    }
    return stamps;
}

// Parity 0 is a whole frame, named by time stamp; for a field the parity also picks its order
// count on the surface.
std::vector<int64_t> HardwareList(const HwDecoder& decoder, int kind, int length) {
    std::vector<int64_t> stamps;
    for (const HwRefEntry& e : decoder.Lists().Entries(kind)) {
        if (static_cast<int>(stamps.size()) == length) break;
        stamps.push_back(e.parity == 0 ? e.surface->timeStamp : kField + e.surface->PicOrderCnt[e.parity]);
    }
    return stamps;
}

TEST(HwRefListsAgainstSoftware, EverySliceSeesTheSameReferencesInTheSameOrder) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams = {
        {"long_term_mmco", LongTermMmcoStream().bytes},
        {"order_count_type_1", OrderCountType1Stream().bytes},
        {"frame_num_gap", FrameNumGapStream().bytes},
        {"field_pictures", FieldPicturesStream().bytes},
        {"field_long_term", FieldLongTermStream().bytes},
    };
    for (const char* fixture :
         {"baseline_cavlc.264", "main_cabac.264", "b_pyramid_mmco.264", "intra_slices.264"})
        streams.emplace_back(fixture,
                             ReadFile(std::string(VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/") + fixture));
    for (const auto& [name, bytes] : streams) {
        const auto units = SplitAccessUnits(bytes);
        ASSERT_FALSE(units.empty()) << name;
        auto software = NewDecoder();
        DecoderRig hardware(24);
        int compared = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            // The software decoder takes the whole access unit at once and the hardware path
            // follows unit by unit. The lists are compared once both are through, so they are
            // those in place after the last slice.
            DecodeUnit(*software, units[i], static_cast<int64_t>(i));
            // The access unit's slices through the hardware path, each covering up to the next.
            const auto nals = SplitUnits(units[i]);
            std::vector<int> firstMb;
            for (auto [at, size] : nals) {
                const int first = FirstMbOfSlice(units[i], at, size);
                // A negative result marks a unit that is not a slice, such as a parameter set,
                // which takes no entry in the queue of sizes.
                if (first >= 0) firstMb.push_back(first);
            }
            // A slice's size is the distance to the next slice's first macroblock: starts at 0 and
            // 20 give 20 and then -1, as the last slice has no successor to measure against. The
            // sizes must be queued before the units are fed.
            for (size_t k = 0; k < firstMb.size(); ++k)
                hardware.layer->sliceSizes.push_back(k + 1 < firstMb.size() ? firstMb[k + 1] - firstMb[k]
                                                                            : -1);
            // The stamp is the same access unit index the software decoder was given; naming
            // frames by it depends on that.
            for (auto [at, size] : nals)
                hardware.Feed(units[i].data() + at, size, 0, static_cast<int64_t>(i));
            const SliceHeader& h = hardware.decoder.Header();
            if (h.slice_type == kSliceI) continue;
            // P slices have one list and B slices two. The list number is also passed as the kind
            // of the hardware list.
            for (int list = 0; list < (h.slice_type == kSliceB ? 2 : 1); ++list) {
                const int length = h.num_ref_idx_active[list];
                EXPECT_EQ(HardwareList(hardware.decoder, list, length), SoftwareList(*software, list, length))
                    << name << " access unit " << i << " list " << list;
                ++compared;
            }
        }
        // Guards against a stream that passes only because it had no inter slice to compare.
        EXPECT_GT(compared, 0) << name;
        EXPECT_TRUE(hardware.accel.Breaches().empty()) << name;
    }
}

}  // namespace
