// The CABAC macroblock reader on hand-coded arithmetic codes and on random bytes: I_PCM between coded
// macroblocks (the samples, the engine's restart, the coded state a PCM neighbour shows), and the neighbour
// conditions that choose the contexts of mb_skip_flag and of the first coded_block_flags of a macroblock.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/CabacContextLayout.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264SyntaxReaderCabac.h"
#include "h264/pipeline/MbTypes.h"
#include "h264/pipeline/tests/support/CabacWriter.h"
#include "h264/pipeline/tests/support/MbTestPicture.h"

namespace {

constexpr int32_t kSliceQp = 26;

// The macroblock loop's first steps for the macroblock at addr: start, mb_type and its interpretation,
// the neighbour setup. The reader's result of ReadMbType.
int StartAndSetUp(MbTestPicture& picture, H264SyntaxReader_cabac& reader, BitReader& bits, int32_t addr) {
    MbInfo& mb = StartMacroblock(picture.context, addr);
    const int skipped = reader.ReadMbType(picture.context, mb, bits);
    int32_t p8x8ref0 = 0;
    EXPECT_EQ(InterpretMbType(picture.Header().slice_type, mb, p8x8ref0), 0);
    reader.SetupNeighbours(picture.context, mb.kind);
    return skipped;
}

// An I slice of two macroblocks: I_PCM with known samples, then I_NxN with every mode predicted, no
// residual. After the samples the engine starts again; the I_NxN macroblock sees its left neighbour as
// fully coded (chroma 2), so its chroma cbp bin uses ctxIdx 78, and the slice ends at its stop bit.
TEST(CabacReader, PcmSamplesRestartTheEngineAndCountAsFullyCoded) {
    MbTestPicture picture(2, 1, kSliceI);
    picture.Header().SliceQP = kSliceQp;
    DequantTables tables{};
    picture.context.dequant = &tables;
    CABAC_Parser initial;
    initial.InitContexts(kSliceQp, 0, kSliceI);
    CabacWriter w;
    w.SetContexts(initial.Contexts());
    w.StartEngine();
    w.Decision(cabac_slot::kMbTypeI + 0, 1);  // not I_NxN: no neighbours, ctxIdx 3
    w.Terminate(1);                           // I_PCM
    while (w.Raw().BitCount() % 8)
        w.Raw().Bit(0);  // pcm_alignment_zero_bit
    std::vector<int> samples;
    for (int i = 0; i < 384; ++i) {
        samples.push_back((i * 37 + 11) % 256);
        w.Raw().Bits(static_cast<uint32_t>(samples.back()), 8);
    }
    w.StartEngine();
    w.Terminate(0);                           // end_of_slice_flag
    w.Decision(cabac_slot::kMbTypeI + 1, 0);  // I_NxN; the PCM neighbour is not I_NxN: ctxIdx 4
    for (int blk = 0; blk < 16; ++blk)
        w.Decision(cabac_slot::kPrevIntraMode, 1);
    w.Decision(cabac_slot::kChromaPredMode + 0, 0);  // a PCM neighbour holds chroma mode 0
    for (int inc : {0, 1, 2, 3})
        w.Decision(cabac_slot::kCbpLuma + inc, 0);  // PCM luma blocks coded: their condition is 0
    w.Decision(cabac_slot::kCbpChroma0 + 1, 0);     // left chroma 2, above missing
    const std::vector<uint8_t> bytes = w.Finish();
    BitReader bits;
    InitBitReader(bits, bytes.data(), static_cast<int32_t>(w.PayloadBytes()),
                  static_cast<int32_t>(bytes.size()));

    H264SyntaxReader_cabac reader;
    StartSliceMbs(picture.context);
    reader.StartSlice(picture.context, bits);
    EXPECT_EQ(StartAndSetUp(picture, reader, bits, 0), 0);
    MbInfo& pcm = picture.context.mbInfo[0];
    ASSERT_EQ(pcm.kind, kMbIPCM);
    reader.ReadPcmSamples(picture.context, pcm, bits);
    const auto& stored = picture.context.work.coefficients;
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ(stored[i], samples[i]) << i;
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 8; ++c) {
            ASSERT_EQ(stored[256 + 16 * r + c], samples[256 + 8 * r + c]);
            ASSERT_EQ(stored[264 + 16 * r + c], samples[320 + 8 * r + c]);
        }
    EXPECT_EQ(pcm.cbp, kPcmCbp);
    EXPECT_EQ(pcm.nonzeroBits, ~0u);
    EXPECT_EQ(pcm.qp, 0);
    EXPECT_EQ(reader.IsEndOfSlice(bits, 1), 0);
    picture.context.work.coefficients.fill(0);

