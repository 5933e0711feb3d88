/*
 * Feeds written streams, whole or NAL unit by NAL unit, to a decoder whose accelerator only
 * records what it is given, then judges the decoder from two sides: the accelerator's transcript
 * (calls, buffers, breaches) and the outputs the rig collected. Slices cost no real macroblock
 * parsing here; where a test cuts pictures into several slices, it first queues in the rig's layer
 * how many macroblocks each slice is to cover. That queue has to be filled before the slices are
 * fed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "h264/hw/tests/DecoderRig.h"
#include "h264/tests/support/ExactStream.h"
#include "h264/tests/support/ExactStreams.h"

namespace {

using namespace hw_test;
using namespace h264_test;

// The picture-level records the accelerator received, in order.
std::vector<PictureRecord> PictureRecords(const RecordingAccelerator& accel) {
    std::vector<PictureRecord> records;
    for (const auto& execution : accel.Executions()) {
        for (const auto& buffer : execution.buffers) {
            if (buffer.description.typeIndex != kPictureRecordBuffer) continue;
            PictureRecord record;
            // The recorded buffer is plain bytes, so the record is copied out rather than read
            // through a cast pointer, which would break the alignment and aliasing rules.
            std::memcpy(&record, buffer.bytes.data(), sizeof record);
            records.push_back(record);
        }
    }
    return records;
}

// The surfaces of Begin/End pairs in the transcript; every Begin must be followed by its End.
std::vector<int> FrameSurfaces(const RecordingAccelerator& accel) {
    std::vector<int> surfaces;
    // Holds the surface of the frame under way, or -1 between frames; this is what exposes a
    // nested Begin, an End for another surface and a frame never closed.
    int open = -1;
    for (const std::string& call : accel.Calls()) {
        if (call.rfind("Begin(", 0) == 0) {
            EXPECT_EQ(open, -1) << "BeginFrame inside a frame";
            // The number starts right after the six characters of "Begin(", and stoi stops at the
            // first character that is not a digit, so whatever follows the surface index does no
            // harm.
            open = std::stoi(call.substr(6));
        } else if (call.rfind("End(", 0) == 0) {
            EXPECT_EQ(std::stoi(call.substr(4)), open);
            surfaces.push_back(open);
            open = -1;
        }
    }
    EXPECT_EQ(open, -1) << "a frame left open";
    return surfaces;
}

TEST(HwDecoder, DecodesEveryPictureOfAFrameStreamBetweenOneBeginAndOneEnd) {
    ExactStream s = LongTermMmcoStream();
    DecoderRig rig;
    rig.FeedStream(s.bytes);
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
    EXPECT_EQ(FrameSurfaces(rig.accel).size(), s.headers.size());
    ASSERT_EQ(rig.outputs.size(), s.output.size());
    for (const Output& out : rig.outputs) {
        EXPECT_EQ(out.status, kHwDecodedPicture);
        EXPECT_EQ(out.damaged, 0);
    }
    for (const PictureRecord& record : PictureRecords(rig.accel)) {
        EXPECT_EQ(record.structure, kPictureFrame);
        EXPECT_EQ(record.width, static_cast<uint32_t>(s.Width()));
        EXPECT_EQ(record.height, static_cast<uint32_t>(s.Height()));
    }
    EXPECT_EQ(rig.accel.References(), 1);
}

TEST(HwDecoder, FieldsOfAFrameShareItsSurfaceAndSendHalfHeights) {
    ExactStream s = FieldPicturesStream();
    DecoderRig rig;
    rig.FeedStream(s.bytes);
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
    const std::vector<int> surfaces = FrameSurfaces(rig.accel);
    // Three frames of two fields give six Begin/End pairs. Neighbours 0 and 1, 2 and 3, 4 and 5
    // are the two fields of one frame and must name the same surface, yet only three pictures come
    // out.
    ASSERT_EQ(surfaces.size(), 6u);
    for (size_t i = 0; i < surfaces.size(); i += 2)
        EXPECT_EQ(surfaces[i], surfaces[i + 1]);
    for (const PictureRecord& record : PictureRecords(rig.accel)) {
        EXPECT_TRUE(record.structure == kPictureTopField || record.structure == kPictureBottomField);
        EXPECT_EQ(record.height, static_cast<uint32_t>(s.Height() / 2));
    }
    EXPECT_EQ(rig.outputs.size(), 3u);
}

// A stream of `pictures` frames, each cut into `slices` slices of equal size (8 x 5 macroblocks).
ExactStream SlicedStream(int pictures, int slices) {
    ExactStream s(Sps(77, 8, 5), {Pps()});
    const Planes p = Planes::Random(128, 80, 7);
    for (int n = 0; n < pictures; ++n) {
        SliceHeader h = n == 0 ? Header(kSliceI, 5, 3, 0, 0) : Header(kSliceP, 1, 2, n, 2 * n);
        // The count of slices has to divide 40, or the last macroblocks belong to no slice: 2
        // gives 20 each and 40 gives 1 each, but 3 would give 13 each and leave macroblock 39 out.
        const int per = 40 / slices;
        for (int k = 0; k < slices; ++k) {
            std::vector<int> addrs;
            for (int a = k * per; a < (k + 1) * per; ++a)
                addrs.push_back(a);
            h.first_mb_in_slice = k * per;
            s.Slice(h, addrs, p, n == 0 ? AllMbs : NoMb);
        }
    }
    return s;
}

TEST(HwDecoder, APictureWithMissingSlicesEndsDamagedWhenTheNextOneStarts) {
    ExactStream s = SlicedStream(3, 2);
    DecoderRig rig;
    // One entry per slice written, all equal, so a slice that is never fed does not shift the
    // sizes of those after it.
    for (int i = 0; i < 6; ++i)
        rig.layer->sliceSizes.push_back(20);
    const auto units = SplitUnits(s.bytes);
    // Two parameter sets come first, then the slices two to a picture: units 2 and 3, 4 and 5, 6
    // and 7. Without unit 4 the second picture has 20 of its 40 macroblocks, while its neighbours
    // are complete.
    ASSERT_EQ(units.size(), 2u + 6u);
    for (size_t u = 0; u < units.size(); ++u) {
        if (u == 4) continue;  // the second slice of the second picture is lost
        rig.Feed(s.bytes.data() + units[u].first, units[u].second);
    }
    rig.Drain();
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
    EXPECT_EQ(FrameSurfaces(rig.accel).size(), 3u);
    ASSERT_EQ(rig.outputs.size(), 3u);
    EXPECT_EQ(rig.outputs[0].damaged, 0);
    EXPECT_EQ(rig.outputs[1].damaged, 1);
    EXPECT_EQ(rig.outputs[2].damaged, 0);
}

TEST(HwDecoder, SlicesBeyondTheThirtySecondAreLeftOutAndThePictureEndsDamaged) {
    ExactStream s = SlicedStream(2, 40);
    DecoderRig rig;
    for (int i = 0; i < 80; ++i)
        rig.layer->sliceSizes.push_back(1);
    rig.FeedStream(s.bytes);
    EXPECT_TRUE(rig.accel.Breaches().empty()) << rig.accel.Breaches().front();
    // Each picture has 40 slices of one macroblock, of which 32 are decoded, so 2 x 32 = 64.
    // Macroblocks 32 to 39 stay undecoded, which is why both pictures come out damaged.
    EXPECT_EQ(rig.layer->slicesDecoded, 64);
    EXPECT_EQ(FrameSurfaces(rig.accel).size(), 2u);
    ASSERT_EQ(rig.outputs.size(), 2u);
    EXPECT_EQ(rig.outputs[0].damaged, 1);
    EXPECT_EQ(rig.outputs[1].damaged, 1);
}

TEST(HwDecoder, DecodeKindsSkipNonReferencePicturesAndOutsideKindsAreRefused) {
    ExactStream s(Sps(77, 2, 2), {Pps()});
    const Planes p = Planes::Random(32, 32, 3);
    s.Picture(Header(kSliceI, 5, 3, 0, 0), p, AllMbs);
    s.Picture(Header(kSliceP, 1, 0, 1, 2), p, NoMb);  // not a reference
    // frame_num starts at 1 again because the picture before was not a reference and so did not
    // advance it; only the order count moves on, from 2 to 4.
    for (int n = 1; n <= 5; ++n)
        s.Picture(Header(kSliceP, 1, 2, n, 2 + 2 * n), p, NoMb);
    for (int kind : {0, 3, 5, -1}) {
        DecoderRig rig;
        rig.FeedStream(s.bytes, kind);
        EXPECT_TRUE(rig.accel.Breaches().empty()) << kind;
        // The stream holds seven pictures, one of them not a reference. Kind 0 decodes all seven,
        // kind 3 leaves that one out, and 5 and -1 decode nothing.
        const size_t decoded = kind == 0 ? 7 : kind == 3 ? 6 : 0;
        EXPECT_EQ(FrameSurfaces(rig.accel).size(), decoded) << kind;
        // A skipped picture still yields an output, with its own status and time stamp, so kind 3
        // gives seven outputs for six decoded frames.
        ASSERT_EQ(rig.outputs.size(), kind == 0 || kind == 3 ? 7u : 0u) << kind;
        if (kind == 3) {
            EXPECT_EQ(rig.outputs[1].status, kHwSkippedPicture);
            EXPECT_EQ(rig.outputs[1].timeStamp, 1);
        }
    }
}

TEST(HwDecoder, APictureWithoutAFreeSurfaceWritesIntoNone) {
    ExactStream s = SlicedStream(2, 1);
    DecoderRig rig(9);  // num_ref_frames 4: the fewest surfaces the pool takes
    const auto units = SplitUnits(s.bytes);
    rig.Feed(s.bytes.data() + units[0].first, units[0].second);
    rig.Feed(s.bytes.data() + units[1].first, units[1].second);
    rig.Feed(s.bytes.data() + units[2].first, units[2].second);  // activates the sets, decodes the IDR
    int taken = -1;
    std::vector<int> held;
    // Takes surfaces until none is left. The IDR picture keeps one of the nine, so eight can be
    // had, and the next picture finds no surface.
    while (rig.decoder.GetSurface(&taken) == 0)
        held.push_back(taken);
    EXPECT_EQ(held.size(), 8u);
    // Counted after the IDR picture and before the next one, so that an equal count later proves
    // the accelerator was not called in between.
    const size_t calls = rig.accel.Calls().size();
    EXPECT_EQ(rig.Feed(s.bytes.data() + units[3].first, units[3].second), 0);
    EXPECT_EQ(rig.accel.Calls().size(), calls) << "no accelerator call for a picture without a surface";
    for (int index : held)
        rig.decoder.ReleaseSurface(index);
    EXPECT_TRUE(rig.accel.Breaches().empty());
}

TEST(HwDecoder, RefusesDataPartitionsAndDrainsNothingWhenEmpty) {
    DecoderRig rig;
    // A three-byte start code, then 0x22: nal_ref_idc 1 and nal_unit_type 2, which is data
    // partition A.
    const uint8_t partition[] = {0, 0, 1, 0x22, 0x80};
    EXPECT_EQ(rig.Feed(partition, sizeof partition), kHwDataPartition);
    // A request left at its defaults carries no data and asks for a waiting picture. With none
    // waiting, the call still succeeds and says so in the status.
    HwNalRequest drain;
    EXPECT_EQ(rig.decoder.DecodeNalUnit(drain), 0);
    EXPECT_EQ(drain.pictureOut, 0);
    EXPECT_EQ(drain.status, kHwNoOutput);
    HwDecoder decoder;
    EXPECT_EQ(decoder.Setup(nullptr), 1);
}

}  // namespace
