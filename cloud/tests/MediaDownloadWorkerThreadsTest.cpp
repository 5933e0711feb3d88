// The media download worker against s3rver: a video stored in pieces comes back byte-identical through it,
// the header chunks before the start is announced; a video whose stored bytes are not the ones its key names
// ends the download with the incomplete text once the last chunk is in, and leaves no file behind.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cloud/layout/FileDigests.h"
#include "cloud/layout/MapText.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/MediaDownloadWorker.h"
#include "tests/support/TempDir.h"

namespace cloud::testing {
namespace {

using s3::S3Status;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MediaDownloadWorkerThreads : public CloudOnS3rver {
  protected:
    static constexpr int64_t kSize = 3'000'000;

    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        video_ = Pattern(kSize, 7);
        // A finished download is checked against the key, so the key is the video's.
        const std::string original = folder_.Path() + "/original";
        std::ofstream(original, std::ios::binary) << video_;
        ASSERT_EQ(layout::ComputeMediaKey(original, key_), kSize);
        std::filesystem::remove(original);
        target_ = folder_.Path() + "/" + key_ + ".sing";
        ASSERT_TRUE(CreateFileOfLength(target_, kSize));
    }
    // Stores the video (or other bytes under its key) as pieces of these lengths with the map of these reads.
    void Store(const std::vector<int64_t>& pieces, int headerCount,
               const std::vector<layout::ReadRange>& reads, const std::string* stored = nullptr) {
        if (!stored) stored = &video_;
        layout::MapText map;
        map.headerCount = headerCount;
        map.pieceLengths = pieces;
        map.reads = reads;
        map.keyFrames = {{500000, 90000}, {0, 0}};
        const auto packed = layout::PackMapText(layout::FormatMapText(map));
        ASSERT_TRUE(packed);
        ASSERT_EQ(PutObject(layout::MapObjectName(key_), std::string(packed->begin(), packed->end())),
                  S3Status::OK);
        int64_t offset = 0;
        for (size_t n = 0; n < pieces.size(); ++n) {
            const std::string object = pieces.size() == 1 ? key_ : layout::PieceObjectName(key_, int64_t(n));
            ASSERT_EQ(PutObject(object, stored->substr(size_t(offset), size_t(pieces[n]))), S3Status::OK);
            offset += pieces[n];
        }
    }
    void StartWorker() {
        worker_.SetWindow(window_);
        worker_.SetProtocol(s3::S3Protocol::Http);  // made before the fixture turned secure transfer off
        worker_.SetTarget(target_, key_);
        ASSERT_EQ(worker_.Start(), 1) << worker_.ErrorText();
    }

