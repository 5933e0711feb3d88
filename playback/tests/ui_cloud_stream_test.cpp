// The read hook of cloud streaming on a real chunk table: reads of downloaded chunks pass at once, missing
// chunks are requested and waited for with the read-ahead, a starved player is paused and the pane told once
// that the stream ran dry, a stop ends a waiting read, and one stream plays at a time. The reads run on a
// thread of their own as the demultiplexer's do.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "cloud/layout/MapText.h"
#include "platform/ui/Afx.h"
#include "playback/PlayerMessages.h"
#include "playback/ui/CloudStream.h"

namespace {

using namespace std::chrono_literals;
constexpr int64_t kChunk = 500'000;

// The pane's part: answers WM_PLAYER_BUFFERING as the pane does, by noting that the stream is dry.
class BufferingWindow : public CWnd {
  public:
    CCloudStream* stream = nullptr;
    std::vector<WPARAM> received;

  protected:
    afx_msg LRESULT OnBuffering(WPARAM dry, LPARAM) {
        received.push_back(dry);
        if (stream) stream->waitingForData.store(dry != 0);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BufferingWindow, CWnd)
ON_MESSAGE(WM_PLAYER_BUFFERING, OnBuffering)
END_MESSAGE_MAP()

class CloudStreamThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        // Three 1,000,000-byte pieces read in six reads: six chunks of 500,000 bytes.
        cloud::layout::MapText map;
        map.headerCount = 1;
        map.pieceLengths = {1'000'000, 1'000'000, 1'000'000};
        for (int64_t offset = 0; offset < 3'000'000; offset += kChunk)
            map.reads.push_back({offset, static_cast<int32_t>(kChunk)});
        ASSERT_TRUE(m_table.Build(map));
        ASSERT_EQ(m_table.Chunks().size(), 6u);
        m_window.CreateEx(0, AfxRegisterWndClass(0), "pane", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        CCloudStream::Hooks hooks;
        hooks.requestChunk = [this](cloud::CMediaChunk& chunk) {
            chunk.state.store(cloud::CMediaChunk::kRequested);
            m_requests.push_back(Index(&chunk));
        };
        hooks.playerStarved = [this] { return m_starved.load(); };
        hooks.pausePlayer = [this] { ++m_pauses; };
        m_stream = std::make_unique<CCloudStream>(m_table, m_window.m_hWnd, hooks);
        m_window.stream = m_stream.get();
    }
    void TearDown() override {
        m_stream.reset();
        m_window.DestroyWindow();
    }

    size_t Index(const cloud::CMediaChunk* chunk) const {
        for (size_t i = 0; i < m_table.Chunks().size(); ++i)
            if (m_table.Chunks()[i].get() == chunk) return i;
        return SIZE_MAX;
    }
    void Done(size_t from, size_t to) {
        for (size_t i = from; i <= to; ++i)
            m_stream->MarkDone(m_table.Chunks()[i].get());
    }
    std::future<bool> ReadAsync(int64_t position, int64_t size) {
        return std::async(std::launch::async,
                          [this, position, size] { return m_stream->Read(position, size); });
    }
    // Pumps the window's messages until the read ends or the time is up; true when it ended.
    static bool Settles(std::future<bool>& read, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (read.wait_for(5ms) == std::future_status::ready) return true;
        }
        return false;
    }

    cloud::ChunkTable m_table;
    BufferingWindow m_window;
    std::vector<size_t> m_requests;  // written on the reading thread, read after it ended
    std::atomic<bool> m_starved{false};
    std::atomic<int> m_pauses{0};
    std::unique_ptr<CCloudStream> m_stream;
};

