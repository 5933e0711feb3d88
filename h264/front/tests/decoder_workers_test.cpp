// The worker path (two picture workers: the caller's thread and a thread of their own) against the path
// without workers: the same pictures, statuses and time stamps in the same order on every stream of the
// corpus, including damaged ones; the workers really decode pictures two at a time; full-HD reference
// pictures are deblocked on the workers, reference frames row by row; a reference and the picture after it
// are decoded side by side, the second waiting for the rows it reads, and decoded again when the reference
// turns out damaged; the workers run on any processor the process may use; queued pictures are freed
// undecoded.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "h264/front/H264Mgr.h"
#include "h264/front/PictureWorkers.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"
#include "h264/tests/support/ExactStreams.h"
#include "h264/tests/support/NalWriter.h"
#include "h264/tests/support/ParamSetWriter.h"
#include "tests/support/Commands.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::OutputFrame;

struct Decoded {
    std::vector<OutputFrame> frames;
    bool hadWorkers = false;
    int32_t inParallel = 0;
    int32_t finishedByRows = 0;
    int32_t decodedAgain = 0;
    int32_t filteredBeside = 0;
    int32_t pairs = 0;
    int32_t pairsAbandoned = 0;
    int32_t pairsPassing = 0;
    int32_t passedInPairs = 0;
};

Decoded DecodeWith(uint32_t flags, const std::vector<uint8_t>& stream) {
    CH264Mgr mgr;
    VideoDecConfig config;
    config.flags = flags;
    mgr.Configure(&config);
    Decoded result;
    result.frames = h264_test::DecodeAccessUnits(
        h264_test::SplitAccessUnits(stream), [](size_t i) { return static_cast<int64_t>(i) * 400000; }, &mgr);
    if (const H264Decoder* inner = mgr.InnerDecoder()) {
        result.hadWorkers = inner->HasWorkers();
        result.inParallel = inner->PicturesDecodedInParallel();
        result.finishedByRows = inner->PicturesFinishedByRows();
        result.decodedAgain = inner->PicturesDecodedAgain();
        result.filteredBeside = inner->PicturesFilteredBeside();
        result.pairs = inner->PipelinedPairs();
        result.pairsAbandoned = inner->PipelinedPairsAbandoned();
        result.pairsPassing = inner->PipelinedPairsPassing();
        result.passedInPairs = inner->PicturesPassedInPairs();
    }
    return result;
}

void ExpectSameFrames(const std::vector<OutputFrame>& with, const std::vector<OutputFrame>& without) {
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(with[i].status, without[i].status) << "picture " << i;
        EXPECT_EQ(with[i].timeStamp, without[i].timeStamp) << "picture " << i;
        EXPECT_EQ(with[i].width, without[i].width) << "picture " << i;
        EXPECT_TRUE(with[i].yuv == without[i].yuv) << "picture " << i << " differs";
    }
}

// Decodes the stream on both paths; the number of pictures the workers decoded two at a time.
int32_t ExpectBothPathsAgree(const std::vector<uint8_t>& stream) {
    const Decoded without = DecodeWith(kDecodeOneAccessUnit, stream);
    const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, stream);
    EXPECT_FALSE(without.hadWorkers);
    EXPECT_TRUE(with.hadWorkers);
    EXPECT_FALSE(without.frames.empty());
    ExpectSameFrames(with.frames, without.frames);
    return with.inParallel;
}

// Decodes the stream on both paths and expects the same pictures; what the workers' decoding counted.
Decoded DecodedAlikeWithWorkers(const std::vector<uint8_t>& stream) {
    const Decoded without = DecodeWith(kDecodeOneAccessUnit, stream);
    Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, stream);
    ExpectSameFrames(with.frames, without.frames);
    return with;
}

// Busy pictures (a test pattern blended with a fractal and noise), or the test pattern alone with plain.
std::vector<uint8_t> EncodeX264(const std::string& size, int frames, const std::string& params,
                                const std::string& file, bool plain = false) {
    const std::string source =
        plain ? "-f lavfi -i testsrc=size=" + size + ":rate=25"
              : "-f lavfi -i testsrc=size=" + size + ":rate=25 -f lavfi -i mandelbrot=size=" + size +
                    ":rate=25 -filter_complex '[0][1]blend=all_mode=average,noise=alls=12:allf=t'";
    const auto made =
        test_support::RunCommand("ffmpeg -v error -y " + source + " -frames:v " + std::to_string(frames) +
                                 " -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params " + params +
                                 " -bitexact -f h264 " + test_support::Quote(file) + " 2>&1");
    EXPECT_TRUE(made.Ok()) << made.output;
    return test_support::ReadFileBytes(file);
}

// B pictures that are no references (queued two at a time, or one beside the next P picture), B pyramids,
// several slices, weights, temporal and spatial direct, long GOPs with a second IDR picture.
const std::vector<const char*> kX264Params = {
    "cabac=0:bframes=2:b-pyramid=none:ref=3",
    "cabac=0:bframes=1:b-pyramid=none:ref=1:direct=temporal",
    "cabac=0:bframes=3:b-pyramid=normal:direct=spatial:ref=3",
    "cabac=0:bframes=3:b-pyramid=none:weightb=1:weightp=2:slices=3",
    "cabac=0:bframes=2:8x8dct=1:cqm=jvt:keyint=5:min-keyint=5:scenecut=0",
    "cabac=1:bframes=2:b-pyramid=none",  // macroblocks not decoded by this build: damaged on both paths alike
};

// MBAFF frames: field and frame macroblock pairs, B pictures with temporal and spatial direct from
// co-located pairs of either kind, field reference lists with their chroma offsets, implicit field weights.
const std::vector<const char*> kX264MbaffParams = {
    "cabac=0:interlaced=1:tff=1:bframes=2:b-pyramid=none:direct=temporal:ref=2",
    "cabac=0:interlaced=1:bff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:weightb=1",
    "cabac=0:interlaced=1:tff=1:bframes=2:b-pyramid=none:weightp=2:slices=3:8x8dct=1",
    "cabac=1:interlaced=1:bff=1:bframes=2:b-pyramid=none:direct=temporal:ref=2:8x8dct=0",
    "cabac=1:interlaced=1:tff=1:bframes=3:b-pyramid=normal:direct=spatial:ref=3:weightb=1:8x8dct=0",
};