    std::string key_;
    std::string video_;
    test_support::TempDir folder_;
    std::string target_;
    CMediaDownloadWorker worker_;
};

// Reads from the start, the tail the demuxer looks at while opening, then the whole file in overlapping
// reads of 200,000 bytes every 150,000 that cross the piece ends.
std::vector<layout::ReadRange> PlayerReads() {
    std::vector<layout::ReadRange> reads = {{0, 32768}, {2'990'000, 10'000}};
    for (int64_t offset = 0; offset < 3'000'000; offset += 150'000)
        reads.push_back({offset, int32_t(std::min<int64_t>(200'000, 3'000'000 - offset))});
    return reads;
}

TEST_F(MediaDownloadWorkerThreads, AVideoInPiecesComesBackWholeHeaderFirst) {
    Store({1'000'000, 1'200'000, 800'000}, 2, PlayerReads());
    StartWorker();
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_DOWNLOAD_STARTED) == 1; })) << worker_.ErrorText();
    // Announced only once the header reads are in the file.
    const std::string early = ReadFile(target_);
    EXPECT_EQ(early.substr(0, 32768), video_.substr(0, 32768));
    EXPECT_EQ(early.substr(2'990'000), video_.substr(2'990'000));
    // Chunks read ahead may finish within the same pump: the start message is looked up, not taken last.
    const auto started = std::find_if(ReceivedMessages().begin(), ReceivedMessages().end(),
                                      [](const Received& r) { return r.message == WM_DOWNLOAD_STARTED; });
    ASSERT_NE(started->lParam, 0);
    const auto* map = reinterpret_cast<const CTransferTask*>(started->lParam);
    EXPECT_EQ(map->objectKey, key_ + ".map");
    EXPECT_EQ(worker_.HeaderCount(), 2);
    ASSERT_EQ(worker_.KeyFrames().size(), 2u);
    EXPECT_EQ(worker_.KeyFrames()[0].time, 0);  // ordered by time

    const size_t chunks = worker_.Table().Chunks().size();
    ASSERT_TRUE(PumpUntil([&] { return CountOf(WM_TRANSFER_ITEM_DONE) == chunks; }));
    uint64_t written = 0;
    for (const Received& r : ReceivedMessages())
        if (r.task) {
            EXPECT_EQ(r.task->status, S3Status::OK) << r.task->objectKey;
            written += r.task->received;
        }
    EXPECT_EQ(written, uint64_t(kSize));  // every byte fetched once
    EXPECT_EQ(ReadFile(target_), video_);
    for (const auto& chunk : worker_.Table().Chunks()) {
        EXPECT_EQ(chunk->state.load(), CMediaChunk::kRequested);
        worker_.RequestChunk(*chunk);  // already requested: nothing more
    }
    EXPECT_EQ(worker_.QueuedDownloads(), 0u);
    EXPECT_EQ(worker_.Stop(), 1);
    PumpUntil([] { return false; }, std::chrono::seconds(0));
    EXPECT_EQ(CountOf(WM_TRANSFER_ITEM_DONE), chunks);  // a stop posts no end message
}

TEST_F(MediaDownloadWorkerThreads, AVideoOfOneObjectIsFetchedByRanges) {
    Store({kSize}, 1, {{0, 32768}, {32768, 1'000'000}, {1'032'768, 1'967'232}});
    StartWorker();
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_DOWNLOAD_STARTED) == 1; })) << worker_.ErrorText();
    ASSERT_TRUE(PumpUntil([] { return CountOf(WM_TRANSFER_ITEM_DONE) == 3; }));
    for (const auto& chunk : worker_.Table().Chunks())
        EXPECT_EQ(chunk->piece, CMediaChunk::kSingleObject);
    EXPECT_EQ(ReadFile(target_), video_);
}

TEST_F(MediaDownloadWorkerThreads, FailuresEndTheThreadWithTheirText) {
    struct Case {
        const char* what;
        std::function<void()> store;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no map", [] {}, "The media on cloud is incomplete."},
        {"no range after the header",
         [this] {
             Store({kSize}, 1, {{0, 32768}});
         },
         "Vistrelle encountered an internal error."},
        {"a read beyond the pieces",
         [this] {
             Store({1'000'000, 2'000'000}, 1, {{0, 32768}, {2'999'000, 5000}});
         },
         "The media on cloud is incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceivedMessages().clear();
        c.store();
        StartWorker();
        // The end of the thread: (0, 0) after the chunks scheduled before the failure.
        ASSERT_TRUE(PumpUntil([] {
            return !ReceivedMessages().empty() &&
                   ReceivedMessages().back().message == WM_TRANSFER_ITEM_DONE &&
                   ReceivedMessages().back().lParam == 0;
        }));
        EXPECT_EQ(CountOf(WM_DOWNLOAD_STARTED), 0u);
        EXPECT_EQ(worker_.ErrorText(), c.text);
        worker_.Stop();
    }
}

// Bytes the player may already have shown, but never taken for the video: the stream ends with the text the
// play pane shows, and the partial file goes.
TEST_F(MediaDownloadWorkerThreads, AVideoThatDoesNotMatchItsKeyEndsAsIncomplete) {
    std::string damaged = video_;
    damaged[2'500'000] ^= 0x40;
    Store({1'000'000, 1'200'000, 800'000}, 2, PlayerReads(), &damaged);
    StartWorker();
    ASSERT_TRUE(PumpUntil([] {
        return !ReceivedMessages().empty() && ReceivedMessages().back().message == WM_TRANSFER_ITEM_DONE &&
               ReceivedMessages().back().lParam == 0;
    })) << worker_.ErrorText();
    EXPECT_EQ(CountOf(WM_DOWNLOAD_STARTED), 1u);
    EXPECT_EQ(CountOf(WM_TRANSFER_ITEM_DONE), worker_.Table().Chunks().size() + 1);
    EXPECT_EQ(worker_.ErrorText(), "The media on cloud is incomplete.");
    EXPECT_FALSE(std::filesystem::exists(target_));
    worker_.Stop();
}

}  // namespace
}  // namespace cloud::testing
