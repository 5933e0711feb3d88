// The chunks of a streamed video: every read range of its map cut into chunks that lie within one stored
// piece, shared between ranges where they overlap, so that each byte of the file is fetched once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cloud/layout/MapText.h"

namespace cloud {

struct CMediaChunk {
    static constexpr int kNotLocated = -1;    // its start lies beyond the pieces
    static constexpr int kSingleObject = -2;  // the video is one object
    static constexpr int kNotRequested = 0;
    static constexpr int kRequested = 2;

    CMediaChunk(int64_t from, int64_t to) : start(from), end(to) {}

    int64_t start = 0;
    int64_t end = 0;  // exclusive
    int piece = kNotLocated;
    int64_t offsetInPiece = 0;
    std::atomic<int> state{kNotRequested};  // only moves from not requested to requested
};

struct CMediaReadRange {
    int64_t start = 0;
    int32_t length = 0;
    std::vector<CMediaChunk*> chunks;  // ordered by start, covering the range; owned by the table
};

class ChunkTable {
  public:
    // Cuts every read range of the map; false when `stopped` said so on the way, or for pieces or reads no
    // file can have (not positive, or beyond 64-bit offsets).
    bool Build(const layout::MapText& map, const std::function<bool()>& stopped = {});

    const std::vector<std::unique_ptr<CMediaChunk>>& Chunks() const { return chunks_; }
    std::vector<CMediaReadRange>& Ranges() { return ranges_; }
    const std::vector<CMediaReadRange>& Ranges() const { return ranges_; }

  private:
    void Split(CMediaReadRange& range, int64_t start, int64_t end);
    // Sets the chunk's piece and offset in it, and gives the end of that piece (the chunk's end when the
    // video is one object or the chunk lies beyond the pieces).
    int64_t Locate(CMediaChunk& chunk) const;

    std::vector<int64_t> pieceEnds_;                    // running sums of the piece lengths
    std::vector<std::unique_ptr<CMediaChunk>> chunks_;  // ordered by start, disjoint
    std::vector<CMediaReadRange> ranges_;
};

}  // namespace cloud