// Full-HD MBAFF frames (8160 macroblocks): reference frames deblocked on the workers with their pairs.
const std::vector<const char*> kX264FullHdMbaffParams = {
    "cabac=1:interlaced=1:tff=1:bframes=2:b-adapt=0:b-pyramid=none:direct=spatial:8x8dct=0:keyint=8",
    "cabac=0:interlaced=1:bff=1:bframes=2:b-adapt=0:b-pyramid=none:direct=temporal:keyint=8",
};

struct X264Corpus {
    const char* name;
    const std::vector<const char*>* params;
    const char* size;
    int frames;
    bool plain;  // the test pattern alone: quick to encode at large sizes
};

void PrintTo(const X264Corpus& corpus, std::ostream* out) {
    *out << corpus.name;
}

class DecoderWorkersX264Threads : public ::testing::TestWithParam<X264Corpus> {};

// Each encoding decodes alike on both paths, and the workers decode two of its pictures at once somewhere.
TEST_P(DecoderWorkersX264Threads, EncodingsGiveTheSamePicturesOnBothPaths) {
    const X264Corpus& corpus = GetParam();
    test_support::TempDir dir("workers");
    int32_t inParallel = 0;
    for (const char* params : *corpus.params) {
        SCOPED_TRACE(params);
        inParallel += ExpectBothPathsAgree(
            EncodeX264(corpus.size, corpus.frames, params, dir.File("s.264"), corpus.plain));
    }
    EXPECT_GT(inParallel, 0) << "the workers never decoded two pictures at once";
}

INSTANTIATE_TEST_SUITE_P(X264, DecoderWorkersX264Threads,
                         ::testing::Values(X264Corpus{"Frames", &kX264Params, "208x144", 14, false},
                                           X264Corpus{"Mbaff", &kX264MbaffParams, "208x144", 14, false},
                                           X264Corpus{"FullHdMbaff", &kX264FullHdMbaffParams, "1920x1088", 7,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecoderWorkersThreads, FixturesAndSyntheticStreamsGiveTheSamePicturesOnBothPaths) {
    const std::filesystem::path fixtures = std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures";
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".264") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ExpectBothPathsAgree(test_support::ReadFileBytes(entry.path().string()));
    }
    for (const auto& stream : {h264_test::PcmSkipStream(), h264_test::LongTermMmcoStream(),
                               h264_test::FieldPicturesStream(), h264_test::FieldLongTermStream(),
                               h264_test::OrderCountType1Stream(), h264_test::FrameNumGapStream()})
        ExpectBothPathsAgree(stream.bytes);
}

struct Compared {
    int damaged = 0;
    int32_t inParallel = 0;
};

// Damaged pictures, error propagation and refused slices happen at the same pictures on both paths, and the
// intact pictures are the same.
Compared ExpectSameStatusesAndIntactPictures(const std::vector<uint8_t>& bytes) {
    const Decoded without = DecodeWith(kDecodeOneAccessUnit, bytes);
    const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, bytes);
    Compared compared;
    compared.inParallel = with.inParallel;
    EXPECT_EQ(with.frames.size(), without.frames.size());
    for (size_t i = 0; i < with.frames.size() && i < without.frames.size(); ++i) {
        EXPECT_EQ(with.frames[i].status, without.frames[i].status) << "picture " << i;
        EXPECT_EQ(with.frames[i].timeStamp, without.frames[i].timeStamp) << "picture " << i;
        if (without.frames[i].status == 1) {
            EXPECT_TRUE(with.frames[i].yuv == without.frames[i].yuv) << "picture " << i << " differs";
        }
        compared.damaged += without.frames[i].status == 2;
    }
    return compared;
}

// Bytes overwritten inside slices: damaged pictures, error propagation and refused slices happen at the same
// pictures on both paths, and the intact pictures are the same. (The macroblocks a damaged picture misses
// keep what its frame store held before, and which store a picture takes depends on when earlier pictures
// went out, which the queue delays.)
// x264 with bframes=3, b-pyramid=normal and ref=3: each reference B picture unmarks two frames with
// memory_management_control_operation 1 after frame_num has wrapped, while the worker beside it builds the
// lists of a picture with another frame_num. Its marking numbers the frames as itself, so every run gives
// ffmpeg's pictures (it once took the numbers of whichever picture had built its lists last).
void ExpectFfmpegsPicturesRunAfterRun(const char* name, int runs) {
    const std::string file = std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/cases/" + name;
    const auto expected = h264_test::FfmpegYuv(file);
    const auto stream = test_support::ReadFileBytes(file);
    for (int run = 0; run < runs && !::testing::Test::HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Decoded decoded = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, stream);
        EXPECT_TRUE(decoded.hadWorkers);
        h264_test::ExpectFramesEqual(decoded.frames, expected);
    }
}

TEST(DecoderWorkersThreads, ABPyramidStreamGivesFfmpegsPicturesFiftyTimesInARow) {
    ExpectFfmpegsPicturesRunAfterRun("workers-race-pyramid.264", 50);
}

// ThreadSanitizer reports a race from one run that meets it, where the other builds need the race to change
// a picture; a run of this stream takes it ten times as long.
#if defined(__SANITIZE_THREAD__)
constexpr int kRaceStreamARuns = 5;
#elif defined(__has_feature)
constexpr int kRaceStreamARuns = __has_feature(thread_sanitizer) ? 5 : 50;
#else
constexpr int kRaceStreamARuns = 50;
#endif

// 352x288 with B pictures: the worker path gives ffmpeg's pictures run after run (fifty times).
TEST(DecoderWorkersThreads, RaceStreamAGivesFfmpegsPicturesFiftyTimesInARow) {
    ExpectFfmpegsPicturesRunAfterRun("workers-race-A.264", kRaceStreamARuns);
}