TEST_F(CloudStreamThreads, ReadsOfDownloadedChunksPassAtOnce) {
    Done(1, 2);
    EXPECT_TRUE(m_stream->Read(600'000, 32768));
    EXPECT_TRUE(m_stream->Read(kChunk, 2 * kChunk));
    EXPECT_TRUE(m_requests.empty());
    EXPECT_FALSE(m_stream->IsReading());
}

TEST_F(CloudStreamThreads, AMissingChunkIsRequestedAndTheReadWaitsForItAndTheReadAhead) {
    auto read = ReadAsync(100, 32768);
    EXPECT_FALSE(Settles(read, 80ms));
    // 2 MiB of read-ahead from the needed chunk on: five chunks of 500,000 bytes.
    Done(0, 3);
    EXPECT_FALSE(Settles(read, 80ms));
    Done(4, 4);
    ASSERT_TRUE(Settles(read, 2s));
    EXPECT_TRUE(read.get());
    EXPECT_EQ(m_requests, std::vector<size_t>{0});
    EXPECT_TRUE(m_window.received.empty()) << "a player with packets left never saw the wait";
}

TEST_F(CloudStreamThreads, AReadAcrossChunksRequestsEachMissingOneAndASeekWantsLessReadAhead) {
    m_stream->seeking.store(true);
    Done(2, 2);
    auto read = ReadAsync(2 * kChunk - 10, kChunk + 20);  // the end of chunk 1 to the start of chunk 3
    EXPECT_FALSE(Settles(read, 60ms));
    Done(1, 1);
    Done(3, 3);
    // 1 MiB from chunk 1 on: chunks 1, 2 and 3.
    ASSERT_TRUE(Settles(read, 2s));
    EXPECT_TRUE(read.get());
    EXPECT_EQ(m_requests, (std::vector<size_t>{1, 3}));
}

TEST_F(CloudStreamThreads, AStarvedPlayerIsPausedAndThePaneToldOnceThatTheStreamRanDry) {
    m_starved.store(true);
    auto read = ReadAsync(0, 100);
    EXPECT_FALSE(Settles(read, 150ms));
    EXPECT_EQ(m_window.received, std::vector<WPARAM>{1});
    EXPECT_EQ(m_pauses.load(), 1);
    Done(0, 5);
    ASSERT_TRUE(Settles(read, 2s));
    EXPECT_TRUE(read.get());
    EXPECT_EQ(m_window.received.size(), 1u);
}

TEST_F(CloudStreamThreads, AStopEndsAWaitingReadWithEndOfData) {
    auto read = ReadAsync(0, 100);
    EXPECT_FALSE(Settles(read, 50ms));
    EXPECT_TRUE(m_stream->IsReading());
    m_stream->Stop();
    EXPECT_FALSE(m_stream->IsReading());
    ASSERT_TRUE(Settles(read, 1s));
    EXPECT_FALSE(read.get());
    // Stopped, reads end at once, even of downloaded chunks.
    Done(0, 0);
    EXPECT_FALSE(m_stream->Read(0, 100));
    m_stream->Resume();
    EXPECT_TRUE(m_stream->Read(0, 100));
}

TEST_F(CloudStreamThreads, APositionPastEveryChunkIsTheEndOfData) {
    Done(0, 5);
    EXPECT_FALSE(m_stream->Read(3'000'000, 10));
    EXPECT_TRUE(m_stream->Read(2'999'999, 10));
}

TEST_F(CloudStreamThreads, OneStreamPlaysAtATime) {
    CCloudStream other(m_table, nullptr, {});
    EXPECT_TRUE(RegisterCloudStream(m_stream.get()));
    EXPECT_TRUE(RegisterCloudStream(m_stream.get()));
    EXPECT_FALSE(RegisterCloudStream(&other));
    EXPECT_EQ(RegisteredCloudStream(), m_stream.get());
    UnregisterCloudStream(&other);
    EXPECT_EQ(RegisteredCloudStream(), m_stream.get());
    UnregisterCloudStream(m_stream.get());
    EXPECT_EQ(RegisteredCloudStream(), nullptr);
}

}  // namespace
