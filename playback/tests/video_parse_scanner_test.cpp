// The video parse's read-through of real clips: the reads of one open, the key frames ffprobe finds, and
// that another reader's bytes never reach a parse.
#include "playback/VideoParseScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>

#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

namespace {

using playback_test::Clip;

// File positions of the video stream's key frame packets, as ffprobe reads them.
std::set<int64_t> ProbedKeyFramePositions(const std::string& path) {
    const std::string output = test_support::CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pos,flags -of csv=p=0 " +
        test_support::Quote(path));
    std::set<int64_t> positions;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line.find('K', comma) == std::string::npos) continue;
        positions.insert(std::stoll(line.substr(0, comma)));
    }
    return positions;
}

TEST(VideoParseScanner, RecordsTheReadsAndKeyFramesOfAClip) {
    for (const char* name : {"h264_aac.mp4", "mpeg4_mp3.avi", "vp8_pcm.mkv"}) {
        const std::string path = Clip(name);
        ASSERT_FALSE(path.empty());
        const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
        std::atomic<bool> cancelled{false};
        CVideoParseScanner scanner;
        const auto video = scanner.Scan(path, cancelled);
        ASSERT_TRUE(video) << name;
        EXPECT_EQ(video->fileSize, size) << name;
        ASSERT_FALSE(video->reads.empty()) << name;
        EXPECT_GT(video->headerCount, 0) << name;
        EXPECT_LE(static_cast<size_t>(video->headerCount), video->reads.size()) << name;
        // Every read lies within the file, and together the reads cover all of it.
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (const auto& read : video->reads) {
            EXPECT_GE(read.offset, 0) << name;
            EXPECT_GT(read.length, 0) << name;
            EXPECT_LE(read.offset + read.length, size) << name;
            spans.emplace_back(read.offset, read.offset + read.length);
        }
        std::sort(spans.begin(), spans.end());
        int64_t covered = 0;
        for (const auto& [start, end] : spans) {
            EXPECT_LE(start, covered) << name << ": a hole before " << start;
            covered = std::max(covered, end);
        }
        EXPECT_EQ(covered, size) << name;
        // The key frames are those ffprobe finds.
        std::set<int64_t> positions;
        for (const auto& frame : video->keyFrames)
            positions.insert(frame.offset);
        EXPECT_EQ(positions, ProbedKeyFramePositions(path)) << name;
        // The map text reads back, its pieces make up the file (one piece below 15 MiB).
        const auto map = cloud::layout::ParseMapText(cloud::BuildVideoMapText(*video));
        ASSERT_TRUE(map) << name;
        EXPECT_EQ(map->pieceLengths, std::vector<int64_t>{size}) << name;
    }
}

TEST(VideoParseScanner, AFileThatIsNoVideoGivesNothing) {
    const test_support::TempDir folder("parse");
    const std::string path = folder.File("notes.mp4");
    std::ofstream(path) << "not a video at all";
    std::atomic<bool> cancelled{false};
    EXPECT_FALSE(CVideoParseScanner().Scan(path, cancelled));
    EXPECT_FALSE(CVideoParseScanner().Scan(folder.File("missing.mp4"), cancelled));
}

// Another thread reading other videos through FFmpeg while a parse runs leaves the parse's record as it is
// when the parse runs alone: each open records its own reads only.
TEST(VideoParseScanner, OtherReadersDoNotReachTheRecord) {
    const std::string path = Clip("h264_aac.mp4");
    const std::string other = Clip("mpeg2_ac3.ts");
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(other.empty());
    std::atomic<bool> cancelled{false};
    const auto alone = CVideoParseScanner().Scan(path, cancelled);
    ASSERT_TRUE(alone);

    std::atomic<bool> stop{false};
    std::atomic<int> otherScans{0};
    std::thread reader([&] {
        while (!stop.load() || otherScans.load() == 0) {
            std::atomic<bool> never{false};
            if (CVideoParseScanner().Scan(other, never)) ++otherScans;
        }
    });
    const auto together = CVideoParseScanner().Scan(path, cancelled);
    stop.store(true);
    reader.join();
    ASSERT_TRUE(together);
    EXPECT_GT(otherScans.load(), 0);
    EXPECT_EQ(together->reads, alone->reads);
    EXPECT_EQ(together->headerCount, alone->headerCount);
    EXPECT_EQ(together->keyFrames, alone->keyFrames);
}

}  // namespace