TEST(DecoderWorkersThreads, DamagedStreamsGiveTheSamePicturesOnBothPaths) {
    test_support::TempDir dir("workers");
    std::vector<uint8_t> stream =
        EncodeX264("208x144", 14, "cabac=0:bframes=2:b-pyramid=none:slices=2", dir.File("s.264"));
    int damaged = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> bytes = stream;
        uint32_t state = seed;
        for (int i = 0; i < 12; ++i) {
            state = state * 1103515245u + 12345u;
            const size_t at = 200 + (state >> 8) % (bytes.size() - 200);
            bytes[at] = static_cast<uint8_t>(state >> 3);
        }
        damaged += ExpectSameStatusesAndIntactPictures(bytes).damaged;
    }
    EXPECT_GT(damaged, 0);
}

// A reference picture is decoded beside the oldest queued picture while the one between waits. Here an I
// picture (not IDR) passes a B picture after a damaged P picture: without workers the B picture comes out
// damaged, as the propagation of the damage ends only with the I picture; the waiting one must too.
TEST(DecoderWorkersThreads, APictureLeftWaitingMeetsTheDamageBeforeIt) {
    test_support::TempDir dir("workers");
    const auto units = h264_test::SplitAccessUnits(
        EncodeX264("208x144", 14,
                   "cabac=0:bframes=2:b-adapt=0:b-pyramid=none:open-gop=1:keyint=6:min-keyint=6:scenecut=0",
                   dir.File("s.264")));
    ASSERT_GT(units.size(), 6u);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < units.size(); ++i) {
        // The first P picture (decode order I P B B I ...) loses the second half of its macroblocks.
        const size_t keep = i == 1 ? units[i].size() / 2 : units[i].size();
        bytes.insert(bytes.end(), units[i].begin(), units[i].begin() + static_cast<ptrdiff_t>(keep));
    }
    const Compared compared = ExpectSameStatusesAndIntactPictures(bytes);
    EXPECT_GE(compared.damaged, 3);
    EXPECT_GT(compared.inParallel, 0);
}

// P pictures lost on the way: the slices after each gap are refused, and each call still hands a picture out.
// Held back at every refusal instead, pictures piled up until a full buffer gave them up unseen (a level 1
// stream keeps three frames), on the path without workers only: queued pictures fail on the workers.
TEST(DecoderWorkersThreads, AccessUnitsLostOnTheWayHoldNoPictureBack) {
    test_support::TempDir dir("workers");
    auto units = h264_test::SplitAccessUnits(EncodeX264(
        "176x144", 40, "bframes=3:b-adapt=0:b-pyramid=normal:ref=3:level=1", dir.File("s.264"), true));
    ASSERT_EQ(units.size(), 40u);
    for (const size_t lost : {21, 17, 13, 9, 5})  // decode order I P B b b P B b b ...
        units.erase(units.begin() + static_cast<ptrdiff_t>(lost));
    std::vector<uint8_t> bytes;
    for (const auto& unit : units)
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    for (const uint32_t flags : {kDecodeOneAccessUnit, kDecodeOneAccessUnit | kDecodeWorkerThreads})
        EXPECT_EQ(DecodeWith(flags, bytes).frames.size(), units.size()) << "flags " << flags;
    EXPECT_GT(ExpectSameStatusesAndIntactPictures(bytes).damaged, 0);
}

// The stream again, NAL unit by NAL unit (from the header byte on): `edit` gives each unit's index and bytes
// and returns the unit in its place as a whole Annex B unit (start code first).
template <typename Edit>
std::vector<uint8_t> RewriteUnits(const std::vector<uint8_t>& stream, Edit edit) {
    std::vector<uint8_t> out;
    const auto ranges = h264_test::NalUnitRanges(stream);
    for (size_t i = 0; i < ranges.size(); ++i) {
        const std::vector<uint8_t> unit(stream.begin() + static_cast<ptrdiff_t>(ranges[i].first),
                                        stream.begin() + static_cast<ptrdiff_t>(ranges[i].second));
        const std::vector<uint8_t> replaced = edit(i, unit);
        out.insert(out.end(), replaced.begin(), replaced.end());
    }
    return out;
}

std::vector<uint8_t> WithStartCode(const std::vector<uint8_t>& unit) {
    std::vector<uint8_t> out = {0, 0, 0, 1};
    out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// The picture set of the unit with another pic_init_qs_minus26, which only SP and SI slices read: a set of
// the same id that changes and decodes the same pictures.
std::vector<uint8_t> ChangedPictureSet(const std::vector<uint8_t>& unit) {
    PicParamSet pps;
    EXPECT_EQ(ReadPicParamSetUnit(unit.data(), static_cast<int32_t>(unit.size()), pps), 0);
    pps.pic_init_qs_minus26 += 1;
    std::vector<uint8_t> out;
    h264_test::AppendNalUnit(out, unit[0] >> 5, 8, h264_test::PicParamSetRbsp(pps));
    return out;
}

// Indices of the stream's NAL units of one type.
std::vector<size_t> UnitsOfType(const std::vector<uint8_t>& stream, int type) {
    std::vector<size_t> found;
    const auto ranges = h264_test::NalUnitRanges(stream);
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].second > ranges[i].first && (stream[ranges[i].first] & 0x1f) == type)
            found.push_back(i);
    return found;
}

// A picture set that changes behind a reference picture in progress: the picture is finished (deblocked)
// with the set it was decoded with, on both paths, and every picture equals ffmpeg's. (Without workers the
// last P picture before the second I picture was stored unfiltered.)
TEST(DecoderWorkersThreads, AChangedPictureSetFinishesThePictureBeforeIt) {
    test_support::TempDir dir("workers");
    const std::vector<uint8_t> stream =
        EncodeX264("208x144", 12, "cabac=0:bframes=0:keyint=6:min-keyint=6:scenecut=0", dir.File("s.264"));
    const std::vector<size_t> seqSets = UnitsOfType(stream, 7);
    ASSERT_GE(seqSets.size(), 2u);  // the sets are repeated before every key picture
    const std::vector<uint8_t> changed =
        RewriteUnits(stream, [&](size_t i, const std::vector<uint8_t>& unit) {
            return i == seqSets[1] + 1 ? ChangedPictureSet(unit) : WithStartCode(unit);
        });
    const std::string file = dir.File("changed.264");
    test_support::WriteFileBytes(file, changed);
    const std::vector<uint8_t> expected = h264_test::FfmpegYuv(file);
    for (const uint32_t flags : {kDecodeOneAccessUnit, kDecodeOneAccessUnit | kDecodeWorkerThreads}) {
        SCOPED_TRACE(flags);
        h264_test::ExpectFramesEqual(DecodeWith(flags, changed).frames, expected);
    }
}

