#include "cloud/worker/MediaChunks.h"

#include <algorithm>

namespace cloud {
namespace {

void InsertByStart(std::vector<MediaChunk*>& list, MediaChunk* chunk) {
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const MediaChunk* other) { return other->start >= chunk->start; });
    list.insert(at, chunk);
}

}  // namespace

bool ChunkTable::Build(const layout::MapText& map, const std::function<bool()>& stopped) {
    pieceLengths_ = map.pieceLengths;
    chunks_.clear();
    ranges_.clear();
    ranges_.reserve(map.reads.size());
    for (const layout::ReadRange& read : map.reads) {
        if (stopped && stopped()) return false;
        MediaReadRange& range = ranges_.emplace_back();
        range.start = read.offset;
        range.length = read.length;
        Split(range, read.offset, read.offset + read.length);
    }
    return true;
}

int64_t ChunkTable::Locate(MediaChunk& chunk) const {
    if (pieceLengths_.size() == 1) {
        chunk.piece = MediaChunk::kSingleObject;
        chunk.offsetInPiece = chunk.start;
        return chunk.end;
    }
    int64_t pieceStart = 0;
    for (size_t piece = 0; piece < pieceLengths_.size(); ++piece) {
        const int64_t pieceEnd = pieceStart + pieceLengths_[piece];
        if (chunk.start >= pieceStart && chunk.start < pieceEnd) {
            chunk.piece = static_cast<int>(piece);
            chunk.offsetInPiece = chunk.start - pieceStart;
            return pieceEnd;
        }
        pieceStart = pieceEnd;
    }
    chunk.piece = MediaChunk::kNotLocated;
    return chunk.end;
}

void ChunkTable::Split(MediaReadRange& range, int64_t start, int64_t end) {
    if (start >= end) return;
    const auto overlapping = std::find_if(chunks_.begin(), chunks_.end(), [&](const auto& chunk) {
        return chunk->start < end && start < chunk->end;
    });
    if (overlapping == chunks_.end()) {
        auto chunk = std::make_unique<MediaChunk>(start, end);
        // A chunk is fetched from one stored piece: one that would run past its piece's end is cut there.
        const int64_t pieceEnd = Locate(*chunk);
        const int64_t rest = pieceEnd < end ? pieceEnd : end;
        chunk->end = rest;
        MediaChunk* placed = chunk.get();
        const auto at = std::find_if(chunks_.begin(), chunks_.end(),
                                     [&](const auto& other) { return other->start >= placed->start; });
        chunks_.insert(at, std::move(chunk));
        InsertByStart(range.chunks, placed);
        Split(range, rest, end);
        return;
    }
    MediaChunk* shared = overlapping->get();
    const int64_t sharedStart = shared->start;
    const int64_t sharedEnd = shared->end;
    InsertByStart(range.chunks, shared);
    Split(range, start, sharedStart);
    Split(range, sharedEnd, end);
}

}  // namespace cloud
