// Seeks of a player's input while it downloads: the seek index gives the byte position, the downloader is
// told the piece there, and the read hook sees the piece read before the demultiplexer goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "playback/DemuxWorker.h"
#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

extern "C" {
#include <libavformat/avformat.h>
}

using playback_test::Clip;

namespace {

constexpr int kPieceBytes = 65536;

// Key frames of the video stream as a seek index (byte position, dts), from ffprobe.
std::vector<SeekIndexEntry> KeyFrameIndex(const std::string& path) {
    std::istringstream lines(test_support::CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pos,dts,flags -of csv=p=0 " +
        test_support::Quote(path)));
    std::vector<SeekIndexEntry> index;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string dts, pos, flags;
        std::getline(fields, dts, ',');
        std::getline(fields, pos, ',');
        std::getline(fields, flags, ',');
        if (flags.find('K') != std::string::npos && dts != "N/A" && pos != "N/A")
            index.push_back({std::stoll(pos), std::stoll(dts)});
    }
    return index;
}

TEST(DemuxStreamingThreads, SeekGoesToTheIndexEntryAndFetchesItsPiece) {
    const std::string path = Clip("mpeg2_ac3.ts");
    const auto index = KeyFrameIndex(path);
    ASSERT_GE(index.size(), 3u);

    std::mutex lock;
    std::vector<int64_t> reads;
    CVideoSource source;
    ASSERT_TRUE(source.Open(path, false, [&](int64_t position, int64_t) {
        std::lock_guard guard(lock);
        reads.push_back(position);
        return true;
    }));
    ASSERT_TRUE(source.StartPlayback());
    CDemuxWorker* demuxer = source.Demuxer();

    DemuxStreaming streaming;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    for (int64_t offset = 0; offset < size; offset += kPieceBytes)
        streaming.pieces.push_back(
            {offset, static_cast<int32_t>(std::min<int64_t>(kPieceBytes, size - offset))});
    std::vector<int> selected;
    std::vector<bool> pauses;
    streaming.selectPiece = [&](int piece) { selected.push_back(piece); };
    streaming.pauseDownload = [&](bool pause) { pauses.push_back(pause); };
    streaming.seekIndex = index;
    demuxer->SetStreaming(streaming);
    EXPECT_TRUE(demuxer->HasSeekIndex());

    // Between the second and the third key frame: the second one's entry is used.
    const SeekIndexEntry& expected = index[1];
    const AVStream* video = source.VideoStream();
    const int64_t middle = expected.timestamp + (index[2].timestamp - expected.timestamp) / 2;
    const double seconds = (middle - video->start_time) * av_q2d(video->time_base);
    {
        std::lock_guard guard(lock);
        reads.clear();
    }
    ASSERT_TRUE(demuxer->Seek(static_cast<int64_t>(seconds * 1e6)));
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.front(), static_cast<int>(expected.offset / kPieceBytes));
    // The downloader is paused around the seek and resumed after it.
    ASSERT_GE(pauses.size(), 2u);
    EXPECT_TRUE(pauses.front());
    EXPECT_FALSE(pauses.back());
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), true),
              std::count(pauses.begin(), pauses.end(), false));
    std::lock_guard guard(lock);
    bool pieceRead = false;
    for (int64_t position : reads)
        pieceRead = pieceRead || position == expected.offset / kPieceBytes * kPieceBytes;
    EXPECT_TRUE(pieceRead) << "the piece under the entry was read through the hook";
}

}  // namespace
