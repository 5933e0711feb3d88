// The input path that collects NAL units from arbitrary pieces of a byte stream: fed in pieces of any size
// (down to single bytes, so that start codes fall across pieces), with or without the workers, it hands out
// exactly the pictures of the one-access-unit path; bytes before the first start code are dropped; an
// end-of-stream unit marks the status; after a flush it restarts at the next IDR picture with the cached
// parameter sets replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "h264/front/H264Mgr.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/tests/support/TwoViewStream.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::OutputFrame;

struct Fed {
    std::vector<OutputFrame> frames;
    int32_t statusBits = 0;    // every status bit seen
    bool unsupported = false;  // a Decode returned kDecodeUnsupportedStream
};

// Hands the decoder pieces of the bytes (sizes from nextSize), each again from where the previous call
// stopped consuming, then drains with command 2.
void Feed(IVideoDecoder& decoder, const std::vector<uint8_t>& bytes, const std::function<size_t()>& nextSize,
          Fed& fed) {
    size_t at = 0;
    for (int guard = 0; at < bytes.size() && guard < 10000000; ++guard) {
        const size_t size = std::min(nextSize(), bytes.size() - at);
        size_t done = 0;
        while (done < size) {
            VideoDecInput input;
            input.data = bytes.data() + at + done;
            input.size = static_cast<int32_t>(size - done);
            input.timeStamp = static_cast<int64_t>(at);
            VideoDecOutput output;
            fed.unsupported |= decoder.Decode(&input, &output) == kDecodeUnsupportedStream;
            fed.statusBits |= output.status;
            if (output.status & 3) fed.frames.push_back(h264_test::Capture(output));
            // A picture may come out before anything of this input was used (its first byte is the header
            // of the next unit).
            ASSERT_TRUE(output.consumed > 0 || (output.status & 3));
            done += static_cast<size_t>(output.consumed);
        }
        at += size;
    }
}

void Drain(IVideoDecoder& decoder, Fed& fed) {
    for (int drained = 0; drained < 1000; ++drained) {
        VideoDecInput input;
        VideoDecOutput output;
        output.command = 2;
        decoder.Decode(&input, &output);
        fed.statusBits |= output.status;
        if (!(output.status & 3)) {
            if (output.picturesWaiting == 0) break;
            continue;
        }
        fed.frames.push_back(h264_test::Capture(output));
    }
}

Fed DecodeInPieces(const std::vector<uint8_t>& stream, uint32_t flags,
                   const std::function<size_t()>& nextSize) {
    CH264Mgr mgr;
    VideoDecConfig config;
    config.flags = flags;
    mgr.Configure(&config);
    Fed fed;
    Feed(mgr, stream, nextSize, fed);
    Drain(mgr, fed);
    return fed;
}

std::vector<OutputFrame> DecodeAccessUnits(const std::vector<uint8_t>& stream) {
    return h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream), [](size_t) { return -1; });
}

void ExpectSamePictures(const std::vector<OutputFrame>& got, const std::vector<OutputFrame>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].status, expected[i].status) << "picture " << i;
        EXPECT_TRUE(got[i].yuv == expected[i].yuv) << "picture " << i << " differs";
    }
}

std::vector<uint8_t> EncodeX264(const std::string& params, int frames, const std::string& file) {
    const auto made = test_support::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v " + std::to_string(frames) +
        " -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params " + params + " -bitexact -f h264 " +
        test_support::Quote(file) + " 2>&1");
    EXPECT_TRUE(made.Ok()) << made.output;
    return test_support::ReadFileBytes(file);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Corpus(const test_support::TempDir& dir) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
    const std::filesystem::path fixtures = std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures";
    for (const auto& entry : std::filesystem::directory_iterator(fixtures))
        if (entry.path().extension() == ".264")
            streams.emplace_back(entry.path().filename().string(), test_support::ReadFileBytes(entry.path()));
    streams.emplace_back(
        "b_slices", EncodeX264("cabac=0:bframes=2:b-pyramid=normal:slices=3:ref=3", 10, dir.File("b.264")));
    return streams;
}

