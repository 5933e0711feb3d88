// Inverse quantisation of coefficient blocks: MPEG-1 values are made odd and held to 12 bits; MPEG-2 values
// get no mismatch control (the last coefficient of a block whose sum is even is not toggled).
#include <gtest/gtest.h>

#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/mpeg/MpegVlc.h"
#include "playback/tests/MpegVideoBitWriter.h"

namespace mpeg {

// Reaches the coefficient reader of a decoder placed just before a block's bits.
class MpegVideoDecoderTestAccess {
  public:
    static void SkipBits(MpegVideoDecoder& decoder, int bits) { decoder.Skip(bits); }
    static bool ReadIntraAc(MpegVideoDecoder& decoder, std::int16_t* block) {
        return decoder.ReadCoefficients(block, 1, true, false);
    }
};

}  // namespace mpeg

namespace {

using mpeg::MpegVideoDecoder;
using mpeg::MpegVideoDecoderTestAccess;
using mpegvideo_test::BitWriter;

// One intra block's AC part: an escape with run 62 (from index 1 to the last scan position) and level 16,
// then end of block; the decoder reads it with quantiser_scale 2 and the default intra matrix (83 there).
std::array<std::int16_t, 64> ReadLastCoefficient(bool mpeg2) {
    BitWriter w;
    w.SequenceHeader(16, 16, 3);
    if (mpeg2) w.SequenceExtension(true);
    w.GroupHeader().PictureHeader(0, 1).StartCode(0x01);
    w.Put(0b000001, 6).Put(62, 6);
    if (mpeg2) {
        w.Put(16, 12);
    } else {
        w.Put(16, 8);
    }
    w.Put(0b10, 2).StartCode(0xB7);
    mpeg::MemoryVideoInput input(w.Bytes());
    MpegVideoDecoder decoder;
    std::array<std::int16_t, 64> block{};
    EXPECT_TRUE(decoder.Open(input));
    EXPECT_EQ(decoder.NextPicture(0, false), 1);
    MpegVideoDecoderTestAccess::SkipBits(decoder, 32);  // the slice start code
    decoder.quantiserScale = 2;
    EXPECT_TRUE(MpegVideoDecoderTestAccess::ReadIntraAc(decoder, block.data()));
    return block;
}

TEST(MpegVideoQuantiserTest, MpegTwoLeavesAnEvenBlockWithoutMismatchControl) {
    // (16 x 83 x 2) >> 4 = 166: the block sums to an even value, which the standard's mismatch control
    // would make odd (167) at this position; the decoder leaves it.
    const auto block = ReadLastCoefficient(true);
    EXPECT_EQ(block[63], 166);
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(block[static_cast<std::size_t>(i)], 0) << i;
}

TEST(MpegVideoQuantiserTest, MpegOneMakesEachValueOdd) {
    // (16 x 83 x 2) >> 3 = 332, made odd as (332 - 1) | 1.
    EXPECT_EQ(ReadLastCoefficient(false)[63], 331);
}

}  // namespace