// A P picture whose second slice is cut short leaves the residual of the macroblock it broke off in; the
// next picture the slice context decodes must not add it. On the worker path that context next decodes the
// I picture behind a changed picture set (the workers take the pictures between), which came out wrong with
// every picture after it until the next I picture.
TEST(DecoderWorkersThreads, APictureCutShortLeavesNoResidualBehind) {
    test_support::TempDir dir("workers");
    const std::vector<uint8_t> stream =
        EncodeX264("208x144", 16,
                   "cabac=0:bframes=2:b-adapt=0:b-pyramid=none:slices=2:open-gop=1:keyint=8:min-keyint=8:"
                   "scenecut=0",
                   dir.File("s.264"));
    const std::vector<size_t> seqSets = UnitsOfType(stream, 7);
    const std::vector<size_t> slices = UnitsOfType(stream, 1);
    ASSERT_GE(seqSets.size(), 2u);
    ASSERT_GE(slices.size(), 2u);
    // Decode order: SPS PPS SEI IDR IDR P P B B ...; slices[1] is the second slice of the first P picture.
    const size_t cut = slices[1];
    const std::vector<uint8_t> changed =
        RewriteUnits(stream, [&](size_t i, const std::vector<uint8_t>& unit) {
            if (i == cut)
                return WithStartCode(std::vector<uint8_t>(unit.begin(), unit.begin() + unit.size() / 2));
            return i == seqSets[1] + 1 ? ChangedPictureSet(unit) : WithStartCode(unit);
        });
    const Compared compared = ExpectSameStatusesAndIntactPictures(changed);
    EXPECT_GE(compared.damaged, 3);
    EXPECT_GT(compared.inParallel, 0);
}

// With one or two non-reference pictures between reference pictures, each reference picture is decoded beside
// the oldest queued picture, so after the first picture (decoded on the caller's thread) all but the
// last few go to the workers two at a time.
TEST(DecoderWorkersThreads, ReferencePicturesAreDecodedBesideQueuedOnes) {
    test_support::TempDir dir("workers");
    // Few reference frames: each reference picture decoded early pushes out the oldest one, which the
    // picture left behind still refers to.
    for (const char* params : {"cabac=0:bframes=2:b-adapt=0:b-pyramid=none:ref=1",
                               "cabac=0:bframes=2:b-adapt=0:b-pyramid=none:ref=4:slices=2:direct=temporal",
                               "cabac=0:bframes=1:b-adapt=0:b-pyramid=none:ref=3",
                               // Parameter sets repeated before every I picture leave the queue as it is.
                               "cabac=0:bframes=2:b-adapt=0:b-pyramid=none:open-gop=1:keyint=4:min-keyint=4:"
                               "scenecut=0"}) {
        SCOPED_TRACE(params);
        constexpr int kPictures = 26;
        const int32_t inParallel =
            ExpectBothPathsAgree(EncodeX264("208x144", kPictures, params, dir.File("s.264")));
        EXPECT_GE(inParallel, kPictures - 6);
    }
}

// Reference frames decoded on a worker are deblocked row by row while they decode (one slice or several,
// P and B reference pictures), giving the pictures of the whole-picture filter. In B pyramids (and with an
// even number of B pictures before a P picture) a reference picture is decoded side by side with the picture
// after it, which refers to it and waits for the rows the first has finished (co-located motion of direct
// prediction, the rows its vectors reach).
TEST(DecoderWorkersThreads, ReferencePicturesAreFinishedRowByRowBesideThePictureAfterThem) {
    test_support::TempDir dir("workers");
    struct Case {
        const char* params;
        bool pairs;
    };
    for (const Case& c : {
             // Decode order I P B P B ...: the I picture pairs with the first P picture, then each B picture
             // goes to the workers together with the P picture after it (neither reads the other).
             Case{"cabac=0:bframes=1:b-adapt=0:b-pyramid=none:ref=2", false},
             Case{"cabac=0:bframes=3:b-adapt=0:b-pyramid=normal:ref=3:slices=3", true},
             Case{"cabac=0:bframes=3:b-adapt=0:b-pyramid=normal:direct=temporal:weightb=1:slices=2", true},
             Case{"cabac=1:bframes=3:b-adapt=0:b-pyramid=normal:direct=spatial:ref=2:8x8dct=0", true},
             Case{"cabac=0:bframes=2:b-adapt=0:b-pyramid=none:ref=2", true},
         }) {
        SCOPED_TRACE(c.params);
        const std::vector<uint8_t> stream = EncodeX264("208x144", 24, c.params, dir.File("s.264"));
        const Decoded with = DecodedAlikeWithWorkers(stream);
        EXPECT_GT(with.finishedByRows, 2);
        EXPECT_EQ(with.decodedAgain, 0);
        EXPECT_EQ(with.pairs > 2, c.pairs) << with.pairs << " pairs";
        EXPECT_EQ(with.pairsAbandoned, 0);
    }
}

// The access units in one stream, the one at `cut` losing its last third.
std::vector<uint8_t> WithUnitCutShort(const std::vector<std::vector<uint8_t>>& units, size_t cut) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < units.size(); ++i) {
        const size_t keep = i == cut ? units[i].size() * 2 / 3 : units[i].size();
        bytes.insert(bytes.end(), units[i].begin(), units[i].begin() + static_cast<ptrdiff_t>(keep));
    }
    return bytes;
}

