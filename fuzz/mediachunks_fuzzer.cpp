// Feeds arbitrary map texts to the chunk table of the media download worker and checks what the worker relies
// on: chunks ordered, disjoint and each within its stored piece, and every read range covered by its chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/layout/MapText.h"
#include "cloud/worker/MediaChunks.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto map = cloud::layout::ParseMapText(text);
    if (!map) return 0;
    cloud::ChunkTable table;
    if (!table.Build(*map)) return 0;
    const auto& chunks = table.Chunks();
    for (size_t i = 0; i < chunks.size(); ++i) {
        const cloud::CMediaChunk& chunk = *chunks[i];
        Check(chunk.start < chunk.end);
        if (i > 0) Check(chunks[i - 1]->end <= chunk.start);
        if (chunk.piece >= 0) {
            Check(static_cast<size_t>(chunk.piece) < map->pieceLengths.size());
            Check(chunk.offsetInPiece >= 0);
            Check(chunk.offsetInPiece + (chunk.end - chunk.start) <= map->pieceLengths[size_t(chunk.piece)]);
        }
    }
    for (const cloud::CMediaReadRange& range : table.Ranges()) {
        Check(!range.chunks.empty());
        Check(range.chunks.front()->start <= range.start);
        for (size_t i = 1; i < range.chunks.size(); ++i)
            Check(range.chunks[i - 1]->end == range.chunks[i]->start);
        Check(range.chunks.back()->end >= range.start + range.length);
    }
    return 0;
}
