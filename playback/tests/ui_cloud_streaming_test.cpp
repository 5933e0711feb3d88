// The play pane streaming a cloud video from s3rver through a proxy that lets 1,500,000 bytes a second
// through: a reader thread reads the file as a demultiplexer does, through the pane's stream, and checks
// every read's bytes against the stored video. Reading starts before the download ends, a starved player
// brings the wait state and buffering messages both ways, and a seek to a part not yet downloaded is served
// before the download ends. A seek far ahead moves the download there at once; a medium whose description is
// missing on the cloud is marked missing in the grid, and one whose bytes are not the ones its key names is
// told incomplete once they are all in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cloud/layout/FileDigests.h"
#include "cloud/layout/MapText.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/worker/MediaDownloadPlan.h"
#include "cloud/worker/MediaDownloadWorker.h"
#include "play_pane_test_support.h"
#include "playback/PlayerMessages.h"
#include "playback/VideoItem.h"
#include "playback/ui/CloudStream.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"
#include "throttling_proxy.h"

namespace {

using namespace playpane_test;
using cloud::s3::S3Status;
using cloud::testing::PumpUntil;

constexpr int64_t kSize = 6'000'000;
constexpr int64_t kRate = 1'500'000;
constexpr int32_t kReadSize = 32768;
constexpr int64_t kSeekFrom = 600'000;
constexpr int64_t kSeekTo = 3'000'000;
const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

// What the reader thread saw, read by the test thread after it ended.
struct ReaderReport {
    int reads = 0;
    int failedReads = 0;
    int wrongBytes = 0;
    int64_t proxiedAtFirstBodyRead = -1;
    int64_t proxiedAtSeekRead = -1;
};

class CloudStreamingThreads : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        SetSkinFolder(kSkin);
        SetCloudLibraryShown(true);
        m_video = Pattern(kSize, 11);
        // A finished download is checked against the key, so the key is the video's.
        const std::string original = m_folder.Path() + "/original";
        std::ofstream(original, std::ios::binary) << m_video;
        ASSERT_EQ(cloud::layout::ComputeMediaKey(original, m_key), kSize);
        std::filesystem::remove(original);
        Store({2'000'000, 2'400'000, 1'600'000});
        m_proxy = std::make_unique<ThrottlingProxy>(server_.Port(), kRate);
        ASSERT_GT(m_proxy->Port(), 0);
        const std::string host = "s3.localhost:" + std::to_string(m_proxy->Port());
        cloud::s3::SetEndpointHosts({host, host, host, host});
        m_target = m_folder.Path() + "/" + cloud::layout::PartialCacheFileName(m_key);
        ASSERT_TRUE(cloud::CreateFileOfLength(m_target, kSize));
        m_viewer.CreateEx(0, AfxRegisterWndClass(0), "viewer", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 400),
                          nullptr, 0);
        m_pane = std::make_unique<TestPlayPane>(m_host, m_log, nullptr, m_folder.Path() + "/Option.ini");
        ASSERT_TRUE(m_pane->Create(&m_viewer, CRect(0, 0, 640, 400)));
        m_pane->startDownloads = true;
    }
    void TearDown() override {
        m_pane.reset();
        m_viewer.DestroyWindow();
        m_proxy.reset();
        SetCloudLibraryShown(false);
        SetSkinFolder("");
        CloudOnS3rver::TearDown();
    }

    // The video as pieces, with the reads of a player that opens it and plays it through.
    void Store(const std::vector<int64_t>& pieces) {
        cloud::layout::MapText map;
        map.headerCount = 2;
        map.pieceLengths = pieces;
        map.reads = {{0, kReadSize}, {kSize - 10'000, 10'000}};
        for (int64_t offset = 0; offset < kSize; offset += 150'000)
            map.reads.push_back({offset, int32_t(std::min<int64_t>(200'000, kSize - offset))});
        map.keyFrames = {{0, 0}, {3'000'000, 90'000}};
        const auto packed = cloud::layout::PackMapText(cloud::layout::FormatMapText(map));
        ASSERT_TRUE(packed);
        ASSERT_EQ(PutObject(cloud::layout::MapObjectName(m_key), std::string(packed->begin(), packed->end())),
                  S3Status::OK);
        int64_t offset = 0;
        for (size_t n = 0; n < pieces.size(); ++n) {
            ASSERT_EQ(PutObject(cloud::layout::PieceObjectName(m_key, int64_t(n)),
                                m_video.substr(size_t(offset), size_t(pieces[n]))),
                      S3Status::OK);
            offset += pieces[n];
        }
    }

    bool StartStreaming(const std::string& key = {}) {
        auto item = std::make_unique<CVideoItem>(m_target.c_str());
        item->mediaId = 7;
        item->mediaType = 1;
        item->width = 320;
        item->height = 240;
        item->av.duration = item->av.duration2 = 10'000;
        auto worker = std::make_unique<cloud::CMediaDownloadWorker>();
        worker->SetProtocol(cloud::s3::S3Protocol::Http);
        worker->SetTarget(m_target, key.empty() ? m_key : key);
        m_worker = worker.get();
        if (!m_pane->StartCloudPlayback(std::move(item), std::move(worker))) return false;
        return PumpUntil([this] { return m_pane->Stream() != nullptr || !m_pane->Item(); },
                         std::chrono::seconds(30)) &&
               m_pane->Stream();
    }

    // Reads as a demultiplexer: from the start, and at kSeekFrom a seek to kSeekTo; each read's bytes are
    // compared with the video once the stream lets it through. After a dry wait it says that data came.
    void ReadThrough(ReaderReport& report) {
        CCloudStream* stream = m_pane->Stream();
        const HWND pane = m_pane->m_hWnd;
        std::ifstream file(m_target, std::ios::binary);
        std::vector<char> bytes(kReadSize);
        int64_t position = 0;
        bool sought = false;
        while (position < kSize) {
            if (!sought && position >= kSeekFrom) {
                position = kSeekTo;
                sought = true;
            }
            const int64_t size = std::min<int64_t>(kReadSize, kSize - position);
            ++report.reads;
            if (!stream->Read(position, size)) {
                ++report.failedReads;
                return;
            }
            if (position == kReadSize) report.proxiedAtFirstBodyRead = m_proxy->BytesToClients();
            if (position == kSeekTo) report.proxiedAtSeekRead = m_proxy->BytesToClients();
            if (stream->waitingForData.load()) PlayerSendTimeout(pane, WM_PLAYER_BUFFERING, 0, 0);
            file.seekg(position);
            file.read(bytes.data(), size);
            report.wrongBytes +=
                std::string(bytes.data(), size_t(size)) != m_video.substr(size_t(position), size_t(size));
            position += size;
        }
    }

    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    test_support::TempDir m_folder{"streaming"};
    std::string m_key;
    std::string m_video;
    std::string m_target;
    std::unique_ptr<ThrottlingProxy> m_proxy;
    PlayerLog m_log;
    RecordingPlayPaneHost m_host;
    CWnd m_viewer;
    std::unique_ptr<TestPlayPane> m_pane;
    cloud::CMediaDownloadWorker* m_worker = nullptr;  // the pane's, while it streams
};

TEST_F(CloudStreamingThreads, PlaybackReadsBeforeTheDownloadEndsWaitsWhenDryAndSeeksAhead) {
    ASSERT_TRUE(StartStreaming()) << m_pane->messages.size();
    EXPECT_FALSE(m_pane->IsWaitShown());
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"Open", "SetVolume 70", "Start 1"}));
    m_pane->starved.store(true);

    ReaderReport report;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        ReadThrough(report);
        done.store(true);
    });
    const bool finished = PumpUntil([&] { return done.load(); }, std::chrono::seconds(60));
    if (!finished) m_pane->Stream()->Stop();
    reader.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(report.failedReads, 0);
    EXPECT_EQ(report.wrongBytes, 0) << "a read passed before its bytes were in the file";
    EXPECT_GT(report.reads, 20);
    // Playback begins with much of the video still to come (after the 2 MiB read-ahead).
    EXPECT_GE(report.proxiedAtFirstBodyRead, 0);
    EXPECT_LT(report.proxiedAtFirstBodyRead, kSize * 2 / 3);
    // The seek's chunks are served before the whole video has come through.
    EXPECT_GE(report.proxiedAtSeekRead, 0);
    EXPECT_LT(report.proxiedAtSeekRead, kSize);
    // Dry and wet again, as the pane saw it.
    EXPECT_GE(m_log.Count("Pause 1"), 1);
    EXPECT_GE(m_log.Count("Pause 0"), 1);
    EXPECT_FALSE(m_pane->IsWaitShown());
    EXPECT_TRUE(m_pane->messages.empty());
}

// The stored pieces' first bytes in the file, by the names of their objects.
int64_t FileOffsetOf(const ProxiedGet& get, const std::string& key, const std::vector<int64_t>& pieces) {
    const size_t at = get.path.rfind(key + "-");
    if (at == std::string::npos || get.rangeStart < 0) return -1;
    const size_t piece = std::stoul(get.path.substr(at + key.size() + 1));
    int64_t offset = get.rangeStart;
    for (size_t n = 0; n < piece && n < pieces.size(); ++n)
        offset += pieces[n];
    return offset;
}

TEST_F(CloudStreamingThreads, ASeekFarAheadMovesTheDownloadThereAndPlaybackResumesWithinItsPieces) {
    constexpr int64_t kFarSeek = 5'000'000;  // in the last piece, far beyond the read-ahead
    const std::vector<int64_t> pieces = {2'000'000, 2'400'000, 1'600'000};
    ASSERT_TRUE(StartStreaming()) << m_pane->messages.size();
    CCloudStream* stream = m_pane->Stream();
    const DemuxStreaming streaming = CloudDemuxStreaming(*m_worker);

    // The reader is the demultiplexer: it opens the file, then seeks as it does for the player (the download
    // paused while the piece holding the new place is chosen), reads that piece and plays on to the end.
    size_t requestsAtSeek = 0;
    std::vector<ProxiedGet> requestsWhenServed;
    ReaderReport report;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::ifstream file(m_target, std::ios::binary);
        std::vector<char> bytes(kReadSize);
        auto readAt = [&](int64_t position) {
            const int64_t size = std::min<int64_t>(kReadSize, kSize - position);
            ++report.reads;
            if (!stream->Read(position, size)) {
                ++report.failedReads;
                return false;
            }
            file.seekg(position);
            file.read(bytes.data(), size);
            report.wrongBytes +=
                std::string(bytes.data(), size_t(size)) != m_video.substr(size_t(position), size_t(size));
            return true;
        };
        if (readAt(0)) {
            streaming.pauseDownload(true);
            requestsAtSeek = m_proxy->Requests().size();
            int piece = -1;
            for (size_t n = 0; n < streaming.pieces.size(); ++n)
                if (kFarSeek >= streaming.pieces[n].offset &&
                    kFarSeek < streaming.pieces[n].offset + streaming.pieces[n].size)
                    piece = int(n);
            if (piece >= 0) streaming.selectPiece(piece);
            streaming.pauseDownload(false);
            stream->seeking.store(true);
            const bool served = readAt(kFarSeek);
            stream->seeking.store(false);
            requestsWhenServed = m_proxy->Requests();
            for (int64_t position = kFarSeek + kReadSize; served && position < kSize; position += kReadSize)
                if (!readAt(position)) break;
        }
        done.store(true);
    });
    const bool finished = PumpUntil([&] { return done.load(); }, std::chrono::seconds(60));
    if (!finished) stream->Stop();
    reader.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(report.failedReads, 0);
    EXPECT_EQ(report.wrongBytes, 0) << "a read passed before its bytes were in the file";
    ASSERT_GT(requestsWhenServed.size(), requestsAtSeek);
    // After the seek the download asks for the new place: of the old place only the fetches already open
    // when it came (at most the worker's limit) are still asked for before the seek is served.
    int oldPlace = 0;
    int newPlace = 0;
    for (size_t n = requestsAtSeek; n < requestsWhenServed.size(); ++n) {
        const int64_t offset = FileOffsetOf(requestsWhenServed[n], m_key, pieces);
        oldPlace += offset >= 0 && offset < kFarSeek;
        newPlace += offset >= kFarSeek;
    }
    // Of the old place only what was under way when the seek came is still asked for: the worker's limit of
    // open fetches, the one it had just scheduled beyond it and the one it was about to.
    EXPECT_LE(oldPlace, cloud::CMediaDownloadWorker::kPendingLimit + 2);
    EXPECT_GE(newPlace, 1);
    // What the seek jumped over is fetched after all once the read-ahead reached the end: the file completes.
    const auto& chunks = m_worker->Table().Chunks();
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(chunks.begin(), chunks.end(),
                           [&](const auto& chunk) { return stream->IsDone(chunk.get()); });
    }));
    std::ifstream file(m_target, std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(file), {}, m_video.begin(), m_video.end()));
    EXPECT_TRUE(m_pane->messages.empty());
}