// A reference picture that turns out damaged after some of its rows were filtered (its second half is
// missing) is decoded again unfiltered, as the plain decoding leaves it; every picture is the same. Whether
// any row was filtered before the damage showed depends on the threads: the other worker, done with its
// picture, may take the filtering over and reach no row before the decoding ends (then nothing is decoded
// again).
TEST(DecoderWorkersThreads, AReferencePictureDamagedAfterItsFirstRowsIsDecodedAgain) {
    test_support::TempDir dir("workers");
    const auto units = h264_test::SplitAccessUnits(
        EncodeX264("208x144", 14, "cabac=0:bframes=2:b-adapt=0:b-pyramid=none", dir.File("s.264")));
    // Decode order I P B B P B B P ...: the P picture of access unit 7 goes to a worker beside the B picture
    // before it (the I picture pairs with the P picture after it, the P picture of access unit 4 with the B
    // picture after it).
    ASSERT_GT(units.size(), 9u);
    const std::vector<uint8_t> bytes = WithUnitCutShort(units, 7);
    const Decoded without = DecodeWith(kDecodeOneAccessUnit, bytes);
    const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, bytes);
    ExpectSameFrames(with.frames, without.frames);
    EXPECT_LE(with.decodedAgain, 1);
    int damaged = 0;
    for (const auto& frame : without.frames)
        damaged += frame.status == 2;
    EXPECT_GT(damaged, 0);
}

// Content that moves up by 9 rows a picture: the vectors of the picture after a reference reach its last
// rows and the margin below them, which it may read only once the whole reference is finished. In MBAFF
// frames, the vectors of frame and field macroblocks reach the last pair rows and the margins below the frame
// and its fields.
TEST(DecoderWorkersThreads, APictureWhoseMotionReachesTheLastRowsOfItsReferenceWaitsForThem) {
    test_support::TempDir dir("workers");
    for (const char* params :
         {"cabac=0:bframes=3:b-adapt=0:b-pyramid=normal:ref=3:merange=64",
          "cabac=1:interlaced=1:tff=1:bframes=3:b-adapt=0:b-pyramid=normal:ref=3:merange=64"}) {
        SCOPED_TRACE(params);
        const std::string file = dir.File("scroll.264");
        const auto made = test_support::RunCommand(
            "ffmpeg -v error -y -f lavfi -i testsrc=size=208x720:rate=25 -vf crop=208:144:0:'n*9' -frames:v "
            "30 "
            "-pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params " +
            std::string(params) + " -bitexact -f h264 " + test_support::Quote(file) + " 2>&1");
        ASSERT_TRUE(made.Ok()) << made.output;
        const std::vector<uint8_t> stream = test_support::ReadFileBytes(file);
        const Decoded without = DecodeWith(kDecodeOneAccessUnit, stream);
        for (int run = 0; run < 10 && !HasFailure(); ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, stream);
            ExpectSameFrames(with.frames, without.frames);
            EXPECT_GT(with.pairs, 3);
        }
    }
}

// A reference picture of a pipelined pair that turns out damaged (its second half is missing): the pair is
// abandoned, the reference decoded again unfiltered as the plain decoding leaves it (an MBAFF one given whole
// to its field views), then the picture after it. The reference and every intact picture are the same on both
// paths (the pictures damaged through it predict from the samples its store held before, and which store it
// takes depends on output timing).
TEST(DecoderWorkersThreads, ADamagedReferenceAbandonsItsPipelinedPair) {
    test_support::TempDir dir("workers");
    for (const char* params : {"cabac=0:bframes=3:b-adapt=0:b-pyramid=normal:ref=3",
                               "cabac=0:interlaced=1:tff=1:bframes=3:b-adapt=0:b-pyramid=normal:ref=3"}) {
        SCOPED_TRACE(params);
        const auto units = h264_test::SplitAccessUnits(EncodeX264("208x144", 20, params, dir.File("s.264")));
        // Decode order I P B b b P B b b P ...: the reference B picture of access unit 6 (the 7th in output
        // order) is the first of a pair (after the I picture beside the first P picture, the B picture of
        // access unit 2 beside the b picture after it, the b and P pictures between together).
        ASSERT_GT(units.size(), 12u);
        const std::vector<uint8_t> bytes = WithUnitCutShort(units, 6);
        const Compared compared = ExpectSameStatusesAndIntactPictures(bytes);
        EXPECT_GT(compared.damaged, 0);
        const Decoded without = DecodeWith(kDecodeOneAccessUnit, bytes);
        const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, bytes);
        ASSERT_EQ(with.frames.size(), without.frames.size());
        ASSERT_GT(with.frames.size(), 12u);
        EXPECT_EQ(without.frames[6].status, 2);
        EXPECT_TRUE(with.frames[6].yuv == without.frames[6].yuv) << "the damaged reference differs";
        EXPECT_EQ(with.pairsAbandoned, 1);
    }
}

// MBAFF reference frames (B pyramids, or an even number of B pictures before a P picture) are decoded side
// by side with the picture after them, finished pair row by pair row, their field views taking each row as it
// is finished: field macroblocks of the picture beside read them, and direct prediction reads co-located
// pairs of either kind. Slices, temporal and spatial direct, weights, CAVLC and CABAC.
TEST(DecoderWorkersThreads, MbaffReferenceFramesPairWithThePictureAfterThem) {
    test_support::TempDir dir("workers");
    for (const char* params : {
             "cabac=0:interlaced=1:tff=1:bframes=3:b-adapt=0:b-pyramid=normal:direct=temporal:ref=3",
             "cabac=1:interlaced=1:bff=1:bframes=3:b-adapt=0:b-pyramid=normal:direct=spatial:ref=3:weightb=1",
             "cabac=0:interlaced=1:tff=1:bframes=2:b-adapt=0:b-pyramid=none:weightp=2:slices=3:8x8dct=1",
             "cabac=1:interlaced=1:tff=1:bframes=3:b-adapt=0:b-pyramid=normal:direct=temporal:slices=2",
         }) {
        SCOPED_TRACE(params);
        const std::vector<uint8_t> stream = EncodeX264("208x144", 24, params, dir.File("s.264"));
        const Decoded with = DecodedAlikeWithWorkers(stream);
        EXPECT_GT(with.pairs, 2);
        EXPECT_EQ(with.pairsAbandoned, 0);
        EXPECT_EQ(with.decodedAgain, 0);
    }
}

