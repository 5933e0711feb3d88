#include "cloud/worker/MediaChunks.h"

#include <algorithm>
#include <cstdint>

namespace cloud {

bool ChunkTable::Build(const layout::MapText& map, const std::function<bool()>& stopped) {
    pieceEnds_.clear();
    int64_t sum = 0;
    for (const int64_t length : map.pieceLengths) {
        if (length <= 0 || length > INT64_MAX - sum) return false;  // no file has such pieces
        pieceEnds_.push_back(sum += length);
    }
    chunks_.clear();
    ranges_.clear();
    ranges_.reserve(map.reads.size());
    for (const layout::ReadRange& read : map.reads) {
        if (stopped && stopped()) return false;
        if (read.offset < 0 || read.length <= 0 || read.offset > INT64_MAX - read.length) return false;
        CMediaReadRange& range = ranges_.emplace_back();
        range.start = read.offset;
        range.length = read.length;
        Split(range, read.offset, read.offset + read.length);
    }
    return true;
}

int64_t ChunkTable::Locate(CMediaChunk& chunk) const {
    if (pieceEnds_.size() == 1) {
        chunk.piece = CMediaChunk::kSingleObject;
        chunk.offsetInPiece = chunk.start;
        return chunk.end;
    }
    // The first piece whose end lies after the chunk's start holds it.
    const auto holder = std::upper_bound(pieceEnds_.begin(), pieceEnds_.end(), chunk.start);
    if (holder == pieceEnds_.end() || chunk.start < 0) {
        chunk.piece = CMediaChunk::kNotLocated;
        return chunk.end;
    }
    const int64_t pieceStart = holder == pieceEnds_.begin() ? 0 : *(holder - 1);
    chunk.piece = static_cast<int>(holder - pieceEnds_.begin());
    chunk.offsetInPiece = chunk.start - pieceStart;
    return *holder;
}

// Walks the range from its start: where a chunk of the table already covers the next byte, the range uses it;
// a gap up to the next chunk gets new chunks, cut at the ends of the stored pieces. The chunks are ordered
// and disjoint, so their ends are ordered too and both lookups are binary searches.
void ChunkTable::Split(CMediaReadRange& range, int64_t start, int64_t end) {
    while (start < end) {
        const auto next = std::lower_bound(chunks_.begin(), chunks_.end(), start,
                                           [](const auto& chunk, int64_t at) { return chunk->end <= at; });
        if (next != chunks_.end() && (*next)->start <= start) {
            range.chunks.push_back(next->get());
            start = (*next)->end;
            continue;
        }
        const int64_t gapEnd = next == chunks_.end() ? end : std::min(end, (*next)->start);
        auto chunk = std::make_unique<CMediaChunk>(start, gapEnd);
        // A chunk is fetched from one stored piece: one that would run past its piece's end is cut there.
        chunk->end = std::min(gapEnd, Locate(*chunk));
        start = chunk->end;
        range.chunks.push_back(chunk.get());  // the walk goes by start
        chunks_.insert(next, std::move(chunk));
    }
}

}  // namespace cloud