    EXPECT_EQ(StartAndSetUp(picture, reader, bits, 1), 0);
    MbInfo& nxn = picture.context.mbInfo[1];
    ASSERT_EQ(nxn.kind, kMbIntra4x4);
    EXPECT_EQ(reader.caches().leftWord, kPcmCbp ^ 0xF);
    reader.ReadIntraPredModes(picture.context, nxn, bits);
    for (int blk = 0; blk < 16; ++blk)
        EXPECT_EQ(picture.context.work
                      .intraModes[static_cast<std::size_t>(BlockCachePos[static_cast<std::size_t>(blk)])],
                  2);
    reader.ReadResidual(picture.context, nxn, bits);
    EXPECT_EQ(nxn.cbp, 0);
    EXPECT_EQ(picture.context.error, 0);
    EXPECT_EQ(reader.IsEndOfSlice(bits, 1), 1);
    // The flush's last bit is the stop bit; only alignment zeros follow it.
    EXPECT_EQ((BitsConsumed(bits) + 7) / 8, w.PayloadBytes());
}

// A slice of random bytes, its reader started on them.
struct RandomSlice {
    RandomSlice(MbTestPicture& picture, std::mt19937& random, std::size_t size) : bytes(size) {
        picture.Header().SliceQP = kSliceQp;
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        InitBitReader(bits, bytes.data(), static_cast<int32_t>(bytes.size()));
        StartSliceMbs(picture.context);
        reader.StartSlice(picture.context, bits);
    }
    std::vector<uint8_t> bytes;
    BitReader bits;
    H264SyntaxReader_cabac reader;
};

// Slots whose state byte the decoding changed.
std::vector<int> ChangedSlots(const std::array<CabacContext, kCabacSlots>& before, CABAC_Parser& parser) {
    std::vector<int> changed;
    for (int slot = 0; slot < kCabacSlots; ++slot)
        if (before[static_cast<std::size_t>(slot)].state !=
            parser.Contexts()[static_cast<std::size_t>(slot)].state)
            changed.push_back(slot);
    return changed;
}

bool Contains(const std::vector<int>& slots, int slot) {
    for (int s : slots)
        if (s == slot) return true;
    return false;
}

// mb_skip_flag of a P macroblock counts its coded neighbours: both skipped gives ctxIdx 11, both coded 13.
// The macroblock is the bottom-right one of a 2x2 picture whose other three are given.
TEST(CabacReader, SkipFlagContextCountsCodedNeighbours) {
    std::mt19937 random(5);
    for (const int coded : {0, 1}) {
        for (int trial = 0; trial < 8; ++trial) {
            MbTestPicture picture(2, 2, kSliceP);
            RandomSlice slice(picture, random, 64);
            H264SyntaxReader_cabac& reader = slice.reader;
            BitReader& bits = slice.bits;
            for (int32_t addr = 0; addr < 3; ++addr) {
                MbInfo& mb = StartMacroblock(picture.context, addr);
                mb.notSkipped = coded;
                picture.context.sliceNumbers.Mark(picture.context.sliceNumbers.Cell(addr % 2, addr / 2));
            }
            const auto before = reader.parser().Contexts();
            picture.context.work.CurrMbAddr = 3;
            MbInfo& mb = StartMacroblock(picture.context, 3);
            reader.ReadMbType(picture.context, mb, bits);
            const std::vector<int> changed = ChangedSlots(before, reader.parser());
            const int used = cabac_slot::kSkipP + 2 * coded, unused = cabac_slot::kSkipP + 2 - 2 * coded;
            EXPECT_FALSE(Contains(changed, unused)) << coded;
            EXPECT_FALSE(Contains(changed, cabac_slot::kSkipP + 1)) << coded;
            if (Contains(changed, used)) break;  // a state that did not move leaves the trial open
            ASSERT_LT(trial, 7) << "ctxIdx " << 11 + 2 * coded << " never used";
        }
    }
}