// Reference pictures that change the marking of the others pair with the picture after them: IDR pictures
// of one slice or several (their marking is carried out at dispatch, after the lists of every slice were
// built), beside B pyramids of several slices whose reference B pictures end older references with marking
// commands (frames and MBAFF frames).
TEST(DecoderWorkersThreads, ReferencesThatChangeTheMarkingPairWithThePictureAfterThem) {
    test_support::TempDir dir("workers");
    struct Case {
        const char* params;
        int32_t pairs;  // at least
    };
    for (const Case& c : {
             Case{"cabac=0:bframes=2:b-adapt=0:b-pyramid=none:keyint=7:min-keyint=7:scenecut=0:open-gop=0",
                  5},
             Case{"cabac=1:bframes=1:b-adapt=0:keyint=4:min-keyint=4:scenecut=0:open-gop=0:slices=2", 6},
             Case{"cabac=0:bframes=3:b-adapt=0:b-pyramid=normal:ref=3:slices=3", 6},
             Case{"cabac=1:interlaced=1:tff=1:bframes=3:b-adapt=0:b-pyramid=normal:ref=3:slices=2", 6},
         }) {
        SCOPED_TRACE(c.params);
        const std::vector<uint8_t> stream = EncodeX264("208x144", 28, c.params, dir.File("s.264"));
        const Decoded with = DecodedAlikeWithWorkers(stream);
        EXPECT_GE(with.pairs, c.pairs);
        EXPECT_EQ(with.pairsAbandoned, 0);
    }
}

// Decode order I P B b P B b P ... (or I P B b b P ...): a reference B picture queued with the b picture
// after it pairs with the P picture after that instead (or after the next b picture), which passes the b
// pictures. One then goes to the workers with the next B picture; two go in the pair's dispatch, to whichever
// worker is done first, waiting for the rows of the B picture they read. Frames and MBAFF frames, CAVLC and
// CABAC, slices; then each access unit of the first passing pair and the pictures it passes cut short in
// turn (a damaged B picture abandons the pair, and two pictures passed are decoded again after it): the same
// statuses and intact pictures as without workers.
TEST(DecoderWorkersThreads, APPicturePassesTheBPicturesBetweenItAndTheReferenceItPairsWith) {
    test_support::TempDir dir("workers");
    struct Case {
        const char* params;
        size_t passingUnit;  // the P picture of the first passing pair (its reference is access unit 2)
    };
    for (const Case& c : {
             Case{"cabac=0:bframes=2:b-adapt=0:b-pyramid=normal:ref=3", 4},
             Case{"cabac=1:bframes=2:b-adapt=0:b-pyramid=normal:ref=2:slices=2:weightb=1", 4},
             Case{"cabac=1:interlaced=1:tff=1:bframes=2:b-adapt=0:b-pyramid=normal:ref=3:direct=temporal", 4},
             Case{"cabac=0:bframes=3:b-adapt=0:b-pyramid=normal:ref=3:direct=temporal", 5},
             Case{"cabac=1:interlaced=1:bff=1:bframes=3:b-adapt=0:b-pyramid=normal:ref=2:slices=2", 5},
         }) {
        SCOPED_TRACE(c.params);
        const std::vector<uint8_t> stream = EncodeX264("208x144", 20, c.params, dir.File("s.264"));
        const Decoded with = DecodedAlikeWithWorkers(stream);
        EXPECT_GE(with.pairsPassing, 2) << with.pairs << " pairs";
        // Two pictures passed in each pair's dispatch, after P B b b.
        EXPECT_EQ(with.passedInPairs, c.passingUnit == 5 ? 2 * with.pairsPassing : 0);
        EXPECT_EQ(with.pairsAbandoned, 0);
        const auto units = h264_test::SplitAccessUnits(stream);
        ASSERT_GT(units.size(), c.passingUnit + 4);
        for (size_t cut = 2; cut <= c.passingUnit; ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_GT(ExpectSameStatusesAndIntactPictures(WithUnitCutShort(units, cut)).damaged, 0);
        }
    }
}

// Whether an access unit holds a slice of an IDR picture (nal_unit_type 5 behind a start code).
bool HoldsIdrSlice(const std::vector<uint8_t>& unit) {
    for (size_t i = 3; i < unit.size(); ++i)
        if (unit[i - 3] == 0 && unit[i - 2] == 0 && unit[i - 1] == 1 && (unit[i] & 0x1f) == 5) return true;
    return false;
}

// An IDR picture of several slices that pairs with the picture after it, cut short: the pair is abandoned
// and both are decoded again one after the other; statuses and intact pictures are the same on both paths.
// Decode order IDR P B P B IDR P B P B IDR ...: the IDR picture that starts the stream pairs with the P
// picture after it, each B picture goes to the workers with the next P picture or IDR picture, the P pictures
// after the second IDR picture pair with the B pictures after them, and the third IDR picture is first in its
// pair again.
TEST(DecoderWorkersThreads, ADamagedIdrPictureAbandonsItsPipelinedPair) {
    test_support::TempDir dir("workers");
    const auto units = h264_test::SplitAccessUnits(EncodeX264(
        "208x144", 16, "cabac=1:bframes=1:b-adapt=0:keyint=5:min-keyint=5:scenecut=0:open-gop=0:slices=2",
        dir.File("s.264")));
    std::vector<size_t> idrs;
    for (size_t i = 0; i < units.size(); ++i)
        if (HoldsIdrSlice(units[i])) idrs.push_back(i);
    ASSERT_GE(idrs.size(), 3u);
    ASSERT_EQ(idrs[0], 0u);
    for (const size_t cut : {idrs[0], idrs[2]}) {
        SCOPED_TRACE("access unit " + std::to_string(cut) + " cut short");
        const std::vector<uint8_t> bytes = WithUnitCutShort(units, cut);
        EXPECT_GT(ExpectSameStatusesAndIntactPictures(bytes).damaged, 0);
        const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, bytes);
        EXPECT_EQ(with.pairsAbandoned, 1);
    }
}

