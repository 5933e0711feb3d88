// What the cloud streaming gives the demultiplexer of a player whose file is still downloading: the pieces
// of the file, the seek index, and the two callbacks into the downloader.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct StreamPiece {
    int64_t offset = 0;
    int32_t size = 0;
};

struct SeekIndexEntry {
    int64_t offset = 0;
    // In video stream units.
    int64_t timestamp = 0;
};

struct DemuxStreaming {
    // true pauses the downloader, false resumes it.
    std::function<void(bool pause)> pauseDownload;
    // Tells the downloader which piece to fetch next.
    std::function<void(int piece)> selectPiece;
    std::vector<StreamPiece> pieces;
    // Sorted by time.
    std::vector<SeekIndexEntry> seekIndex;
};
