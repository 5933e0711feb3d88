// The software accelerator on hand-made batches: weights read back from the records they were written into,
// and everything a damaged or hostile batch could make it read or write out of bounds refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "h264/hw/mb/MbRecords.h"
#include "h264/hw/mb/RecordReconstruction.h"
#include "h264/hw/mb/ResidualData.h"
#include "h264/hw/mb/SoftwareAccelerator.h"
#include "h264/hw/mb/tests/RecordBytes.h"

using namespace h264_hw;
using h264_hw_test::Contents;
using h264_hw_test::Stream;

namespace {

// Two by two macroblocks, so a test can rebuild one and still look at another.
constexpr PictureGeometry kGeometry{32, 32, 16, 16, false};

// Holds a flat reference of 100 and a current picture of 0. With a flat reference the prediction
// does not depend on the motion vector, so expected samples follow from the weights alone.
struct Fixture {
    DspKernels kernels;
    std::unique_ptr<FrameStore> reference = CreateFrameStore(kGeometry),
                                current = CreateFrameStore(kGeometry);
    InterScratch scratch{};

    Fixture() {
        FillDspKernels(kernels, 0);
        Fill(*reference->Frame, 100);
        Fill(*current->Frame, 0);
    }
    static void Fill(DecodedPicture& p, uint8_t value) {
        for (int r = 0; r < p.Height; ++r)
            std::memset(p.Luma[r], value, static_cast<std::size_t>(p.Width));
        for (int r = 0; r < p.ChromaHeight; ++r) {
            std::memset(p.Cb[r], value, static_cast<std::size_t>(p.ChromaWidth));
            std::memset(p.Cr[r], value, static_cast<std::size_t>(p.ChromaWidth));
        }
        // The borders come after the fills because they are extended from the picture's own
        // samples.
        ExtendPictureBorders(p);
    }
    SurfaceResolver Resolver() const {
        // Only surface 1, as a frame with parity 0, resolves; anything else gives null, which is
        // how a batch naming an unknown surface is provoked. The lambda captures this, so it must
        // not outlive the fixture.
        return [this](int surface, int bottom, int parity) -> const DecodedPicture* {
            return surface == 1 && !bottom && parity == 0 ? reference->Frame.get() : nullptr;
        };
    }
    // Rebuilds one plane's batch into the current picture and returns 0, or -1 when the batch is
    // refused. The picture is not cleared between calls, so luma and chroma batches add up in it.
    int Rebuild(std::span<const uint8_t> records, std::span<const uint8_t> residual, uint32_t count) {
        return ReconstructPlaneBatch(kernels, {records, residual}, count, *current->Frame, Resolver(),
                                     scratch);
    }
};

// Macroblock (1, 1) covers luma rows and columns 16..31 and chroma 8..15, the bottom right quarter
// of the picture.
HwMacroblock Motion16x16() {
    HwMacroblock mb;
    mb.flags = kFlag16x16 | 0xF000 | kAllSingleVectors;
    mb.mbX = 1;
    mb.mbY = 1;
    return mb;
}

std::array<HwReferenceList, 2> ListOfSurfaceOne() {
    std::array<HwReferenceList, 2> lists;
    lists[0].identifier[0] = 4;  // surface 1, frame
    lists[0].count = 1;
    return lists;
}

// Rebuild is given no slice parameters, so the weights can reach the prediction only through the
// records.
TEST(SoftwareAccelerator, ExplicitWeightsComeBackFromTheRecords) {
    Fixture f;
    HwSliceParams w;
    w.explicitWeights = 1;
    w.luma_log2_weight_denom = 0;
    w.lumaWeight[0][0] = 2;
    w.lumaOffset[0][0] = 7;
    // A denominator of 1 brings in the rounding term: Cb is ((300 + 1) >> 1) - 5 = 145 and Cr is
    // ((100 + 1) >> 1) + 9 = 59. Luma, with denominator 0, has no rounding and gives 207.
    w.chroma_log2_weight_denom = 1;
    w.cbWeight[0][0] = 3;
    w.cbOffset[0][0] = -5;
    w.crWeight[0][0] = 1;
    w.crOffset[0][0] = 9;
    const HwMacroblock mb = Motion16x16();
    HwHostStream luma = Stream(4096), chroma = Stream(4096);
    ASSERT_EQ(WriteMotionRecords(mb, MacroblockMotion{}, ListOfSurfaceOne(), w,
                                 PlaceOf(mb, false, false, nullptr), luma, chroma),
              0);
    ASSERT_EQ(f.Rebuild(Contents(luma), {}, 1), 0);
    ASSERT_EQ(f.Rebuild(Contents(chroma), {}, 1), 0);
    const DecodedPicture& p = *f.current->Frame;
    EXPECT_EQ(p.Luma[16][16], 2 * 100 + 7);
    EXPECT_EQ(p.Luma[31][31], 207);
    EXPECT_EQ(p.Cb[8][8], ((100 * 3 + 1) >> 1) - 5);
    EXPECT_EQ(p.Cr[15][15], ((100 + 1) >> 1) + 9);
    EXPECT_EQ(p.Luma[0][0], 0);  // other macroblocks untouched
}

TEST(SoftwareAccelerator, DamagedBatchesAreRefusedWithoutReadingPastThem) {
    Fixture f;
    const HwMacroblock mb = Motion16x16();
    HwHostStream luma = Stream(4096), chroma = Stream(4096);
    ASSERT_EQ(WriteMotionRecords(mb, MacroblockMotion{}, ListOfSurfaceOne(), HwSliceParams{},
                                 PlaceOf(mb, false, false, nullptr), luma, chroma),
              0);
    const std::vector<uint8_t> good(Contents(luma).begin(), Contents(luma).end());
    // The undamaged batch has to pass first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_EQ(f.Rebuild(good, {}, 1), 0);
    // One damage to the good batch: the byte at offset at becomes value, extra zero bytes are
    // appended, and count macroblocks are announced.
    struct Case {
        const char* what;
        std::size_t at;
        uint8_t value;
        uint32_t count;
        std::size_t extra;
    };
    const Case cases[] = {
        {"a record count beyond the stream", 1, 0xF0, 1, 0},
        {"more macroblocks than the stream holds", 1, 0x00, 2, 0},
        {"bytes beyond the macroblocks", 1, 0x00, 1, 28},
        {"a macroblock outside the picture", 4, 32, 1, 0},
        {"a partition beyond its macroblock", 2, 0x88, 1, 0},
        {"a surface nobody has", 8, 5, 1, 0},
        {"a coded block whose residual is missing", 1, 0x01, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damages do not pile up.
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        bytes.resize(bytes.size() + c.extra);
        // The residual is empty in every case, so a record that claims a coded block has nothing
        // to read.
        EXPECT_EQ(f.Rebuild(bytes, {}, c.count), -1) << c.what;
    }
    // A motion record among intra records, and an intra mode code outside the vocabulary.
    HwMacroblock intra;
    intra.flags = kFlagIntra16x16;
    HwHostStream il = Stream(4096), ic = Stream(4096);
    ASSERT_EQ(WriteIntraRecords(intra, PlaceOf(intra, false, false, nullptr), il, ic), 0);
    // Zeros for exactly one macroblock's luma area, which an intra record needs even with nothing
    // coded.
    const std::vector<uint8_t> residual(kIntraLumaResidualSize);
    std::vector<uint8_t> records(Contents(il).begin(), Contents(il).end());
    ASSERT_EQ(f.Rebuild(records, residual, 1), 0);
    records[3] = 9;
    EXPECT_EQ(f.Rebuild(records, residual, 1), -1);
    // Takes the bad mode code out again, so that the last refusal has to come from mixing record
    // kinds.
    records[3] = 1;
    // The flag must be set before the insertion: afterwards records[0] is the first byte of the
    // motion record and no longer of the intra one.
    records[0] |= kRecordMotion;
    records.insert(records.begin(), good.begin(), good.end());  // now the first record is a motion one
    // The count of 2 matches the two records present, so the count is not what gets this batch
    // refused.
    EXPECT_EQ(f.Rebuild(records, residual, 2), -1);
}

TEST(SoftwareAccelerator, ExecutionsOutsideAPictureAreNotCarriedOut) {
    DspKernels kernels;
    FillDspKernels(kernels, 0);
    SoftwareAccelerator accelerator(RecordingAccelerator::StandardTypes(2, 4096, 4096), kGeometry, 2,
                                    kernels);
    // Runs one buffer through the accelerator in the order a decoder uses: query, get, fill,
    // execute, release. The bytes must fit the 4096 byte buffer, as the copy does not check. The
    // result of Execute is dropped because the test reads refusals from Failures().
    const auto execute = [&](uint32_t type, const std::vector<uint8_t>& bytes) {
        void* buffer = nullptr;
        int32_t stride = 0;
        accelerator.QueryRenderStatus(type, 0, 0);
        // A failed ASSERT leaves only this lambda, not the test, so later expectations would still
        // run.
        ASSERT_EQ(accelerator.GetBuffer(type, 0, false, &buffer, &stride), kAccelOk);
        std::memcpy(buffer, bytes.data(), bytes.size());
        BufferDescription d{type, 0, 0, static_cast<uint32_t>(bytes.size()), 0, 0, 0, 0, 0, 0};
        BufferInfo info{type, 0, 0, d.dataSize};
        uint32_t status = 0;
        accelerator.Execute(kExecuteBuffersFunction, &d, sizeof d, &status, sizeof status, 1, &info);
        accelerator.ReleaseBuffer(type, 0);
    };
    const auto record = [](uint32_t surface, uint32_t structure, uint32_t width, uint32_t height) {
        std::vector<uint8_t> bytes(sizeof(PictureRecord));
        const PictureRecord r{surface, structure, width, height};
        std::memcpy(bytes.data(), &r, sizeof r);
        return bytes;
    };
    uint32_t surface = 1;
    // Opens a frame on surface 1; the picture records that follow are judged against it.
    accelerator.BeginFrame({surface, &surface, 2, nullptr, 0});
    execute(kPictureRecordBuffer, record(1, kPictureTopField, 32, 32));  // a field is half the frame
    // Twice the width of the surface.
    execute(kPictureRecordBuffer, record(1, kPictureFrame, 64, 32));
    // The size is right and surface 0 exists, but the open frame is on surface 1.
    execute(kPictureRecordBuffer, record(0, kPictureFrame, 32, 32));
    EXPECT_EQ(accelerator.Failures().size(), 3u);
    // 32 x 16 is the correct size of a field here, so it is accepted and the failure count stays
    // at 3.
    execute(kPictureRecordBuffer, record(1, kPictureBottomField, 32, 16));
    EXPECT_EQ(accelerator.Failures().size(), 3u);
    accelerator.EndFrame({2, &surface});
    // The valid surfaces are 0 and 1. The frame calls take the variable's address, so changing it
    // here changes what they see.
    surface = 7;
    accelerator.BeginFrame({surface, &surface, 2, nullptr, 0});
    accelerator.EndFrame({2, &surface});
    // Beginning and ending the frame on the bad surface adds one failure in total, not one for
    // each call.
    EXPECT_EQ(accelerator.Failures().size(), 4u);  // a surface beyond the two
    EXPECT_EQ(accelerator.Frame(7), nullptr);
}

}  // namespace