// At the picture's top-left corner an intra macroblock takes the missing neighbours as coded: the
// Intra16x16DCLevel coded_block_flag uses ctxIdx 88 (its other three contexts stay untouched); an inter
// macroblock takes them as not coded: the first luma 4x4 block's coded_block_flag uses ctxIdx 93.
TEST(CabacReader, MissingNeighboursCountAsCodedOnlyForIntraMacroblocks) {
    std::mt19937 random(9);
    DequantTables tables{};
    for (const bool intra : {true, false}) {
        bool seen = false;
        for (int trial = 0; trial < 16 && !seen; ++trial) {
            MbTestPicture picture(1, 1, kSliceP);
            picture.context.dequant = &tables;
            RandomSlice slice(picture, random, 512);
            H264SyntaxReader_cabac& reader = slice.reader;
            BitReader& bits = slice.bits;
            MbInfo& mb = StartMacroblock(picture.context, 0);
            picture.Setup(0, intra ? kMbIntra16x16 : kMb16x16);
            mb.notSkipped = 1;
            mb.cbp = intra ? 15 : 1;  // I_16x16 with AC blocks; inter: its first 8x8 block coded
            reader.SetupNeighbours(picture.context, mb.kind);
            const auto before = reader.parser().Contexts();
            if (intra) {
                reader.ReadResidual(picture.context, mb, bits);
                const std::vector<int> changed = ChangedSlots(before, reader.parser());
                for (int inc = 0; inc < 3; ++inc)
                    EXPECT_FALSE(Contains(changed, cabac_slot::kCodedBlockFlag + inc)) << inc;
                seen = Contains(changed, cabac_slot::kCodedBlockFlag + 3);
            } else {
                EXPECT_EQ(reader.caches().leftWord, 0);
                EXPECT_EQ(reader.caches().aboveWord, 0);
                reader.ReadResidual(picture.context, mb, bits);
                seen = Contains(ChangedSlots(before, reader.parser()),
                                cabac_slot::kCodedBlockFlag + 4 * kCodedBlockFlagGroup[2]);
            }
        }
        EXPECT_TRUE(seen) << (intra ? "intra" : "inter");
    }
}

// Bytes of a slice coded by `code` on contexts initialised for the picture's slice type, and a BitReader on
// them.
struct CodedSlice {
    template <typename Code>
    CodedSlice(MbTestPicture& picture, const Code& code) {
        picture.Header().SliceQP = kSliceQp;
        CABAC_Parser initial;
        initial.InitContexts(kSliceQp, 0, picture.Header().slice_type);
        CabacWriter w;
        w.SetContexts(initial.Contexts());
        w.StartEngine();
        code(w);
        bytes = w.Finish();
        InitBitReader(bits, bytes.data(), static_cast<int32_t>(w.PayloadBytes()),
                      static_cast<int32_t>(bytes.size()));
    }
    // The slice started and its first macroblock parsed up to its neighbour setup.
    MbInfo& FirstMacroblock(MbTestPicture& picture) {
        StartSliceMbs(picture.context);
        reader.StartSlice(picture.context, bits);
        EXPECT_EQ(StartAndSetUp(picture, reader, bits, 0), 0);
        return picture.context.mbInfo[0];
    }
    std::vector<uint8_t> bytes;
    BitReader bits;
    H264SyntaxReader_cabac reader;
};