// A synthetic stream of 3x2 macroblocks (filter off) up to a reference picture that pairs with the picture
// after it: an IDR picture of `a`, which pairs with the first of three non-reference copies of it, then the
// two others, which go to the workers together. The pictures after it count order from 8.
h264_test::ExactStream StreamBeforeAPairedReference(const h264_test::Planes& a) {
    using namespace h264_test;
    ExactStream s(Sps(66, 3, 2), {Pps()});
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    s.Picture(Header(kSliceP, 1, 0, 1, 2), a, NoMb);
    s.Picture(Header(kSliceP, 1, 0, 1, 4), a, NoMb);
    s.Picture(Header(kSliceP, 1, 0, 1, 6), a, NoMb);
    return s;
}

// A reference picture that marks itself long-term (memory_management_control_operation 6) pairs with the
// picture after it and turns out damaged (its second half is missing): decoded again, it stays the long-term
// picture its marking at dispatch made it. An I picture ends the damage; the picture after it puts long-term
// picture 0 first in its list and copies its intact first macroblock.
TEST(DecoderWorkersThreads, AReferenceDecodedAgainKeepsItsMarking) {
    using namespace h264_test;
    const Planes a = Planes::Random(48, 32, 31), b = Planes::Random(48, 32, 32);
    ExactStream s = StreamBeforeAPairedReference(a);
    SliceHeader h = Header(kSliceP, 1, 1, 1, 8);
    Mark(h, {Mmco(4, 2), Mmco(6, 0)});
    s.Slice(h, {0, 1, 2}, b, AllMbs);  // the first half of its macroblocks only
    s.Picture(Header(kSliceI, 1, 1, 2, 10), a, AllMbs);
    h = Header(kSliceP, 1, 0, 3, 12);
    Modify(h, {{2, 0, 0}});
    s.Picture(h, a, [](int addr) { return addr != 0; });
    const Compared compared = ExpectSameStatusesAndIntactPictures(s.bytes);
    EXPECT_EQ(compared.damaged, 1);
    const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, s.bytes);
    EXPECT_EQ(with.pairsAbandoned, 1);
}

// A P picture with memory_management_control_operation 5 (every other reference unmarked, its order counts
// and frame number made relative to itself) pairs with the picture after it, which counts from them; intact,
// and cut short (the pair abandoned, the reference decoded again keeping the counts its marking gave it).
TEST(DecoderWorkersThreads, APictureEndingTheOrderCountsPairsWithThePictureAfterIt) {
    using namespace h264_test;
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "intact");
        const Planes a = Planes::Random(48, 32, 41), b = Planes::Random(48, 32, 42);
        ExactStream s = StreamBeforeAPairedReference(a);
        SliceHeader h = Header(kSliceP, 1, 1, 1, 8);
        Mark(h, {Mmco(5, 0)});
        if (cut)
            s.Slice(h, {0, 1, 2}, b, AllMbs);  // the first half of its macroblocks only
        else
            s.Picture(h, b, AllMbs);
        s.Picture(Header(kSliceP, 1, 0, 1, 2), a, NoMb);
        s.Picture(Header(kSliceI, 1, 1, 1, 4), a, AllMbs);
        s.Picture(Header(kSliceP, 1, 0, 2, 6), a, [](int addr) { return addr != 0; });
        const Compared compared = ExpectSameStatusesAndIntactPictures(s.bytes);
        EXPECT_EQ(compared.damaged, cut ? 2 : 0);
        const Decoded without = DecodeWith(kDecodeOneAccessUnit, s.bytes);
        const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, s.bytes);
        if (!cut) ExpectSameFrames(with.frames, without.frames);
        // The IDR picture, the P picture and the I picture each pair with the picture after them; cut short,
        // the P picture leaves damage behind, which cannot reach the I picture.
        EXPECT_EQ(with.pairs, 3);
        EXPECT_EQ(with.pairsAbandoned, cut ? 1 : 0);
    }
}

// A stream of reference pictures only: each reference picture pairs with the one after it, which waits for
// the rows it reads. The I picture that starts the stream too: the damage assumed before it cannot reach a
// picture of I slices only.
TEST(DecoderWorkersThreads, ReferencePicturesOnlyPairWithThePictureAfterThem) {
    test_support::TempDir dir("workers");
    const std::vector<uint8_t> stream = EncodeX264("208x144", 8, "cabac=0:bframes=0", dir.File("p.264"));
    const Decoded with = DecodedAlikeWithWorkers(stream);
    EXPECT_EQ(with.pairs, 4);  // I0 beside P1, P2 beside P3, P4 beside P5, P6 beside P7
    EXPECT_EQ(with.pairsAbandoned, 0);
    EXPECT_EQ(with.decodedAgain, 0);
}

// A damaged P picture leaves the damage assumed until an intact I picture: I pictures (here not IDR ones)
// pair with the picture after them all the same, as damage before cannot reach a picture of I slices only,
// which ends it. Decode order I P P P I P P P ...: every reference picture pairs with the next one; the pair
// of the P picture cut short is abandoned. Statuses and intact pictures are the same on both paths.
TEST(DecoderWorkersThreads, AnIPictureAfterDamagePairsWithThePictureAfterIt) {
    test_support::TempDir dir("workers");
    const auto units = h264_test::SplitAccessUnits(EncodeX264(
        "208x144", 12, "cabac=0:bframes=0:open-gop=1:keyint=4:min-keyint=4:scenecut=0", dir.File("s.264")));
    ASSERT_EQ(units.size(), 12u);
    const std::vector<uint8_t> bytes = WithUnitCutShort(units, 2);
    const Compared compared = ExpectSameStatusesAndIntactPictures(bytes);
    EXPECT_EQ(compared.damaged, 2);  // the P pictures of access units 2 and 3
    const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, bytes);
    EXPECT_EQ(with.pairs, 6);
    EXPECT_EQ(with.pairsAbandoned, 1);
    EXPECT_EQ(with.decodedAgain, 0);
}

