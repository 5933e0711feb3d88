// Output order through the decoder object on synthetic streams whose order is known exactly: picture order
// count types 0, 1 and 2 (with the lsb wrap and memory_management_control_operation 5), field pairs, and
// what a drain hands out.
#include <gtest/gtest.h>

#include <vector>

#include "h264/front/tests/SyntheticCases.h"
#include "h264/front/tests/SyntheticDecoding.h"

namespace {

using h264_test::Frame;
using h264_test::Idr;
using h264_test::OrderCase;
using h264_test::OutputOrder;
using h264_test::Poc;

TEST(DecoderOrderTest, PicturesComeOutInOrderCountOrder) {
    for (const OrderCase& c : h264_test::OrderCases()) {
        SyntheticStream stream(c.sps);
        stream.ParameterSets();
        for (const SyntheticSlice& slice : c.slices)
            stream.Slice(slice);
        EXPECT_EQ(OutputOrder(stream), c.expected) << c.name;
    }
}

// Field pairs come out once each, as frames of full height, in the order of their smaller field count, with
// the structure word telling which field comes first and the time stamp of the first field.
TEST(DecoderOrderTest, FieldPairsComeOutAsFrames) {
    SyntheticSps sps = Poc(0);
    sps.frame_mbs_only_flag = 0;
    sps.height_map_units = 1;
    SyntheticStream stream(sps);
    stream.ParameterSets();
    auto field = [](int frameNum, int lsb, int bottom, int ref) {
        SyntheticSlice s = Frame(frameNum, lsb, ref);
        s.field = 1;
        s.bottom = bottom;
        return s;
    };
    SyntheticSlice idrTop = field(0, 0, 0, 1);
    idrTop.idr = 1;
    const std::vector<SyntheticSlice> fields = {
        idrTop,           field(0, 1, 1, 1), field(1, 4, 1, 1), field(1, 5, 0, 1), field(2, 2, 0, 0),
        field(2, 3, 1, 0)};
    for (const auto& f : fields)
        stream.Slice(f);
    auto decoder = h264_test::NewDecoder();
    std::vector<AccessUnit> out;
    const auto& units = stream.AccessUnits();
    ASSERT_EQ(units.size(), 6u);
    for (size_t i = 0; i < units.size(); ++i) {
        const AccessUnit au = h264_test::DecodeUnit(*decoder, units[i], i % 2 ? -1 : int64_t(i));
        if (au.status) out.push_back(au);
    }
    for (const AccessUnit& au : h264_test::DrainAll(*decoder))
        out.push_back(au);
    ASSERT_EQ(out.size(), 3u);
    const int64_t stamps[] = {0, 4, 2};
    const int32_t structures[] = {1, 1, 0};  // the second frame has its bottom field first
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].timeStamp, stamps[i]) << i;
        EXPECT_EQ(out[i].structure, structures[i]) << i;
        EXPECT_EQ(out[i].width, 32);
        EXPECT_EQ(out[i].height, 32);
    }
}

// A drain hands out the picture still in progress too: nothing that was decoded stays behind.
TEST(DecoderOrderTest, ADrainHandsOutThePictureInProgress) {
    SyntheticStream stream(Poc(0));
    stream.ParameterSets();
    stream.Slice(Idr(0));
    stream.Slice(Frame(1, 4, 0));
    stream.Slice(Frame(1, 2, 0));
    EXPECT_EQ(OutputOrder(stream), (std::vector<int64_t>{0, 2, 1}));
}

// Many slices per picture (here 40, more than a queue record of the worker path holds) make one picture.
TEST(DecoderOrderTest, APictureOfManySlicesIsOnePicture) {
    SyntheticSps sps = Poc(0);
    sps.width_mbs = 8;
    sps.height_map_units = 5;
    SyntheticStream stream(sps);
    stream.ParameterSets();
    for (int picture = 0; picture < 2; ++picture) {
        for (int mb = 0; mb < 40; ++mb) {
            SyntheticSlice s = picture == 0 ? Idr(0) : Frame(1, 2);
            s.first_mb = mb;
            stream.Slice(s);
        }
    }
    EXPECT_EQ(OutputOrder(stream), (std::vector<int64_t>{0, 1}));
}

// In the kind-5 mode pictures come out as soon as they are complete, in decode order.
TEST(DecoderOrderTest, KindFiveHandsPicturesOutInDecodeOrder) {
    SyntheticStream stream(Poc(0));
    stream.ParameterSets();
    for (const SyntheticSlice& s : {Idr(0), Frame(1, 6), Frame(2, 2, 0), Frame(2, 4, 0)})
        stream.Slice(s);
    auto decoder = h264_test::NewDecoder();
    std::vector<int64_t> order;
    const auto& units = stream.AccessUnits();
    for (size_t i = 0; i < units.size(); ++i) {
        std::vector<uint8_t> bytes = units[i];
        AccessUnit au;
        au.data = bytes.data();
        au.size = static_cast<int32_t>(bytes.size());
        au.timeStamp = static_cast<int64_t>(i);
        au.kind = 5;
        decoder->DecodeAccessUnit(au);
        if (au.status) order.push_back(au.timeStamp);
    }
    EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2})) << "each picture once the next one starts";
}

}  // namespace

namespace {

std::vector<PictureSizeRecord> sizesSeen;

void RecordSize(intptr_t, const PictureSizeRecord* size) {
    sizesSeen.push_back(*size);
}

// The picture-size callback runs when a set is activated and when the active set is repeated unchanged; a
// set of another size under the active id replaces the buffer, after the pictures the old one still held have
// been handed out, in output order; none is lost.
TEST(DecoderOrderTest, ParameterSetsRepeatedAndReplaced) {
    sizesSeen.clear();
    H264Decoder::Params params;
    params.callback = RecordSize;
    std::unique_ptr<H264Decoder> decoder;
    ASSERT_EQ(H264Decoder::CreateSoftwareDecoder(params, decoder), 0);
    SyntheticStream stream(Poc(0));
    stream.ParameterSets();
    stream.Slice(Idr(0));
    stream.ParameterSets();
    SyntheticSlice second = Idr(0);
    second.idr_pic_id = 1;
    stream.Slice(second);
    for (const auto& unit : stream.AccessUnits())
        h264_test::DecodeUnit(*decoder, unit);
    ASSERT_EQ(sizesSeen.size(), 2u) << "activation, then the repetition";
    EXPECT_EQ(sizesSeen[1].width, 32);
    EXPECT_EQ(decoder->LostPictures(), 0);

    SyntheticSps larger = Poc(0);
    larger.height_map_units = 3;
    SyntheticStream other(larger);
    other.ParameterSets();
    other.Slice(Idr(0));
    std::vector<int32_t> heights;
    const AccessUnit atChange = h264_test::DecodeUnit(*decoder, other.AccessUnits()[0]);
    if (atChange.status) heights.push_back(atChange.height);
    EXPECT_EQ(sizesSeen.back().height, 48);
    for (const AccessUnit& au : h264_test::DrainAll(*decoder))
        heights.push_back(au.height);
    EXPECT_EQ(heights, (std::vector<int32_t>{32, 32, 48})) << "both earlier pictures were still waiting";
    EXPECT_EQ(decoder->LostPictures(), 0);
}

}  // namespace