// A reference index is checked against the length of its list before it selects anything: P_L0_16x16 with
// ref_idx 3 (bins 1, 1, 1, 0) reads with four entries in RefPicList0 and fails the macroblock with three.
TEST(CabacReader, ReferenceIndexBeyondTheListFails) {
    const std::array<int32_t, 4> ids = {10, 11, 12, 13};
    for (const int32_t listSize : {4, 3}) {
        MbTestPicture picture(1, 1, kSliceP);
        picture.Header().num_ref_idx_active[0] = 4;
        picture.context.refListSize = {listSize, 0};
        picture.context.refPicIds = {ids.data(), ids.data()};
        CodedSlice slice(picture, [](CabacWriter& w) {
            w.Decision(cabac_slot::kSkipP, 0);
            for (int bin = 0; bin < 3; ++bin)
                w.Decision(cabac_slot::kMbTypeP + bin, 0);  // P_L0_16x16
            w.Decision(cabac_slot::kRefIdx, 1);             // no neighbours: ctxIdx 54
            w.Decision(cabac_slot::kRefIdx + 4, 1);
            w.Decision(cabac_slot::kRefIdx + 5, 1);
            w.Decision(cabac_slot::kRefIdx + 5, 0);
        });
        H264SyntaxReader_cabac& reader = slice.reader;
        MbInfo& mb = slice.FirstMacroblock(picture);
        ASSERT_EQ(mb.kind, kMb16x16);
        EXPECT_EQ(reader.ReadRefIdx(picture.context, mb, slice.bits), listSize > 3 ? 0 : -1) << listSize;
        EXPECT_EQ(picture.context.motion.refIdx[0][0][0], listSize > 3 ? 3 : -1) << listSize;
    }
}

// mb_qp_delta of an I_16x16 macroblock at QP 26: in -26..25 it moves the QP; a longer code (a damaged
// stream) still gives a QP inside 0..51 and marks the slice's error.
TEST(CabacReader, QpDeltaOutsideItsRangeIsAnError) {
    const struct {
        int32_t delta, qp, error;
    } cases[] = {{25, 51, 0}, {-26, 0, 0}, {-1, 25, 0}, {30, 4, 1}, {-31, 47, 1}};
    for (const auto& c : cases) {
        MbTestPicture picture(1, 1, kSliceI);
        DequantTables tables{};
        picture.context.dequant = &tables;
        CodedSlice slice(picture, [&](CabacWriter& w) {
            w.Decision(cabac_slot::kMbTypeI, 1);  // I_16x16 0 0 0: no luma AC, chroma 0, mode 0
            w.Terminate(0);
            for (int slot : {0, 1, 3, 4})
                w.Decision(cabac_slot::kMbTypeIBin2 + slot, 0);
            w.Decision(cabac_slot::kChromaPredMode, 0);
            w.Decision(cabac_slot::kMbQpDelta, 1);
            const int k = c.delta > 0 ? 2 * c.delta - 1 : -2 * c.delta;  // Table 9-3
            for (int bin = 1; bin < k; ++bin)
                w.Decision(cabac_slot::kMbQpDelta + (bin == 1 ? 2 : 3), 1);
            w.Decision(cabac_slot::kMbQpDelta + (k == 1 ? 2 : 3), 0);
            w.Decision(cabac_slot::kCodedBlockFlag + 3, 0);  // the luma DC block, neighbours missing
        });
        H264SyntaxReader_cabac& reader = slice.reader;
        MbInfo& mb = slice.FirstMacroblock(picture);
        ASSERT_EQ(mb.kind, kMbIntra16x16);
        mb.qp = kSliceQp;
        reader.ReadIntraPredModes(picture.context, mb, slice.bits);
        reader.ReadResidual(picture.context, mb, slice.bits);
        EXPECT_EQ(mb.qp, c.qp) << c.delta;
        EXPECT_EQ(picture.context.error, c.error) << c.delta;
        EXPECT_EQ(reader.IsEndOfSlice(slice.bits, 1), 1) << c.delta;
    }
}

}  // namespace