struct Pieces {
    const char* name;
    uint32_t flags;
    size_t smallest, largest;
};

const Pieces kPieces[] = {
    {"bytes1to4", 0, 1, 4},
    {"bytes1to5000", 0, 1, 5000},
    {"bytes1to5000_workers", kDecodeWorkerThreads, 1, 5000},
    {"whole_stream_workers", kDecodeWorkerThreads, size_t{1} << 30, size_t{1} << 30},
};

class CollectingInput : public ::testing::TestWithParam<Pieces> {};

TEST_P(CollectingInput, PiecesOfAnySizeGiveThePicturesOfTheAccessUnitPath) {
    test_support::TempDir dir("collect");
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> size(GetParam().smallest, GetParam().largest);
    for (const auto& [name, stream] : Corpus(dir)) {
        SCOPED_TRACE(name);
        const Fed fed = DecodeInPieces(stream, GetParam().flags, [&] { return size(random); });
        ExpectSamePictures(fed.frames, DecodeAccessUnits(stream));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CollectingInput, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CollectingInputEdges, BytesBeforeTheFirstStartCodeAreDropped) {
    test_support::TempDir dir("collect");
    const auto stream = EncodeX264("cabac=0:bframes=2", 6, dir.File("s.264"));
    std::vector<uint8_t> prefixed = {0x47, 0x11, 0x00, 0x00, 0x02, 0xff, 0x00};
    prefixed.insert(prefixed.end(), stream.begin(), stream.end());
    ExpectSamePictures(DecodeInPieces(prefixed, 0, [] { return size_t{333}; }).frames,
                       DecodeAccessUnits(stream));
}

// constraint_set4_flag and constraint_set5_flag (the bits after constraint_set3_flag, set by encoders of
// progressive or constrained High streams and by two-view streams' base views) do not keep a sequence
// parameter set out of the cache: the stream decodes as without them.
TEST(CollectingInputEdges, ConstraintFlagsFourAndFiveKeepTheStream) {
    const auto stream = test_support::ReadFileBytes(std::string(VISTRELLE_SOURCE_DIR) +
                                                    "/h264/tests/fixtures/main_cabac.264");
    auto flagged = stream;
    for (const auto& [begin, end] : h264_test::NalUnitRanges(flagged))
        if ((flagged[begin] & 0x1f) == 7) flagged[begin + 2] |= 0x0c;
    ASSERT_NE(flagged, stream);
    for (const uint32_t flags : {0u, kDecodeWorkerThreads})
        ExpectSamePictures(DecodeInPieces(flagged, flags, [] { return size_t{333}; }).frames,
                           DecodeAccessUnits(stream));
}

// A stream of a profile the decoder does not decode gives no picture, and Decode says so.
TEST(CollectingInputEdges, AStreamOfAnotherProfileIsRefusedWithAnError) {
    const auto stream = test_support::ReadFileBytes(std::string(VISTRELLE_SOURCE_DIR) +
                                                    "/h264/tests/fixtures/main_cabac.264");
    EXPECT_FALSE(DecodeInPieces(stream, 0, [] { return size_t{333}; }).unsupported);
    auto otherProfile = stream;
    for (const auto& [begin, end] : h264_test::NalUnitRanges(otherProfile))
        if ((otherProfile[begin] & 0x1f) == 7) otherProfile[begin + 1] = 48;  // profile_idc
    const Fed fed = DecodeInPieces(otherProfile, 0, [] { return size_t{333}; });
    EXPECT_TRUE(fed.frames.empty());
    EXPECT_TRUE(fed.unsupported);
}

// A two-view stream decodes to its base view: the second view's units are passed over, whatever their size
// or place in the pieces.
TEST(CollectingInputEdges, ATwoViewStreamGivesItsBaseView) {
    test_support::TempDir dir("collect");
    const auto stream = EncodeX264("cabac=1:bframes=2:b-pyramid=normal:ref=3", 12, dir.File("s.264"));
    const auto expected = DecodeAccessUnits(stream);
    ASSERT_EQ(expected.size(), 12u);
    for (const int subsetId : {0, 1})
        for (const int setsAfterType : {7, 8}) {
            const auto twoView = h264_test::AsTwoViewStream(stream, subsetId, setsAfterType);
            ASSERT_GT(twoView.size(), stream.size() * 3 / 2);
            for (const uint32_t flags : {0u, kDecodeWorkerThreads})
                for (const size_t piece : {size_t{1} << 30, size_t{333}, size_t{7}}) {
                    SCOPED_TRACE(testing::Message() << "subset id " << subsetId << " after " << setsAfterType
                                                    << " flags " << flags << " pieces of " << piece);
                    ExpectSamePictures(DecodeInPieces(twoView, flags, [piece] { return piece; }).frames,
                                       expected);
                }
        }
}

TEST(CollectingInputEdges, EndOfStreamUnitMarksTheStatus) {
    test_support::TempDir dir("collect");
    auto stream = EncodeX264("cabac=0:bframes=0", 3, dir.File("s.264"));
    const Fed plain = DecodeInPieces(stream, 0, [] { return size_t{100}; });
    EXPECT_EQ(plain.statusBits & 4, 0);
    stream.insert(stream.end(), {0, 0, 0, 1, 0x0b, 0, 0, 0, 1, 0x09, 0x10});
    const Fed ended = DecodeInPieces(stream, 0, [] { return size_t{100}; });
    EXPECT_EQ(ended.statusBits & 4, 4);
    ExpectSamePictures(ended.frames, plain.frames);
}

// After a flush, P and B slices are skipped until an IDR picture begins; the parameter sets, sent once at
// the start of the stream, are replayed before it.
TEST(CollectingInputEdges, AfterAFlushDecodingRestartsAtTheNextIdrPicture) {
    test_support::TempDir dir("collect");
    const auto stream = EncodeX264("cabac=0:bframes=2:b-pyramid=none:keyint=6:min-keyint=6:scenecut=0", 14,
                                   dir.File("s.264"));
    const auto units = h264_test::SplitAccessUnits(stream);
    std::vector<size_t> idr;
    for (size_t i = 0; i < units.size(); ++i)
        for (const auto& range : h264_test::NalUnitRanges(units[i]))
            if ((units[i][range.first] & 0x1f) == 5 && i > 0) idr.push_back(i);
    ASSERT_GE(idr.size(), 1u);
    auto join = [&](size_t from, size_t to) {
        std::vector<uint8_t> bytes;
        for (size_t i = from; i < to; ++i)
            bytes.insert(bytes.end(), units[i].begin(), units[i].end());
        return bytes;
    };
    // Expected: the parameter sets, then the stream from the second IDR picture on.
    std::vector<uint8_t> fromIdr = join(0, 1);
    const auto rest = join(idr[0], units.size());
    fromIdr.resize(fromIdr.size() - 0);
    const auto first = h264_test::NalUnitRanges(units[0]);
    std::vector<uint8_t> sets;
    for (const auto& range : first) {
        const int type = units[0][range.first] & 0x1f;
        if (type != 7 && type != 8) continue;
        sets.insert(sets.end(), {0, 0, 0, 1});
        sets.insert(sets.end(), units[0].begin() + static_cast<ptrdiff_t>(range.first),
                    units[0].begin() + static_cast<ptrdiff_t>(range.second));
    }
    sets.insert(sets.end(), rest.begin(), rest.end());
    const auto expected = DecodeAccessUnits(sets);

    CH264Mgr mgr;
    VideoDecConfig config;
    mgr.Configure(&config);
    Fed fed;
    Feed(
        mgr, join(0, 2), [] { return size_t{50}; }, fed);
    mgr.Flush();
    Fed after;
    Feed(
        mgr, join(2, units.size()), [] { return size_t{50}; }, after);
    Drain(mgr, after);
    ExpectSamePictures(after.frames, expected);
}

}  // namespace