// Pictures of more than 6074 macroblocks: reference pictures decoded on the workers are deblocked like
// any other, so every picture equals ffmpeg's (non-reference pictures left unfiltered on both sides).
TEST(DecoderWorkersThreads, FullHdReferencePicturesAreDeblocked) {
    test_support::TempDir dir("workers");
    const std::string file = dir.File("hd.264");
    const std::vector<uint8_t> stream =
        EncodeX264("1920x1080", 6, "cabac=0:bframes=1:b-adapt=0:b-pyramid=none:ref=1:keyint=6", file, true);
    const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, stream);
    EXPECT_GT(with.inParallel, 0);
    const auto ffmpeg = test_support::RunCommand(
        "ffmpeg -v error -nostdin -threads 1 -flags2 +showall -skip_loop_filter noref -i " +
        test_support::Quote(file) + " -f rawvideo -pix_fmt yuv420p -");
    ASSERT_TRUE(ffmpeg.Ok());
    const std::vector<uint8_t> expected(ffmpeg.output.begin(), ffmpeg.output.end());
    ASSERT_EQ(with.frames.size(), 6u);
    size_t offset = 0;
    for (size_t i = 0; i < with.frames.size(); ++i) {
        const auto& yuv = with.frames[i].yuv;
        EXPECT_EQ(with.frames[i].status, 1) << "picture " << i;
        ASSERT_LE(offset + yuv.size(), expected.size());
        EXPECT_TRUE(std::equal(yuv.begin(), yuv.end(), expected.begin() + static_cast<ptrdiff_t>(offset)))
            << "picture " << i << " differs from ffmpeg's";
        offset += yuv.size();
    }
}

// A reference frame decoded beside a picture that ends first (a P picture beside a B picture, or beside the
// reference it reads) has its rows filtered by the worker done first, which takes the filtering over while
// the frame decodes. Every picture equals the plain decoding's; one damaged after its first rows were
// filtered is decoded again unfiltered.
TEST(DecoderWorkersThreads, ReferenceFramesAreFilteredByTheWorkerDoneFirst) {
    test_support::TempDir dir("workers");
    // Decode order I P b P b P ...: the I picture pairs with the first P picture, then each b picture goes
    // to the workers with the P picture after it.
    const auto units = h264_test::SplitAccessUnits(EncodeX264(
        "1280x720", 12, "cabac=1:bframes=1:b-adapt=0:b-pyramid=none:ref=1:keyint=6", dir.File("hd.264")));
    ASSERT_EQ(units.size(), 12u);
    struct Case {
        const char* name;
        size_t cut;  // the access unit that loses its last third (none past the end)
        int32_t decodedAgain;
    };
    for (const Case& c : {Case{"intact", units.size(), 0}, Case{"the P picture of unit 3 cut short", 3, 1}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = WithUnitCutShort(units, c.cut);
        const Decoded without = DecodeWith(kDecodeOneAccessUnit, bytes);
        const Decoded with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, bytes);
        ExpectSameFrames(with.frames, without.frames);
        EXPECT_GT(with.filteredBeside, 0);
        EXPECT_EQ(with.decodedAgain, c.decodedAgain);
    }
}

// A process limited to one processor: both workers share it, and decoding goes on all the same.
TEST(DecoderWorkersThreads, OneProcessorIsEnoughForTheWorkers) {
    test_support::TempDir dir("workers");
    const std::vector<uint8_t> stream =
        EncodeX264("208x144", 10, "cabac=0:bframes=2:b-pyramid=none", dir.File("s.264"));
    const Decoded without = DecodeWith(kDecodeOneAccessUnit, stream);
    Decoded with;
    std::thread limited([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        with = DecodeWith(kDecodeOneAccessUnit | kDecodeWorkerThreads, stream);
    });
    limited.join();
    EXPECT_TRUE(with.hadWorkers);
    EXPECT_GT(with.inParallel, 0);
    ExpectSameFrames(with.frames, without.frames);
}

// The workers share the machine with other work: each may run on every processor the process may use, so
// the system moves it off a busy one.
TEST(DecoderWorkersThreads, WorkersMayRunOnEveryProcessorOfTheProcess) {
    cpu_set_t process;
    CPU_ZERO(&process);
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    std::array<cpu_set_t, PictureWorkers::kWorkers> seen{};
    PictureWorkers workers([&](int worker) {
        CPU_ZERO(&seen[static_cast<size_t>(worker)]);
        sched_getaffinity(0, sizeof(cpu_set_t), &seen[static_cast<size_t>(worker)]);
    });
    ASSERT_EQ(workers.Count(), PictureWorkers::kWorkers);
    workers.Run(PictureWorkers::kWorkers);
    for (int worker = 0; worker < PictureWorkers::kWorkers; ++worker)
        EXPECT_TRUE(CPU_EQUAL(&seen[static_cast<size_t>(worker)], &process))
            << "worker " << worker << " may use " << CPU_COUNT(&seen[static_cast<size_t>(worker)]) << " of "
            << CPU_COUNT(&process) << " processors";
}

// Pictures still queued when the decoder goes are freed without being decoded (the leak check of the
// sanitizer build watches), and the threads are joined.
TEST(DecoderWorkersThreads, DestroyingTheDecoderWithPicturesQueued) {
    test_support::TempDir dir("workers");
    const auto units = h264_test::SplitAccessUnits(
        EncodeX264("208x144", 8, "cabac=0:bframes=2:b-pyramid=none", dir.File("s.264")));
    IVideoDecoder* decoder = nullptr;
    ASSERT_EQ(CreateH264Decoder(&decoder), 0);
    VideoDecConfig config;
    config.flags = kDecodeOneAccessUnit | kDecodeWorkerThreads;
    decoder->Configure(&config);
    int32_t waiting = 0;
    for (size_t i = 0; i < 4 && i < units.size(); ++i) {  // I P B B in decode order: the B pictures wait
        VideoDecInput input;
        input.data = units[i].data();
        input.size = static_cast<int32_t>(units[i].size());
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        waiting = output.picturesWaiting;
    }
    EXPECT_GT(waiting, 0);
    decoder->Release();
}

}  // namespace