// Stored bytes that are not the ones the key names may play, but once the last chunk is in the pane tells
// the medium is incomplete and closes it, and the partial file is gone.
TEST_F(CloudStreamingThreads, AVideoWhoseBytesDoNotMatchItsKeyEndsAsIncomplete) {
    const std::string video = m_video;
    m_video[4'500'000] ^= 0x40;
    Store({2'000'000, 2'400'000, 1'600'000});
    m_video = video;
    ASSERT_TRUE(StartStreaming());
    ASSERT_TRUE(PumpUntil([this] { return !m_pane->messages.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(m_pane->messages, std::vector<std::string>{"The media on cloud is incomplete."});
    EXPECT_TRUE(m_pane->missingMarks.empty()) << "the medium is there, its bytes are not the right ones";
    EXPECT_FALSE(std::filesystem::exists(m_target));
}

TEST_F(CloudStreamingThreads, AMediumWhoseDescriptionIsMissingOnTheCloudIsMarkedMissing) {
    EXPECT_FALSE(StartStreaming(std::string(40, 'd')));  // nothing stored under this key
    EXPECT_EQ(m_pane->messages, std::vector<std::string>{"The media on cloud is incomplete."});
    EXPECT_EQ(m_pane->missingMarks, std::vector<size_t>{0});
}

}  // namespace
